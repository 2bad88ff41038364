// Decoders from a file's bytes to a packed bitmap with the 40-byte header. Each refuses a picture
// whose declared size is absurd before allocating for it, and fails cleanly on truncated or corrupt
// data: an empty result with the reason in `error`.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "render/PackedDib.h"

struct PictureResult {
    PackedDib dib;      // empty on failure
    std::string error;  // why the picture could not be decoded
    bool composed = false;  // see-through parts (alpha or a transparent colour) were composed onto a background
    // The picture kept its own alpha (asked for, and some pixel is not opaque): 32 bits of blue, green, red
    // and alpha, not premultiplied. Otherwise the picture is the one decoded without asking.
    bool alpha = false;

    explicit operator bool() const noexcept { return !dib.empty(); }
    static PictureResult Fail(std::string why) {
        PictureResult r;
        r.error = std::move(why);
        return r;
    }
};

// Where a PNG has transparency and no background colour of its own, it is composed onto this grey.
inline constexpr uint8_t kPngDefaultBackground = 192;

// Windows and OS/2 bitmap files (1 to 32 bits, RLE4/RLE8, bit-fields). Indexed pictures keep their
// colour table; 16- and 32-bit pictures become 24-bit.
PictureResult DecodeBmp(std::span<const uint8_t> data);
// Each decoder of a format that can hold alpha, asked to keep it (`keepAlpha`): a picture with some pixel not
// opaque keeps its alpha (PictureResult::alpha); any other picture is exactly the one decoded without asking.
// A 32-bit bitmap, Targa or icon image whose alpha is 0 everywhere was written without one: it has none.
PictureResult DecodeBmp(std::span<const uint8_t> data, bool keepAlpha);
PictureResult DecodePng(std::span<const uint8_t> data, bool keepAlpha);
PictureResult DecodeIco(std::span<const uint8_t> data, bool keepAlpha);
PictureResult DecodeTiff(std::span<const uint8_t> data, bool keepAlpha);
PictureResult DecodeTga(std::span<const uint8_t> data, bool keepAlpha);
PictureResult DecodeIconImage(std::span<const uint8_t> image, bool keepAlpha);
// The first image of a GIF, placed on its logical screen; 8 bits with the image's colour table.
PictureResult DecodeGif(std::span<const uint8_t> data);
// Grey JPEGs give 8 bits with a grey table, all others 24 bits.
PictureResult DecodeJpeg(std::span<const uint8_t> data);
// Every colour type and depth, interlaced or not. Transparency (alpha or tRNS) is composed onto the
// file's bKGD colour, or onto kPngDefaultBackground grey: such pictures become 24 bits. Opaque palette
// and grey pictures stay indexed, deeper ones become 24 bits.
PictureResult DecodePng(std::span<const uint8_t> data);
// The same, but a picture with transparency becomes 32 bits (blue, green, red, alpha; not premultiplied)
// instead of being composed: for tools that keep the transparency, such as the animated-cursor writer.
PictureResult DecodePngWithAlpha(std::span<const uint8_t> data);
// The image of an icon or cursor file that Windows shows at the system icon size, 32 by 32 (bitmap or PNG
// image; the rule is in IcoDecoder.cpp); the AND mask is not applied.
PictureResult DecodeIco(std::span<const uint8_t> data);
// Any TIFF libtiff can read as RGBA; alpha is composed onto kPngDefaultBackground grey. 24 bits.
PictureResult DecodeTiff(std::span<const uint8_t> data);
// Targa: colour-mapped, true-colour and grey (8 bits, or 16 with alpha), plain or RLE, any origin. Alpha is
// dropped.
PictureResult DecodeTga(std::span<const uint8_t> data);
// PCX: 1-bit, 4-plane 16-colour, 8-bit with or without its 256-colour palette, 24-bit.
PictureResult DecodePcx(std::span<const uint8_t> data);

// The 40-byte-header copy of a bitmap image inside an icon: its XOR rows only.
PictureResult DecodeIconImage(std::span<const uint8_t> image);
