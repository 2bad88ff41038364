// bench_screen_paint PROJECT.VDX [REPEATS]
// For every screen of a project: the time of one full repaint of its window (invalidate + the window's own
// paint: off-screen bitmap, background, objects, one BitBlt) against one full-window BitBlt, in the same
// run. Prints the figures and the busiest screen's ratio; never fails on speed.
// Under Wine's X11 driver a BitBlt to a window DC is only queued for the display server and returns at once,
// so a window BitBlt alone is no floor. Two honest ones, each timed like the repaint (median of the same
// number of runs, GdiFlush at the end):
//   - DIB floor (the headline): the same-size BitBlt from a memory bitmap into a 32-bit DIB section, which
//     the system must carry out before it returns;
//   - read-back floor: the window BitBlt forced to completion by a GetPixel read-back of the window, with the
//     repaint timed with the same read-back.
// All figures of a screen are sampled in turn within each repeat, so load from other work hits them alike.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "objects/AutorunDoc.h"
#include "objects/ViewObject.h"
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

// The median of `repeats` timings of each step, the steps run in turn within each repeat.
std::vector<double> RoundRobin(int repeats, const std::vector<std::function<void()>>& steps) {
    std::vector<std::vector<double>> t(steps.size());
    for (int i = 0; i < repeats; ++i)
        for (size_t k = 0; k < steps.size(); ++k) {
            const double t0 = Seconds();
            steps[k]();
            t[k].push_back(Seconds() - t0);
        }
    std::vector<double> medians;
    for (auto& each : t) {
        std::sort(each.begin(), each.end());
        medians.push_back(each[each.size() / 2]);
    }
    return medians;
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
    double worstPaint = 0, worstBlt = 0, worstReadBack = 0;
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
        WindowDC wdc(dlg.m_hWnd);
        auto paintStep = ([&] {
            InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
            UpdateWindow(dlg.m_hWnd);
            GdiFlush();
        });
        auto paintReadBackStep = ([&] {
            InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
            UpdateWindow(dlg.m_hWnd);
            GdiFlush();
            GetPixel(wdc.get(), rc.right - 1, rc.bottom - 1);
        });
        // The copy of a ready bitmap of the same size onto the same window (queued only, see above).
        UniqueDC mem(CreateCompatibleDC(wdc.get()));
        UniqueBitmap bmp(CreateCompatibleBitmap(wdc.get(), rc.right, rc.bottom));
        SelectObjectScope sel(mem.get(), bmp.get());
        auto bltStep = ([&] {
            BitBlt(wdc.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
            GdiFlush();
        });
        auto bltReadBackStep = ([&] {
            BitBlt(wdc.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
            GdiFlush();
            GetPixel(wdc.get(), rc.right - 1, rc.bottom - 1);
        });
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = rc.right;
        info.bmiHeader.biHeight = -rc.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        UniqueBitmap section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        UniqueDC sectionDC(CreateCompatibleDC(nullptr));
        SelectObjectScope selSection(sectionDC.get(), section.get());
        auto dibBltStep = ([&] {
            BitBlt(sectionDC.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
            GdiFlush();
        });
        // Where the time goes: the background alone, and a copy between two memory bitmaps (a floor that
        // does not depend on how the display server queues its copies).
        UniqueDC mem2(CreateCompatibleDC(wdc.get()));
        UniqueBitmap bmp2(CreateCompatibleBitmap(wdc.get(), rc.right, rc.bottom));
        SelectObjectScope sel2(mem2.get(), bmp2.get());
        auto memBltStep = ([&] {
            BitBlt(mem2.get(), 0, 0, rc.right, rc.bottom, mem.get(), 0, 0, SRCCOPY);
            GdiFlush();
        });
        auto backgroundStep = ([&] {
            FillScreenGradient(*screen, mem.get(), dlg.m_hWnd);
            if (screen->m_pBackground) screen->m_pBackground->Paint(mem.get(), &rc, &rc);
            GdiFlush();
        });
        auto objectsStep = ([&] {
            DrawKinds(*screen, DRAW_PLAIN_BUTTONS_ICONS, mem.get());
            DrawKinds(*screen, DRAW_POPUPS, mem.get());
            GdiFlush();
        });
        // All steps in turn, run after run, so that every figure sees the same load of the shared machine.
        const auto medians = RoundRobin(repeats, {paintStep, paintReadBackStep, bltStep, bltReadBackStep, dibBltStep, memBltStep, backgroundStep, objectsStep});
        const double paint = medians[0], paintReadBack = medians[1], blt = medians[2], bltReadBack = medians[3], dibBlt = medians[4], memBlt = medians[5], background = medians[6], objects = medians[7];
        std::printf("screen %zu \"%s\" %ldx%ld, %zu objects: repaint %.3f ms (background %.3f ms, objects %.3f ms; "
                    "with read-back %.3f ms); DIB BitBlt %.3f ms, memory BitBlt %.3f ms, window BitBlt %.3f ms "
                    "(queued), with read-back %.3f ms; repaint / DIB BitBlt %.1f, with read-back / window BitBlt "
                    "with read-back %.1f, repaint / queued window BitBlt %.1f\n",
                    i, screen->m_strName.c_str(), rc.right, rc.bottom, screen->m_listObjects.size(), paint * 1e3,
                    background * 1e3, objects * 1e3, paintReadBack * 1e3, dibBlt * 1e3, memBlt * 1e3, blt * 1e3,
                    bltReadBack * 1e3, dibBlt > 0 ? paint / dibBlt : 0.0,
                    bltReadBack > 0 ? paintReadBack / bltReadBack : 0.0, blt > 0 ? paint / blt : 0.0);
        if (paint > worstPaint) {
            worstPaint = paint;
            worstBlt = dibBlt;
            worstReadBack = bltReadBack > 0 ? paintReadBack / bltReadBack : 0.0;
            worst = int(i);
        }
    }
    if (worst >= 0)
        std::printf("busiest screen %d: full repaint / full-window BitBlt = %.1f against the DIB floor, %.1f against "
                    "the read-back floor (target <= 15)\n",
                    worst, worstBlt > 0 ? worstPaint / worstBlt : 0.0, worstReadBack);
    return 0;
}
