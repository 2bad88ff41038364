// bench_paint_calls PROJECT.VDX [REPEATS] [objects]
// Where a screen's first paint goes, call by call: the program's own imports of GDI, USER and MSIMG32 are
// pointed at timing wrappers, and for every screen three paints run REPEATS times each: the first paint (the
// kept images freed before it, untimed; everything drawn again), everything drawn again from the kept images,
// and a repaint of the kept composed picture; on a screen with a picture, a path's step (move, and move and
// turn) with the repaint it brings. Prints, per paint, the median, the time inside each system call (total per
// paint, calls per paint) and what is left outside them (the program's own work and the wrappers'); with
// "objects", each object's fresh drawing the same way. Figures only, never a failure.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "BenchScreens.h"
#include "objects/AutorunDoc.h"
#include "objects/GraphicObject.h"
#include "objects/ViewObject.h"
#include "screen/AutorunDlg.h"
#include "screen/ScreenPaint.h"

using bench::Pump;
using bench::Seconds;

namespace {

struct Tally {
    double seconds = 0;
    long calls = 0;
};
std::map<std::string, Tally> g_tally;
bool g_counting = false;
int g_depth = 0;  // only the outermost call counts (a wrapped call made inside another is in its time)
DWORD g_paintThread = 0;  // only the painting thread's calls count (animation workers call some of them too)

template <int Id, typename F>
struct Hook;
template <int Id, typename R, typename... A>
struct Hook<Id, R(WINAPI*)(A...)> {
    static inline R(WINAPI* original)(A...) = nullptr;
    static inline const char* name = nullptr;
    static R WINAPI Call(A... a) {
        if (!g_counting || g_depth || GetCurrentThreadId() != g_paintThread) return original(a...);
        // Counted when the call has returned, whatever it returns.
        struct Count {
            double t0 = Seconds();
            Count() { ++g_depth; }
            ~Count() {
                auto& t = g_tally[name];
                t.seconds += Seconds() - t0;
                ++t.calls;
                --g_depth;
            }
        } count;
        return original(a...);
    }
};

struct Entry {
    const char* name;
    void** original;
    void* wrapper;
};
std::vector<Entry> g_entries;

#define HOOK(fn)                                                                                              \
    do {                                                                                                      \
        using H = Hook<__LINE__, decltype(&::fn)>;                                                            \
        H::name = #fn;                                                                                        \
        g_entries.push_back({#fn, reinterpret_cast<void**>(&H::original), reinterpret_cast<void*>(&H::Call)}); \
    } while (0)

using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using AlphaHook = Hook<1, AlphaBlendFn>;
FARPROC(WINAPI* g_getProcAddress)(HMODULE, LPCSTR) = nullptr;
FARPROC WINAPI HookedGetProcAddress(HMODULE module, LPCSTR name) {
    FARPROC p = g_getProcAddress(module, name);
    if (p && HIWORD(reinterpret_cast<ULONG_PTR>(name)) && std::strcmp(name, "AlphaBlend") == 0) {
        AlphaHook::original = reinterpret_cast<AlphaBlendFn>(reinterpret_cast<void*>(p));
        AlphaHook::name = "AlphaBlend";
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&AlphaHook::Call));
    }
    return p;
}

void InstallHooks() {
    HOOK(BitBlt);
    HOOK(StretchBlt);
    HOOK(CreateCompatibleDC);
    HOOK(CreateCompatibleBitmap);
    HOOK(CreateDIBSection);
    HOOK(CreateBitmap);
    HOOK(SelectObject);
    HOOK(DeleteObject);
    HOOK(DeleteDC);
    HOOK(CreateSolidBrush);
    HOOK(CreatePen);
    HOOK(FillRect);
    HOOK(DrawTextA);
    HOOK(DrawTextW);
    HOOK(SetTextColor);
    HOOK(SetBkColor);
    HOOK(SetBkMode);
    HOOK(GetTextColor);
    HOOK(GetBkColor);
    HOOK(GetBkMode);
    HOOK(GetClipBox);
    HOOK(GetObjectType);
    HOOK(GetObjectA);
    HOOK(GetObjectW);
    HOOK(GetCurrentObject);
    HOOK(GetDeviceCaps);
    HOOK(Rectangle);
    HOOK(Ellipse);
    HOOK(Polygon);
    HOOK(CreateFontIndirectA);
    HOOK(SaveDC);
    HOOK(RestoreDC);
    HOOK(IntersectClipRect);
    HOOK(StretchDIBits);
    HOOK(SetDIBitsToDevice);
    HOOK(SetStretchBltMode);
    HOOK(GdiFlush);
    HOOK(GetStockObject);
    HOOK(BeginPaint);
    HOOK(EndPaint);
    HOOK(GetClientRect);
    HOOK(SetViewportOrgEx);
    HOOK(SetWindowOrgEx);
    HOOK(SetMapMode);
    HOOK(CreateRectRgn);
    HOOK(SelectClipRgn);
    HOOK(ExtSelectClipRgn);
    HOOK(CombineRgn);
    HOOK(GetUpdateRect);
    HOOK(MaskBlt);
    HOOK(PatBlt);
    HOOK(GdiAlphaBlend);
    HOOK(TransparentBlt);
    HOOK(GdiTransparentBlt);
    HOOK(WaitForSingleObject);
    HOOK(ReleaseSemaphore);
    HOOK(EnterCriticalSection);
    HOOK(LeaveCriticalSection);
    HOOK(GetTextExtentPoint32A);
    HOOK(ExtTextOutA);
    HOOK(GetTextMetricsA);
    HOOK(IsIconic);
    HOOK(CreateBrushIndirect);
    HOOK(SetBrushOrgEx);
    HOOK(InvalidateRect);
    HOOK(OffsetRgn);

    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const char* fn = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            auto patch = [&](void* to) {
                DWORD old;
                VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
                *slot = to;
                VirtualProtect(slot, sizeof *slot, old, &old);
            };
            if (std::strcmp(fn, "GetProcAddress") == 0) {
                g_getProcAddress = reinterpret_cast<decltype(g_getProcAddress)>(*slot);
                patch(reinterpret_cast<void*>(&HookedGetProcAddress));
                continue;
            }
            for (auto& e : g_entries)
                if (std::strcmp(fn, e.name) == 0) {
                    *e.original = *slot;
                    patch(e.wrapper);
                }
        }
    }
}

void Print(const char* title, double total, int runs) {
    std::vector<std::pair<std::string, Tally>> rows(g_tally.begin(), g_tally.end());
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.second.seconds > b.second.seconds; });
    double inCalls = 0;
    for (auto& r : rows) inCalls += r.second.seconds;
    std::printf("  %s: %.3f ms per paint (mean), in system calls %.3f ms, outside them %.3f ms\n", title,
                total / runs * 1e3, inCalls / runs * 1e3, (total - inCalls) / runs * 1e3);
    for (auto& r : rows)
        if (r.second.seconds / runs > 2e-6)
            std::printf("    %-22s %8.3f ms %6.1f calls (%.1f us each)\n", r.first.c_str(), r.second.seconds / runs * 1e3,
                        double(r.second.calls) / runs, r.second.seconds / r.second.calls * 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_paint_calls PROJECT.VDX [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::max(3, std::atoi(argv[2])) : 40;
    const bool perObject = argc > 3;
    g_paintThread = GetCurrentThreadId();
    InstallHooks();
    CAutorunDoc doc;
    if (!doc.OnOpenDocument(argv[1])) return 1;
    for (auto& s : doc.m_listScreens) {
        s->ResolveMedia(doc.m_strFolder);
        s->RecordHomePlaces();
    }
    for (size_t i = 0; i < doc.m_listScreens.size(); ++i) {
        CViewObject* screen = doc.m_listScreens[i].get();
        screen->m_nTransition = 0;
        CAutorunDlg dlg(&doc, screen, HandOver{}, nullptr);
        dlg.SetUser32(GetModuleHandleW(L"user32.dll"));
        if (!dlg.Create(GetModuleHandleW(nullptr), nullptr)) continue;
        Pump();
        std::printf("screen %zu \"%s\"\n", i, screen->m_strName.c_str());
        // Freeing the kept images of the run before is not timed: a screen's first paint finds none.
        auto release = [&] { screen->ReleasePaintCaches(); };
        auto firstPaint = [&] {
            NoteWholeContentChange(dlg.m_hWnd);
            InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
            UpdateWindow(dlg.m_hWnd);
            GdiFlush();
        };
        // The same paint from the objects' kept images, and a repaint of the kept composed picture.
        auto redraw = [&] {
            NoteWholeContentChange(dlg.m_hWnd);
            InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
            UpdateWindow(dlg.m_hWnd);
            GdiFlush();
        };
        auto repaint = [&] {
            InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
            UpdateWindow(dlg.m_hWnd);
            GdiFlush();
        };
        double total = 0;
        // Five runs to settle, then REPEATS counted ones (`before` untimed ahead of each); prints the median
        // and the calls.
        auto measure = [&](const char* title, const std::function<void()>& step, const std::function<void()>& before) {
            for (int k = 0; k < 5; ++k) {
                if (before) before();
                step();
            }
            std::vector<double> times;
            g_tally.clear();
            total = 0;
            for (int k = 0; k < repeats; ++k) {
                if (before) before();
                g_counting = true;
                const double t0 = Seconds();
                step();
                times.push_back(Seconds() - t0);
                g_counting = false;
                total += times.back();
            }
            std::printf("  %s median %.3f ms\n", title, bench::Median(times) * 1e3);
            Print(title, total, repeats);
        };
        measure("first paint", firstPaint, release);
        measure("drawn again from kept images", redraw, nullptr);
        measure("repaint", repaint, nullptr);
        if (CGraphicObject* moving = bench::MovablePicture(*screen)) {
            // A path's step as the worker makes it (the picture turned outside the lock and put in place, then
            // moved) and the repaint it brings, ten steps out and ten back.
            Pump();
            ValidateRect(dlg.m_hWnd, nullptr);
            for (int turn : {0, 1}) {
                int angle = 0, i = 0;
                auto pathStep = [&] {
                    const int d = (i++ / 10) % 2 ? -1 : 1;
                    {
                        InvalidationBatch batch(dlg.m_hWnd);
                        if (turn) {
                            angle = (angle + 10) % 360;
                            moving->ApplyAngle(dlg.m_hWnd, angle, moving->MakeAnglePicture(angle, 0)).reset();
                        }
                        moving->MoveBy(dlg.m_hWnd, 3 * d, 2 * d);
                    }
                    UpdateWindow(dlg.m_hWnd);
                    GdiFlush();
                };
                const Rect& b = moving->m_rcBounds;
                char title[96];
                std::snprintf(title, sizeof title, "path step, picture %dx%d%s", b.right - b.left, b.bottom - b.top,
                              turn ? " turning 10 degrees" : "");
                measure(title, pathStep, nullptr);
                if (turn) moving->ApplyAngle(dlg.m_hWnd, 0, moving->MakeAnglePicture(0, 0));
            }
        }
        if (!perObject) continue;
        RECT rc;
        GetClientRect(dlg.m_hWnd, &rc);
        HDC wdc = GetDC(dlg.m_hWnd);
        HDC mem = CreateCompatibleDC(wdc);
        HBITMAP bmp = CreateCompatibleBitmap(wdc, rc.right, rc.bottom);
        HGDIOBJ old = SelectObject(mem, bmp);
        for (size_t k = 0; k < screen->m_listObjects.size(); ++k) {
            CGraphicObject* o = screen->m_listObjects[k].get();
            if (!o->m_bVisible) continue;
            g_tally.clear();
            total = 0;
            for (int r = 0; r < repeats; ++r) {
                o->ReleasePaintCache();
                g_counting = true;
                const double t0 = Seconds();
                o->Draw(mem);
                GdiFlush();
                total += Seconds() - t0;
                g_counting = false;
            }
            char title[64];
            std::snprintf(title, sizeof title, "object %zu kind %d fresh", k, int(o->m_nKind));
            Print(title, total, repeats);
        }
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(dlg.m_hWnd, wdc);
    }
    return 0;
}
