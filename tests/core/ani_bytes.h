// Bytes of small icon and animated-cursor files, written by the tests that need a real file.
#pragma once
#include <cstdint>
#include <string>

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

inline std::string Chunk(const std::string& id, const std::string& data) {
    std::string c = id;
    for (int i = 0; i < 4; ++i) c += char((data.size() >> (8 * i)) & 0xFF);
    c += data;
    if (data.size() % 2) c += '\0';
    return c;
}

// An animated cursor of `frames` steps, each showing the same icon.
inline std::string AniFileBytes(int frames) {
    std::string anih;
    for (uint32_t v : {36u, uint32_t(frames), uint32_t(frames), 0u, 0u, 0u, 0u, 6u, 1u})
        for (int i = 0; i < 4; ++i) anih += char((v >> (8 * i)) & 0xFF);
    std::string fram = "fram";
    for (int i = 0; i < frames; ++i) fram += Chunk("icon", IconFile(0xFF00FF00));
    std::string body = "ACON" + Chunk("anih", anih) + Chunk("LIST", fram);
    return Chunk("RIFF", body);
}
