#include "screen/ScreenPointer.h"

#include "actions/Sound.h"
#include "animation/LiveScreen.h"
#include "objects/ControlButton.h"
#include "screen/AboutDlg.h"
#include "screen/PopupTimers.h"
#include "screen/ScreenInput.h"

void CScreenPointer::Attach(HWND wnd, CLiveScreen* live, CSoundPlayer* sound, CPopupTimers* popups,
                            RunAction runAction, DefaultHandling defaultHandling) {
    m_hWnd = wnd;
    m_pLive = live;
    m_pSound = sound;
    m_pPopups = popups;
    m_runAction = std::move(runAction);
    m_default = std::move(defaultHandling);
}

void CScreenPointer::Reset() { m_focus.Reset(IsShaped()); }

bool CScreenPointer::IsShaped() const { return m_pLive && m_pLive->Screen() && m_pLive->Screen()->m_nShape == 1; }

void CScreenPointer::DropFocus() {
    CControlButton* focus = m_focus.FocusButton();
    if (!focus) return;
    SetFocusButton(nullptr);
    m_pLive->SetButtonState(focus, focus::STATE_NORMAL);
    ::UpdateWindow(m_hWnd);
    m_focus.ForgetFocusButton();
}

void CScreenPointer::HidePopupOfOther(CControlButton* b) { m_pPopups->HidePopupOfOther(b); }

void CScreenPointer::KillHoverTimer() { m_pPopups->KillHoverTimer(); }

void CScreenPointer::ArmHoverTimer(CControlButton* b) { m_pPopups->Arm(b); }

CControlButton* CScreenPointer::ButtonAt(focus::Point pt) { return m_pLive->ButtonAt(POINT{pt.x, pt.y}); }

CControlButton* CScreenPointer::ButtonUnderCursor() {
    POINT pt;
    if (!GetCursorPos(&pt) || !ScreenToClient(m_hWnd, &pt)) return nullptr;
    return ButtonAt(focus::Point{pt.x, pt.y});
}

CControlButton* CScreenPointer::FirstButton() { return m_pLive->FirstButton(); }

CControlButton* CScreenPointer::NextButton(CControlButton* b) { return m_pLive->NextButton(b); }

CControlButton* CScreenPointer::PrevButton(CControlButton* b) { return m_pLive->PrevButton(b); }

int CScreenPointer::StateOf(CControlButton* b) { return m_pLive->ButtonState(b); }

void CScreenPointer::SetState(CControlButton* b, int state) { m_pLive->SetButtonState(b, state); }

void CScreenPointer::PlayHoverSound(CControlButton* b) {
    if (!b->m_strHoverSound.empty()) m_pSound->Play(b->m_strHoverSound, b->m_bHoverSoundWait, FALSE);
}

bool CScreenPointer::DragFullWindows() {
    BOOL on = FALSE;
    SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &on, 0);
    return on != FALSE;
}

void CScreenPointer::SetDragFullWindows(bool on) {
    // For this drag only: the user's profile is not written.
    SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, on ? 1 : 0, nullptr, 0);
}

void CScreenPointer::ShowAbout() {
    CAboutDlg about(m_hWnd);
    about.DoModal([this](MSG& msg) { return PreTranslate(&msg) != FALSE; });
}

BOOL CScreenPointer::PreTranslate(MSG* msg) {
    const WPARAM w = msg->wParam;
    const unsigned word = w <= 0xFFFFFFFFu ? unsigned(w) : 0u;
    if (m_focus.PreTranslate(msg->message == WM_KEYDOWN, word, GetKeyState(VK_SHIFT) < 0)) return TRUE;
    // The dialog's own handling: it takes the dialog keys, so a key that highlighted the first button is
    // not applied a second time by OnKeyDown.
    return IsDialogMessageA(m_hWnd, msg);
}

void CScreenPointer::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_focus.KeyDown(key, GetKeyState(VK_SHIFT) < 0) == focus::Then::Default)
        m_default(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
}

bool CScreenPointer::OnNcHitTest(LRESULT& result) {
    if (!IsShaped()) return false;
    // A shaped screen is all caption: presses arrive in their non-client form and drag the window.
    result = HTCAPTION;
    return true;
}

bool CScreenPointer::OnMouse(UINT message, WPARAM wParam, POINT pt) {
    const bool nonClient = message == WM_NCMOUSEMOVE || message == WM_NCLBUTTONDOWN || message == WM_NCLBUTTONUP;
    POINT client = pt;
    if (nonClient) ScreenToClient(m_hWnd, &client);
    const focus::Point at{client.x, client.y};
    focus::Then then = focus::Then::Done;
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            then = m_focus.Move(at, nonClient);
            break;
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
            then = m_focus.Press(at, nonClient, IsShaped());
            break;
        case WM_NCLBUTTONUP:
            m_focus.Release(at);
            break;
        case WM_LBUTTONUP:
            then = focus::Then::Default;
            break;
        case WM_LBUTTONDBLCLK:
            m_focus.DoubleClick();
            then = focus::Then::Default;
            break;
        default:
            return false;
    }
    if (then == focus::Then::Done) return true;
    // The system's own handling (the move loop of a caption press, for one).
    m_default(message, wParam, MAKELPARAM(pt.x, pt.y));
    // The move loop of a caption press takes the button-up itself, so no WM_NCLBUTTONUP follows: the press
    // is over when the loop returns, and the release step (which puts the drag setting back) runs now.
    if (message == WM_NCLBUTTONDOWN) m_focus.Release(at);
    return true;
}

BOOL CScreenPointer::OnSetCursor() {
    CControlButton* b = ButtonUnderCursor();
    const std::string* file = nullptr;
    if (b) {
        if (b->m_strCursor.empty()) return FALSE;
        file = &b->m_strCursor;
    } else if (m_pLive->Screen() && !m_pLive->Screen()->m_strCursor.empty()) {
        file = &m_pLive->Screen()->m_strCursor;
    } else {
        return FALSE;
    }
    // Loaded again at every message, the last one freed first.
    m_hCursor.reset();
    m_hCursor = LoadCursorFile(*file);
    if (!m_hCursor) return FALSE;
    SetCursor(m_hCursor.get());
    return TRUE;
}

