// Decoding and turning a 1024x768 JPEG and PNG, against the libraries' bare decode straight to memory
// in the same run (the floor). Prints figures only.
// The turns are timed into fresh storage, as a picture loaded at an angle is turned, and then, once every
// format's fresh figures are taken, written over the storage of the turn before, as a picture turned step
// by step can be. The second pass comes last because the memory it keeps changes what the allocator hands
// out: mixed in with the first, it would give the floor recycled memory instead of a fresh buffer.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <png.h>

#include "render/PictureLoader.h"

namespace {

constexpr int kW = 1024, kH = 768, kRuns = 41;

// A photo-like test card: smooth gradients with some fine detail.
std::vector<uint8_t> TestCard() {
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            seed = seed * 1103515245 + 12345;
            uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
            p[0] = uint8_t(x * 255 / kW), p[1] = uint8_t(y * 255 / kH), p[2] = uint8_t(((x ^ y) & 0x3F) + (seed >> 28));
        }
    return rgb;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kW, c.image_height = kH, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(c.next_scanline) * kW * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& rgb) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION, img.width = kW, img.height = kH, img.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    png_image_write_to_memory(&img, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

// The floor: each library decoding into one plain buffer, nothing else.
void BareJpeg(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data.data(), data.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    out.resize(size_t(d.output_width) * d.output_height * d.output_components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &out[size_t(d.output_scanline) * d.output_width * d.output_components];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

void BarePng(const std::vector<uint8_t>& data, std::vector<uint8_t>& out) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&img, data.data(), data.size());
    img.format = PNG_FORMAT_BGR;
    out.resize(PNG_IMAGE_SIZE(img));
    png_image_finish_read(&img, nullptr, out.data(), 0, nullptr);
}

double Ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    const std::vector<uint8_t> card = TestCard();
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        void (*bare)(const std::vector<uint8_t>&, std::vector<uint8_t>&);
        PictureResult (*ours)(std::span<const uint8_t>);
    } formats[] = {{"JPEG", EncodeJpeg(card), BareJpeg, DecodeJpeg}, {"PNG", EncodePng(card), BarePng, DecodePng}};
    std::printf("1024x768, median of %d runs (ms); ratios against the library's bare decode\n", kRuns);
    double bareOf[2] = {}, decodeOf[2] = {};
    for (const auto& f : formats) {
        // The runs interleave floor and ours, so that a busy machine slows both alike.
        std::vector<double> bare, ours, turn90, turn30, turn30Alone, writeFloor;
        for (int i = 0; i < kRuns; ++i) {
            auto t = std::chrono::steady_clock::now();
            {
                std::vector<uint8_t> sink;  // a decode delivers a new picture: the floor's buffer is fresh too
                f.bare(f.bytes, sink);
            }
            bare.push_back(Ms(t));
            t = std::chrono::steady_clock::now();
            const PictureResult decoded = f.ours(f.bytes);
            ours.push_back(Ms(t));
            if (!decoded) {
                std::printf("%s: decode failed: %s\n", f.name, decoded.error.c_str());
                return 1;
            }
            t = std::chrono::steady_clock::now();
            (void)RotatePackedDib(decoded.dib.bytes(), 90, 0);
            turn90.push_back(ours.back() + Ms(t));
            t = std::chrono::steady_clock::now();
            const PictureResult turned = RotatePackedDib(decoded.dib.bytes(), 30, 0);
            turn30Alone.push_back(Ms(t));
            turn30.push_back(ours.back() + turn30Alone.back());
            // The turn's own floor: a fresh buffer of the turned picture's size, written once.
            t = std::chrono::steady_clock::now();
            {
                std::vector<uint8_t> fresh(turned.dib.bytes().size());
                std::memcpy(fresh.data(), turned.dib.bytes().data(), fresh.size());
            }
            writeFloor.push_back(Ms(t));
        }
        const double floor = Median(bare);
        bareOf[&f - formats] = floor, decodeOf[&f - formats] = Median(ours);
        std::printf("%-4s %7zu bytes  bare %6.2f  decode %6.2f (%.2fx)  +turn 90 %6.2f (%.2fx)  +turn 30 %6.2f (%.2fx)\n",
                    f.name, f.bytes.size(), floor, Median(ours), Median(ours) / floor, Median(turn90),
                    Median(turn90) / floor, Median(turn30), Median(turn30) / floor);
        std::printf("     the 30 degree turn alone %6.2f, a fresh buffer of its output's size written once %6.2f (%.2fx)\n",
                    Median(turn30Alone), Median(writeFloor), Median(turn30Alone) / Median(writeFloor));
    }
    std::printf("Written over the previous turn (90 degrees over the 30 before, then 30 over that), after one decode;\n"
                "decode and bare as above\n");
    for (const auto& f : formats) {
        const double floor = bareOf[&f - formats], decode = decodeOf[&f - formats];
        const PictureResult decoded = f.ours(f.bytes);
        PackedDib kept;
        std::vector<uint8_t> inUse;  // the floor: memory written before
        std::vector<double> turn90, turn30, writeFloor;
        for (int i = 0; i < kRuns; ++i) {
            auto t = std::chrono::steady_clock::now();
            RotatePackedDibInto(decoded.dib.bytes(), 90, 0, kept);
            turn90.push_back(Ms(t));
            t = std::chrono::steady_clock::now();
            RotatePackedDibInto(decoded.dib.bytes(), 30, 0, kept);
            turn30.push_back(Ms(t));
            inUse.resize(kept.bytes().size());
            t = std::chrono::steady_clock::now();
            std::memcpy(inUse.data(), kept.bytes().data(), inUse.size());
            writeFloor.push_back(Ms(t));
        }
        if (kept.bytes() != RotatePackedDib(decoded.dib.bytes(), 30, 0).dib.bytes()) {
            std::printf("%s: the turn written over the previous one differs from a fresh turn\n", f.name);
            return 1;
        }
        std::printf("%-4s decode +turn 90 %6.2f (%.2fx)  +turn 30 %6.2f (%.2fx)\n", f.name, decode + Median(turn90),
                    (decode + Median(turn90)) / floor, decode + Median(turn30), (decode + Median(turn30)) / floor);
        std::printf("     the 30 degree turn alone %6.2f, its output's size written once over memory in use %6.2f (%.2fx)\n",
                    Median(turn30), Median(writeFloor), Median(turn30) / Median(writeFloor));
    }
    return 0;
}
