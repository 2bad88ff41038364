// The opening fade of a screen whose transition is 4 (fade in): on a system of major version 5 the window
// is layered and its opacity rises by 15 every 20 ms; on 4.0 (95, NT 4.0) it appears at once; elsewhere
// each step of 20 only draws the window again. Timer 3 drives it, re-armed at each step.
#pragma once
#include <windows.h>

class COpeningFade {
public:
    static constexpr UINT FADE_TIMER = 3;
    static constexpr UINT FADE_PERIOD_MS = 20;

    // Set-up of the window: `user32` is USER32.DLL as loaded at start-up (SetLayeredWindowAttributes is
    // looked up in it at every use; null skips the opacity calls).
    void Prepare(HWND wnd, int transition, HMODULE user32, bool layeredOK, bool win4);
    // A timer fired: true when it was the fade's (then handled).
    bool OnTimer(UINT_PTR id);
    // The end of the window.
    void Kill();

    UINT Timer() const { return m_nFadeTimer; }
    int Alpha() const { return m_nAlpha; }
    int AlphaStep() const { return m_nAlphaStep; }

private:
    void Step();
    void SetOpacity(BYTE alpha);

    HWND m_hWnd = nullptr;
    HMODULE m_hUser32 = nullptr;
    bool m_bLayeredOK = false;
    UINT m_nFadeTimer = 0;
    int m_nAlpha = 0, m_nAlphaStep = 0;
};
