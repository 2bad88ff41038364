#include "screen/PopupTimers.h"

#include "objects/ControlButton.h"
#include "animation/LiveScreen.h"

namespace {

// A delay or duration in seconds from the file as a timer period: a negative one wraps, as an unsigned
// period would, to the longest the system waits (about 24 days), and so does one beyond it.
UINT TimerPeriod(int seconds, UINT unitMs) {
    const long long ms = (long long)seconds * unitMs;
    if (ms < 0 || ms > USER_TIMER_MAXIMUM) return USER_TIMER_MAXIMUM;
    return UINT(ms);
}

}  // namespace

void CPopupTimers::Attach(HWND wnd, CLiveScreen* live, std::function<CControlButton*()> buttonUnderCursor) {
    m_hWnd = wnd;
    m_pLive = live;
    m_buttonUnderCursor = std::move(buttonUnderCursor);
}

void CPopupTimers::HidePopupOfOther(CControlButton* b) {
    if (!m_pHoverButton || m_pHoverButton == b || !m_nPopupTimer) return;
    // Timer 2's field is only set together with the pop-up object: there is one shown to hide.
    HidePopup();
}

void CPopupTimers::KillHoverTimer() {
    if (!m_nHoverTimer) return;
    KillTimer(m_hWnd, m_nHoverTimer);
    m_nHoverTimer = 0;
}

void CPopupTimers::Arm(CControlButton* b) {
    m_pHoverButton = b;
    m_nHoverTimer = HOVER_TIMER;
    if (b->m_nPopupDelay != 0) {
        SetTimer(m_hWnd, HOVER_TIMER, TimerPeriod(b->m_nPopupDelay, m_nUnitMs), nullptr);
    } else {
        m_pImmediateButton = b;
        OnTimer(HOVER_TIMER);
        m_pImmediateButton = nullptr;
    }
}

bool CPopupTimers::OnTimer(UINT_PTR id) {
    if (m_nHoverTimer && id == m_nHoverTimer) {
        KillTimer(m_hWnd, id);
        m_nHoverTimer = 0;
        ShowPopup();
        return true;
    }
    if (m_nPopupTimer && id == m_nPopupTimer) {
        HidePopup();
        return true;
    }
    return false;
}

void CPopupTimers::ShowPopup() {
    CControlButton* b = m_pImmediateButton;
    if (!b && m_buttonUnderCursor) b = m_buttonUnderCursor();
    if (!b || b != m_pHoverButton || b->m_nPopupID == -1 || !m_pLive) return;
    m_pPopupObject = m_pLive->FindObject(b->m_nPopupID);
    if (!m_pPopupObject) return;
    m_pLive->SetVisible(m_pPopupObject, true);
    m_nPopupTimer = POPUP_TIMER;
    if (m_pHoverButton->m_nPopupDuration != -1)
        SetTimer(m_hWnd, POPUP_TIMER, TimerPeriod(m_pHoverButton->m_nPopupDuration, m_nUnitMs), nullptr);
    UpdateWindow(m_hWnd);
}

void CPopupTimers::HidePopup() {
    if (m_nPopupTimer) KillTimer(m_hWnd, m_nPopupTimer);
    m_nPopupTimer = 0;
    if (m_pPopupObject && m_pLive) m_pLive->SetVisible(m_pPopupObject, false);
    m_pPopupObject = nullptr;
    m_pHoverButton = nullptr;
    UpdateWindow(m_hWnd);
}

void CPopupTimers::KillAll() {
    KillHoverTimer();
    // A shown pop-up goes with its timer: left visible, it would stay on the objects for good.
    if (m_nPopupTimer) HidePopup();
    m_pHoverButton = nullptr;
}
