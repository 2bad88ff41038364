// A packed device-independent bitmap held as bytes: 40-byte header, colour table, bottom-up rows with
// a 4-byte stride. Every decoder delivers one; the Win32 layer copies the bytes into a global block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/DibFormat.h"

// What a packed bitmap's header says, checked against the bytes that hold it.
struct DibLayout {
    uint32_t headerSize = 0;
    bool core = false;  // 12-byte OS/2 header: 16-bit sizes, 3-byte colour entries
    int32_t width = 0;
    int32_t height = 0;  // number of rows, always positive
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = kDibRgb;
    uint32_t colors = 0;       // colour-table entries
    uint32_t entrySize = 4;    // bytes per colour-table entry
    size_t masksBytes = 0;     // the three masks after a 40-byte header with bit-fields
    size_t bitsOffset = 0;     // where the pixel rows start
    size_t stride = 0;         // bytes per uncompressed row
    size_t imageBytes = 0;     // bytes of pixel data (compressed size for RLE)
};

// Checks that header, colour table and pixel rows lie inside `dib`; nullopt (with a reason) otherwise.
std::optional<DibLayout> InspectPackedDib(std::span<const uint8_t> dib, std::string* error = nullptr);

// The colour count a packed bitmap's header implies: the used-colours value of a Windows header when
// set, otherwise 2, 16 or 256 for 1, 4 and 8 bits, and 0 (no colour table) for deeper pictures.
uint32_t DibColorCount(std::span<const uint8_t> dib);

class PackedDib {
public:
    PackedDib() = default;

    // A zeroed bitmap with room for `colors` table entries; empty (and `error` set) when the size is
    // not positive, a side exceeds kMaxPictureSide or the rows exceed kMaxPictureBytes.
    static PackedDib Create(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors,
                            std::string* error = nullptr);

    // Gives this bitmap the shape Create would (header, zeroed colour table, zeroed row padding) in the
    // storage it already holds when that is large enough, leaving the pixels as they were: the earlier
    // picture's bytes or zeros, never undefined ones. For a writer that then sets every pixel, such as a
    // turn written over the previous turn. False (with `error` set, the bitmap as it was) for the sizes
    // Create refuses.
    bool Reshape(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors, std::string* error = nullptr) {
        return Rewrite(width, height, bitCount, colors, height, [](int32_t, int32_t) {}, error);
    }

    // Reshape for a writer that sets every pixel a band of rows at a time: `write(top, bottom)` for rows
    // top..bottom-1 (counted from the top of the picture) in bands of `bandRows`, in the order the rows lie
    // in memory, the bottom band first. Each band is in place when it is called, holding what Reshape
    // leaves; storage taken afresh is taken a band at a time, just before the band is written, so that
    // the writer finds it in the cache instead of in memory cleared a whole picture before.
    template <class Write>
    bool Rewrite(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors, int32_t bandRows, Write&& write,
                 std::string* error = nullptr) {
        if (!BeginRewrite(width, height, bitCount, colors, error)) return false;
        if (bandRows < 1) bandRows = 1;
        for (int32_t bottom = height; bottom > 0; bottom -= bandRows) {
            const int32_t top = bottom > bandRows ? bottom - bandRows : 0;
            PlaceRows(top, bottom);
            write(top, bottom);
        }
        return true;
    }

    // Takes a packed bitmap as it stands (a bitmap file's contents, any header InspectPackedDib accepts);
    // empty (and `error` set) when it is not consistent. row() and colorTable() are for Create()d ones.
    static PackedDib Adopt(std::vector<uint8_t> bytes, std::string* error = nullptr);

    bool empty() const noexcept { return bytes_.empty(); }
    int32_t width() const noexcept { return width_; }
    int32_t height() const noexcept { return height_; }
    uint16_t bitCount() const noexcept { return bitCount_; }
    uint32_t colors() const noexcept { return colors_; }
    size_t stride() const noexcept { return stride_; }

    DibRgbQuad* colorTable() noexcept { return reinterpret_cast<DibRgbQuad*>(bytes_.data() + sizeof(DibInfoHeader)); }
    const DibRgbQuad* colorTable() const noexcept {
        return reinterpret_cast<const DibRgbQuad*>(bytes_.data() + sizeof(DibInfoHeader));
    }
    void SetColor(uint32_t index, uint8_t r, uint8_t g, uint8_t b) noexcept {
        colorTable()[index] = DibRgbQuad{b, g, r, 0};
    }
    // Row y counted from the top of the picture (rows are stored bottom-up).
    uint8_t* row(int32_t y) noexcept { return bytes_.data() + bitsOffset_ + size_t(height_ - 1 - y) * stride_; }
    const uint8_t* row(int32_t y) const noexcept {
        return bytes_.data() + bitsOffset_ + size_t(height_ - 1 - y) * stride_;
    }

    const std::vector<uint8_t>& bytes() const noexcept { return bytes_; }
    std::vector<uint8_t> release() noexcept;

private:
    // Rewrite's steps: the header and colour table, the storage kept or dropped; then rows top..bottom-1
    // brought into the bytes (zeros where new) with their padding zeroed.
    bool BeginRewrite(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors, std::string* error);
    void PlaceRows(int32_t top, int32_t bottom);

    std::vector<uint8_t> bytes_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint16_t bitCount_ = 0;
    uint32_t colors_ = 0;
    size_t stride_ = 0;
    size_t bitsOffset_ = 0;
};

// The reason given when a picture's memory cannot be obtained: the picture is left out, nothing else. Short
// enough to be kept without taking memory itself.
inline constexpr char kNoMemoryForPicture[] = "out of memory";

// True when a picture of this size and depth fits the limits; otherwise `error` says why.
bool PictureSizeAllowed(int64_t width, int64_t height, unsigned bitCount, std::string* error = nullptr);

// Colour of pixel (x, y), counted from the top-left corner, as 0x00BBGGRR, or -1: top-down or
// compressed rows, a point outside the picture, a depth other than 1, 4, 8, 24 or 32 bits, or an index
// outside the colour table. One-bit pictures give white or black whatever their colour table holds.
int32_t GetDibPixelColor(std::span<const uint8_t> dib, int x, int y);
