#include "render/Blend.h"

void BlendPixels32(uint8_t* source, const uint8_t* destination, size_t pixels, uint8_t opacity) {
    const unsigned a = opacity, rest = 255u - opacity;
    for (size_t i = 0; i < pixels; ++i, source += 4, destination += 4) {
        for (int c = 0; c < 3; ++c)
            source[c] = static_cast<uint8_t>((destination[c] * rest + source[c] * a) >> 8);
    }
}
