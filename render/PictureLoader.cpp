#include "render/PictureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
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
    try {
        bytes.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return fail(kNoMemoryForPicture);
    }
    if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return fail("file cannot be read");
    return true;
}

namespace {

// Runs one decode, turn or load: memory that cannot be obtained on the way leaves the picture out.
template <class Make>
PictureResult UnlessMemoryFails(Make&& make) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return PictureResult::Fail(kNoMemoryForPicture);
    }
}

PictureResult DecodeByType(int type, std::span<const uint8_t> data, bool keepAlpha) {
    switch (type) {
    case PICTURE_BMP: return DecodeBmp(data, keepAlpha);
    case PICTURE_GIF: return DecodeGif(data);
    case PICTURE_JPEG: return DecodeJpeg(data);
    case PICTURE_PNG: return DecodePng(data, keepAlpha);
    case PICTURE_ICO: return DecodeIco(data, keepAlpha);
    case PICTURE_TIFF: return DecodeTiff(data, keepAlpha);
    case PICTURE_TGA: return DecodeTga(data, keepAlpha);
    case PICTURE_PCX: return DecodePcx(data);
    case PICTURE_METAFILE: return PictureResult::Fail("metafiles are played by the Windows layer");
    default: return PictureResult::Fail("no decoder for this kind of file");
    }
}

}  // namespace

PictureResult DecodePicture(int type, std::span<const uint8_t> data, bool keepAlpha) {
    return UnlessMemoryFails([&] { return DecodeByType(type, data, keepAlpha); });
}

PictureResult ReadBitmapFileBytes(std::span<const uint8_t> file) {
    if (file.size() < sizeof(DibFileHeader) || file[0] != 'B' || file[1] != 'M')
        return PictureResult::Fail("not a bitmap file");
    return UnlessMemoryFails([&] {
        PictureResult r;
        r.dib = PackedDib::Adopt(std::vector<uint8_t>(file.begin() + sizeof(DibFileHeader), file.end()), &r.error);
        return r;
    });
}

PictureResult LoadPackedPicture(const std::string& path, int angle, uint32_t background, bool keepAlpha) {
    return UnlessMemoryFails([&] {
        const int type = GetPictureType(path);
        if (type == PICTURE_NONE && angle != 0) return PictureResult::Fail("no decoder for this kind of file");
        std::vector<uint8_t> bytes;
        std::string error;
        if (!ReadWholeFile(path, bytes, &error)) return PictureResult::Fail(error);
        PictureResult r = type == PICTURE_NONE ? ReadBitmapFileBytes(bytes) : DecodePicture(type, bytes, keepAlpha);
        if (!r || angle == 0) return r;
        return TurnDecodedPicture(r.dib.bytes(), type, angle, background, r.alpha);
    });
}

PictureResult TurnDecodedPicture(std::span<const uint8_t> decoded, int type, int angle, uint32_t background,
                                 bool alpha) {
    if (angle == 0) {
        return UnlessMemoryFails([&] {
            PictureResult r;
            r.dib = PackedDib::Adopt(std::vector<uint8_t>(decoded.begin(), decoded.end()), &r.error);
            r.alpha = alpha && r;
            return r;
        });
    }
    if (type == PICTURE_NONE) return PictureResult::Fail("no decoder for this kind of file");
    return alpha ? RotateWithOwnAlpha(decoded, angle, background) : RotatePackedDib(decoded, angle, background);
}

PictureResult RotateWithOwnAlpha(std::span<const uint8_t> dib, double degrees, uint32_t background) {
    // The colours turn as any picture does; the alpha, as a grey picture of its own, turns along the same
    // walk, black (fully transparent) where the source does not reach.
    return UnlessMemoryFails([&] {
        const auto l = InspectPackedDib(dib);
        if (!l || l->bitCount != 32 || l->compression != kDibRgb) return RotatePackedDib(dib, degrees, background);
        PictureResult colours = RotatePackedDib(dib, degrees, background);
        if (!colours) return colours;
        PackedDib grey = PackedDib::Create(l->width, l->height, 8, 256);
        if (grey.empty()) return PictureResult::Fail(kNoMemoryForPicture);
        for (uint32_t i = 0; i < 256; ++i) grey.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
        for (int32_t y = 0; y < l->height; ++y) {
            const uint8_t* s = dib.data() + l->bitsOffset + size_t(l->topDown ? y : l->height - 1 - y) * l->stride;
            uint8_t* d = grey.row(y);
            for (int32_t x = 0; x < l->width; ++x) d[x] = s[4 * size_t(x) + 3];
        }
        const PictureResult alpha = RotatePackedDib(grey.bytes(), degrees, 0);
        grey = PackedDib();
        if (!alpha) return alpha;
        PictureResult r;
        r.dib = PackedDib::Create(colours.dib.width(), colours.dib.height(), 32, 0, &r.error);
        if (!r) return r;
        for (int32_t y = 0; y < r.dib.height(); ++y) {
            const uint8_t *c = colours.dib.row(y), *a = alpha.dib.row(y);
            uint8_t* d = r.dib.row(y);
            for (int32_t x = 0; x < r.dib.width(); ++x, c += 3, a += 3, d += 4)
                d[0] = c[0], d[1] = c[1], d[2] = c[2], d[3] = a[0];
        }
        r.alpha = true;
        return r;
    });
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

// The background colour as a run of whole pixels, laid down in blocks.
class BackgroundFill {
public:
    explicit BackgroundFill(uint32_t background) {
        for (size_t i = 0; i < sizeof pattern_; i += 3)
            pattern_[i] = uint8_t(background >> 16), pattern_[i + 1] = uint8_t(background >> 8),
            pattern_[i + 2] = uint8_t(background);
    }
    // `count` pixels from `d` on.
    void operator()(uint8_t* d, int64_t count) const {
        size_t n = size_t(count) * 3;
        for (; n >= sizeof pattern_; n -= sizeof pattern_, d += sizeof pattern_) std::memcpy(d, pattern_, sizeof pattern_);
        std::memcpy(d, pattern_, n);
    }

private:
    uint8_t pattern_[48];  // sixteen pixels
};

// One pixel as four bytes, read and written: every source row has a readable byte after its last pixel, and
// the destination's fourth byte is the next pixel's first, written after this one.
inline void WidePixel(uint8_t* d, const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    std::memcpy(d, &v, 4);
}
// The last pixel of a run, in three bytes: the byte after it may not be ours to write.
inline void NarrowPixel(uint8_t* d, const uint8_t* p) { d[0] = p[0], d[1] = p[1], d[2] = p[2]; }

// `count` (at least 1) destination pixels from `d` on, taken from the source rows `src` along the walk from
// (sx, sy) by (stepX, stepY) in 20-bit fixed point; every position is inside the source. Walks along a row
// take the short ways.
void CopyWalk(uint8_t* d, int64_t count, const uint8_t* const* src, int64_t sx, int64_t sy, int64_t stepX,
              int64_t stepY) {
    constexpr int64_t kUnit = int64_t(1) << 20;
    const int64_t last = count - 1;
    if (stepY == 0) {
        const uint8_t* line = src[size_t(sy >> 20)];
        if (stepX == kUnit) {
            std::memcpy(d, line + size_t(sx >> 20) * 3, size_t(count) * 3);
            return;
        }
        if (stepX == -kUnit) {
            const uint8_t* p = line + size_t(sx >> 20) * 3;
            for (int64_t i = 0; i < last; ++i, d += 3, p -= 3) WidePixel(d, p);
            NarrowPixel(d, p);
            return;
        }
        for (int64_t i = 0; i < last; ++i, d += 3, sx += stepX) WidePixel(d, line + size_t(sx >> 20) * 3);
        NarrowPixel(d, line + size_t(sx >> 20) * 3);
        return;
    }
    // Four pixels a round, each position worked out from the round's first so that they do not wait on
    // one another.
    int64_t i = 0;
    const int64_t stepX2 = 2 * stepX, stepY2 = 2 * stepY, stepX3 = 3 * stepX, stepY3 = 3 * stepY;
    for (; i + 4 <= last; i += 4, d += 12, sx += 4 * stepX, sy += 4 * stepY) {
        WidePixel(d, src[size_t(sy >> 20)] + size_t(sx >> 20) * 3);
        WidePixel(d + 3, src[size_t((sy + stepY) >> 20)] + size_t((sx + stepX) >> 20) * 3);
        WidePixel(d + 6, src[size_t((sy + stepY2) >> 20)] + size_t((sx + stepX2) >> 20) * 3);
        WidePixel(d + 9, src[size_t((sy + stepY3) >> 20)] + size_t((sx + stepX3) >> 20) * 3);
    }
    for (; i < last; ++i, d += 3, sx += stepX, sy += stepY) WidePixel(d, src[size_t(sy >> 20)] + size_t(sx >> 20) * 3);
    NarrowPixel(d, src[size_t(sy >> 20)] + size_t(sx >> 20) * 3);
}

// Each destination row walks a straight line through the source.
struct RowWalk {
    int64_t sx, sy;  // position of the row's first pixel
    int64_t lo, hi;  // the run of pixels inside the source
};

// A quarter turn that covers the whole destination (every walk inside from end to end and one source row per
// destination pixel, one source column per destination row), copied in tiles: a tile reads a few pixels
// from each of a few source rows and writes a few pixels to each of a few destination rows, all of it staying
// in the first-level cache, where a walk down a source column would touch a new line at every pixel.
void QuarterTurnTiles(PackedDib& out, const std::vector<RowWalk>& walks, const uint8_t* const* src, int64_t stepY,
                      int64_t top, int64_t bottom) {
    // Sixteen source rows a tile: rows a multiple of a large power of two apart in memory (1024 pixels wide,
    // say) fall into a few cache sets, and more of them would push one another out.
    constexpr int64_t kRows = 32, kColumns = 16;
    const int64_t nw = out.width();
    const int64_t down = stepY > 0 ? 1 : -1;  // source rows per destination column
    const int64_t firstRow = walks[0].sy >> 20;  // the source row of destination column 0, the same on every row
    const uint8_t* lines[kColumns];  // the tile's source rows
    for (int64_t y0 = top; y0 < bottom; y0 += kRows) {
        const int64_t y1 = std::min(bottom, y0 + kRows);
        for (int64_t x0 = 0; x0 < nw; x0 += kColumns) {
            const int64_t x1 = std::min(nw, x0 + kColumns);
            for (int64_t x = x0; x < x1; ++x) lines[x - x0] = src[size_t(firstRow + down * x)];
            // The image's last column in three bytes; every other pixel's fourth byte is written over after.
            const int64_t wide = std::min(x1, nw - 1) - x0;
            for (int64_t y = y0; y < y1; ++y) {
                uint8_t* d = out.row(int32_t(y)) + x0 * 3;
                const size_t at = size_t(walks[size_t(y)].sx >> 20) * 3;
                int64_t k = 0;
                for (; k < wide; ++k, d += 3) WidePixel(d, lines[k] + at);
                for (; k < x1 - x0; ++k, d += 3) NarrowPixel(d, lines[k] + at);
            }
        }
    }
}

}  // namespace

namespace {

bool TurnInto(std::span<const uint8_t> dib, double degrees, uint32_t background, PackedDib& into,
              std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::string why;
    const auto l = InspectPackedDib(dib, &why);
    if (!l) return fail(why);
    if (l->compression != kDibRgb && l->compression != kDibBitFields) return fail("compressed bitmaps cannot be turned");
    // A picture turned into its own storage is turned into new storage, which then takes the old one's place.
    const std::vector<uint8_t>& held = into.bytes();
    if (!held.empty() && !dib.empty() && std::less<const uint8_t*>()(dib.data(), held.data() + held.size()) &&
        std::less<const uint8_t*>()(held.data(), dib.data() + dib.size())) {
        PackedDib fresh;
        if (!TurnInto(dib, degrees, background, fresh, error)) return false;
        into = std::move(fresh);
        return true;
    }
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
    if (!PictureSizeAllowed(nw, nh, 24, &why)) return fail(why);
    // Source rows top first: a 24-bit bitmap is read where it lies, any other is converted once. Pixels are
    // read four bytes at a time, so every row needs a byte after its last pixel: the one row that ends the
    // bitmap's bytes without one is read from a copy.
    std::vector<uint8_t> converted, lastRow;
    std::vector<const uint8_t*> rows(size_t(l->height));
    const size_t rowBytes = size_t(l->width) * 3;
    if (l->bitCount == 24 && l->compression == kDibRgb) {
        for (int32_t y = 0; y < l->height; ++y)
            rows[size_t(y)] = dib.data() + l->bitsOffset + size_t(l->topDown ? y : l->height - 1 - y) * l->stride;
        for (const uint8_t*& row : rows)
            if (row + rowBytes >= dib.data() + dib.size()) {
                lastRow.assign(row, row + rowBytes);
                lastRow.push_back(0);
                row = lastRow.data();
            }
    } else {
        ToBgr(dib, *l, converted);  // a byte after the last pixel
        for (int32_t y = 0; y < l->height; ++y) rows[size_t(y)] = converted.data() + size_t(y) * rowBytes;
    }
    const BackgroundFill fill(background);
    // Fixed point with 20 fraction bits: the walk along a destination row adds (c, -s) per pixel, and an
    // arithmetic shift floors negative positions too.
    constexpr double kOne = 1 << 20;
    const int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    const int64_t limitX = int64_t(l->width) << 20, limitY = int64_t(l->height) << 20;
    // The pixels of a row whose position falls inside the source form one run, found exactly in whole
    // numbers, so the copy needs no bounds test and the rest of the row is background.
    std::vector<RowWalk> walks(static_cast<size_t>(nh));
    bool whole = true;  // every row inside from end to end
    for (int64_t dy = 0; dy < nh; ++dy) {
        RowWalk& k = walks[size_t(dy)];
        // Each destination pixel centre, turned back, picks the source pixel it falls in.
        const double Y = double(dy) + 0.5 - double(nh) / 2.0, X = 0.5 - double(nw) / 2.0;
        k.sx = std::llround((X * c + Y * s + w / 2.0) * kOne);
        k.sy = std::llround((-X * s + Y * c + h / 2.0) * kOne);
        k.lo = 0, k.hi = nw;
        InsideRun(k.sx, stepX, limitX, k.lo, k.hi);
        InsideRun(k.sy, stepY, limitY, k.lo, k.hi);
        whole = whole && k.lo == 0 && k.hi == nw;
    }
    const uint8_t* const* src = rows.data();
    // A quarter turn to the side: each row starts on the same source row and column steps match pixels.
    bool tiles = stepX == 0 && std::abs(stepY) == (int64_t(1) << 20) && whole;
    for (int64_t dy = 0; dy < nh && tiles; ++dy) tiles = (walks[size_t(dy)].sy >> 20) == (walks[0].sy >> 20);
    // A steep walk (one that crosses more than two source rows per column) is done in bands of destination
    // columns, so that neighbouring rows read the same source lines while they are still in the first-level
    // cache; a shallower one stays on each source line long enough for whole rows to do better.
    const int64_t band = std::abs(stepY) > 2 * std::abs(stepX) ? std::min<int64_t>(nw, 40) : nw;
    // The rows are written a few dozen at a time, in the order they lie in memory, each band while the
    // storage it takes is still in the cache.
    constexpr int32_t kBandRows = 32;
    const bool shaped = into.Rewrite(int32_t(nw), int32_t(nh), 24, 0, kBandRows, [&](int64_t top, int64_t bottom) {
        if (tiles) {
            QuarterTurnTiles(into, walks, src, stepY, top, bottom);
            return;
        }
        for (int64_t x0 = 0; x0 < nw; x0 += band) {
            const int64_t x1 = std::min(nw, x0 + band);
            for (int64_t dy = top; dy < bottom; ++dy) {
                const RowWalk& k = walks[size_t(dy)];
                const int64_t lo = std::clamp(k.lo, x0, x1), hi = std::clamp(k.hi, lo, x1);
                uint8_t* row = into.row(int32_t(dy));
                if (lo > x0) fill(row + x0 * 3, lo - x0);
                if (x1 > hi) fill(row + hi * 3, x1 - hi);
                if (lo < hi) CopyWalk(row + lo * 3, hi - lo, src, k.sx + lo * stepX, k.sy + lo * stepY, stepX, stepY);
            }
        }
    }, &why);
    if (!shaped) return fail(why);
    return true;
}

}  // namespace

bool RotatePackedDibInto(std::span<const uint8_t> dib, double degrees, uint32_t background, PackedDib& into,
                         std::string* error) {
    // The storage of `into` is taken before any pixel is written: memory that fails leaves it as it was.
    try {
        return TurnInto(dib, degrees, background, into, error);
    } catch (const std::bad_alloc&) {
        if (error) *error = kNoMemoryForPicture;
        return false;
    }
}

PictureResult RotatePackedDib(std::span<const uint8_t> dib, double degrees, uint32_t background) {
    PictureResult r;
    if (!RotatePackedDibInto(dib, degrees, background, r.dib, &r.error)) return PictureResult::Fail(r.error);
    return r;
}

int32_t GetPackedPictureColor(const std::string& path, int x, int y) {
    const PictureResult r = LoadPackedPicture(path, 0, 0);
    if (!r) return -1;
    return GetDibPixelColor(r.dib.bytes(), x, y);
}
