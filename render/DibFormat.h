// Byte layouts of the bitmap headers, as Windows defines them, without <windows.h>: the portable
// decoders build packed bitmaps with them and the Win32 layer hands the same bytes to GDI.
#pragma once
#include <cstdint>

#pragma pack(push, 1)
struct DibFileHeader {  // BITMAPFILEHEADER
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits;
};
#pragma pack(pop)

struct DibInfoHeader {  // BITMAPINFOHEADER
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

struct DibCoreHeader {  // BITMAPCOREHEADER (OS/2)
    uint32_t bcSize;
    uint16_t bcWidth;
    uint16_t bcHeight;
    uint16_t bcPlanes;
    uint16_t bcBitCount;
};

struct DibRgbQuad {  // RGBQUAD
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

static_assert(sizeof(DibFileHeader) == 14);
static_assert(sizeof(DibInfoHeader) == 40);
static_assert(sizeof(DibCoreHeader) == 12);
static_assert(sizeof(DibRgbQuad) == 4);

inline constexpr uint32_t kDibRgb = 0;        // BI_RGB
inline constexpr uint32_t kDibRle8 = 1;       // BI_RLE8
inline constexpr uint32_t kDibRle4 = 2;       // BI_RLE4
inline constexpr uint32_t kDibBitFields = 3;  // BI_BITFIELDS

// Pictures whose declared size is absurd are refused before anything is allocated for them.
inline constexpr int32_t kMaxPictureSide = 16384;
#ifndef AUTORUN_FUZZ_PICTURE_BYTES
inline constexpr uint64_t kMaxPictureBytes = 256ull << 20;  // pixel rows of one packed bitmap
#else
// The fuzz targets' build only: a few bytes of header can ask for the whole limit, and zeroing 256 MB for each
// such input would take most of the fuzzing time. The player and the tools keep the limit above.
inline constexpr uint64_t kMaxPictureBytes = AUTORUN_FUZZ_PICTURE_BYTES;
#endif

// Bytes of one bottom-up row: bits rounded up to whole 32-bit words.
constexpr uint64_t DibStride(uint64_t width, unsigned bitCount) { return ((width * bitCount + 31) / 32) * 4; }
