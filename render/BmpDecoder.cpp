// Windows and OS/2 bitmap files, decoded by our own code.
#include <algorithm>
#include <bit>
#include <cstring>

#include "render/ByteReader.h"
#include "render/PictureAlpha.h"
#include "render/PictureDecoders.h"

namespace {

struct BitField {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    explicit BitField(uint32_t m = 0) : mask(m) {
        if (m) {
            shift = std::countr_zero(m);
            bits = std::popcount(m >> shift);
            if (bits > 8) {  // keep the 8 most significant bits
                shift += bits - 8;
                bits = 8;
            }
        }
    }
    uint8_t operator()(uint32_t v) const {
        if (!bits) return 0;
        const uint32_t x = (v >> shift) & ((1u << bits) - 1);
        // Scale to 0..255 so that the largest value is white.
        return uint8_t((x * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
    }
};

// Decodes RLE8 or RLE4 data into the indexed rows of `dib`; pixels outside the picture are dropped.
bool DecodeRle(std::span<const uint8_t> src, PackedDib& dib, bool four, std::string& error) {
    const int32_t w = dib.width(), h = dib.height();
    int32_t x = 0, y = 0;  // y counted from the bottom, as the data is
    auto put = [&](uint8_t index) {
        if (x < w && y < h) {
            uint8_t* row = dib.row(h - 1 - y);
            if (four) {
                uint8_t& b = row[x / 2];
                b = (x % 2 == 0) ? uint8_t((b & 0x0F) | (index << 4)) : uint8_t((b & 0xF0) | (index & 0x0F));
            } else {
                row[x] = index;
            }
        }
        ++x;
    };
    ByteReader r(src);
    for (;;) {
        uint8_t count, value;
        if (!r.u8(count) || !r.u8(value)) {  // data ended before its end mark
            error = "compressed pixel data is cut short";
            return false;
        }
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(four ? ((i % 2 == 0) ? (value >> 4) : (value & 0x0F)) : value);
        } else if (value == 0) {
            x = 0;
            if (++y >= h) return true;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            uint8_t dx, dy;
            if (!r.u8(dx) || !r.u8(dy)) {
                error = "compressed pixel data is cut short";
                return false;
            }
            x += dx;
            y += dy;
            if (y >= h) return true;
        } else {
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (!r.has(bytes)) {
                error = "compressed pixel data is cut short";
                return false;
            }
            const uint8_t* p = r.here();
            for (int i = 0; i < value; ++i) put(four ? ((i % 2 == 0) ? (p[i / 2] >> 4) : (p[i / 2] & 0x0F)) : p[i]);
            if (!r.skip(bytes + (bytes & 1))) {
                error = "compressed pixel data is cut short";
                return false;
            }
        }
    }
}

}  // namespace

PictureResult DecodeBmp(std::span<const uint8_t> data) { return DecodeBmp(data, false); }

PictureResult DecodeBmp(std::span<const uint8_t> data, bool keepAlpha) {
    if (data.size() < 14 + 12 || data[0] != 'B' || data[1] != 'M') return PictureResult::Fail("not a bitmap file");
    const uint32_t offBits = Le32(data.data() + 10);
    const std::span<const uint8_t> dibBytes = data.subspan(14);
    const uint32_t headerSize = Le32(dibBytes.data());
    const bool core = headerSize == 12;
    if (!core && (headerSize < 40 || headerSize > 1024)) return PictureResult::Fail("unknown bitmap header size");
    if (dibBytes.size() < headerSize) return PictureResult::Fail("bitmap header is cut short");
    const uint8_t* hp = dibBytes.data();
    int64_t width, height;
    uint16_t bitCount;
    uint32_t compression = kDibRgb, used = 0;
    if (core) {
        width = Le16(hp + 4);
        height = Le16(hp + 6);
        bitCount = Le16(hp + 10);
    } else {
        width = int32_t(Le32(hp + 4));
        height = int32_t(Le32(hp + 8));
        bitCount = Le16(hp + 14);
        compression = Le32(hp + 16);
        used = Le32(hp + 32);
    }
    const bool topDown = height < 0;
    if (topDown) height = -height;
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return PictureResult::Fail("unsupported bit depth");
    }
    const bool rle = compression == kDibRle8 || compression == kDibRle4;
    if (!(compression == kDibRgb || (compression == kDibRle8 && bitCount == 8) ||
          (compression == kDibRle4 && bitCount == 4) ||
          (compression == kDibBitFields && (bitCount == 16 || bitCount == 32))))
        return PictureResult::Fail("unsupported bitmap compression");
    if (rle && topDown) return PictureResult::Fail("compressed bitmap rows must be stored bottom-up");
    std::string error;
    if (!PictureSizeAllowed(width, height, bitCount, &error)) return PictureResult::Fail(error);

    size_t pos = headerSize;  // within dibBytes
    uint32_t masks[3] = {0, 0, 0};
    if (compression == kDibBitFields) {
        const size_t at = headerSize >= 52 ? 40 : headerSize;
        if (dibBytes.size() < at + 12) return PictureResult::Fail("bit-field masks are cut short");
        for (int i = 0; i < 3; ++i) masks[i] = Le32(hp + at + 4 * i);
        if (headerSize == 40) pos += 12;
    } else if (bitCount == 16) {
        masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else if (bitCount == 32) {
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }

    uint32_t colors = 0;
    if (bitCount <= 8) {
        colors = (used != 0 && used < (1u << bitCount)) ? used : (1u << bitCount);
    }
    const size_t entry = core ? 3 : 4;
    if (dibBytes.size() - pos < uint64_t(colors) * entry) return PictureResult::Fail("colour table is cut short");
    const uint8_t* table = hp + pos;
    // A table that declares more entries than the picture can index still occupies the file.
    const uint64_t tableBytes = uint64_t(std::max(colors, used)) * entry;
    size_t bitsPos = pos + size_t(std::min<uint64_t>(tableBytes, dibBytes.size() - pos));
    // The file header's offset wins when it points past the colour table and inside the file. Past the table
    // but not inside the file, the pixels it points to are missing: the file is cut short (the bytes after the
    // table are not pixels to guess from).
    if (offBits >= 14 + bitsPos) {
        if (offBits >= data.size()) return PictureResult::Fail("pixel data lies past the end of the file");
        bitsPos = offBits - 14;
    }

    const std::span<const uint8_t> bits = dibBytes.subspan(bitsPos);
    const size_t stride = size_t(DibStride(uint64_t(width), bitCount));
    // Refused before the picture is allocated: a header of a few bytes may ask for the largest picture.
    if (!rle && bits.size() / stride < uint64_t(height)) return PictureResult::Fail("pixel rows are cut short");
    const uint16_t outBits = bitCount <= 8 ? bitCount : 24;
    PackedDib dib = PackedDib::Create(int32_t(width), int32_t(height), outBits, colors, &error);
    if (dib.empty()) return PictureResult::Fail(error);
    for (uint32_t i = 0; i < colors; ++i) {
        const uint8_t* e = table + size_t(i) * entry;
        dib.SetColor(i, e[2], e[1], e[0]);
    }
    if (rle) {
        if (!DecodeRle(bits, dib, compression == kDibRle4, error)) return PictureResult::Fail(error);
        return PictureResult{std::move(dib), {}};
    }
    const BitField fr(masks[0]), fg(masks[1]), fb(masks[2]);
    // The fourth byte of a 32-bit pixel in blue, green, red order is its alpha (0 everywhere: none).
    const bool alphaByte = keepAlpha && bitCount == 32 && masks[0] == 0xFF0000 && masks[1] == 0xFF00 &&
                           masks[2] == 0xFF;
    std::vector<uint8_t> alpha(alphaByte ? size_t(width) * size_t(height) : 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = bits.data() + stride * size_t(topDown ? y : height - 1 - y);
        uint8_t* dst = dib.row(y);
        if (bitCount <= 8 || bitCount == 24) {
            std::memcpy(dst, src, dib.stride());
        } else {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t v = bitCount == 16 ? Le16(src + 2 * size_t(x)) : Le32(src + 4 * size_t(x));
                dst[3 * x] = fb(v);
                dst[3 * x + 1] = fg(v);
                dst[3 * x + 2] = fr(v);
                if (alphaByte) alpha[size_t(y) * size_t(width) + size_t(x)] = uint8_t(v >> 24);
            }
        }
    }
    if (alphaByte) return WithOwnAlpha(PictureResult{std::move(dib), {}}, alpha, true);
    return PictureResult{std::move(dib), {}};
}
