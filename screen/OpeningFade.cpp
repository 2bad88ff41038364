/*
 * Runs a window's opening fade on a timer: Prepare picks the step and starts the ticks, OnTimer
 * claims those with the fade's id, and Step raises the alpha to 255, through layered-window
 * opacity or by repainting the window. Kill stops it early.
 */
#include "screen/OpeningFade.h"

#include "base/SystemCalls.h"
#include "objects/GraphicObject.h"

namespace {
using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
}

void COpeningFade::SetOpacity(BYTE alpha) {
    const auto fn = ProcOf<SetLayeredWindowAttributesFn>(m_hUser32, "SetLayeredWindowAttributes");
    if (fn) fn(m_hWnd, 0, alpha, LWA_ALPHA);
}

void COpeningFade::Prepare(HWND wnd, int transition, HMODULE user32, bool layeredOK, bool win4) {
    m_hWnd = wnd;
    m_hUser32 = user32;
    m_bLayeredOK = layeredOK;
    if (transition != 4) return;
    m_nFadeTimer = FADE_TIMER;
    if (m_bLayeredOK) {
        // The style must come first: the opacity call fails on a window that is not layered.
        SetWindowLongA(m_hWnd, GWL_EXSTYLE, GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetOpacity(BYTE(m_nAlpha));
        m_nAlphaStep = 15;
        SetTimer(m_hWnd, FADE_TIMER, FADE_PERIOD_MS, nullptr);
    } else if (win4) {
        // Windows 95 and NT 4.0 show the window at once.
        m_nAlphaStep = 32;
    } else {
        m_nAlphaStep = 20;
        SetTimer(m_hWnd, FADE_TIMER, FADE_PERIOD_MS, nullptr);
    }
}

bool COpeningFade::OnTimer(UINT_PTR id) {
    if (!m_nFadeTimer || id != m_nFadeTimer) return false;
    Step();
    return true;
}

void COpeningFade::Step() {
    if (m_nAlpha == 255) {
        KillTimer(m_hWnd, m_nFadeTimer);
        m_nFadeTimer = 0;
        return;
    }
    if (m_nAlpha < 255) {
        m_nAlpha += m_nAlphaStep;
        // A step can overshoot: 240 plus 20 gives 260, which would wrap to 4 as a BYTE.
        if (m_nAlpha > 255) m_nAlpha = 255;
    }
    if (m_bLayeredOK) {
        SetOpacity(BYTE(m_nAlpha & 0xFF));
    } else {
        NoteWholeContentChange(m_hWnd);
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    if (m_nAlpha < 255) {
        SetTimer(m_hWnd, m_nFadeTimer, FADE_PERIOD_MS, nullptr);
    } else {
        // At 255 the layered style is dropped and the window repainted whole; the timer still
        // runs, so the next tick finds 255 and kills it.
        SetWindowLongA(m_hWnd, GWL_EXSTYLE, GetWindowLongA(m_hWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        NoteWholeContentChange(m_hWnd);
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
}

void COpeningFade::Kill() {
    if (m_nFadeTimer) KillTimer(m_hWnd, m_nFadeTimer);
    m_nFadeTimer = 0;
}
