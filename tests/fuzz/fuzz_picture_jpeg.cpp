// JPEG through our libjpeg path, as the player decodes it: any bytes give a picture or a reason. A picture has
// the size of the file's frame header and 8 bits (grey) or 24, and a file cut short gives no picture or the same.
// Start-up writes small seeds made with libjpeg's compressor (grey, colour, progressive, CMYK, restart markers)
// into the corpus folder.
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "picture_fuzz.h"
#include "seed_corpus.h"

namespace {

struct Frame {
    uint32_t width = 0, height = 0, components = 0;
};

// The first frame header, walking the markers as libjpeg does: segments by their length, stray bytes skipped
// up to the next marker. False when there is none before the first scan.
bool FindFrame(std::span<const uint8_t> d, Frame& f) {
    size_t at = 2;
    for (;;) {
        while (at < d.size() && d[at] != 0xFF) ++at;
        while (at < d.size() && d[at] == 0xFF) ++at;
        if (at + 2 >= d.size()) return false;
        const uint8_t marker = d[at++];
        if (marker == 0x00) continue;  // a stuffed 0xFF in stray bytes, no marker
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) return false;
        const size_t length = size_t(d[at]) << 8 | d[at + 1];
        if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) {
            if (at + 8 > d.size()) return false;
            f.height = uint32_t(d[at + 3]) << 8 | d[at + 4];
            f.width = uint32_t(d[at + 5]) << 8 | d[at + 6];
            f.components = d[at + 7];
            return true;
        }
        if (length < 2) return false;
        at += length;
    }
}

struct Seed {
    int w, h, components;
    J_COLOR_SPACE space;
    bool progressive;
    int restart;
};

std::string WriteJpeg(const Seed& s) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(s.w), c.image_height = JDIMENSION(s.h);
    c.input_components = s.components, c.in_color_space = s.space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 50, TRUE);
    if (s.progressive) jpeg_simple_progression(&c);
    c.restart_interval = JDIMENSION(s.restart);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(s.w) * size_t(s.components));
    while (c.next_scanline < c.image_height) {
        for (size_t x = 0; x < row.size(); ++x) row[x] = uint8_t(x * 29 + c.next_scanline * 53);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_jpeg_", [] {
        const Seed seeds[] = {
            {8, 8, 1, JCS_GRAYSCALE, false, 0}, {16, 8, 3, JCS_RGB, false, 0}, {17, 9, 3, JCS_RGB, true, 0},
            {8, 16, 4, JCS_CMYK, false, 0},     {24, 16, 3, JCS_RGB, false, 1},
        };
        std::vector<std::string> out;
        for (const Seed& s : seeds) out.push_back(WriteJpeg(s));
        return out;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const PictureResult r = DecodePicture(PICTURE_JPEG, input);
    CheckDecoded(r, input);
    if (!r) return 0;
    Frame f;
    if (FindFrame(input, f)) {
        if (uint32_t(r.dib.width()) != f.width || uint32_t(r.dib.height()) != f.height) std::abort();
        if (r.dib.bitCount() != (f.components == 1 ? 8 : 24)) std::abort();
    }
    CheckCut([](std::span<const uint8_t> b) { return DecodeJpeg(b); }, r, input);
    return 0;
}
