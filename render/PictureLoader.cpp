#include "render/PictureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numbers>

#include "render/ByteReader.h"

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        bytes.clear();
        return false;
    };
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return fail("file cannot be opened");
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return fail("file cannot be read");
    const long size = std::ftell(f.get());
    if (size < 0) return fail("file cannot be read");
    if (size > (1ll << 30)) return fail("file is too large for a picture");
    std::fseek(f.get(), 0, SEEK_SET);
    bytes.resize(size_t(size));
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return fail("file cannot be read");
    return true;
}

PictureResult DecodePicture(int type, std::span<const uint8_t> data) {
    switch (type) {
    case PICTURE_BMP: return DecodeBmp(data);
    case PICTURE_GIF: return DecodeGif(data);
    case PICTURE_JPEG: return DecodeJpeg(data);
    case PICTURE_PNG: return DecodePng(data);
    case PICTURE_ICO: return DecodeIco(data);
    case PICTURE_TIFF: return DecodeTiff(data);
    case PICTURE_TGA: return DecodeTga(data);
    case PICTURE_PCX: return DecodePcx(data);
    case PICTURE_METAFILE: return PictureResult::Fail("metafiles are played by the Windows layer");
    default: return PictureResult::Fail("no decoder for this kind of file");
    }
}

PictureResult ReadBitmapFileBytes(std::span<const uint8_t> file) {
    if (file.size() < sizeof(DibFileHeader) || file[0] != 'B' || file[1] != 'M')
        return PictureResult::Fail("not a bitmap file");
    PictureResult r;
    r.dib = PackedDib::Adopt(std::vector<uint8_t>(file.begin() + sizeof(DibFileHeader), file.end()), &r.error);
    return r;
}

PictureResult LoadPackedPicture(const std::string& path, int angle, uint32_t background) {
    const int type = GetPictureType(path);
    if (type == PICTURE_NONE && angle != 0) return PictureResult::Fail("no decoder for this kind of file");
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, &error)) return PictureResult::Fail(error);
    PictureResult r = type == PICTURE_NONE ? ReadBitmapFileBytes(bytes) : DecodePicture(type, bytes);
    if (!r || angle == 0) return r;
    return RotatePackedDib(r.dib.bytes(), angle, background);
}

namespace {

// The source as plain top-down blue-green-red rows, whatever its depth and header.
bool ToBgr(std::span<const uint8_t> dib, const DibLayout& l, std::vector<uint8_t>& out) {
    const uint8_t* table = dib.data() + l.headerSize + l.masksBytes;
    uint32_t masks[3] = {l.bitCount == 16 ? 0x7C00u : 0xFF0000u, l.bitCount == 16 ? 0x03E0u : 0xFF00u,
                         l.bitCount == 16 ? 0x001Fu : 0xFFu};
    if (l.compression == kDibBitFields) {
        const uint8_t* m = dib.data() + (l.headerSize == sizeof(DibInfoHeader) ? l.headerSize : 40);
        for (int i = 0; i < 3; ++i) masks[i] = Le32(m + 4 * i);
    }
    auto channel = [](uint32_t v, uint32_t mask) -> uint8_t {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const uint64_t max = mask >> shift;
        return uint8_t(((v & mask) >> shift) * 255 / max);
    };
    const size_t w = size_t(l.width);
    out.resize(w * 3 * size_t(l.height));
    for (int32_t y = 0; y < l.height; ++y) {
        const uint8_t* s = dib.data() + l.bitsOffset + size_t(l.topDown ? y : l.height - 1 - y) * l.stride;
        uint8_t* d = out.data() + size_t(y) * w * 3;
        for (size_t x = 0; x < w; ++x, d += 3) {
            uint32_t index = 0;
            switch (l.bitCount) {
            case 1: index = (s[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: index = (x % 2 == 0) ? (s[x / 2] >> 4) : (s[x / 2] & 0x0F); break;
            case 8: index = s[x]; break;
            case 24: std::memcpy(d, s + 3 * x, 3); continue;
            default: {
                const uint32_t v = l.bitCount == 16 ? Le16(s + 2 * x) : Le32(s + 4 * x);
                d[0] = channel(v, masks[2]), d[1] = channel(v, masks[1]), d[2] = channel(v, masks[0]);
                continue;
            }
            }
            if (index < l.colors) {
                const uint8_t* e = table + size_t(index) * l.entrySize;
                d[0] = e[0], d[1] = e[1], d[2] = e[2];
            } else {
                d[0] = d[1] = d[2] = 0;
            }
        }
    }
    return true;
}

}  // namespace

PictureResult RotatePackedDib(std::span<const uint8_t> dib, double degrees, uint32_t background) {
    std::string error;
    const auto l = InspectPackedDib(dib, &error);
    if (!l) return PictureResult::Fail(error);
    if (l->compression != kDibRgb && l->compression != kDibBitFields)
        return PictureResult::Fail("compressed bitmaps cannot be turned");
    // Quarter turns are exact, so that turning 100 by 50 gives exactly 50 by 100.
    double c, s;
    const double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        static constexpr int kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
        const int q = int(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0));
        c = kCos[q], s = kSin[q];
    } else {
        const double rad = degrees * std::numbers::pi / 180.0;
        c = std::cos(rad), s = std::sin(rad);
    }
    const double w = l->width, h = l->height;
    // Screen coordinates grow downwards, so (x c - y s, x s + y c) turns clockwise as seen.
    const double xs[4] = {0, w * c, -h * s, w * c - h * s}, ys[4] = {0, w * s, h * c, w * s + h * c};
    const double minX = std::min({xs[0], xs[1], xs[2], xs[3]}), maxX = std::max({xs[0], xs[1], xs[2], xs[3]});
    const double minY = std::min({ys[0], ys[1], ys[2], ys[3]}), maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
    const int64_t nw = std::max<int64_t>(1, int64_t(std::floor(maxX - minX + 0.5)));
    const int64_t nh = std::max<int64_t>(1, int64_t(std::floor(maxY - minY + 0.5)));
    if (!PictureSizeAllowed(nw, nh, 24, &error)) return PictureResult::Fail(error);
    PictureResult r;
    r.dib = PackedDib::Create(int32_t(nw), int32_t(nh), 24, 0, &r.error);
    if (!r) return r;
    // Source rows top first: a 24-bit bitmap is read where it lies, any other is converted once.
    std::vector<uint8_t> converted;
    std::vector<const uint8_t*> rows(size_t(l->height));
    if (l->bitCount == 24 && l->compression == kDibRgb) {
        for (int32_t y = 0; y < l->height; ++y)
            rows[size_t(y)] = dib.data() + l->bitsOffset + size_t(l->topDown ? y : l->height - 1 - y) * l->stride;
    } else {
        ToBgr(dib, *l, converted);
        for (int32_t y = 0; y < l->height; ++y) rows[size_t(y)] = converted.data() + size_t(y) * size_t(l->width) * 3;
    }
    const uint8_t bg[3] = {uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background)};
    const uint64_t sw = uint64_t(l->width), sh = uint64_t(l->height);
    // Fixed point with 20 fraction bits: the walk along a destination row adds (c, -s) per pixel, and an
    // arithmetic shift floors negative positions too.
    constexpr double kOne = 1 << 20;
    const int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    for (int64_t dy = 0; dy < nh; ++dy) {
        uint8_t* d = r.dib.row(int32_t(dy));
        // Each destination pixel centre, turned back, picks the source pixel it falls in.
        const double Y = double(dy) + 0.5 - double(nh) / 2.0, X = 0.5 - double(nw) / 2.0;
        int64_t sx = std::llround((X * c + Y * s + w / 2.0) * kOne);
        int64_t sy = std::llround((-X * s + Y * c + h / 2.0) * kOne);
        for (int64_t dx = 0; dx < nw; ++dx, d += 3, sx += stepX, sy += stepY) {
            const uint64_t ix = uint64_t(sx >> 20), iy = uint64_t(sy >> 20);  // negatives wrap to huge
            const uint8_t* p = (ix < sw && iy < sh) ? rows[iy] + ix * 3 : bg;
            d[0] = p[0], d[1] = p[1], d[2] = p[2];
        }
    }
    return r;
}

int32_t GetPackedPictureColor(const std::string& path, int x, int y) {
    const PictureResult r = LoadPackedPicture(path, 0, 0);
    if (!r) return -1;
    return GetDibPixelColor(r.dib.bytes(), x, y);
}
