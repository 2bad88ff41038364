// The pop-up of the highlighted button: timer 1 waits the button's pop-up delay and shows its pop-up
// object, timer 2 hides it after the button's pop-up duration (-1: kept until another button is
// highlighted or the screen ends). Highlighting another button hides a shown pop-up at once.
#pragma once
#include <windows.h>

#include <functional>

class CLiveScreen;
class CGraphicObject;
class CControlButton;

class CPopupTimers {
public:
    static constexpr UINT HOVER_TIMER = 1;
    static constexpr UINT POPUP_TIMER = 2;

    // `buttonUnderCursor` answers the button under the pointer when timer 1 fires.
    void Attach(HWND wnd, CLiveScreen* live, std::function<CControlButton*()> buttonUnderCursor);

    // Hides the pop-up shown for a button other than `b`.
    void HidePopupOfOther(CControlButton* b);
    // Stops waiting for a pop-up.
    void KillHoverTimer();
    // Waits b's pop-up delay (seconds) before showing its pop-up; with no delay, shows it now.
    void Arm(CControlButton* b);
    // A timer fired: true when it was timer 1 or 2 (then handled).
    bool OnTimer(UINT_PTR id);
    // Kills timers 1 and 2 and hides a shown pop-up (the end of the window).
    void KillAll();

    UINT m_nHoverTimer = 0, m_nPopupTimer = 0;
    CControlButton* m_pHoverButton = nullptr;
    CGraphicObject* m_pPopupObject = nullptr;
    CControlButton* m_pImmediateButton = nullptr;

    // Milliseconds per second of a button's delay and duration (shortened by tests).
    UINT m_nUnitMs = 1000;

private:
    void ShowPopup();
    // Ends timer 2 if armed and hides the shown pop-up; no button holds it any more.
    void HidePopup();

    HWND m_hWnd = nullptr;
    CLiveScreen* m_pLive = nullptr;  // the objects, under their lock
    std::function<CControlButton*()> m_buttonUnderCursor;
};
