#include "document/TextFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "document/Archive.h"
#include "document/MediaPaths.h"

namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

// The range the first continuation byte of a sequence may take after this lead byte (the later ones are always
// 80..BF), and the number of continuation bytes; 0 for a byte that starts no sequence. The narrowed ranges
// leave out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
struct Lead {
    int more;
    uint8_t low, high;
};

Lead LeadOf(uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF) return {1, 0x80, 0xBF};
    if (b == 0xE0) return {2, 0xA0, 0xBF};
    if (b == 0xED) return {2, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {2, 0x80, 0xBF};
    if (b == 0xF0) return {3, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {3, 0x80, 0xBF};
    if (b == 0xF4) return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s, bool* wellFormed) {
    std::u16string out;
    out.reserve(s.size());
    bool ok = true;
    size_t i = 0;
    while (i < s.size()) {
        const auto b = uint8_t(s[i]);
        if (b < 0x80) {
            out += char16_t(b);
            ++i;
            continue;
        }
        const Lead lead = LeadOf(b);
        char32_t cp = b & (0x3F >> lead.more);
        size_t k = 1;
        for (; lead.more > 0 && k <= size_t(lead.more) && i + k < s.size(); ++k) {
            const auto c = uint8_t(s[i + k]);
            const uint8_t low = k == 1 ? lead.low : 0x80, high = k == 1 ? lead.high : 0xBF;
            if (c < low || c > high) break;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (lead.more == 0 || k <= size_t(lead.more)) {
            // The bytes read so far are one maximal part of a sequence: one replacement for all of them.
            out += REPLACEMENT;
            ok = false;
            i += k;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += k;
    }
    if (wellFormed) *wellFormed = ok;
    return out;
}

bool IsWellFormedUtf8(std::string_view bytes) {
    bool ok = false;
    Utf8ToUtf16(bytes, &ok);
    return ok;
}

bool ReadTextFile(std::string_view name, size_t maxChars, std::string& out) {
    std::string path = LocateFile(name);
    if (path.empty()) return false;
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) return false;
    char mark[3];
    const bool utf8 = std::fread(mark, 1, 3, f.get()) == 3 && std::string_view(mark, 3) == UTF8_MARK;
    if (!utf8) std::fseek(f.get(), 0, SEEK_SET);
    // A character of UTF-8 takes up to four bytes: enough of them for maxChars characters.
    const size_t maxBytes = utf8 && maxChars <= SIZE_MAX / 4 ? maxChars * 4 : maxChars;
    std::string text;
    int c;
    while (text.size() < maxBytes && (c = std::fgetc(f.get())) != EOF) {
        if (c == 0x1A) break;  // text mode ends the file at Ctrl-Z
        if (c == '\r') {
            int next = std::fgetc(f.get());
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, f.get());
        }
        text += char(c);
    }
    // The content is a C string: a UTF-16 file shows its byte-order mark and first letter, not every byte.
    if (size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
    if (utf8) {
        std::u16string wide = Utf8ToUtf16(text);
        // maxChars characters; a pair of surrogates is one character.
        size_t units = 0;
        for (size_t chars = 0; units < wide.size() && chars < maxChars; ++chars)
            units += (wide[units] >= 0xD800 && wide[units] < 0xDC00 && units + 1 < wide.size()) ? 2 : 1;
        wide.resize(units);
        text = GetWideStringConverter()(wide);
    }
    out = std::move(text);
    return true;
}
