// Small seed files for the decoders of our own formats, made by the project's own code where it writes the
// format (packed bitmaps, the cursor and animated-cursor writer of vdxani) and laid out byte by byte from the
// format where it does not (RLE bitmaps, PCX, Targa). A few pixels each: a seed shows the fuzzer a layout, and a
// small one keeps every mutation of it cheap.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/PackedDib.h"
#include "tools/AniBuild.h"

namespace picture_seeds {

inline void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char((v >> 8) & 0xFF); }
inline void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// A bitmap file around a packed bitmap.
inline std::string BitmapFile(const std::vector<uint8_t>& dib, uint32_t bitsOffset) {
    std::string s = "BM";
    Put32(s, uint32_t(14 + dib.size())), Put32(s, 0), Put32(s, 14 + bitsOffset);
    s.append(dib.begin(), dib.end());
    return s;
}

// A packed bitmap of our own with every pixel byte and table entry set to something.
inline PackedDib Pattern(int w, int h, uint16_t bits, uint32_t colors) {
    PackedDib dib = PackedDib::Create(w, h, bits, colors);
    for (uint32_t i = 0; i < colors; ++i) dib.SetColor(i, uint8_t(i * 40), uint8_t(255 - i * 40), uint8_t(i * 7));
    for (int y = 0; y < h; ++y)
        for (size_t x = 0; x < dib.stride(); ++x) dib.row(y)[x] = uint8_t(x * 73 + size_t(y) * 29);
    return dib;
}

// A 40-byte header as a string, for the layouts PackedDib does not make.
inline std::string InfoHeader(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t imageBytes,
                              uint32_t used) {
    std::string s;
    Put32(s, 40), Put32(s, uint32_t(w)), Put32(s, uint32_t(h)), Put16(s, 1), Put16(s, bits), Put32(s, compression);
    Put32(s, imageBytes), Put32(s, 0), Put32(s, 0), Put32(s, used), Put32(s, 0);
    return s;
}

inline std::vector<std::string> BmpSeeds() {
    std::vector<std::string> out;
    for (auto [bits, colors] : {std::pair<uint16_t, uint32_t>{1, 2}, {4, 16}, {8, 5}, {24, 0}, {32, 0}}) {
        const PackedDib dib = Pattern(5, 3, bits, colors);
        out.push_back(BitmapFile(dib.bytes(), uint32_t(dib.bytes().size() - dib.stride() * 3)));
    }
    // RLE8 and RLE4: a run, a literal, a delta, an end of line and the end mark.
    const std::string rle8 = std::string("\x03\x01\x00\x03\x02\x03\x04\x00\x00\x02\x01\x01\x00\x00\x02\x05\x00\x01", 18);
    const std::string rle4 = std::string("\x04\x12\x00\x03\x34\x50\x00\x00\x05\x67\x00\x01", 12);
    std::string table;
    for (int i = 0; i < 16; ++i) Put32(table, uint32_t(i * 0x0F0F0F));
    std::string h = InfoHeader(6, 3, 8, kDibRle8, uint32_t(rle8.size()), 16) + table + rle8;
    out.push_back(BitmapFile(std::vector<uint8_t>(h.begin(), h.end()), 40 + 64));
    h = InfoHeader(6, 3, 4, kDibRle4, uint32_t(rle4.size()), 16) + table + rle4;
    out.push_back(BitmapFile(std::vector<uint8_t>(h.begin(), h.end()), 40 + 64));
    // 16 bits with 5-6-5 bit-fields, top-down.
    h = InfoHeader(3, -2, 16, kDibBitFields, 16, 0);
    Put32(h, 0xF800), Put32(h, 0x07E0), Put32(h, 0x001F);
    h += std::string("\x01\xF8\xE0\x07\x1F\x00\x00\x00\xFF\xFF\x00\x10\x20\x30\x00\x00", 16);
    out.push_back(BitmapFile(std::vector<uint8_t>(h.begin(), h.end()), 40 + 12));
    // An OS/2 bitmap: 12-byte header, 3-byte colour entries.
    std::string core;
    Put32(core, 12), Put16(core, 4), Put16(core, 2), Put16(core, 1), Put16(core, 1);
    core += std::string("\x00\x00\x00\xFF\xFF\xFF\xA0\x00\x00\x00\x50\x00\x00\x00", 14);
    out.push_back(BitmapFile(std::vector<uint8_t>(core.begin(), core.end()), 12 + 6));
    return out;
}

inline anibuild::Frame MakeFrame(int w, int h, uint8_t seed) {
    anibuild::Frame f{"seed", w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
    for (size_t i = 0; i < f.bgra.size(); ++i) f.bgra[i] = uint8_t(i * 37 + seed);
    for (size_t i = 3; i < f.bgra.size(); i += 16) f.bgra[i] = 0;  // some pixels see-through
    return f;
}

// Icons and cursors: the cursor writer's 32-bit image, and a two-entry icon of a 4-bit and an 8-bit image.
inline std::vector<std::string> IcoSeeds() {
    std::vector<std::string> out;
    const std::vector<uint8_t> cursor = anibuild::CursorImage(MakeFrame(4, 3, 1), 1, 2);
    out.emplace_back(cursor.begin(), cursor.end());
    std::string ico;
    Put16(ico, 0), Put16(ico, 1), Put16(ico, 2);
    std::string images[2];
    for (int k = 0; k < 2; ++k) {
        const uint16_t bits = k == 0 ? 4 : 8;
        const PackedDib dib = Pattern(4, 4, bits, 4);
        std::vector<uint8_t> b = dib.bytes();
        const uint32_t doubled = 8;  // the height counts the AND mask too
        std::memcpy(b.data() + 8, &doubled, 4);
        b.insert(b.end(), 4 * 4, uint8_t(0x0F));  // the AND mask's four rows
        images[k].assign(b.begin(), b.end());
    }
    uint32_t offset = 6 + 2 * 16;
    for (int k = 0; k < 2; ++k) {
        ico += char(4), ico += char(4), ico += char(k == 0 ? 16 : 0), ico += char(0);
        Put16(ico, 1), Put16(ico, k == 0 ? 4 : 8), Put32(ico, uint32_t(images[k].size())), Put32(ico, offset);
        offset += uint32_t(images[k].size());
    }
    out.push_back(ico + images[0] + images[1]);
    return out;
}

// Animated cursors from the vdxani writer: one frame, and three frames at another rate.
inline std::vector<std::string> AniSeeds() {
    std::vector<std::string> out;
    for (int frames : {1, 3}) {
        std::vector<anibuild::Frame> list;
        for (int i = 0; i < frames; ++i) list.push_back(MakeFrame(3, 2, uint8_t(i * 50)));
        anibuild::Options options;
        options.rate = uint32_t(frames * 4);
        if (const auto ani = anibuild::BuildAni(list, options, nullptr)) out.emplace_back(ani->begin(), ani->end());
    }
    return out;
}

// PCX: 1-bit, 4 planes of 16 colours, 8 bits with the closing palette, 24 bits in 3 planes; run-length coded.
inline std::vector<std::string> PcxSeeds() {
    std::vector<std::string> out;
    struct Layout {
        uint8_t bits, planes;
        uint16_t bytesPerLine;
    };
    for (const Layout l : {Layout{1, 1, 2}, Layout{1, 4, 2}, Layout{8, 1, 6}, Layout{8, 3, 6}}) {
        std::string s(128, '\0');
        s[0] = 0x0A, s[1] = 5, s[2] = 1, s[3] = char(l.bits);
        const uint16_t xMax = 4, yMax = 2;  // 5 by 3
        s[8] = char(xMax), s[10] = char(yMax);
        for (int i = 0; i < 48; ++i) s[size_t(16 + i)] = char(i * 5);
        s[65] = char(l.planes), s[66] = char(l.bytesPerLine), s[68] = 1;
        for (int y = 0; y <= yMax; ++y) {
            for (int p = 0; p < l.planes; ++p) {
                s += char(0xC2), s += char(0x11 * (y + 1));  // a run of two
                for (int x = 2; x < l.bytesPerLine; ++x) s += char((x * 13 + p) & 0x3F);
            }
        }
        if (l.bits == 8 && l.planes == 1) {
            s += char(0x0C);
            for (int i = 0; i < 768; ++i) s += char(i);
        }
        out.push_back(s);
    }
    return out;
}

// Targa: colour-mapped, true colour (24 and 16 bits, one run-length coded and from the top right), grey.
inline std::vector<std::string> TgaSeeds() {
    std::vector<std::string> out;
    struct Layout {
        uint8_t type, depth, descriptor;
        bool map;
    };
    for (const Layout l : {Layout{1, 8, 0, true}, Layout{2, 24, 0, false}, Layout{10, 16, 0x30, false},
                           Layout{3, 8, 0x20, false}, Layout{11, 16, 0, false}}) {
        std::string s;
        s += char(2), s += char(l.map ? 1 : 0), s += char(l.type);  // an identifier of two bytes follows
        Put16(s, 0), Put16(s, l.map ? 4 : 0), s += char(l.map ? 24 : 0);
        Put16(s, 0), Put16(s, 0), Put16(s, 4), Put16(s, 3), s += char(l.depth), s += char(l.descriptor);
        s += "id";
        if (l.map)
            for (int i = 0; i < 12; ++i) s += char(i * 20);
        const int bytes = (l.depth + 7) / 8;
        if (l.type < 9) {
            for (int i = 0; i < 12 * bytes; ++i) s += char(i * 11 % (l.map ? 4 : 256));
        } else {
            s += char(0x80 | 4);  // a run of five pixels
            for (int i = 0; i < bytes; ++i) s += char(0x35 + i);
            s += char(6);  // then seven pixels as they are
            for (int i = 0; i < 7 * bytes; ++i) s += char(i * 9);
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace picture_seeds
