// Targa files, decoded by our own code.
#include <algorithm>

#include "render/ByteReader.h"
#include "render/PictureAlpha.h"
#include "render/PictureDecoders.h"

namespace {

// A 15/16-bit pixel (five bits each of red, green and blue; the top bit is an attribute).
void From555(uint16_t v, uint8_t& r, uint8_t& g, uint8_t& b) {
    // Scaling by 255/31 maps the ends exactly, 0 to 0 and 31 to 255; between them the division
    // rounds down, so 16 gives 131.
    r = uint8_t(((v >> 10) & 31) * 255 / 31);
    g = uint8_t(((v >> 5) & 31) * 255 / 31);
    b = uint8_t((v & 31) * 255 / 31);
}

}  // namespace

PictureResult DecodeTga(std::span<const uint8_t> data) { return DecodeTga(data, false); }

// The order follows the file: an 18-byte header, the id bytes, the colour map, then the pixels.
// Each length is checked before its bytes are used, and the dib is created only once the header,
// map and minimum data size have passed.
PictureResult DecodeTga(std::span<const uint8_t> data, bool keepAlpha) {
    ByteReader r(data);
    uint8_t idLength, mapType, imageType, mapEntryBits, depth, descriptor;
    uint16_t mapFirst, mapLength, xOrigin, yOrigin, width, height;
    if (!r.u8(idLength) || !r.u8(mapType) || !r.u8(imageType) || !r.u16(mapFirst) || !r.u16(mapLength) ||
        !r.u8(mapEntryBits) || !r.u16(xOrigin) || !r.u16(yOrigin) || !r.u16(width) || !r.u16(height) ||
        !r.u8(depth) || !r.u8(descriptor))
        return PictureResult::Fail("Targa header is cut short");
    // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, so 10 becomes kind 2. Type 8
    // stays 8 and is refused below.
    const bool rle = imageType >= 9;
    const int kind = rle ? imageType - 8 : imageType;  // 1 colour-mapped, 2 true colour, 3 grey
    if (mapType > 1 || (kind != 1 && kind != 2 && kind != 3)) return PictureResult::Fail("not a Targa picture");
    if ((kind == 1 && (depth != 8 || mapType != 1)) || (kind == 2 && depth != 15 && depth != 16 && depth != 24 &&
                                                        depth != 32) || (kind == 3 && depth != 8 && depth != 16))
        return PictureResult::Fail("unsupported Targa pixel depth");
    std::string error;
    if (!PictureSizeAllowed(width, height, 24, &error)) return PictureResult::Fail(error);
    if (!r.skip(idLength)) return PictureResult::Fail("Targa header is cut short");

    const size_t mapEntryBytes = (mapEntryBits + 7u) / 8u;
    const uint8_t* map = nullptr;
    if (mapType == 1) {
        if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
            return PictureResult::Fail("unsupported Targa colour map");
        // Points into the caller's data, without a copy. The skip proves that the whole map is
        // there, which the palette loop relies on, and it also steps over a map that a true-colour
        // or grey picture carries unused.
        map = r.here();
        if (!r.skip(mapEntryBytes * mapLength)) return PictureResult::Fail("Targa colour map is cut short");
    }
    const size_t pixelBytes = (depth + 7u) / 8u;
    const uint64_t pixels = uint64_t(width) * height;
    // Refuse before allocating when the rest of the file cannot hold the picture, even fully packed.
    const uint64_t least = rle ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    // A packet covers at most 128 pixels and takes at least one byte plus one pixel: 300 packed
    // pixels of 24 bits need 3 packets, so 12 bytes.
    if (r.remaining() < least) return PictureResult::Fail("Targa pixel data is cut short");

    // Grey pictures are stored as indices too, through a palette in which entry i is the grey i.
    const bool indexed = kind != 2;
    PackedDib dib = PackedDib::Create(width, height, indexed ? 8 : 24, indexed ? 256 : 0, &error);
    if (dib.empty()) return PictureResult::Fail(error);
    if (kind == 3) {
        for (uint32_t i = 0; i < 256; ++i) dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
    } else if (kind == 1) {
        for (uint32_t i = 0; i < 256; ++i) {
            // The map may cover only part of the indices: with mapFirst 16 and mapLength 16, index
            // 20 reads entry 4, and index 40 is left as Create made it.
            if (i < mapFirst || i - mapFirst >= mapLength) continue;
            const uint8_t* e = map + (i - mapFirst) * mapEntryBytes;
            uint8_t cr, cg, cb;
            if (mapEntryBytes == 2) From555(Le16(e), cr, cg, cb);
            else cb = e[0], cg = e[1], cr = e[2];
            dib.SetColor(i, cr, cg, cb);
        }
    }

    // Without these bits the file starts at the bottom left: in a picture 10 high, file row 0 goes
    // to row 9.
    const bool fromTop = (descriptor & 0x20) != 0, fromRight = (descriptor & 0x10) != 0;
    // The byte after the colour of a 32-bit pixel, or after the grey of a 16-bit grey one, is its alpha.
    const int alphaAt = !keepAlpha ? -1 : (kind == 2 && depth == 32) ? 3 : (kind == 3 && depth == 16) ? 1 : -1;
    // Stays empty when no alpha is kept. Otherwise it is filled by picture position, after any
    // flipping, so that it matches the dib's rows and not the file order.
    std::vector<uint8_t> alpha(alphaAt >= 0 ? size_t(pixels) : 0);
    uint64_t k = 0;  // pixels written, in file order
    // Places one file pixel and advances k. It runs only while pixels remain, so width is not zero
    // in the divisions.
    auto put = [&](const uint8_t* p) {
        const uint32_t fileRow = uint32_t(k / width), col = uint32_t(k % width);
        const int32_t y = fromTop ? int32_t(fileRow) : int32_t(height - 1 - fileRow);
        const int32_t x = fromRight ? int32_t(width - 1 - col) : int32_t(col);
        uint8_t* d = dib.row(y);
        if (alphaAt >= 0) alpha[size_t(y) * width + size_t(x)] = p[alphaAt];
        if (indexed) {
            d[x] = p[0];  // a grey pixel of 16 bits is grey then alpha: the alpha is dropped as in 32 bits
        } else if (pixelBytes == 2) {
            From555(Le16(p), d[3 * x + 2], d[3 * x + 1], d[3 * x]);
        } else {
            d[3 * x] = p[0], d[3 * x + 1] = p[1], d[3 * x + 2] = p[2];
        }
        ++k;
    };
    // The size check above already covers every pixel here, so the pointer advances without
    // further tests.
    if (!rle) {
        const uint8_t* p = r.here();
        for (uint64_t i = 0; i < pixels; ++i, p += pixelBytes) put(p);
        return WithOwnAlpha(PictureResult{std::move(dib), {}}, alpha, true);
    }
    while (k < pixels) {
        uint8_t head;
        if (!r.u8(head)) return PictureResult::Fail("Targa pixel data is cut short");
        // The low seven bits hold the length less one: 0x82 is a run of 3. A packet reaching past
        // the last pixel is clipped, so put never writes outside the picture.
        const uint64_t count = std::min<uint64_t>((head & 0x7F) + 1u, pixels - k);
        if (head & 0x80) {
            if (!r.has(pixelBytes)) return PictureResult::Fail("Targa pixel data is cut short");
            // The reader stays on the one stored pixel while it is repeated, and moves past it
            // once afterwards.
            for (uint64_t i = 0; i < count; ++i) put(r.here());
            r.skip(pixelBytes);
        } else {
            // The check takes the packet's full length, not the clipped count, so the skips in the
            // loop stay within the data.
            if (!r.has(pixelBytes * ((head & 0x7F) + 1u))) return PictureResult::Fail("Targa pixel data is cut short");
            for (uint64_t i = 0; i < count; ++i, r.skip(pixelBytes)) put(r.here());
        }
    }
    return WithOwnAlpha(PictureResult{std::move(dib), {}}, alpha, true);
}
