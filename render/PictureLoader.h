// Picture loading without Win32: by type code from a file or from bytes, optionally turned.
// Metafiles (type 9) need GDI and are handled by the Win32 LoadPicture.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/PictureDecoders.h"
#include "render/PictureType.h"

// The whole file; false with a reason when it cannot be opened or read, or is larger than 1 GiB.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error = nullptr);

// Decodes `data` as the format `type` (PICTURE_BMP .. PICTURE_PCX); other types fail.
// With `keepAlpha`, a picture of a format that can hold alpha keeps its own (see PictureDecoders.h).
PictureResult DecodePicture(int type, std::span<const uint8_t> data, bool keepAlpha = false);

// A bitmap file's packed bitmap (everything after its 14-byte file header), taken as it stands once it
// is found consistent.
PictureResult ReadBitmapFileBytes(std::span<const uint8_t> file);

// The portable LoadPicture: a name without a listed extension at angle 0 is read as a bitmap file as it
// stands; otherwise the file is decoded by its type and, for a non-zero angle, turned with `background`
// (0x00BBGGRR) showing where the turned picture does not reach.
PictureResult LoadPackedPicture(const std::string& path, int angle, uint32_t background, bool keepAlpha = false);

// A decoded picture of file type `type` (what LoadPackedPicture gives at angle 0) at `angle`: exactly the
// picture LoadPackedPicture would decode anew from the file at that angle, without reading or decoding it
// again. A copy at angle 0; a file read as it stands (PICTURE_NONE) cannot be turned.
// `alpha`: the decoded picture kept its own alpha; the turned one keeps it too (see RotateWithOwnAlpha).
PictureResult TurnDecodedPicture(std::span<const uint8_t> decoded, int type, int angle, uint32_t background,
                                 bool alpha = false);

// RotatePackedDib of a 32-bit picture with its own alpha (PictureResult::alpha): the same colours, and the
// alpha turned with them; pixels the source does not cover are fully transparent (in `background`).
PictureResult RotateWithOwnAlpha(std::span<const uint8_t> dib, double degrees, uint32_t background);

// Nearest-pixel rotation by `degrees` (positive turns clockwise on the screen) into a 24-bit bitmap the
// size of the turned picture's bounding box; pixels the source does not cover take `background`.
PictureResult RotatePackedDib(std::span<const uint8_t> dib, double degrees, uint32_t background);

// RotatePackedDib into `into`, in the storage it already holds when that is large enough: a picture turned
// step by step can write each turn over the previous one without taking fresh memory. The same bytes as
// RotatePackedDib. False with a reason, `into` as it was, when the picture cannot be turned. `dib` may be
// `into`'s own bytes.
bool RotatePackedDibInto(std::span<const uint8_t> dib, double degrees, uint32_t background, PackedDib& into,
                         std::string* error = nullptr);

// The colour (0x00BBGGRR) of pixel (x, y) from the top-left of a picture file, or -1 (see GetDibPixelColor).
int32_t GetPackedPictureColor(const std::string& path, int x, int y);
