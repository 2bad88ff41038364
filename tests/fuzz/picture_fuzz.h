// Shared checks for the picture decoder fuzz targets: any bytes give a picture or a reason, never a
// crash, a hang or an out-of-bounds access; a picture is always a consistent packed bitmap, and small
// ones survive a turn by an angle taken from the input (sides adding up to 128 at most: the turned picture's
// box, up to the sum of the sides square, is then 48 KB at most, where a picture of 4096 by 1 pixels turned
// needed 48 MB zeroed and written, and took most of the decoder targets' time).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "render/PictureLoader.h"

// The bitmap's bytes agree with its own header: the rows' bytes, the image size the header states and the
// whole block as a 32-bit process would size them (the 32-bit player holds the same bytes).
inline void CheckLayout(const PackedDib& dib) {
    const auto layout = InspectPackedDib(dib.bytes());
    if (!layout || layout->width != dib.width() || layout->height != dib.height() || layout->topDown ||
        layout->bitCount != dib.bitCount() || layout->compression != kDibRgb)
        std::abort();
    const uint64_t stride = DibStride(uint64_t(dib.width()), dib.bitCount());
    const uint64_t image = stride * uint64_t(dib.height());
    DibInfoHeader h;
    std::memcpy(&h, dib.bytes().data(), sizeof h);
    if (dib.stride() != stride || layout->stride != stride || h.biSizeImage != image || h.biPlanes != 1) std::abort();
    if (dib.bytes().size() != layout->bitsOffset + image || dib.bytes().size() >= (uint64_t(1) << 31)) std::abort();
    if (layout->bitsOffset != sizeof(DibInfoHeader) + uint64_t(dib.colors()) * 4) std::abort();
}

inline void CheckDecoded(const PictureResult& r, std::span<const uint8_t> input) {
    if (!r) {
        if (r.error.empty()) std::abort();
        return;
    }
    CheckLayout(r.dib);
    const int w = r.dib.width(), h = r.dib.height();
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}}) (void)GetDibPixelColor(r.dib.bytes(), x, y);
    if (int64_t(w) + h <= 128 && !input.empty()) {
        const PictureResult turned = RotatePackedDib(r.dib.bytes(), input[0] * 7 - 400, 0x123456);
        if (!turned) std::abort();
        CheckLayout(turned.dib);
    }
}

// A decoder that checks for cut files: the file cut anywhere (at a place taken from the input) gives no picture
// or exactly the same one, never one padded or guessed where the bytes are missing.
template <typename Decode>
void CheckCut(Decode decode, const PictureResult& whole, std::span<const uint8_t> input) {
    if (!whole || input.size() < 2) return;
    const size_t at = 1 + (size_t(input[input.size() / 2]) * 257 + input.back()) % (input.size() - 1);
    const PictureResult cut = decode(input.first(at));
    if (cut && cut.dib.bytes() != whole.dib.bytes()) std::abort();
}
