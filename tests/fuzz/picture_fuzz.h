// Shared check for the picture decoder fuzz targets: any bytes give a picture or a reason, never a
// crash, a hang or an out-of-bounds access; a picture is always a consistent packed bitmap, and small
// ones survive a turn by an angle taken from the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/PictureLoader.h"

inline void CheckDecoded(const PictureResult& r, std::span<const uint8_t> input) {
    if (!r) {
        if (r.error.empty()) std::abort();
        return;
    }
    const auto layout = InspectPackedDib(r.dib.bytes());
    if (!layout || layout->width != r.dib.width() || layout->height != r.dib.height()) std::abort();
    const int w = r.dib.width(), h = r.dib.height();
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, h - 1}, {w / 2, h / 2}}) (void)GetDibPixelColor(r.dib.bytes(), x, y);
    if (int64_t(w) * h <= 4096 && !input.empty()) {
        const PictureResult turned = RotatePackedDib(r.dib.bytes(), input[0] * 7 - 400, 0x123456);
        if (!turned) std::abort();
    }
}
