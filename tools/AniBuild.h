// An animated cursor file (RIFF "ACON") made from pictures: the writer of vdxani, kept without Win32 so that
// it is tested natively against the player's own reader.
#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/PackedDib.h"
#include "render/PictureDecoders.h"
#include "render/PictureLoader.h"
#include "render/PictureType.h"

namespace anibuild {

// Icon and cursor images store their side in one byte (0 meaning 256).
inline constexpr int kMaxSide = 256;
inline constexpr uint32_t kDefaultRate = 6;  // sixtieths of a second: ten steps a second
// A day of sixtieths: far beyond any use, and rate * 1000 stays within 32 bits in the reader.
inline constexpr uint32_t kMaxRate = 60u * 60u * 24u;

// One frame, top-down rows of blue, green, red, alpha (not premultiplied).
struct Frame {
    std::string name;  // for messages
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

// Pixels of a decoded picture: 32-bit pictures keep their alpha, others are opaque.
inline std::optional<Frame> FrameFromDib(const PackedDib& dib, std::string name, std::string* error) {
    Frame f{std::move(name), dib.width(), dib.height(), {}};
    f.bgra.resize(size_t(f.width) * size_t(f.height) * 4);
    for (int y = 0; y < f.height; ++y) {
        uint8_t* d = f.bgra.data() + size_t(y) * size_t(f.width) * 4;
        if (dib.bitCount() == 32) {
            const uint8_t* s = dib.row(y);
            std::copy(s, s + size_t(f.width) * 4, d);
            continue;
        }
        for (int x = 0; x < f.width; ++x, d += 4) {
            const int32_t c = GetDibPixelColor(dib.bytes(), x, y);
            if (c < 0) {
                if (error) *error = f.name + ": a pixel cannot be read (compressed or top-down rows)";
                return std::nullopt;
            }
            d[0] = uint8_t(c >> 16), d[1] = uint8_t(c >> 8), d[2] = uint8_t(c), d[3] = 255;
        }
    }
    return f;
}

// A PNG (its transparency kept) or a bitmap file (opaque), decoded by the player's own decoders.
inline std::optional<Frame> LoadFrame(const std::string& path, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(path, bytes, &why)) {
        if (error) *error = "cannot read " + path + ": " + why;
        return std::nullopt;
    }
    PictureResult pic;
    const int type = GetPictureType(path);
    if (type == PICTURE_PNG)
        pic = DecodePngWithAlpha(bytes);
    else if (type == PICTURE_BMP)
        pic = DecodeBmp(bytes);
    else {
        if (error) *error = path + ": a frame must be a PNG or a BMP picture";
        return std::nullopt;
    }
    if (!pic) {
        if (error) *error = path + ": " + pic.error;
        return std::nullopt;
    }
    return FrameFromDib(pic.dib, path, error);
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF), Put16(out, v >> 16);
}
inline void PutChunk(std::vector<uint8_t>& out, const char (&id)[5], std::span<const uint8_t> data) {
    out.insert(out.end(), id, id + 4);
    Put32(out, uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() % 2) out.push_back(0);
}

// A cursor file image of one 32-bit image: alpha for the systems that blend, and an AND mask (set where
// the frame is fully transparent) for those that do not.
inline std::vector<uint8_t> CursorImage(const Frame& f, int hotX, int hotY) {
    const size_t maskStride = (size_t(f.width) + 31) / 32 * 4;
    const size_t xorBytes = size_t(f.width) * size_t(f.height) * 4, maskBytes = maskStride * size_t(f.height);
    std::vector<uint8_t> out;
    Put16(out, 0), Put16(out, 2), Put16(out, 1);  // reserved, cursor, one image
    out.push_back(uint8_t(f.width % 256)), out.push_back(uint8_t(f.height % 256));
    out.push_back(0), out.push_back(0);        // colour count, reserved
    Put16(out, uint32_t(hotX)), Put16(out, uint32_t(hotY));
    Put32(out, uint32_t(40 + xorBytes + maskBytes));
    Put32(out, 6 + 16);
    // Bitmap header: the height counts the image and its mask.
    Put32(out, 40), Put32(out, uint32_t(f.width)), Put32(out, uint32_t(f.height * 2));
    Put16(out, 1), Put16(out, 32);
    Put32(out, 0), Put32(out, uint32_t(xorBytes + maskBytes)), Put32(out, 0), Put32(out, 0), Put32(out, 0),
        Put32(out, 0);
    for (int y = f.height - 1; y >= 0; --y) {  // bottom-up
        const uint8_t* row = f.bgra.data() + size_t(y) * size_t(f.width) * 4;
        out.insert(out.end(), row, row + size_t(f.width) * 4);
    }
    for (int y = f.height - 1; y >= 0; --y) {
        std::vector<uint8_t> mask(maskStride, 0);
        for (int x = 0; x < f.width; ++x)
            if (f.bgra[(size_t(y) * size_t(f.width) + size_t(x)) * 4 + 3] == 0) mask[size_t(x) / 8] |= 0x80 >> (x % 8);
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

struct Options {
    uint32_t rate = kDefaultRate;
    int hotX = 0, hotY = 0;
};

// The whole file, one step per frame in order; nullopt with the reason when the frames cannot make one.
// Frames of different sizes are refused rather than padded: padding would move the pictures against the
// hotspot and against each other without the author seeing it.
inline std::optional<std::vector<uint8_t>> BuildAni(const std::vector<Frame>& frames, const Options& opt,
                                                    std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (frames.empty()) return fail("no frames given");
    const Frame& first = frames.front();
    for (const Frame& f : frames) {
        if (f.width < 1 || f.height < 1 || f.width > kMaxSide || f.height > kMaxSide)
            return fail(f.name + " is " + std::to_string(f.width) + " x " + std::to_string(f.height) +
                        "; a cursor frame is at most " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide));
        if (f.width != first.width || f.height != first.height)
            return fail(f.name + " is " + std::to_string(f.width) + " x " + std::to_string(f.height) + ", but " +
                        first.name + " is " + std::to_string(first.width) + " x " + std::to_string(first.height) +
                        ": every frame must have the same size");
        if (f.bgra.size() != size_t(f.width) * size_t(f.height) * 4) return fail(f.name + ": pixel data cut short");
    }
    if (opt.rate < 1 || opt.rate > kMaxRate)
        return fail("the rate must be from 1 to " + std::to_string(kMaxRate) + " sixtieths of a second");
    if (opt.hotX < 0 || opt.hotY < 0 || opt.hotX >= first.width || opt.hotY >= first.height)
        return fail("the hotspot " + std::to_string(opt.hotX) + "," + std::to_string(opt.hotY) +
                    " lies outside the " + std::to_string(first.width) + " x " + std::to_string(first.height) +
                    " frames");

    std::vector<uint8_t> anih;
    const uint32_t n = uint32_t(frames.size());
    for (uint32_t v : {36u, n, n, uint32_t(first.width), uint32_t(first.height), 32u, 1u, opt.rate, 1u})
        Put32(anih, v);  // size, frames, steps, width, height, bits, planes, rate, flags: icon frames
    std::vector<uint8_t> fram{'f', 'r', 'a', 'm'};
    for (const Frame& f : frames) PutChunk(fram, "icon", CursorImage(f, opt.hotX, opt.hotY));
    std::vector<uint8_t> body{'A', 'C', 'O', 'N'};
    PutChunk(body, "anih", anih);
    PutChunk(body, "LIST", fram);
    std::vector<uint8_t> file;
    PutChunk(file, "RIFF", body);
    return file;
}

}  // namespace anibuild
