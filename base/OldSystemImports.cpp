// Wide functions that GCC's and mingw-w64's runtime libraries import, routed for 95/98/Me.
// Those systems export them only as stubs that fail, so a semaphore of the runtime's mutexes, a file of libtiff
// or a module handle of the C runtime's helpers would silently not exist there. This object defines the import
// slots itself, so the linker takes them instead of the system's: on NT the real wide function is called
// (looked up by name), on 9x its ANSI twin with the text converted to the ANSI code page.
// Linked straight into the 32-bit programs (an object, not a library member, so it always wins).
// GetFileSizeEx (2000 and later) gets the same treatment through GetFileSize.
//
// These functions run inside the runtime's own start-up: libgcc registers its frame tables from the global
// constructors and makes its first mutex (a semaphore) there, before any constructor of ours, and the C runtime
// asks for module handles earlier still. So nothing here may use the runtime: no function-local static with a
// guard (the guard takes a runtime mutex, made through the very semaphore being routed, and spins forever), no
// allocation, no static object with a constructor. Only kernel32 calls and the stack. The look-up by name is made
// at every call instead of being kept: it is cheap beside opening a file or making a semaphore, and keeps no
// state that two threads could race on. tests/blackbox/check_routed_imports.py keeps this object to kernel32.
#if defined(__i386__)
#include <windows.h>

namespace {

bool IsWin9x() { return (GetVersion() & 0x80000000u) != 0; }

// The wide function of kernel32 on NT; null on 9x, where it is a stub that fails.
template <typename Fn>
Fn Wide(const char* name) {
    if (IsWin9x()) return nullptr;
    const HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    return kernel ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

// A name converted to the ANSI code page in a buffer on the caller's stack. 9x takes no longer names than
// MAX_PATH in any of these calls; two bytes a character leave room for double-byte code pages.
class NarrowName {
public:
    explicit NarrowName(LPCWSTR text) {
        m_text[0] = '\0';
        if (!text) {
            m_null = true;
            return;
        }
        m_ok = WideCharToMultiByte(CP_ACP, 0, text, -1, m_text, sizeof m_text, nullptr, nullptr) > 0;
    }
    bool ok() const { return m_ok; }
    // null for a null name (unnamed semaphore, the program's own module)
    const char* get() const { return m_null ? nullptr : m_text; }

private:
    char m_text[2 * MAX_PATH];
    bool m_null = false;
    bool m_ok = true;
};

HANDLE WINAPI CreateSemaphoreRouted(LPSECURITY_ATTRIBUTES attributes, LONG initial, LONG maximum, LPCWSTR name) {
    using Fn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LONG, LONG, LPCWSTR);
    if (const Fn wide = Wide<Fn>("CreateSemaphoreW")) return wide(attributes, initial, maximum, name);
    const NarrowName narrow(name);
    if (!narrow.ok()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return CreateSemaphoreA(attributes, initial, maximum, narrow.get());
}

HANDLE WINAPI CreateFileRouted(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                               DWORD disposition, DWORD flags, HANDLE templateFile) {
    using Fn = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    if (const Fn wide = Wide<Fn>("CreateFileW"))
        return wide(path, access, share, attributes, disposition, flags, templateFile);
    const NarrowName narrow(path ? path : L"");
    if (!narrow.ok()) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileA(narrow.get(), access, share, attributes, disposition, flags, templateFile);
}

HMODULE WINAPI GetModuleHandleRouted(LPCWSTR name) {
    using Fn = HMODULE(WINAPI*)(LPCWSTR);
    if (const Fn wide = Wide<Fn>("GetModuleHandleW")) return wide(name);
    const NarrowName narrow(name);
    if (!narrow.ok()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return GetModuleHandleA(narrow.get());
}

HMODULE WINAPI LoadLibraryRouted(LPCWSTR name) {
    using Fn = HMODULE(WINAPI*)(LPCWSTR);
    if (const Fn wide = Wide<Fn>("LoadLibraryW")) return wide(name);
    const NarrowName narrow(name ? name : L"");
    if (!narrow.ok()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return LoadLibraryA(narrow.get());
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
