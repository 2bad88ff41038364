// Owners for Win32 handles: each closes its handle exactly once, on every path out of its scope.
// The call sites stay plain Win32: get() hands the raw handle over, release() gives it away.
#pragma once
#include <windows.h>

#include <atomic>
#include <utility>

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() noexcept = default;
    explicit UniqueHandle(Handle h) noexcept : h_(h) {}
    UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return h_; }
    explicit operator bool() const noexcept { return Traits::Valid(h_); }
    Handle release() noexcept { return std::exchange(h_, Traits::Invalid()); }
    void reset(Handle h = Traits::Invalid()) noexcept {
        if (Traits::Valid(h_)) Traits::Close(h_);
        h_ = h;
    }

private:
    Handle h_ = Traits::Invalid();
};

namespace handle_traits {
template <typename H, auto CloseFn>
struct Null {
    using Handle = H;
    static Handle Invalid() noexcept { return nullptr; }
    static bool Valid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { CloseFn(h); }
};
template <typename H>
struct GdiObject {
    using Handle = H;
    static Handle Invalid() noexcept { return nullptr; }
    static bool Valid(Handle h) noexcept { return h != nullptr; }
    static void Close(Handle h) noexcept { DeleteObject(reinterpret_cast<HGDIOBJ>(h)); }
};
struct File {
    using Handle = HANDLE;
    static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool Valid(Handle h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};
}  // namespace handle_traits

using UniqueKernelHandle = UniqueHandle<handle_traits::Null<HANDLE, CloseHandle>>;  // events, semaphores, threads
using UniqueFile = UniqueHandle<handle_traits::File>;
using UniqueModule = UniqueHandle<handle_traits::Null<HMODULE, FreeLibrary>>;
using UniqueDC = UniqueHandle<handle_traits::Null<HDC, DeleteDC>>;  // memory DCs from CreateCompatibleDC
using UniqueIcon = UniqueHandle<handle_traits::Null<HICON, DestroyIcon>>;
using UniqueCursor = UniqueHandle<handle_traits::Null<HCURSOR, DestroyCursor>>;
using UniqueWindow = UniqueHandle<handle_traits::Null<HWND, DestroyWindow>>;
using UniqueMenu = UniqueHandle<handle_traits::Null<HMENU, DestroyMenu>>;
using UniqueGlobal = UniqueHandle<handle_traits::Null<HGLOBAL, GlobalFree>>;
using UniqueBitmap = UniqueHandle<handle_traits::GdiObject<HBITMAP>>;
using UniqueRgn = UniqueHandle<handle_traits::GdiObject<HRGN>>;
using UniqueBrush = UniqueHandle<handle_traits::GdiObject<HBRUSH>>;
using UniquePen = UniqueHandle<handle_traits::GdiObject<HPEN>>;
using UniqueFont = UniqueHandle<handle_traits::GdiObject<HFONT>>;
using UniquePalette = UniqueHandle<handle_traits::GdiObject<HPALETTE>>;

// A DC obtained with GetDC, released to its window.
class WindowDC {
public:
    explicit WindowDC(HWND wnd) noexcept : wnd_(wnd), dc_(GetDC(wnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(wnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND wnd_;
    HDC dc_;
};

// Selects a GDI object into a DC and puts the previous one back at the end of the scope.
class SelectObjectScope {
public:
    SelectObjectScope(HDC dc, HGDIOBJ obj) noexcept : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
    ~SelectObjectScope() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectObjectScope(const SelectObjectScope&) = delete;
    SelectObjectScope& operator=(const SelectObjectScope&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A palette selected into a DC, restored at the end of the scope.
class SelectPaletteScope {
public:
    SelectPaletteScope(HDC dc, HPALETTE pal, BOOL background) noexcept
        : dc_(dc), old_(pal ? SelectPalette(dc, pal, background) : nullptr) {}
    ~SelectPaletteScope() {
        if (old_) SelectPalette(dc_, old_, TRUE);
    }
    SelectPaletteScope(const SelectPaletteScope&) = delete;
    SelectPaletteScope& operator=(const SelectPaletteScope&) = delete;

private:
    HDC dc_;
    HPALETTE old_;
};

// What a failed lock check calls: nothing in the player (the check only records), the test runner's failure
// in tests, so that an access to guarded data without its lock fails a test where it is written.
using LockCheckFailure = void (*)(const char* what);
inline std::atomic<LockCheckFailure> g_lockCheckFailure{nullptr};

// A critical section with scoped locking. It knows the thread holding it, so that code reaching the data it
// guards can assert that the caller holds it (AssertHeld).
class CriticalSection {
public:
    CriticalSection() noexcept { InitializeCriticalSection(&cs_); }
    ~CriticalSection() { DeleteCriticalSection(&cs_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter() noexcept {
        EnterCriticalSection(&cs_);
        if (depth_++ == 0) owner_.store(GetCurrentThreadId());
    }
    void Leave() noexcept {
        if (--depth_ == 0) owner_.store(0);
        LeaveCriticalSection(&cs_);
    }
    bool HeldByThisThread() const noexcept { return owner_.load() == GetCurrentThreadId(); }
    // Reports `what` to the lock-check handler when the calling thread does not hold the lock.
    void AssertHeld(const char* what) const noexcept {
        if (HeldByThisThread()) return;
        if (LockCheckFailure fail = g_lockCheckFailure.load()) fail(what);
    }

    class Lock {
    public:
        explicit Lock(CriticalSection& cs) noexcept : cs_(cs) { cs_.Enter(); }
        ~Lock() { cs_.Leave(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        CriticalSection& cs_;
    };

private:
    CRITICAL_SECTION cs_;
    std::atomic<DWORD> owner_{0};  // 0: free
    int depth_ = 0;                // entries of the owner (a critical section may be entered again)
};

// The size of an open file. GetFileSizeEx came with 2000; GetFileSize with its high half is on every system.
// False with GetLastError set when the size cannot be had.
inline bool FileSizeOf(HANDLE file, ULONGLONG& size) {
    DWORD high = 0;
    SetLastError(NO_ERROR);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
    size = (ULONGLONG(high) << 32) | low;
    return true;
}
