// Bytes of small icon and animated-cursor files, for the core and Windows tests that need a real file or
// hand-made RIFF chunks. Portable: no Windows header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A RIFF chunk: its id, the data's size (little-endian), the data and a pad byte after an odd size.
inline Bytes Chunk(const char* id, const Bytes& data) {
    Bytes b(id, id + 4);
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}

// A 32 by 32, 32-bit icon file of one colour.
inline std::string IconFile(uint32_t bgra) {
    std::string f;
    auto put16 = [&](uint16_t v) { f += char(v & 0xFF), f += char(v >> 8); };
    auto put32 = [&](uint32_t v) { put16(uint16_t(v)), put16(uint16_t(v >> 16)); };
    const uint32_t image = 40 + 32 * 32 * 4 + 32 * 4;
    put16(0), put16(1), put16(1);                                       // icon directory, one image
    f += char(32), f += char(32), f += char(0), f += char(0);
    put16(1), put16(32), put32(image), put32(22);
    put32(40), put32(32), put32(64), put16(1), put16(32), put32(0), put32(32 * 32 * 4 + 32 * 4);
    put32(0), put32(0), put32(0), put32(0);
    for (int i = 0; i < 32 * 32; ++i) put32(bgra);
    f += std::string(32 * 4, '\0');  // AND mask: every pixel opaque
    return f;
}

// An animated cursor of `frames` steps, each showing the same icon.
inline std::string AniFileBytes(int frames) {
    Bytes anih;
    for (uint32_t v : {36u, uint32_t(frames), uint32_t(frames), 0u, 0u, 0u, 0u, 6u, 1u}) Put32(anih, v);
    const std::string icon = IconFile(0xFF00FF00);
    Bytes fram = {'f', 'r', 'a', 'm'};
    for (int i = 0; i < frames; ++i) {
        const Bytes c = Chunk("icon", Bytes(icon.begin(), icon.end()));
        fram.insert(fram.end(), c.begin(), c.end());
    }
    Bytes body = {'A', 'C', 'O', 'N'};
    for (const Bytes& c : {Chunk("anih", anih), Chunk("LIST", fram)}) body.insert(body.end(), c.begin(), c.end());
    const Bytes file = Chunk("RIFF", body);
    return std::string(file.begin(), file.end());
}
