// Wide functions that GCC's and mingw-w64's runtime libraries import, routed for 95/98/Me.
// Those systems export them only as stubs that fail, so a semaphore of the runtime's mutexes, a file of libtiff
// or a module handle of the C runtime's helpers would silently not exist there. This object defines the import
// slots itself, so the linker takes them instead of the system's: on NT the real wide function is called
// (looked up once by name), on 9x its ANSI twin with the text converted to the ANSI code page.
// Linked straight into the 32-bit programs (an object, not a library member, so it always wins).
// GetFileSizeEx (2000 and later) gets the same treatment through GetFileSize.
#if defined(__i386__)
#include <windows.h>

#include <string>

namespace {

bool IsWin9x() { return (GetVersion() & 0x80000000u) != 0; }

FARPROC Kernel32(const char* name) { return GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), name); }

std::string Narrow(LPCWSTR text) {
    if (!text) return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

template <typename Fn>
Fn Wide(const char* name) {
    return IsWin9x() ? nullptr : reinterpret_cast<Fn>(reinterpret_cast<void*>(Kernel32(name)));
}

HANDLE WINAPI CreateSemaphoreRouted(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name) {
    using Fn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR);
    static const Fn wide = Wide<Fn>("CreateSemaphoreW");
    if (wide) return wide(attributes, initial, maximum, name);
    return CreateSemaphoreA(attributes, initial, maximum, name ? Narrow(name).c_str() : nullptr);
}

HANDLE WINAPI CreateFileRouted(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                               DWORD disposition, DWORD flags, HANDLE templateFile) {
    using Fn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    static const Fn wide = Wide<Fn>("CreateFileW");
    if (wide) return wide(path, access, share, attributes, disposition, flags, templateFile);
    return CreateFileA(Narrow(path).c_str(), access, share, attributes, disposition, flags, templateFile);
}

HMODULE WINAPI GetModuleHandleRouted(LPCWSTR name) {
    using Fn = HMODULE(WINAPI*)(LPCWSTR);
    static const Fn wide = Wide<Fn>("GetModuleHandleW");
    if (wide) return wide(name);
    return GetModuleHandleA(name ? Narrow(name).c_str() : nullptr);
}

HMODULE WINAPI LoadLibraryRouted(LPCWSTR name) {
    using Fn = HMODULE(WINAPI*)(LPCWSTR);
    static const Fn wide = Wide<Fn>("LoadLibraryW");
    if (wide) return wide(name);
    return LoadLibraryA(Narrow(name).c_str());
}

BOOL WINAPI GetFileSizeExRouted(HANDLE file, PLARGE_INTEGER size) {
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return FALSE;
    size->QuadPart = static_cast<LONGLONG>((ULONGLONG(high) << 32) | low);
    return TRUE;
}

}  // namespace

// The import slots, under the names the import libraries give them.
extern "C" {
__attribute__((used)) void* slotCreateSemaphoreW __asm__("__imp__CreateSemaphoreW@16") =
    reinterpret_cast<void*>(&CreateSemaphoreRouted);
__attribute__((used)) void* slotCreateFileW __asm__("__imp__CreateFileW@28") =
    reinterpret_cast<void*>(&CreateFileRouted);
__attribute__((used)) void* slotGetModuleHandleW __asm__("__imp__GetModuleHandleW@4") =
    reinterpret_cast<void*>(&GetModuleHandleRouted);
__attribute__((used)) void* slotLoadLibraryW __asm__("__imp__LoadLibraryW@4") =
    reinterpret_cast<void*>(&LoadLibraryRouted);
__attribute__((used)) void* slotGetFileSizeEx __asm__("__imp__GetFileSizeEx@8") =
    reinterpret_cast<void*>(&GetFileSizeExRouted);
}
#endif
