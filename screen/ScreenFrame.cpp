/*
 * Fits a window to its screen in steps that read back what earlier ones left on the window. The
 * frame styles come first because the outer size is computed from them, the region is built from
 * the client area that results, and centring measures the final outer rectangle. Nothing is kept
 * between calls but the looked-up system functions; the caller carries the region centre from one
 * window to the next.
 */
#include "screen/ScreenFrame.h"

#include <optional>

#include "animation/LiveScreen.h"
#include "base/SystemCalls.h"
#include "objects/GraphicObject.h"
#include "objects/ViewObject.h"

namespace {

// ExtractIconExA from SHELL32.DLL, loaded on first use: only screens of projects with an icon file need it,
// and importing it loads the shell's libraries before the first screen can paint.
UINT ExtractIcons(const char* file, int index, HICON* large, HICON* small, UINT count) {
    using ExtractIconExFn = UINT(WINAPI*)(LPCSTR, int, HICON*, HICON*, UINT);
    // The lookup runs once, at the first call, and a failed one is remembered too: each later call
    // then reports 0 icons.
    static const auto extract = SystemCall<ExtractIconExFn>("SHELL32.DLL", "ExtractIconExA");
    return extract ? extract(file, index, large, small, count) : 0;
}

// The work area of the monitor showing `wnd`. The monitor functions came with 98 and 2000; before them there is
// one screen, whose work area SystemParametersInfo gives.
RECT WorkAreaOf(HWND wnd) {
    using MonitorFromWindowFn = HMONITOR(WINAPI*)(HWND, DWORD);
    using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
    static const auto fromWindow = SystemCall<MonitorFromWindowFn>("USER32.DLL", "MonitorFromWindow");
    static const auto getInfo = SystemCall<GetMonitorInfoFn>("USER32.DLL", "GetMonitorInfoA");
    MONITORINFO mi{sizeof mi};
    if (fromWindow && getInfo && getInfo(fromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &mi)) return mi.rcWork;
    // Starts as the whole primary screen, so that a failing SystemParametersInfoA still leaves a
    // rectangle to centre on.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

}  // namespace

DWORD ApplyScreenFrame(HWND wnd, const CViewObject& screen) {
    DWORD frame = screen.m_dwFrame;
    // A frame of 0x00CF0000 becomes 0x00080000 here: WS_SYSMENU alone survives, and it is removed
    // below because no box bit is left to bring it.
    if (screen.m_nShape == 1) frame &= SHAPED_FRAME_MASK;

    const DWORD oldStyle = DWORD(GetWindowLongA(wnd, GWL_STYLE));
    DWORD style = oldStyle;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so its call must follow theirs: a frame
    // with WS_BORDER alone first loses WS_DLGFRAME, then gets both bits.
    auto set = [&style](DWORD bits, bool present) { style = present ? (style | bits) : (style & ~bits); };
    set(WS_DLGFRAME, frame & WS_DLGFRAME);
    set(WS_BORDER, frame & WS_BORDER);
    set(WS_THICKFRAME, frame & WS_THICKFRAME);
    set(WS_CAPTION, frame & WS_CAPTION);
    set(WS_MINIMIZEBOX, frame & WS_MINIMIZEBOX);
    set(WS_MAXIMIZEBOX, frame & WS_MAXIMIZEBOX);
    set(WS_SYSMENU, frame & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    if (style != oldStyle) {
        SetWindowLongA(wnd, GWL_STYLE, LONG(style));
        SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The system caches the frame's measures; SWP_FRAMECHANGED makes it compute the client area
    // again from the new style.
    SetWindowPos(wnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);

    SetWindowTextA(wnd, screen.m_strName.c_str());

    if (const std::optional<SIZE> client = screen.ClientSize()) {
        RECT rc{0, 0, client->cx, client->cy};
        // Reads the styles back so that the border matches the frame just set. The left and top
        // edges go below zero, so the outer size is the difference between edges, not `right` and
        // `bottom`.
        AdjustWindowRectEx(&rc, DWORD(GetWindowLongA(wnd, GWL_STYLE)), FALSE, DWORD(GetWindowLongA(wnd, GWL_EXSTYLE)));
        SetWindowPos(wnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return frame;
}

UniqueIcon LoadProjectIcon(const std::string& path) {
    if (path.empty()) return UniqueIcon();
    ExtractIcons(path.c_str(), -1, nullptr, nullptr, 0);
    HICON large = nullptr;
    const UINT extracted = ExtractIcons(path.c_str(), 0, &large, nullptr, 1);
    // Owned before the count is tested, so that a handle returned with any count but 1 is freed by
    // the reset.
    UniqueIcon icon(large);
    if (extracted != 1) icon.reset();
    return icon;
}

WindowShape ShapeWindow(HWND wnd, const CLiveScreen& live, bool shaped, POINT& regionCenter) {
    WindowShape shape;
    if (shaped) {
        RECT client;
        GetClientRect(wnd, &client);
        shape.region = live.BuildWindowRegion(client);
    }
    // Reached when the screen is not shaped or gave no region: `regionCenter` keeps the value it
    // came with and the offset stays 0, 0.
    if (!shape.region) {
        SetWindowRgn(wnd, nullptr, TRUE);
        // Invalidating alone would only copy the painter's kept picture back; the noted change
        // makes it draw the content again.
        NoteWholeContentChange(wnd);
        InvalidateRect(wnd, nullptr, TRUE);
        return shape;
    }
    RECT box;
    GetRgnBox(shape.region.get(), &box);
    const POINT c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // Must precede the update of `regionCenter`. With a previous centre of (400, 300) and a box of
    // 640 x 480 at the origin, the centre is (320, 240) and the offset (80, 60).
    shape.centerOffset = SIZE{regionCenter.x - c.x, regionCenter.y - c.y};
    regionCenter = c;
    NoteWholeContentChange(wnd);
    InvalidateRect(wnd, nullptr, TRUE);
    // The system owns the region it is given; the window keeps its own copy.
    UniqueRgn windowRgn(CreateRectRgn(0, 0, 0, 0));
    if (windowRgn) {
        CombineRgn(windowRgn.get(), shape.region.get(), nullptr, RGN_COPY);
        // If the call fails the region is still ours, and the wrapper deletes it on leaving the
        // scope.
        if (SetWindowRgn(wnd, windowRgn.get(), FALSE)) windowRgn.release();
    }
    return shape;
}

void CentreOnWorkArea(HWND wnd) {
    RECT rc;
    GetWindowRect(wnd, &rc);
    const RECT area = WorkAreaOf(wnd);
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int x = (area.left + area.right) / 2 - w / 2;
    int y = (area.top + area.bottom) / 2 - h / 2;
    // The left and top tests come last so that they win for a window larger than the area: with an
    // area of 0 to 800 and a width of 1000, x goes from -100 to -200, then to 0.
    if (x + w > area.right) x = area.right - w;
    if (x < area.left) x = area.left;
    if (y + h > area.bottom) y = area.bottom - h;
    if (y < area.top) y = area.top;
    SetWindowPos(wnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
