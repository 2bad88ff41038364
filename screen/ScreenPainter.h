// The painting of a screen window: WM_PAINT (the off-screen composition, the kept picture, a paint
// postponed while a path's step holds the paint semaphore), the palette messages, and the minimised icon.
#pragma once
#include <windows.h>

#include <functional>

#include "screen/ScreenPaint.h"

class CLiveScreen;

class CScreenPainter {
public:
    // Timer 4: a postponed paint asks for its area again.
    static constexpr UINT POSTPONED_PAINT_TIMER = 4;
    static constexpr UINT POSTPONED_PAINT_MS = 10;

    // `afterPaint` runs after every paint (the previous screen's window goes once this one has painted).
    void Attach(HWND wnd, CLiveScreen* live, std::function<void()> afterPaint);

    // WM_PAINT; `icon` is drawn when the window is minimised.
    void OnPaint(HICON icon);
    // WM_SIZE (after the default handling): everything is drawn again.
    void OnSize();
    // The palette messages: realises the background picture's palette; the number of colours changed.
    UINT RealizePalette(BOOL forceBackground);
    // A timer fired: true when it was the postponed paint's (then handled).
    bool OnTimer(UINT_PTR id);
    // The end of the window: the kept pictures, the noted changes and the timer go.
    void Release();

    // A postponed paint's timer while armed (else 0) and its area, for the tests.
    UINT PostponedTimer() const { return m_nPostponedPaintTimer; }

private:
    bool PaintComposed(HDC dc, const RECT& clip);
    // Without the kept picture: the clip box drawn off-screen (directly when that cannot be made), then copied.
    void PaintDirect(HDC dc, const RECT& clip);
    // Validates the area a paint could not draw now and asks for it again shortly.
    void PostponePaint();
    // Asks for `area` to be painted again shortly.
    void AskAgain(const RECT& area);

    HWND m_hWnd = nullptr;
    CLiveScreen* m_pLive = nullptr;
    std::function<void()> m_afterPaint;
    // The background ready for repaints (see CScreenBackground).
    CScreenBackground m_background;
    // The whole client area as last drawn: a paint draws again only what changed since (noted through
    // NoteContentChange) and copies the rest, so an uncovered window costs one copy. Main thread only.
    CComposedPicture m_composed;
    UINT m_nPostponedPaintTimer = 0;
    RECT m_rcPostponed{};
};
