#include "screen/ScreenPainter.h"

#include <new>

#include "animation/LiveScreen.h"
#include "base/KernelObjects.h"
#include "objects/GraphicObject.h"

void CScreenPainter::Attach(HWND wnd, CLiveScreen* live, std::function<void()> afterPaint) {
    m_hWnd = wnd;
    m_pLive = live;
    m_afterPaint = std::move(afterPaint);
}

void CScreenPainter::OnPaint(HICON icon) {
    if (IsIconic(m_hWnd)) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        const int x = (rc.right - rc.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, icon);
        EndPaint(m_hWnd, &ps);
        if (m_afterPaint) m_afterPaint();
        return;
    }

    // A path's step is under way: painting never waits for it. Leaving the area invalid would bring WM_PAINT
    // straight back and hold the thread in a loop; the area is validated and asked for again shortly.
    // Without a semaphore no worker runs, so painting needs no turn.
    HANDLE paintSemaphore = m_pLive->PaintSemaphore();
    SemaphoreTurn turn;
    if (paintSemaphore) {
        turn = SemaphoreTurn::Try(paintSemaphore);
        if (!turn) {
            PostponePaint();
            return;
        }
    }

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT clip;
    GetClipBox(dc, &clip);
    bool painted = false;
    try {
        if (!PaintComposed(dc, clip)) PaintDirect(dc, clip);
        painted = true;
    } catch (const std::bad_alloc&) {
        // Memory that cannot be obtained leaves the paint unfinished: the kept picture, drawn in part, goes
        // (the next paint draws it whole), and the area is asked for again shortly, as a postponed paint.
        m_composed.Reset();
        AskAgain(clip);
    }
    turn.Release();
    EndPaint(m_hWnd, &ps);
    // The previous screen's window goes once this one has really painted.
    if (painted && m_afterPaint) m_afterPaint();
}

void CScreenPainter::PaintDirect(HDC dc, const RECT& clip) {
    const int w = clip.right - clip.left, h = clip.bottom - clip.top;

    // Draw the clip box off-screen and copy it in one BitBlt, so the screen never flickers.
    UniqueDC mem;
    UniqueBitmap bitmap;
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) {
        mem.reset(CreateCompatibleDC(dc));
        if (mem) bitmap.reset(CreateCompatibleBitmap(dc, w, h));
        if (!bitmap) mem.reset();
    }
    if (!mem) {
        m_pLive->Read([&](const CViewObject& screen) { PaintScreen(screen, dc, clip, m_hWnd, nullptr); });
        return;
    }
    HDC target = mem.get();
    // Selected for the scope, so that the bitmap has left the DC before either is freed, however it ends.
    SelectObjectScope select(target, bitmap.get());
    SetViewportOrgEx(target, -clip.left, -clip.top, nullptr);
    IntersectClipRect(target, clip.left, clip.top, clip.right, clip.bottom);

    m_pLive->Read([&](const CViewObject& screen) { PaintScreen(screen, target, clip, m_hWnd, &m_background); });

    for (HDC each : {target, dc}) {
        SetViewportOrgEx(each, 0, 0, nullptr);
        SetWindowOrgEx(each, 0, 0, nullptr);
        SetMapMode(each, MM_TEXT);
    }
    BitBlt(dc, clip.left, clip.top, w, h, target, 0, 0, SRCCOPY);
}

bool CScreenPainter::PaintComposed(HDC dc, const RECT& clip) {
    if (!m_pLive->Screen()) return false;
    RECT client{};
    if (!GetClientRect(m_hWnd, &client) || client.right <= 0 || client.bottom <= 0) return false;
    // Taken after BeginPaint: a change noted later is drawn by the paint its invalidation brings.
    RECT changed{};
    const bool anyChange = TakeContentChanges(m_hWnd, changed);
    bool fresh = false;
    HDC mem = m_composed.Use(dc, client, fresh);
    if (!mem) {
        // No room for the kept picture: the paint draws what it shows, and the changes stay noted.
        if (anyChange) NoteContentChange(m_hWnd, changed);
        return false;
    }
    RECT redraw{};
    if (fresh)
        redraw = client;
    else if (anyChange)
        IntersectRect(&redraw, &changed, &client);
    if (redraw.left < redraw.right && redraw.top < redraw.bottom) {
        // The drawing starts from a DC in its first state, as on a fresh one, and leaves nothing set.
        const int saved = SaveDC(mem);
        IntersectClipRect(mem, redraw.left, redraw.top, redraw.right, redraw.bottom);
        m_pLive->Read([&](const CViewObject& screen) { PaintScreen(screen, mem, redraw, m_hWnd, &m_background); });
        if (saved) RestoreDC(mem, saved);
    }
    BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem, clip.left, clip.top,
           SRCCOPY);
    return true;
}

void CScreenPainter::PostponePaint() {
    RECT rc;
    if (!GetUpdateRect(m_hWnd, &rc, FALSE)) return;
    ValidateRect(m_hWnd, &rc);
    AskAgain(rc);
}

void CScreenPainter::AskAgain(const RECT& area) {
    UnionRect(&m_rcPostponed, &m_rcPostponed, &area);
    if (!m_nPostponedPaintTimer) {
        m_nPostponedPaintTimer = POSTPONED_PAINT_TIMER;
        SetTimer(m_hWnd, POSTPONED_PAINT_TIMER, POSTPONED_PAINT_MS, nullptr);
    }
}

UINT CScreenPainter::RealizePalette(BOOL forceBackground) {
    WindowDC dc(m_hWnd);
    HPALETTE palette = m_pLive->Palette();
    if (!dc || !palette) return 0;
    HPALETTE old = SelectPalette(dc.get(), palette, forceBackground);
    if (!old) return 0;
    const UINT n = ::RealizePalette(dc.get());
    SelectPalette(dc.get(), old, TRUE);
    ::RealizePalette(dc.get());
    if (n != 0 || forceBackground) {
        // Colours of the kept picture follow the palette it was drawn with.
        NoteWholeContentChange(m_hWnd);
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return n;
}

void CScreenPainter::OnSize() {
    NoteWholeContentChange(m_hWnd);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CScreenPainter::OnTimer(UINT_PTR id) {
    if (!m_nPostponedPaintTimer || id != m_nPostponedPaintTimer) return false;
    m_nPostponedPaintTimer = 0;
    InvalidateRect(m_hWnd, &m_rcPostponed, FALSE);
    m_rcPostponed = RECT{};
    return true;
}

void CScreenPainter::Release() {
    m_composed.Reset();
    ForgetContentChanges(m_hWnd);
    if (m_nPostponedPaintTimer) KillTimer(m_hWnd, m_nPostponedPaintTimer);
    m_nPostponedPaintTimer = 0;
}
