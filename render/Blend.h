// The constant-opacity blend used where the system has no AlphaBlend worth calling (Windows 95 and NT 4.0):
// integer arithmetic on 32-bit pixels, shifting by 8 bits, so the result is divided by 256 rather than 255.
#pragma once
#include <cstddef>
#include <cstdint>

// For each of the `pixels` 32-bit pixels (bytes blue, green, red, unused), blends the first three bytes of
// `source` with `destination` at `opacity` and stores the result in `source`:
// source = (destination * (255 - opacity) + source * opacity) >> 8. The fourth byte is left as it was.
void BlendPixels32(uint8_t* source, const uint8_t* destination, size_t pixels, uint8_t opacity);

// What one pixel of an object's image shows where the object draws its picture by the picture's own alpha:
// 0..255 the picture's alpha there, kKeyDecides where the picture does not reach (the rest of the display
// rectangle, drawn as any keyed image is).
inline constexpr int16_t kKeyDecides = -1;

// An object's image put on the target by its picture's own alpha, pixel by pixel, the same on every system.
// `target` and `image` are `pixels` 32-bit pixels (blue, green, red, unused), `alpha` one entry each. A
// picture pixel is blended onto the target with its alpha (0 leaves the target, 255 is the image); a pixel
// the key decides is left out when it has the key's colour (`key` 0x00BBGGRR) and is the image otherwise.
// The result is then blended onto the target at `opacity`. With `keyThenBlend` that result is made at full
// opacity first, and the image (its alpha still applied, the key not) blended over it at `opacity`, as keyed
// images are drawn in that order. Every blend is (s * a + d * (255 - a) + 127) / 255; the target's fourth
// byte is left as it was.
void BlendOwnAlpha(uint8_t* target, const uint8_t* image, const int16_t* alpha, size_t pixels, uint8_t opacity,
                   bool keyThenBlend, uint32_t key);
