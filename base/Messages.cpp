/*
 * Reads string resources, converts text between the ANSI code page and UTF-16, and shows message
 * boxes. ShowMessage takes its caption from ProgramBaseName, which converts the module's path with
 * AnsiToWide.
 */
#include "base/Messages.h"

std::wstring LoadResString(UINT id) {
    // Read from the string table block itself: LoadStringW is a failing stub on 95/98/Me, FindResourceW is not.
    // A block holds 16 strings, each a length followed by that many UTF-16 units.
    HMODULE module = GetModuleHandleA(nullptr);
    // Blocks are numbered from 1: id 35 lies in block 3, behind the three strings that the loop
    // below skips.
    HRSRC block = FindResourceW(module, MAKEINTRESOURCEW((id >> 4) + 1), MAKEINTRESOURCEW(6 /* RT_STRING */));
    if (!block) return {};
    HGLOBAL loaded = LoadResource(module, block);
    const auto* p = static_cast<const WCHAR*>(loaded ? LockResource(loaded) : nullptr);
    if (!p) return {};
    const WCHAR* end = p + SizeofResource(module, block) / sizeof(WCHAR);
    for (UINT i = 0; i < (id & 15); ++i) {
        if (p >= end) return {};
        p += 1 + *p;
    }
    // The length must be readable before it is used, and the text must end inside the block. An
    // unused entry has length 0 and gives an empty string, just like a missing block.
    if (p >= end || p + 1 + *p > end) return {};
    return std::wstring(reinterpret_cast<const wchar_t*>(p + 1), *p);
}

std::wstring AnsiToWide(std::string_view text) {
    if (text.empty()) return {};
    // With an explicit length no terminating null is counted, so n is exactly the size of the
    // result.
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string WideToAnsi(std::wstring_view text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring ProgramBaseName() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A path that fills the buffer may lack its terminator, so the view is bounded by the length.
    std::wstring name = AnsiToWide(std::string_view(path, n < MAX_PATH ? n : MAX_PATH));
    if (auto slash = name.find_last_of(L"\\/"); slash != std::wstring::npos) name.erase(0, slash + 1);
    // The folder is already gone, so a dot in its name cannot cut the result: "C:\my.app\Setup"
    // gives "Setup".
    if (auto dot = name.rfind(L'.'); dot != std::wstring::npos) name.erase(dot);
    return name;
}

int ShowMessage(std::wstring_view text, UINT type) {
    // The view need not end in a null, which MessageBoxW requires.
    std::wstring owned(text);
    return MessageBoxW(GetActiveWindow(), owned.c_str(), ProgramBaseName().c_str(), type | MB_TASKMODAL);
}
