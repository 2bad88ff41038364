// The UTF-8 decoder of text files: any bytes decode without reading outside them, give at most one character
// per byte and never a lone surrogate, and well-formed text is decoded exactly (encoded again, it gives the
// same bytes).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/TextFile.h"

namespace {
void Append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    bool ok = false;
    const std::u16string text = Utf8ToUtf16(bytes, &ok);
    if (text.size() > size) std::abort();
    std::string again;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xDC00 && c < 0xE000) std::abort();
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] >= 0xE000) std::abort();
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        Append(again, c);
    }
    if (ok != (again == bytes)) std::abort();
    return 0;
}
