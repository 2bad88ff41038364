// The pointer and keyboard of a screen window: turns mouse and key messages into the focus logic's calls
// (screen/Focus.h) and answers its questions from the showing screen (buttons, states, the system's drag
// setting, the pop-up timers, hover sounds, the About box), and gives the cursor of the button or screen
// under the pointer.
#pragma once
#include <windows.h>

#include <functional>

#include "base/Handles.h"
#include "screen/Focus.h"

class CControlButton;
class CLiveScreen;
class CPopupTimers;
class CSoundPlayer;

class CScreenPointer final : private focus::Host<CControlButton> {
public:
    using RunAction = std::function<void(CControlButton*)>;
    // The window's default handling of a message.
    using DefaultHandling = std::function<void(UINT, WPARAM, LPARAM)>;

    void Attach(HWND wnd, CLiveScreen* live, CSoundPlayer* sound, CPopupTimers* popups, RunAction runAction,
                DefaultHandling defaultHandling);
    // Set-up of a screen: nothing highlighted, the press state of a shaped screen or of another.
    void Reset();

    bool OnMouse(UINT message, WPARAM wParam, POINT pt);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    // Seen before dispatch while the About box runs its modal loop; TRUE when handled.
    BOOL PreTranslate(MSG* msg);
    bool OnNcHitTest(LRESULT& result);
    BOOL OnSetCursor();

    CControlButton* ButtonUnderCursor();
    void SetFocusButton(CControlButton* button) { m_focus.SetFocusButton(button); }
    // The end of the screen: the highlighted button returns to normal and is forgotten.
    void DropFocus();
    const focus::Focus<CControlButton>& State() const { return m_focus; }

private:
    bool IsShaped() const;

    // focus::Host
    CControlButton* ButtonAt(focus::Point pt) override;
    CControlButton* FirstButton() override;
    CControlButton* NextButton(CControlButton* b) override;
    CControlButton* PrevButton(CControlButton* b) override;
    int StateOf(CControlButton* b) override;
    void SetState(CControlButton* b, int state) override;
    void Repaint() override { ::UpdateWindow(m_hWnd); }
    void RunButtonAction(CControlButton* b) override { m_runAction(b); }
    void PlayHoverSound(CControlButton* b) override;
    void HidePopupOfOther(CControlButton* b) override;
    void KillHoverTimer() override;
    void ArmHoverTimer(CControlButton* b) override;
    bool DragFullWindows() override;
    void SetDragFullWindows(bool on) override;
    void ShowAbout() override;

    HWND m_hWnd = nullptr;
    CLiveScreen* m_pLive = nullptr;
    CSoundPlayer* m_pSound = nullptr;
    CPopupTimers* m_pPopups = nullptr;
    RunAction m_runAction;
    DefaultHandling m_default;
    focus::Focus<CControlButton> m_focus{*this};
    UniqueCursor m_hCursor;
};
