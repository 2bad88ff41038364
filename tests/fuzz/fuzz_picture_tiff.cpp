// TIFF through our libtiff path, as the player decodes it: any bytes give a picture or a reason. A picture is
// 24 bits of the size the first directory states (read from the file here where it states it plainly), and a
// file cut short gives no picture or the same one. Start-up writes small seeds made with libtiff's writer
// (chunky and planar colour, palette, grey, alpha, strips and tiles, several compressions, both byte orders,
// BigTIFF) into the corpus folder.
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture_fuzz.h"
#include "seed_corpus.h"

namespace {

// Reads an n-byte number in the file's own byte order, which the first byte gives: 'I' puts the
// lowest byte first, anything else the highest. The bytes 01 02 are 0x0201 in the first case and
// 0x0102 in the second. A position past the end counts as a zero byte, so callers may pass
// unchecked offsets, but d must not be empty because d[0] is read regardless.
uint64_t Read(std::span<const uint8_t> d, uint64_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t b = at + uint64_t(i) < d.size() ? d[size_t(at) + size_t(i)] : 0;
        v |= b << (8 * (d[0] == 'I' ? i : n - 1 - i));
    }
    return v;
}

// The first directory's width and length when each is there once, a single SHORT or LONG.
bool PlainSize(std::span<const uint8_t> d, uint64_t& width, uint64_t& length) {
    // Version 43 marks BigTIFF, which widens the directory offset and the entry count to 8 bytes
    // and each entry from 12 to 20.
    const bool big = Read(d, 2, 2) == 43;
    const uint64_t dir = big ? Read(d, 8, 8) : Read(d, 4, 4);
    const uint64_t count = big ? Read(d, dir, 8) : Read(d, dir, 2), entry = big ? 20 : 12;
    // Dividing the room left, instead of multiplying count, keeps a huge count from overflowing.
    // With 100 bytes and a classic directory at 8, 92 / 12 allows 7 entries. The first test must
    // come first, or the subtraction could wrap.
    if (dir >= d.size() || count > (d.size() - dir) / entry) return false;
    int seen[2] = {0, 0};
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t at = dir + (big ? 8 : 2) + i * entry;
        const uint64_t tag = Read(d, at, 2), type = Read(d, at + 2, 2), n = Read(d, at + 4, big ? 8 : 4);
        if (tag != 256 && tag != 257) continue;
        if ((type != 3 && type != 4) || n != 1) return false;
        // The value sits inside the entry, and a SHORT fills only the first two bytes of its
        // field. Reading four in a big-endian file would turn 5 into 0x00050000.
        const uint64_t value = Read(d, at + (big ? 12 : 8), type == 3 ? 2 : 4);
        (tag == 256 ? width : length) = value;
        // A repeated tag brings its count to 2 and so fails the final test, whichever value was
        // stored last.
        ++seen[tag - 256];
    }
    return seen[0] == 1 && seen[1] == 1;
}

// The mode goes to TIFFOpen, where 'b' means big-endian rather than binary and '8' means BigTIFF.
struct Seed {
    const char* mode;
    int w, h, samples, bits, photometric, planar, compression;
    bool tiled;
};

// Goes through a temporary file because TIFFOpen wants a path. The result is empty if that file
// cannot be created.
std::string WriteTiff(const Seed& s) {
    char path[] = "/tmp/fuzz_tiff_seed_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    close(fd);
    if (TIFF* t = TIFFOpen(path, s.mode)) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, s.w);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, s.h);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, s.samples);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, s.bits);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, s.photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, s.planar);
        TIFFSetField(t, TIFFTAG_COMPRESSION, s.compression);
        if (s.samples == 4) {
            const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        // A colour map needs 2^bits entries per channel: 16 for the 4-bit seed, the last being 15
        // * 4099 = 61485, which still fits 16 bits.
        std::vector<uint16_t> map(size_t(1) << s.bits);
        for (size_t i = 0; i < map.size(); ++i) map[i] = uint16_t(i * 4099);
        if (s.photometric == PHOTOMETRIC_PALETTE) TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
        // Separate planes are written one whole plane after another; chunky data takes a single
        // pass with the samples interleaved in each row.
        const int planes = s.planar == PLANARCONFIG_SEPARATE ? s.samples : 1;
        if (s.tiled) {
            TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
            TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
            std::vector<uint8_t> tile(size_t(TIFFTileSize(t)), 0x5A);
            // Edge tiles are written at full size, so 20 x 18 pixels take four 16 x 16 tiles.
            for (uint32_t i = 0; i < TIFFNumberOfTiles(t); ++i) TIFFWriteEncodedTile(t, i, tile.data(), tmsize_t(tile.size()));
        } else {
            TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
            std::vector<uint8_t> row(size_t(TIFFScanlineSize(t)));
            for (int p = 0; p < planes; ++p)
                for (int y = 0; y < s.h; ++y) {
                    for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(x * 31 + size_t(y) * 7 + size_t(p) * 3);
                    TIFFWriteScanline(t, row.data(), uint32_t(y), uint16_t(p));
                }
        }
        // Closing writes out the directory, so it has to happen before the file is read back.
        TIFFClose(t);
    }
    std::ifstream in(path, std::ios::binary);
    std::string out((std::istreambuf_iterator<char>(in)), {});
    std::remove(path);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_tiff_", [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        const Seed seeds[] = {
            {"w", 5, 3, 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, false},
            {"wb", 5, 3, 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_SEPARATE, COMPRESSION_LZW, false},
            {"w", 6, 4, 1, 4, PHOTOMETRIC_PALETTE, PLANARCONFIG_CONTIG, COMPRESSION_PACKBITS, false},
            {"w", 9, 3, 1, 1, PHOTOMETRIC_MINISWHITE, PLANARCONFIG_CONTIG, COMPRESSION_NONE, false},
            {"w", 5, 3, 1, 16, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, COMPRESSION_ADOBE_DEFLATE, false},
            {"w", 5, 3, 4, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, false},
            {"w", 20, 18, 3, 8, PHOTOMETRIC_RGB, PLANARCONFIG_CONTIG, COMPRESSION_NONE, true},
            {"w8", 5, 3, 1, 8, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_CONTIG, COMPRESSION_NONE, false},
        };
        std::vector<std::string> out;
        for (const Seed& s : seeds) out.push_back(WriteTiff(s));
        return out;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const PictureResult r = DecodePicture(PICTURE_TIFF, input);
    CheckDecoded(r, input);
    // The checks below need a decoded picture, which also means the input is not empty, as Read
    // requires.
    if (!r) return 0;
    if (r.dib.bitCount() != 24) std::abort();
    uint64_t width = 0, length = 0;
    // The sizes are compared only when PlainSize succeeds, since it may have set one of them
    // before giving up.
    if (PlainSize(input, width, length) && (uint64_t(r.dib.width()) != width || uint64_t(r.dib.height()) != length))
        std::abort();
    CheckCut([](std::span<const uint8_t> b) { return DecodeTiff(b); }, r, input);
    return 0;
}
