// A picture's own alpha, kept beside its colours for the objects that draw by it: the 32-bit form the
// decoders give when asked, and the alpha of an object's image made from such a picture.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "render/PictureDecoders.h"

// `flat` (a 1- to 24-bit picture just decoded) with `alpha` (one byte per pixel, rows top first) as its
// own: 32 bits with the alpha kept when some pixel is not opaque, and when `zeroIsNone` also some pixel is not
// fully transparent (a file written without alpha has 0 everywhere); `flat` as it is otherwise.
PictureResult WithOwnAlpha(PictureResult flat, std::span<const uint8_t> alpha, bool zeroIsNone);

// One entry per pixel (rows top first) of a w by h image on which `picture` (a 32-bit packed bitmap with its
// own alpha) was drawn unscaled from (0, 0), cropped to (clipLeft, clipTop)-(clipRight, clipBottom): the
// picture's alpha where it reaches, kKeyDecides (render/Blend.h) elsewhere. Empty when `picture` is not
// such a bitmap.
std::vector<int16_t> ImageAlpha(std::span<const uint8_t> picture, int w, int h, int clipLeft, int clipTop,
                                int clipRight, int clipBottom);
