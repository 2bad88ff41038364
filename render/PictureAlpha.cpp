/*
 * Moves alpha between a separate plane and the fourth byte of 32-bit pixels. One function widens a
 * decoded picture to 32 bits and merges a top-first alpha plane into it, handing the picture back
 * unchanged when that is not possible or not needed. The other reads the alpha of such a bitmap
 * back out, clipped to an image's size. Both rely on InspectPackedDib for the layout.
 */
#include "render/PictureAlpha.h"

#include <algorithm>
#include <cstring>

#include "render/Blend.h"

PictureResult WithOwnAlpha(PictureResult flat, std::span<const uint8_t> alpha, bool zeroIsNone) {
    if (!flat || flat.alpha) return flat;
    const int32_t w = flat.dib.width(), h = flat.dib.height();
    if (alpha.size() != size_t(w) * size_t(h)) return flat;
    const bool partial = std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 255; });
    const bool some = std::any_of(alpha.begin(), alpha.end(), [](uint8_t a) { return a != 0; });
    if (!partial || (zeroIsNone && !some)) return flat;
    const auto layout = InspectPackedDib(flat.dib.bytes());
    // The lookup below steps through the table in 4-byte entries, which a core header does not
    // have.
    if (!layout || layout->compression != kDibRgb || layout->core) return flat;
    PictureResult r;
    r.dib = PackedDib::Create(w, h, 32, 0, &r.error);
    if (!r) return flat;  // no memory for the alpha: the picture as decoded
    const uint8_t* table = flat.dib.bytes().data() + layout->headerSize;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = flat.dib.row(y);
        uint8_t* d = r.dib.row(y);
        const uint8_t* a = alpha.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x, d += 4) {
            uint32_t index = 0;
            switch (layout->bitCount) {
            case 1: index = (s[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: index = (x % 2 == 0) ? (s[x / 2] >> 4) : (s[x / 2] & 0x0F); break;
            case 8: index = s[x]; break;
            // Any other depth is read as three bytes per pixel; `continue` goes on to the next
            // pixel, past the table lookup.
            default: std::memcpy(d, s + 3 * size_t(x), 3); d[3] = a[x]; continue;
            }
            // An index beyond the table leaves the pixel black, as Create zeroed it, but it still
            // gets its alpha.
            if (index < layout->colors) std::memcpy(d, table + 4 * size_t(index), 3);
            d[3] = a[x];
        }
    }
    r.alpha = true;
    r.composed = flat.composed;
    return r;
}

std::vector<int16_t> ImageAlpha(std::span<const uint8_t> picture, int w, int h, int clipLeft, int clipTop,
                                int clipRight, int clipBottom) {
    const auto l = InspectPackedDib(picture);
    if (!l || l->bitCount != 32 || l->compression != kDibRgb || w <= 0 || h <= 0) return {};
    std::vector<int16_t> plane(size_t(w) * size_t(h), kKeyDecides);
    // The tightest limit wins: w = 100, clipRight = 80 and a picture 50 wide stop at 50. An empty
    // overlap runs no loop, and the plane stays all kKeyDecides.
    const int right = std::min({w, clipRight, int(l->width)}), bottom = std::min({h, clipBottom, int(l->height)});
    for (int y = std::max(0, clipTop); y < bottom; ++y) {
        const uint8_t* s = picture.data() + l->bitsOffset + size_t(l->topDown ? y : l->height - 1 - y) * l->stride;
        int16_t* d = plane.data() + size_t(y) * size_t(w);
        for (int x = std::max(0, clipLeft); x < right; ++x) d[x] = s[4 * size_t(x) + 3];
    }
    return plane;
}
