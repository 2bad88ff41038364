// PNG through our libpng path, as the player decodes it and as the animated-cursor writer keeps its alpha: any
// bytes give a picture or a reason. A picture has the size its header chunk states and the depth its colour
// type gives, both ways of decoding agree, and a file cut short gives no picture or the same one.
// Chunk checksums are put right before decoding (except for one input in seven, so that the checksum refusal
// stays tried): otherwise nearly every mutation would stop at the checksum instead of reaching the chunk.
// Start-up writes small seeds of every colour type and depth, made with libpng's writer, into the corpus folder.
#include <png.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "picture_fuzz.h"
#include "seed_corpus.h"

namespace {

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

std::vector<uint8_t> WithChecksums(std::span<const uint8_t> in) {
    std::vector<uint8_t> out(in.begin(), in.end());
    for (size_t at = 8; at + 12 <= out.size();) {
        const uint32_t length = Be32(&out[at]);
        if (length > out.size() - at - 12) break;
        const uint32_t crc = uint32_t(crc32(0, &out[at + 4], uInt(length + 4)));
        for (int i = 0; i < 4; ++i) out[at + 8 + length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
        at += 12 + size_t(length);
    }
    return out;
}

// Depth of the opaque picture the player makes of an IHDR: palette and grey stay indexed, the rest 24 bits.
int OpaqueBits(int depth, int colorType) {
    if (colorType == PNG_COLOR_TYPE_PALETTE) return depth == 2 ? 8 : depth;
    if (colorType == PNG_COLOR_TYPE_GRAY) return depth == 1 ? 1 : 8;
    return 24;
}

struct Seed {
    int w, h, depth, colorType, interlace;
    bool trns, bkgd;
};

std::string WritePng(const Seed& s) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<std::vector<uint8_t>> rows(size_t(s.h), std::vector<uint8_t>(size_t(s.w) * 8));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) rows[y][x] = uint8_t(x * 37 + y * 91);
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, [](png_structp p, png_bytep d, size_t n) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(d), n);
    }, nullptr);
    png_set_IHDR(png, info, png_uint_32(s.w), png_uint_32(s.h), s.depth, s.colorType, s.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {uint8_t(i * 16), uint8_t(255 - i * 16), uint8_t(i * 5)};
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, s.depth >= 4 ? 16 : 1 << s.depth);
    png_byte alphas[2] = {0, 128};
    png_color_16 key{};
    key.index = 1, key.red = key.green = key.blue = key.gray = 1;
    if (s.trns) png_set_tRNS(png, info, alphas, s.colorType == PNG_COLOR_TYPE_PALETTE ? 2 : 0, &key);
    if (s.bkgd) png_set_bKGD(png, info, &key);
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_png_", [] {
        const Seed seeds[] = {
            {5, 3, 1, PNG_COLOR_TYPE_GRAY, 0, false, false},     {5, 3, 2, PNG_COLOR_TYPE_GRAY, 0, true, true},
            {5, 3, 16, PNG_COLOR_TYPE_GRAY, 0, false, true},     {5, 3, 1, PNG_COLOR_TYPE_PALETTE, 0, false, false},
            {5, 3, 2, PNG_COLOR_TYPE_PALETTE, 0, true, true},    {5, 3, 4, PNG_COLOR_TYPE_PALETTE, 0, false, false},
            {5, 3, 8, PNG_COLOR_TYPE_RGB, 0, true, false},       {5, 3, 16, PNG_COLOR_TYPE_RGB, 0, false, true},
            {5, 3, 8, PNG_COLOR_TYPE_GRAY_ALPHA, 0, false, true}, {5, 3, 16, PNG_COLOR_TYPE_RGB_ALPHA, 0, false, false},
            {9, 9, 8, PNG_COLOR_TYPE_RGB, 1, false, false},      {9, 9, 4, PNG_COLOR_TYPE_PALETTE, 1, true, false},
        };
        std::vector<std::string> out;
        for (const Seed& s : seeds) out.push_back(WritePng(s));
        return out;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes = size % 7 == 3 ? std::vector<uint8_t>(data, data + size) : WithChecksums({data, size});
    const std::span<const uint8_t> input(bytes);
    const PictureResult plain = DecodePicture(PICTURE_PNG, input);
    const PictureResult alpha = DecodePngWithAlpha(input);
    CheckDecoded(plain, input);
    CheckDecoded(alpha, input);
    if (bool(plain) != bool(alpha)) std::abort();
    if (!plain) return 0;
    // libpng takes the picture's size and kind from the header chunk, which it requires first.
    const uint32_t width = Be32(&input[16]), height = Be32(&input[20]);
    const int depth = input[24], colorType = input[25];
    if (uint32_t(plain.dib.width()) != width || uint32_t(plain.dib.height()) != height) std::abort();
    if (alpha.dib.width() != plain.dib.width() || alpha.dib.height() != plain.dib.height()) std::abort();
    // Transparency makes 24 bits composed, or 32 with the alpha kept; an opaque picture is the same both ways.
    const bool composed = plain.dib.bitCount() == 24 && OpaqueBits(depth, colorType) != 24;
    if (colorType & PNG_COLOR_MASK_ALPHA) {
        if (plain.dib.bitCount() != 24 || alpha.dib.bitCount() != 32) std::abort();
    } else if (plain.dib.bitCount() != OpaqueBits(depth, colorType) && !composed) {
        std::abort();
    }
    if (alpha.dib.bitCount() == 32 ? plain.dib.bitCount() != 24 : alpha.dib.bytes() != plain.dib.bytes()) std::abort();
    if (composed && alpha.dib.bitCount() != 32) std::abort();
    CheckCut([](std::span<const uint8_t> b) { return DecodePng(b); }, plain, input);
    return 0;
}
