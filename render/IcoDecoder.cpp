// Icon and cursor files, decoded by our own code: the first image of the directory.
#include <cstring>

#include "render/ByteReader.h"
#include "render/PictureDecoders.h"

PictureResult DecodeIconImage(std::span<const uint8_t> image) {
    if (image.size() < sizeof(DibInfoHeader) || Le32(image.data()) < sizeof(DibInfoHeader) ||
        Le32(image.data()) > image.size())
        return PictureResult::Fail("icon image header is cut short or unknown");
    const uint8_t* hp = image.data();
    const uint32_t headerSize = Le32(hp);
    const int64_t width = int32_t(Le32(hp + 4));
    const int64_t height = int32_t(Le32(hp + 8)) / 2;  // the colour rows, then the AND mask
    const uint16_t bitCount = Le16(hp + 14);
    const uint32_t compression = Le32(hp + 16), used = Le32(hp + 32);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return PictureResult::Fail("unsupported icon bit depth");
    if (compression != kDibRgb) return PictureResult::Fail("unsupported icon compression");
    std::string error;
    if (!PictureSizeAllowed(width, height, bitCount, &error)) return PictureResult::Fail(error);
    const uint32_t colors = bitCount <= 8 ? ((used != 0 && used < (1u << bitCount)) ? used : (1u << bitCount)) : 0;
    const size_t srcStride = size_t(DibStride(uint64_t(width), bitCount));
    const uint64_t need = uint64_t(headerSize) + uint64_t(colors) * 4 + uint64_t(srcStride) * uint64_t(height);
    if (need > image.size()) return PictureResult::Fail("icon image is cut short");
    const uint16_t outBits = bitCount == 32 ? 24 : bitCount;
    PackedDib dib = PackedDib::Create(int32_t(width), int32_t(height), outBits, colors, &error);
    if (dib.empty()) return PictureResult::Fail(error);
    const uint8_t* table = hp + headerSize;
    for (uint32_t i = 0; i < colors; ++i) dib.SetColor(i, table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    const uint8_t* bits = table + size_t(colors) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = bits + size_t(height - 1 - y) * srcStride;
        uint8_t* d = dib.row(y);
        if (bitCount != 32) {
            std::memcpy(d, s, dib.stride());
        } else {
            for (int64_t x = 0; x < width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);  // alpha is dropped
        }
    }
    return PictureResult{std::move(dib), {}};
}

PictureResult DecodeIco(std::span<const uint8_t> data) {
    ByteReader r(data);
    uint16_t reserved, type, count;
    if (!r.u16(reserved) || !r.u16(type) || !r.u16(count) || reserved != 0 || (type != 1 && type != 2) || count == 0)
        return PictureResult::Fail("not an icon file");
    if (!r.has(16)) return PictureResult::Fail("icon directory is cut short");
    const uint32_t size = Le32(r.here() + 8), offset = Le32(r.here() + 12);
    if (offset > data.size() || size > data.size() - offset) return PictureResult::Fail("icon image is cut short");
    const std::span<const uint8_t> image = data.subspan(offset, size);
    static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (image.size() >= 8 && std::memcmp(image.data(), kPng, 8) == 0) return DecodePng(image);
    return DecodeIconImage(image);
}
