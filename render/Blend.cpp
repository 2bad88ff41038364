#include "render/Blend.h"

void BlendPixels32(uint8_t* source, const uint8_t* destination, size_t pixels, uint8_t opacity) {
    const unsigned a = opacity, rest = 255u - opacity;
    for (size_t i = 0; i < pixels; ++i, source += 4, destination += 4) {
        for (int c = 0; c < 3; ++c)
            source[c] = static_cast<uint8_t>((destination[c] * rest + source[c] * a) >> 8);
    }
}

namespace {

inline uint8_t Mix(unsigned d, unsigned s, unsigned a) { return uint8_t((s * a + d * (255u - a) + 127u) / 255u); }

}  // namespace

void BlendOwnAlpha(uint8_t* target, const uint8_t* image, const int16_t* alpha, size_t pixels, uint8_t opacity,
                   bool keyThenBlend, uint32_t key) {
    const uint8_t keyBgr[3] = {uint8_t(key >> 16), uint8_t(key >> 8), uint8_t(key)};
    for (size_t i = 0; i < pixels; ++i, target += 4, image += 4) {
        const int a = alpha[i];
        const bool keyed = a == kKeyDecides && image[0] == keyBgr[0] && image[1] == keyBgr[1] && image[2] == keyBgr[2];
        for (int c = 0; c < 3; ++c) {
            const unsigned t = target[c], s = image[c];
            // The picture over the target: by its alpha, or the image unless the key leaves it out.
            const unsigned over = a == kKeyDecides ? (keyed ? t : s) : Mix(t, s, unsigned(a));
            if (!keyThenBlend) {
                target[c] = opacity == 255 ? uint8_t(over) : Mix(t, over, opacity);
                continue;
            }
            // Keyed at full opacity first; then the image, by its alpha but not keyed, at the opacity.
            const unsigned again = a == kKeyDecides ? s : Mix(over, s, unsigned(a));
            target[c] = opacity == 255 ? uint8_t(again) : Mix(over, again, opacity);
        }
    }
}
