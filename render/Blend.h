// The constant-opacity blend used where the system has no AlphaBlend worth calling (Windows 95 and NT 4.0):
// integer arithmetic on 32-bit pixels, shifting by 8 bits, so the result is divided by 256 rather than 255.
#pragma once
#include <cstddef>
#include <cstdint>

// For each of the `pixels` 32-bit pixels (bytes blue, green, red, unused), blends the first three bytes of
// `source` with `destination` at `opacity` and stores the result in `source`:
// source = (destination * (255 - opacity) + source * opacity) >> 8. The fourth byte is left as it was.
void BlendPixels32(uint8_t* source, const uint8_t* destination, size_t pixels, uint8_t opacity);
