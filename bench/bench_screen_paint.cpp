// bench_screen_paint PROJECT.VDX [REPEATS]
// For every screen of a project: the time of one full repaint of its window (invalidate + the window's own
// paint: off-screen bitmap, background, objects, one BitBlt) against one full-window BitBlt, in the same
// run. Prints the figures and the busiest screen's ratio; never fails on speed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Handles.h"
#include "document/AutorunDoc.h"
#include "document/ViewObject.h"
#include "render/Dib.h"
#include "render/Effects.h"
#include "screen/AutorunDlg.h"
#include "screen/ScreenPaint.h"

namespace {

double Seconds() {
    static LARGE_INTEGER f{};
    if (!f.QuadPart) QueryPerformanceFrequency(&f);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Median of `repeats` timings of `step`.
template <typename F>
double Median(int repeats, F step) {
    std::vector<double> t;
    for (int i = 0; i < repeats; ++i) {
        const double t0 = Seconds();
        step();
        t.push_back(Seconds() - t0);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_screen_paint PROJECT.VDX [REPEATS]\n");
        return 2;
    }
    const int repeats = argc > 2 ? std::max(3, std::atoi(argv[2])) : 50;
    CAutorunDoc doc;
    if (!doc.OnOpenDocument(argv[1])) return 1;
    for (auto& s : doc.m_listScreens) {
        s->ResolveMedia(doc.m_strFolder);
        s->RecordHomePlaces();
    }
    double worstPaint = 0, worstBlt = 0;
    int worst = -1;
    for (size_t i = 0; i < doc.m_listScreens.size(); ++i) {
        CViewObject* screen = doc.m_listScreens[i].get();
        screen->m_nTransition = 0;  // no fade: the window is opaque at once
        CAutorunDlg dlg(&doc, screen, TRUE, RECT{}, POINT{}, nullptr);
        dlg.m_hUser32 = GetModuleHandleW(L"user32.dll");
        if (!dlg.Create(GetModuleHandleW(nullptr), nullptr)) continue;
        Pump();
        RECT rc;
        GetClientRect(dlg.m_hWnd, &rc);
        const double paint = Median(repeats, [&] {
            InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
            UpdateWindow(dlg.m_hWnd);
            GdiFlush();
        });
        // The floor: the copy of a ready bitmap of the same size onto the same window.
        WindowDC wdc(dlg.m_hWnd);
        UniqueDC mem(CreateCompatibleDC(wdc.get()));
        UniqueBitmap bmp(CreateCompatibleBitmap(wdc.get(), rc.right, rc.bottom));
        SelectObjectScope sel(mem.get(), bmp.get());
        const double blt = Median(repeats, [&] {
            BitBlt(wdc.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
            GdiFlush();
        });
        // Where the time goes: the background alone, and a copy between two memory bitmaps (a floor that
        // does not depend on how the display server queues its copies).
        UniqueDC mem2(CreateCompatibleDC(wdc.get()));
        UniqueBitmap bmp2(CreateCompatibleBitmap(wdc.get(), rc.right, rc.bottom));
        SelectObjectScope sel2(mem2.get(), bmp2.get());
        const double memBlt = Median(repeats, [&] {
            BitBlt(mem2.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
            GdiFlush();
        });
        const double background = Median(repeats, [&] {
            FillScreenGradient(*screen, mem.get(), dlg.m_hWnd);
            if (screen->m_pBackground) screen->m_pBackground->Paint(mem.get(), &rc, &rc);
            GdiFlush();
        });
        const double objects = Median(repeats, [&] {
            DrawKinds(*screen, DRAW_PLAIN_BUTTONS_ICONS, mem.get());
            DrawKinds(*screen, DRAW_POPUPS, mem.get());
            GdiFlush();
        });
        std::printf("screen %zu \"%s\" %ldx%ld, %zu objects: repaint %.3f ms (background %.3f ms, objects %.3f ms), window BitBlt "
                    "%.3f ms, memory BitBlt %.3f ms; repaint / window BitBlt %.1f, repaint / memory BitBlt %.1f\n",
                    i, screen->m_strName.c_str(), rc.right, rc.bottom, screen->m_listObjects.size(), paint * 1e3,
                    background * 1e3, objects * 1e3, blt * 1e3, memBlt * 1e3, blt > 0 ? paint / blt : 0.0,
                    memBlt > 0 ? paint / memBlt : 0.0);
        if (paint > worstPaint) {
            worstPaint = paint;
            worstBlt = blt;
            worst = int(i);
        }
    }
    if (worst >= 0)
        std::printf("busiest screen %d: full repaint / full-window BitBlt = %.1f (target <= 15)\n", worst,
                    worstBlt > 0 ? worstPaint / worstBlt : 0.0);
    return 0;
}
