// bench_screen_paint PROJECT.VDX [REPEATS]
// For every screen of a project: the time of one full repaint of its window as the system asks for it
// (invalidate + the window's own paint, which copies its kept composed picture) against one full-window
// BitBlt, in the same run. Prints the figures and the busiest screen's ratio; never fails on speed. Also, per
// screen: everything drawn again after a change of all content (background and objects, from the objects'
// kept images and fonts); the same with those freed first (what a screen's first paint costs, and what every
// repaint cost before objects kept them), each object's own drawing time, and a picture moved the way a
// path's step moves it: the pixels invalidated per step against the picture's area and the time of that
// step's repaint.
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
#include <optional>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "BenchScreens.h"
#include "base/Handles.h"
#include "document/FieldInfo.h"
#include "objects/AutorunDoc.h"
#include "objects/GraphicImage.h"
#include "objects/ViewObject.h"
#include "render/Dib.h"
#include "render/Effects.h"
#include "screen/AutorunDlg.h"
#include "screen/ScreenPaint.h"

using bench::RoundRobin;
using bench::MovablePicture;
using bench::Pump;

namespace {

// Pixels of the window's update region (the sum of its rectangles).
long UpdatePixels(HWND wnd) {
    UniqueRgn rgn(CreateRectRgn(0, 0, 0, 0));
    if (!rgn || GetUpdateRgn(wnd, rgn.get(), FALSE) == ERROR) return -1;
    const DWORD bytes = GetRegionData(rgn.get(), 0, nullptr);
    if (!bytes) return 0;
    std::vector<char> data(bytes);
    auto* region = reinterpret_cast<RGNDATA*>(data.data());
    if (!GetRegionData(rgn.get(), bytes, region)) return -1;
    const RECT* rects = reinterpret_cast<const RECT*>(region->Buffer);
    long pixels = 0;
    for (DWORD i = 0; i < region->rdh.nCount; ++i)
        pixels += (rects[i].right - rects[i].left) * (rects[i].bottom - rects[i].top);
    return pixels;
}

// A plain window of the same size whose paint only copies a ready bitmap: the floor of any repaint that goes
// through the system (invalidate, WM_PAINT, BeginPaint, one BitBlt, EndPaint).
HDC g_plainSource = nullptr;

LRESULT CALLBACK PlainWindowProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        RECT clip;
        GetClipBox(dc, &clip);
        if (g_plainSource)
            BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, g_plainSource, clip.left,
                   clip.top, SRCCOPY);
        EndPaint(wnd, &ps);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(wnd, message, wParam, lParam);
}

HWND MakePlainWindow(int width, int height) {
    static ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = PlainWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"BenchPlainWindow";
        return RegisterClassW(&wc);
    }();
    if (!atom) return nullptr;
    return CreateWindowExW(0, L"BenchPlainWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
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
    struct Ratios {
        double dib = 0, readBack = 0, plain = 0;
    };
    double worstPaint = 0;
    int worst = -1, busiest = -1;
    size_t mostObjects = 0;
    Ratios worstRatios, busiestRatios;
    for (size_t i = 0; i < doc.m_listScreens.size(); ++i) {
        CViewObject* screen = doc.m_listScreens[i].get();
        screen->m_nTransition = 0;  // no fade: the window is opaque at once
        CAutorunDlg dlg(&doc, screen, HandOver{}, nullptr);
        dlg.SetUser32(GetModuleHandleW(L"user32.dll"));
        if (!dlg.Create(GetModuleHandleW(nullptr), nullptr)) continue;
        Pump();
        RECT rc;
        GetClientRect(dlg.m_hWnd, &rc);
        WindowDC wdc(dlg.m_hWnd);
        // A full repaint the system asks for (the window uncovered): nothing it shows has changed.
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
        HWND plain = MakePlainWindow(rc.right, rc.bottom);
        g_plainSource = mem.get();
        Pump();
        auto plainStep = ([&] {
            InvalidateRect(plain, nullptr, FALSE);
            UpdateWindow(plain);
            GdiFlush();
        });
        // All steps in turn, run after run, so that every figure sees the same load of the shared machine.
        const auto medians = RoundRobin(repeats, {paintStep, paintReadBackStep, bltStep, bltReadBackStep, dibBltStep, memBltStep, backgroundStep, objectsStep, plainStep});
        const double paint = medians[0], paintReadBack = medians[1], blt = medians[2], bltReadBack = medians[3], dibBlt = medians[4], memBlt = medians[5], background = medians[6], objects = medians[7], plainPaint = medians[8];
        if (plain) DestroyWindow(plain);
        g_plainSource = nullptr;

        std::printf("screen %zu \"%s\" %ldx%ld, %zu objects: repaint %.3f ms (background %.3f ms, objects %.3f ms; "
                    "with read-back %.3f ms); DIB BitBlt %.3f ms, memory BitBlt %.3f ms, window BitBlt %.3f ms "
                    "(queued), with read-back %.3f ms; repaint / DIB BitBlt %.1f, with read-back / window BitBlt "
                    "with read-back %.1f, repaint / queued window BitBlt %.1f\n",
                    i, screen->m_strName.c_str(), rc.right, rc.bottom, screen->m_listObjects.size(), paint * 1e3,
                    background * 1e3, objects * 1e3, paintReadBack * 1e3, dibBlt * 1e3, memBlt * 1e3, blt * 1e3,
                    bltReadBack * 1e3, dibBlt > 0 ? paint / dibBlt : 0.0,
                    bltReadBack > 0 ? paintReadBack / bltReadBack : 0.0, blt > 0 ? paint / blt : 0.0);
        std::printf("  a plain window's copy-only repaint %.3f ms (the floor of any repaint through WM_PAINT); "
                    "repaint / that %.1f\n",
                    plainPaint * 1e3, plainPaint > 0 ? paint / plainPaint : 0.0);
        // Everything drawn again after a change of all content: from the objects' kept images and fonts (what a
        // full repaint cost before the window kept its composed picture), or with those freed first (a first
        // paint: every object makes its images and font again).
        // A first paint finds no kept images: those of the run before are freed untimed (at a change of screen,
        // freeing the previous screen's images is the previous window's end, after the new one has painted).
        auto allRedrawn = [&](bool freshImages) {
            auto step = ([&] {
                NoteWholeContentChange(dlg.m_hWnd);
                InvalidateRect(dlg.m_hWnd, nullptr, FALSE);
                UpdateWindow(dlg.m_hWnd);
                GdiFlush();
            });
            std::function<void()> release;
            if (freshImages) release = [&] { screen->ReleasePaintCaches(); };
            return RoundRobin(repeats, {step, dibBltStep}, {release})[0];
        };
        const double redraw = allRedrawn(false);
        std::printf("  everything drawn again (all content changed) %.3f ms, / DIB BitBlt %.1f\n", redraw * 1e3,
                    dibBlt > 0 ? redraw / dibBlt : 0.0);
        const double cold = allRedrawn(true);
        std::printf("  first paint (kept images freed) %.3f ms, / DIB BitBlt %.1f\n", cold * 1e3,
                    dibBlt > 0 ? cold / dibBlt : 0.0);
        std::vector<std::function<void()>> each;
        for (auto& o : screen->m_listObjects)
            each.push_back([&, object = o.get()] {
                if (object->m_bVisible) object->Draw(mem.get());
                GdiFlush();
            });
        const auto perObject = RoundRobin(repeats, each);
        // The same with the object's kept images and font freed first: its share of a first paint.
        std::vector<std::function<void()>> eachFresh, releases;
        for (auto& o : screen->m_listObjects) {
            eachFresh.push_back([&, object = o.get()] {
                if (object->m_bVisible) object->Draw(mem.get());
                GdiFlush();
            });
            releases.push_back([object = o.get()] { object->ReleasePaintCache(); });
        }
        const auto perObjectFresh = RoundRobin(repeats, eachFresh, releases);
        std::printf("  each object's drawing, kept images / made afresh (ms):");
        for (size_t k = 0; k < perObject.size(); ++k) {
            const Rect& b = screen->m_listObjects[k]->m_rcBounds;
            std::printf(" [%zu] kind %d %dx%d %.3f / %.3f;", k, int(screen->m_listObjects[k]->m_nKind),
                        b.right - b.left, b.bottom - b.top, perObject[k] * 1e3, perObjectFresh[k] * 1e3);
        }
        std::printf("\n");
        if (CGraphicObject* moving = MovablePicture(*screen)) {
            // A path's step: the picture moves by a few pixels (and, in the second series, turns); the window
            // repaints what the step invalidated.
            Pump();
            ValidateRect(dlg.m_hWnd, nullptr);
            const Rect home = moving->m_rcBounds;
            const long area = long(home.right - home.left) * long(home.bottom - home.top);
            for (int turn : {0, 1}) {
                // Per step: the worker's turn (the picture made outside the lock, then put in place), its move,
                // the repaint that follows, and the floor: one copy of the step's area (the box of what the
                // step invalidated) into a 32-bit DIB section, timed right after the repaint.
                std::vector<double> turnTimes, moveTimes, repaintTimes, copyTimes;
                std::vector<long> pixels;
                int angle = 0;
                for (int i = 0; i < repeats; ++i) {
                    const int d = (i / 10) % 2 ? -1 : 1;  // ten steps out, ten back
                    std::unique_ptr<CDib> replaced;
                    double t0 = bench::Seconds();
                    std::optional<InvalidationBatch> batch(dlg.m_hWnd);  // as a worker's step gathers them
                    if (turn) {
                        angle = (angle + 10) % 360;
                        auto picture = moving->MakeAnglePicture(angle, 0);  // outside the lock, as a worker does
                        replaced = moving->ApplyAngle(dlg.m_hWnd, angle, std::move(picture));
                        replaced.reset();
                    }
                    turnTimes.push_back(bench::Seconds() - t0);
                    t0 = bench::Seconds();
                    moving->MoveBy(dlg.m_hWnd, 3 * d, 2 * d);
                    batch.reset();
                    moveTimes.push_back(bench::Seconds() - t0);
                    pixels.push_back(UpdatePixels(dlg.m_hWnd));
                    RECT box{};
                    GetUpdateRect(dlg.m_hWnd, &box, FALSE);
                    t0 = bench::Seconds();
                    UpdateWindow(dlg.m_hWnd);
                    GdiFlush();
                    repaintTimes.push_back(bench::Seconds() - t0);
                    t0 = bench::Seconds();
                    BitBlt(sectionDC.get(), box.left, box.top, box.right - box.left, box.bottom - box.top, mem.get(),
                           box.left, box.top, SRCCOPY);
                    GdiFlush();
                    copyTimes.push_back(bench::Seconds() - t0);
                }
                std::vector<double> px(pixels.begin(), pixels.end());
                const Rect& b = moving->m_rcBounds;
                const double copy = bench::Median(copyTimes), moveT = bench::Median(moveTimes),
                             turnT = bench::Median(turnTimes), repaintT = bench::Median(repaintTimes);
                std::vector<double> steps;
                for (size_t k = 0; k < moveTimes.size(); ++k) steps.push_back(turnTimes[k] + moveTimes[k] + repaintTimes[k]);
                const double stepT = bench::Median(steps);
                std::printf("  moving picture %ldx%ld%s (step 3, 2): %.0f pixels repainted per step (median) for "
                            "%ld pixels of picture (ratio %.2f; the union of the old and new boxes, each grown by "
                            "1, is %ld), step repaint %.3f ms, / DIB BitBlt %.1f\n",
                            long(b.right - b.left), long(b.bottom - b.top), turn ? " turning 10 degrees a step" : "",
                            bench::Median(px), long(b.right - b.left) * (b.bottom - b.top),
                            area > 0 ? bench::Median(px) / double((b.right - b.left) * (b.bottom - b.top)) : 0.0,
                            long(b.right - b.left + 2 + 3) * long(b.bottom - b.top + 2 + 2), repaintT * 1e3,
                            dibBlt > 0 ? repaintT / dibBlt : 0.0);
                std::printf("    step %.3f ms (turn %.3f + move %.3f + repaint %.3f); against one DIB copy of the "
                            "step's area (%.3f ms): step %.1f, turn %.1f, move %.1f, repaint %.1f\n",
                            stepT * 1e3, turnT * 1e3, moveT * 1e3, repaintT * 1e3, copy * 1e3,
                            copy > 0 ? stepT / copy : 0.0, copy > 0 ? turnT / copy : 0.0,
                            copy > 0 ? moveT / copy : 0.0, copy > 0 ? repaintT / copy : 0.0);
                if (turn) moving->ApplyAngle(dlg.m_hWnd, 0, moving->MakeAnglePicture(0, 0));
            }
        }
        const Ratios ratios{dibBlt > 0 ? paint / dibBlt : 0.0, bltReadBack > 0 ? paintReadBack / bltReadBack : 0.0,
                            plainPaint > 0 ? paint / plainPaint : 0.0};
        if (busiest < 0 || screen->m_listObjects.size() > mostObjects) {
            mostObjects = screen->m_listObjects.size();
            busiest = int(i);
            busiestRatios = ratios;
        }
        if (paint > worstPaint) {
            worstPaint = paint;
            worst = int(i);
            worstRatios = ratios;
        }
    }
    const auto summary = [](const char* what, int index, const Ratios& r) {
        std::printf("%s %d: full repaint / full-window copy = %.1f against the DIB floor, %.1f against the read-back "
                    "floor, %.1f against a plain window's copy-only repaint (target <= 15)\n",
                    what, index, r.dib, r.readBack, r.plain);
    };
    if (busiest >= 0) summary("busiest screen (most objects)", busiest, busiestRatios);
    if (worst >= 0) summary("slowest repaint, screen", worst, worstRatios);
    return 0;
}
