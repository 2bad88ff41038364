#include "render/PictureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    return TurnDecodedPicture(r.dib.bytes(), type, angle, background);
}

PictureResult TurnDecodedPicture(std::span<const uint8_t> decoded, int type, int angle, uint32_t background) {
    if (angle == 0) {
        PictureResult r;
        r.dib = PackedDib::Adopt(std::vector<uint8_t>(decoded.begin(), decoded.end()), &r.error);
        return r;
    }
    if (type == PICTURE_NONE) return PictureResult::Fail("no decoder for this kind of file");
    return RotatePackedDib(decoded, angle, background);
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
    out.resize(w * 3 * size_t(l.height) + 1);  // a byte after the last pixel, for four-byte copies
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

// Narrows [lo, hi) to the steps k at which a walk starting at `start` and adding `step` stays inside
// [0, limit): one linear inequality on each side, so the steps that satisfy both form one run.
void InsideRun(int64_t start, int64_t step, int64_t limit, int64_t& lo, int64_t& hi) {
    // Floor division for any signs (the divisor positive).
    auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
    if (step == 0) {
        if (start < 0 || start >= limit) hi = lo;
        return;
    }
    int64_t first, last;  // the inside steps are first..last
    if (step > 0) {
        first = floorDiv(-start + step - 1, step);   // start + k step >= 0
        last = floorDiv(limit - 1 - start, step);    // start + k step <= limit - 1
    } else {
        const int64_t down = -step;
        first = floorDiv(start - limit, down) + 1;   // start - k down <= limit - 1
        last = floorDiv(start, down);                // start - k down >= 0
    }
    lo = std::max(lo, first);
    hi = std::min(hi, last + 1);
    if (hi < lo) hi = lo;
}

// `count` pixels of `bg` from `d` on.
void FillBackground(uint8_t* d, int64_t count, const uint8_t (&bg)[3]) {
    for (int64_t i = 0; i < count; ++i, d += 3) d[0] = bg[0], d[1] = bg[1], d[2] = bg[2];
}

// One pixel: four bytes read and written where the source has a byte after it (the destination's fourth
// byte is the next pixel's first, written after), three otherwise.
struct PixelCopy {
    const uint8_t* tail;  // the last source address a four-byte read may start at
    void Wide(uint8_t* d, const uint8_t* p) const {
        if (p <= tail) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            std::memcpy(d, &v, 4);
        } else {
            d[0] = p[0], d[1] = p[1], d[2] = p[2];
        }
    }
    static void Narrow(uint8_t* d, const uint8_t* p) { d[0] = p[0], d[1] = p[1], d[2] = p[2]; }
};

// `count` (at least 1) destination pixels from `d` on, taken from the source rows `src` along the walk from
// (sx, sy) by (stepX, stepY) in 20-bit fixed point; every position is inside the source. Quarter turns walk
// along a row or a column and take the short ways.
void CopyWalk(uint8_t* d, int64_t count, const uint8_t* const* src, const PixelCopy& copy, int64_t sx, int64_t sy,
              int64_t stepX, int64_t stepY) {
    constexpr int64_t kUnit = int64_t(1) << 20;
    const int64_t last = count - 1;  // written last, in three bytes: the next pixel may not be ours
    if (stepY == 0) {
        const uint8_t* line = src[size_t(sy >> 20)];
        if (stepX == kUnit) {
            std::memcpy(d, line + size_t(sx >> 20) * 3, size_t(count) * 3);
            return;
        }
        if (stepX == -kUnit) {
            const uint8_t* p = line + size_t(sx >> 20) * 3;
            for (int64_t i = 0; i < last; ++i, d += 3, p -= 3) copy.Wide(d, p);
            PixelCopy::Narrow(d, p);
            return;
        }
        for (int64_t i = 0; i < last; ++i, d += 3, sx += stepX) copy.Wide(d, line + size_t(sx >> 20) * 3);
        PixelCopy::Narrow(d, line + size_t(sx >> 20) * 3);
        return;
    }
    if (stepX == 0) {
        const size_t x = size_t(sx >> 20) * 3;
        for (int64_t i = 0; i < last; ++i, d += 3, sy += stepY) copy.Wide(d, src[size_t(sy >> 20)] + x);
        PixelCopy::Narrow(d, src[size_t(sy >> 20)] + x);
        return;
    }
    for (int64_t i = 0; i < last; ++i, d += 3, sx += stepX, sy += stepY)
        copy.Wide(d, src[size_t(sy >> 20)] + size_t(sx >> 20) * 3);
    PixelCopy::Narrow(d, src[size_t(sy >> 20)] + size_t(sx >> 20) * 3);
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
    // Fixed point with 20 fraction bits: the walk along a destination row adds (c, -s) per pixel, and an
    // arithmetic shift floors negative positions too.
    constexpr double kOne = 1 << 20;
    const int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    const int64_t limitX = int64_t(l->width) << 20, limitY = int64_t(l->height) << 20;
    // Each destination row walks a straight line through the source: the pixels whose position falls inside
    // it form one run, found exactly in whole numbers, so the copy needs no bounds test and the rest of the
    // row is background.
    struct RowWalk {
        int64_t sx, sy;  // position of the row's first pixel
        int64_t lo, hi;  // the run inside the source
    };
    std::vector<RowWalk> walks(static_cast<size_t>(nh));
    for (int64_t dy = 0; dy < nh; ++dy) {
        RowWalk& k = walks[size_t(dy)];
        // Each destination pixel centre, turned back, picks the source pixel it falls in.
        const double Y = double(dy) + 0.5 - double(nh) / 2.0, X = 0.5 - double(nw) / 2.0;
        k.sx = std::llround((X * c + Y * s + w / 2.0) * kOne);
        k.sy = std::llround((-X * s + Y * c + h / 2.0) * kOne);
        k.lo = 0, k.hi = nw;
        InsideRun(k.sx, stepX, limitX, k.lo, k.hi);
        InsideRun(k.sy, stepY, limitY, k.lo, k.hi);
    }
    // A steep walk (one that crosses more source rows than columns) is done in bands of destination
    // columns, so that neighbouring rows read the same source lines while they are still in the cache.
    const int64_t band = std::abs(stepY) > std::abs(stepX) ? 64 : nw;
    const uint8_t* const* src = rows.data();
    const std::span<const uint8_t> source = converted.empty() ? dib : std::span<const uint8_t>(converted);
    const PixelCopy copy{source.data() + source.size() - 4};
    for (int64_t x0 = 0; x0 < nw; x0 += band) {
        const int64_t x1 = std::min(nw, x0 + band);
        for (int64_t dy = 0; dy < nh; ++dy) {
            const RowWalk& k = walks[size_t(dy)];
            const int64_t lo = std::clamp(k.lo, x0, x1), hi = std::clamp(k.hi, lo, x1);
            uint8_t* row = r.dib.row(int32_t(dy));
            FillBackground(row + x0 * 3, lo - x0, bg);
            FillBackground(row + hi * 3, x1 - hi, bg);
            if (lo < hi) CopyWalk(row + lo * 3, hi - lo, src, copy, k.sx + lo * stepX, k.sy + lo * stepY, stepX, stepY);
        }
    }
    return r;
}

int32_t GetPackedPictureColor(const std::string& path, int x, int y) {
    const PictureResult r = LoadPackedPicture(path, 0, 0);
    if (!r) return -1;
    return GetDibPixelColor(r.dib.bytes(), x, y);
}
