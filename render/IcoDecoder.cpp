// Icon and cursor files, decoded by our own code: the image of the directory that Windows shows for an icon.
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "render/ByteReader.h"
#include "render/PictureAlpha.h"
#include "render/PictureDecoders.h"

PictureResult DecodeIconImage(std::span<const uint8_t> image) { return DecodeIconImage(image, false); }

PictureResult DecodeIconImage(std::span<const uint8_t> image, bool keepAlpha) {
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
    std::vector<uint8_t> alpha(keepAlpha && bitCount == 32 ? size_t(width) * size_t(height) : 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = bits + size_t(height - 1 - y) * srcStride;
        uint8_t* d = dib.row(y);
        if (bitCount != 32) {
            std::memcpy(d, s, dib.stride());
        } else {
            for (int64_t x = 0; x < width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);  // alpha is dropped
            if (!alpha.empty())
                for (int64_t x = 0; x < width; ++x) alpha[size_t(y) * size_t(width) + size_t(x)] = s[4 * x + 3];
        }
    }
    return WithOwnAlpha(PictureResult{std::move(dib), {}}, alpha, true);
}

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The system's icon size, which LoadImage asks for when it loads a picture's icon at its default size.
constexpr int kIconSide = 32;

struct IconEntry {
    int width, height, bits;
    uint32_t size, offset;
};

bool EntryIntact(const IconEntry& e, std::span<const uint8_t> data) {
    return e.offset <= data.size() && e.size <= data.size() - e.offset;
}

// An entry's size comes from the directory (0 stands for 256); its colour depth from the image's own header
// (a bitmap's bit count, a PNG's channels times bit depth), which the directory often leaves 0, else from the
// directory (an icon's bit count, or its colour count).
IconEntry ReadEntry(const uint8_t* e, uint16_t type, std::span<const uint8_t> data) {
    IconEntry entry{e[0] ? e[0] : 256, e[1] ? e[1] : 256, 0, Le32(e + 8), Le32(e + 12)};
    // An image running past the end tells nothing of its depth: the directory's word is taken.
    const std::span<const uint8_t> image = EntryIntact(entry, data) ? data.subspan(entry.offset, entry.size)
                                                                    : std::span<const uint8_t>();
    if (image.size() >= 26 && std::memcmp(image.data(), kPngSignature, 8) == 0) {
        static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
        const uint8_t depth = image[24], colour = image[25];
        entry.bits = colour < 7 ? kChannels[colour] * depth : 0;
    } else if (image.size() >= 40 && Le32(image.data()) >= 40) {
        entry.bits = Le16(image.data() + 14);
    }
    if (entry.bits == 0) {
        const uint8_t colours = e[2];
        entry.bits = type == 1 && Le16(e + 6) ? Le16(e + 6) : colours == 2 ? 1 : colours == 16 ? 4 : 8;
    }
    return entry;
}

// Which entry Windows would show at the system's icon size (LookupIconIdFromDirectoryEx's rule): the size
// nearest 32 by 32 (the sum of the two sides' differences) among the entries no larger than that, or, when
// every entry is larger, the nearest larger one; among entries that are equally near, the deepest colour (a
// true-colour display), then the first in the directory.
size_t ChooseEntry(const std::vector<IconEntry>& entries) {
    size_t best = 0;
    auto key = [](const IconEntry& e) {
        const bool larger = e.width > kIconSide || e.height > kIconSide;
        return std::tuple(larger, std::abs(e.width - kIconSide) + std::abs(e.height - kIconSide), -e.bits);
    };
    for (size_t i = 1; i < entries.size(); ++i)
        if (key(entries[i]) < key(entries[best])) best = i;
    return best;
}

}  // namespace

PictureResult DecodeIco(std::span<const uint8_t> data) { return DecodeIco(data, false); }

PictureResult DecodeIco(std::span<const uint8_t> data, bool keepAlpha) {
    ByteReader r(data);
    uint16_t reserved, type, count;
    if (!r.u16(reserved) || !r.u16(type) || !r.u16(count) || reserved != 0 || (type != 1 && type != 2) || count == 0)
        return PictureResult::Fail("not an icon file");
    if (!r.has(16u * count)) return PictureResult::Fail("icon directory is cut short");
    std::vector<IconEntry> entries;
    for (uint16_t i = 0; i < count; ++i) {
        entries.push_back(ReadEntry(r.here() + 16u * i, type, data));
    }
    // Windows chooses by the directory alone: an image it would not show may be cut short or missing.
    const IconEntry& chosen = entries[ChooseEntry(entries)];
    if (!EntryIntact(chosen, data)) return PictureResult::Fail("icon image is cut short");
    const std::span<const uint8_t> image = data.subspan(chosen.offset, chosen.size);
    if (image.size() >= 8 && std::memcmp(image.data(), kPngSignature, 8) == 0) return DecodePng(image, keepAlpha);
    return DecodeIconImage(image, keepAlpha);
}
