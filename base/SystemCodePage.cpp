#include "base/SystemCodePage.h"

#include <windows.h>

#include <algorithm>

#include "document/Archive.h"

std::string WideToSystemCodePage(std::u16string_view text) {
    std::string out;
    // In pieces that an int can count (a string of the file can be longer); a piece never ends between
    // the two halves of a surrogate pair.
    constexpr size_t kPiece = size_t(1) << 24;
    while (!text.empty()) {
        size_t n = std::min(text.size(), kPiece);
        if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00) --n;
        const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
        const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, int(n), nullptr, 0, nullptr, nullptr);
        if (bytes > 0) {
            const size_t at = out.size();
            out.resize(at + size_t(bytes));
            WideCharToMultiByte(CP_ACP, 0, wide, int(n), out.data() + at, bytes, nullptr, nullptr);
        }
        text.remove_prefix(n);
    }
    return out;
}

void UseSystemCodePageForWideStrings() { SetWideStringConverter(&WideToSystemCodePage); }
