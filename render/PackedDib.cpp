/*
 * Builds, reuses and checks bitmaps held as one block of bytes: header, colour table, then rows
 * padded to the stride. New bitmaps come from Create, or from BeginRewrite followed by PlaceRows
 * for the rows about to be written, which recycles storage between pictures. Foreign bytes enter
 * through Adopt, which accepts them only if InspectPackedDib can place header, table and pixels
 * inside the buffer. That inspection also backs the single-pixel lookup, and PictureSizeAllowed
 * sets the same size limits on every route that computes a layout here.
 */
#include "render/PackedDib.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "render/ByteReader.h"

namespace {
// A null pointer means the caller does not want the reason.
void SetError(std::string* error, const char* text) {
    if (error) *error = text;
}
}  // namespace

// The order matters: signs are checked before the casts to unsigned, and the sides are bounded
// before stride and height are multiplied, so the product stays far from 64-bit overflow.
bool PictureSizeAllowed(int64_t width, int64_t height, unsigned bitCount, std::string* error) {
    if (width <= 0 || height <= 0) {
        SetError(error, "picture has no pixels");
        return false;
    }
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        SetError(error, "picture is larger than 16384 pixels on a side");
        return false;
    }
    if (DibStride(uint64_t(width), bitCount) * uint64_t(height) > kMaxPictureBytes) {
        SetError(error, "picture needs more memory than a picture may take");
        return false;
    }
    return true;
}

// Failure is not reported by a separate flag; callers test the returned bitmap with empty() and
// read the reason from error.
PackedDib PackedDib::Create(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors, std::string* error) {
    PackedDib dib;
    dib.Reshape(width, height, bitCount, colors, error);  // fresh storage: every pixel zero
    return dib;
}

// Sets up header and geometry for a new picture in the existing storage. Pixel bytes may still
// hold the earlier picture, so call PlaceRows for each band before writing it. All checks and the
// allocation come before the first change to a member, so returning false leaves the bitmap
// untouched.
bool PackedDib::BeginRewrite(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors, std::string* error) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
        SetError(error, "unsupported bit depth");
        return false;
    }
    if (!PictureSizeAllowed(width, height, bitCount, error)) return false;
    if (colors > 256) colors = 256;
    const size_t stride = size_t(DibStride(uint64_t(width), bitCount));
    const size_t bitsOffset = sizeof(DibInfoHeader) + size_t(colors) * sizeof(DibRgbQuad);
    const size_t image = stride * size_t(height);
    // Storage too small is dropped rather than grown, so that the old pixels are not copied along; the
    // bytes kept are those the new picture still covers, and the rows grow into the rest band by band.
    // Memory that cannot be obtained leaves the bitmap as it was.
    if (bytes_.capacity() < bitsOffset + image) {
        std::vector<uint8_t> fresh;
        try {
            fresh.reserve(bitsOffset + image);
        } catch (const std::bad_alloc&) {
            SetError(error, kNoMemoryForPicture);
            return false;
        }
        bytes_.swap(fresh);
    }
    // Capacity is sufficient by now, so this cannot reallocate. With an offset of 40 and an image
    // of 400, 1000 old bytes shrink to 440, 100 stay 100, and fresh storage starts at 40, just the
    // header.
    bytes_.resize(std::max(bitsOffset, std::min(bytes_.size(), bitsOffset + image)));
    width_ = width;
    height_ = height;
    bitCount_ = bitCount;
    colors_ = colors;
    stride_ = stride;
    bitsOffset_ = bitsOffset;
    DibInfoHeader h{};
    h.biSize = sizeof(DibInfoHeader);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = kDibRgb;
    h.biSizeImage = uint32_t(image);
    h.biClrUsed = colors;
    std::memcpy(bytes_.data(), &h, sizeof h);
    // Clears the colour table, so entries of the earlier picture cannot show through; the caller
    // sets its colours afterwards.
    std::memset(bytes_.data() + sizeof h, 0, bitsOffset - sizeof h);
    return true;
}

// Makes rows top to bottom - 1 addressable and clears their padding; the pixels themselves are
// left for the caller to overwrite. With 10 rows of 8 bytes at offset 40, top = 6 needs 40 + 4 * 8
// = 72 bytes, while top = 0 needs all 120.
void PackedDib::PlaceRows(int32_t top, int32_t bottom) {
    // Rows are stored bottom-up: rows top..bottom-1 end where row top ends.
    const size_t end = bitsOffset_ + size_t(height_ - top) * stride_;
    const size_t kept = bytes_.size();  // bytes below this hold an earlier picture; the ones added are zeros
    if (kept < end) bytes_.resize(end);
    // Padding from the row's last whole byte on: a writer may add pixel bits to a partly used byte as to
    // Create's zeros.
    const size_t used = size_t(width_) * bitCount_ / 8;
    // A 10-pixel row at 1 bit has used = 1 and stride 4, so bytes 1 to 3 are cleared, including
    // the one holding the last two pixels. Rows that begin their padding at or beyond kept were
    // just added as zeros and are skipped.
    if (used < stride_)
        for (int32_t y = top; y < bottom; ++y)
            if (size_t(row(y) - bytes_.data()) + used < kept) std::memset(row(y) + used, 0, stride_ - used);
}

// Takes over the buffer without copying pixels. The layout holds offsets, not pointers, so it
// stays valid after the move. On failure the result is an empty bitmap and the bytes are
// discarded.
PackedDib PackedDib::Adopt(std::vector<uint8_t> bytes, std::string* error) {
    PackedDib dib;
    const auto l = InspectPackedDib(bytes, error);
    if (!l) return dib;
    dib.width_ = l->width;
    dib.height_ = l->height;
    dib.bitCount_ = l->bitCount;
    dib.colors_ = l->colors;
    dib.stride_ = l->stride;
    dib.bitsOffset_ = l->bitsOffset;
    dib.bytes_ = std::move(bytes);
    return dib;
}

// Geometry is reset first, so the object left behind does not describe storage it no longer owns.
std::vector<uint8_t> PackedDib::release() noexcept {
    width_ = height_ = 0;
    bitCount_ = 0;
    colors_ = 0;
    stride_ = bitsOffset_ = 0;
    return std::move(bytes_);
}

// Number of table entries the header declares. A nonzero used count is returned unchecked, at any
// depth, so callers must test it against the buffer; the core header has no such field and goes by
// depth alone. Zero also stands for a header cut short.
uint32_t DibColorCount(std::span<const uint8_t> dib) {
    if (dib.size() < 4) return 0;
    const uint32_t size = Le32(dib.data());
    uint16_t bits = 0;
    if (size == sizeof(DibCoreHeader)) {
        if (dib.size() < sizeof(DibCoreHeader)) return 0;
        bits = Le16(dib.data() + 10);
    } else {
        if (dib.size() < sizeof(DibInfoHeader)) return 0;
        const uint32_t used = Le32(dib.data() + 32);
        if (used != 0) return used;
        bits = Le16(dib.data() + 14);
    }
    switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Works out where everything lies from untrusted header fields, and returns a layout only when
// table and pixel data both fit in the span. Later code can index by the layout without repeating
// these checks.
std::optional<DibLayout> InspectPackedDib(std::span<const uint8_t> dib, std::string* error) {
    DibLayout l;
    if (dib.size() < 4) {
        SetError(error, "bitmap header is missing");
        return std::nullopt;
    }
    l.headerSize = Le32(dib.data());
    int64_t height = 0;
    if (l.headerSize == sizeof(DibCoreHeader)) {
        if (dib.size() < sizeof(DibCoreHeader)) {
            SetError(error, "bitmap header is cut short");
            return std::nullopt;
        }
        l.core = true;
        l.entrySize = 3;
        l.width = Le16(dib.data() + 4);
        height = Le16(dib.data() + 6);
        l.bitCount = Le16(dib.data() + 10);
    } else if (l.headerSize >= sizeof(DibInfoHeader) && l.headerSize <= 1024) {
        // 40 bytes and the later versions (52 to 124 bytes), which begin with the same fields.
        if (dib.size() < l.headerSize) {
            SetError(error, "bitmap header is cut short");
            return std::nullopt;
        }
        l.width = int32_t(Le32(dib.data() + 4));
        height = int32_t(Le32(dib.data() + 8));
        l.bitCount = Le16(dib.data() + 14);
        l.compression = Le32(dib.data() + 16);
        l.imageBytes = Le32(dib.data() + 20);
    } else {
        SetError(error, "unknown bitmap header size");
        return std::nullopt;
    }
    // Held in 64 bits because the most negative 32-bit height has no positive 32-bit counterpart.
    // Narrowed again it turns negative, and PictureSizeAllowed refuses it.
    if (height < 0) {
        l.topDown = true;
        height = -height;
    }
    l.height = int32_t(height);
    switch (l.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default:
        SetError(error, "unsupported bit depth");
        return std::nullopt;
    }
    if (!PictureSizeAllowed(l.width, l.height, l.bitCount, error)) return std::nullopt;
    const bool rle = l.compression == kDibRle8 || l.compression == kDibRle4;
    if (!(l.compression == kDibRgb || (l.compression == kDibRle8 && l.bitCount == 8) ||
          (l.compression == kDibRle4 && l.bitCount == 4) ||
          (l.compression == kDibBitFields && (l.bitCount == 16 || l.bitCount == 32)))) {
        SetError(error, "unsupported bitmap compression");
        return std::nullopt;
    }
    if (rle && l.topDown) {
        SetError(error, "compressed bitmap rows must be stored bottom-up");
        return std::nullopt;
    }
    l.colors = DibColorCount(dib);
    // A 40-byte header with bit-fields is followed by its three masks; later headers hold them inside.
    if (l.compression == kDibBitFields && l.headerSize == sizeof(DibInfoHeader)) l.masksBytes = 12;
    l.stride = size_t(DibStride(uint64_t(l.width), l.bitCount));
    // 64-bit arithmetic, since the declared colour count can be any 32-bit value and times 4 would
    // wrap to a small number that passes the test below.
    const uint64_t table = uint64_t(l.colors) * l.entrySize;
    const uint64_t bits = uint64_t(l.headerSize) + l.masksBytes + table;
    if (bits > dib.size()) {
        SetError(error, "colour table runs past the end of the bitmap");
        return std::nullopt;
    }
    l.bitsOffset = size_t(bits);
    if (rle) {
        // The length of compressed data cannot be derived from the dimensions, so the header must
        // state it. The subtraction cannot underflow, as bitsOffset was checked against the size
        // above.
        if (l.imageBytes == 0 || l.imageBytes > dib.size() - l.bitsOffset) {
            SetError(error, "compressed pixel data runs past the end of the bitmap");
            return std::nullopt;
        }
    } else {
        // For uncompressed rows the header's figure, often 0, is replaced by the computed one.
        l.imageBytes = l.stride * size_t(l.height);
        if (l.imageBytes > dib.size() - l.bitsOffset) {
            SetError(error, "pixel rows run past the end of the bitmap");
            return std::nullopt;
        }
    }
    return l;
}

// Returns 0x00BBGGRR, or -1 when the bitmap is invalid, top-down, compressed or 16-bit, or the
// point lies outside. The header is inspected again on each call, which is costly in a loop over
// many pixels.
int32_t GetDibPixelColor(std::span<const uint8_t> dib, int x, int y) {
    const auto l = InspectPackedDib(dib);
    if (!l || l->topDown || (l->compression != kDibRgb && l->compression != kDibBitFields)) return -1;
    if (x < 0 || y < 0 || x >= l->width || y >= l->height) return -1;
    const uint8_t* row = dib.data() + l->bitsOffset + size_t(l->height - 1 - y) * l->stride;
    // Masks need no allowance here: they come only with 16 and 32 bits, which do not use the
    // table.
    const uint8_t* table = dib.data() + l->headerSize;
    // Pixel data may name an index beyond a short table, so each one is checked. Stored bytes 10
    // 20 30 (hex) are blue, green, red and give 0x102030.
    auto lookup = [&](uint32_t index) -> int32_t {
        if (index >= l->colors) return -1;
        const uint8_t* e = table + size_t(index) * l->entrySize;
        return int32_t(e[2] | (e[1] << 8) | (e[0] << 16));
    };
    switch (l->bitCount) {
    case 1: return (row[x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
    // The left pixel of each pair sits in the high half: x = 5 reads the low half of byte 2.
    case 4: return lookup((x % 2 == 0) ? (row[x / 2] >> 4) : (row[x / 2] & 0x0F));
    case 8: return lookup(row[x]);
    case 24: {
        const uint8_t* p = row + size_t(x) * 3;
        return int32_t(p[2] | (p[1] << 8) | (p[0] << 16));
    }
    case 32: {
        const uint8_t* p = row + size_t(x) * 4;
        return int32_t(p[2] | (p[1] << 8) | (p[0] << 16));
    }
    default: return -1;
    }
}
