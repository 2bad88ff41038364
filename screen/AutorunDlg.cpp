#include "screen/AutorunDlg.h"

#include <cstdint>
#include <cstdio>

#include "actions/ActionText.h"
#include "base/RunningSystem.h"
#include "document/MediaPaths.h"
#include "objects/AutorunDoc.h"
#include "objects/ControlButton.h"
#include "objects/ViewObject.h"
#include "resources/resource.h"
#include "screen/ScreenActions.h"
#include "screen/ScreenFrame.h"

namespace {

// Posted by an animation worker when its run ends.
const UINT WM_ENDANIMATION = RegisterWindowMessageA("ENDANIMATION");

// Posted by the window to itself once it shows: it takes the keyboard when the message comes (see TakeKeyboard).
constexpr UINT WM_TAKEKEYBOARD = WM_APP + 1;

}  // namespace

CAutorunDlg::CAutorunDlg(CAutorunDoc* doc, CViewObject* screen, const HandOver& handOver,
                         ScreenWindowPtr prevDlg)
    :  // Named after the process and this object's address, so that no two windows, in this player or another,
       // share a set; a name someone else holds gives unnamed objects instead.
      m_strSyncPrefix(SyncPrefix(this)),
      m_pPrevDlg(std::move(prevDlg)),
      m_handOver(handOver),
      m_live(screen, m_strSyncPrefix),
      m_pDoc(doc),
      m_pScreen(screen) {
    // The window before stays on the desktop until this one has painted, but its animations end now: this
    // window's opening prepares the screen's objects again (an icon's frames read anew, carried pictures put
    // home), and when both windows show the same screen its workers would still be turning pictures that
    // opening frees. Their last changes (objects put back, icons hidden at their end) are made before this
    // window draws its first picture.
    if (m_pPrevDlg) m_pPrevDlg->Retire();
    for (size_t i = 0; doc && i < doc->m_listScreens.size() && m_nScreenIndex < 0; ++i)
        if (doc->m_listScreens[i].get() == screen) m_nScreenIndex = int(i);
    m_hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));

    const SystemVersion& version = RunningSystemVersion();
    m_bWin4 = version.major == 4 && version.minor == 0;
    m_bLayeredOK = version.major == 5;
}

std::string CAutorunDlg::SyncPrefix(const void* window) {
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%lu_%llu", static_cast<unsigned long>(GetCurrentProcessId()),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    return prefix;
}

CAutorunDlg::~CAutorunDlg() {
    // Destroy while this object is whole, so that OnDestroy runs as the window's own handler.
    if (m_hWnd) DestroyWindow();
    // A window that never painted still holds its predecessor: it goes after this window, before the icon.
    if (m_pPrevDlg) {
        m_pPrevDlg->m_outcome.ended = true;
        m_pPrevDlg.reset();
    }
    m_hIcon = nullptr;
    m_ownIcon.reset();
}

void CAutorunDlg::Retire() {
    m_bRetired = true;
    m_live.StopAnimations();
    m_popups.KillAll();  // a pop-up shown or hidden later would change objects the next window shows
}

void CAutorunDlg::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    // Keys queued for a window that has been replaced: the objects are the next window's now.
    if (m_bRetired) return;
    m_pointer.OnKeyDown(key, repeat, flags);
}

bool CAutorunDlg::OnMouse(UINT message, WPARAM wParam, POINT pt) {
    if (!m_bRetired) return m_pointer.OnMouse(message, wParam, pt);
    // A replaced window neither highlights nor presses (the objects are the next window's), nor starts the
    // system's move. Only a press on a quit button counts: the user asked to end the player, and ends it.
    if (message == WM_LBUTTONDOWN || message == WM_NCLBUTTONDOWN) {
        POINT client = pt;
        if (message == WM_NCLBUTTONDOWN) ScreenToClient(m_hWnd, &client);
        CControlButton* b = m_live.ButtonAt(client);
        if (b && actions::EffectOf(b->m_nAction) == actions::Effect::Quit) OnCancel();
    }
    return true;
}

BOOL CAutorunDlg::Create(HINSTANCE instance, HWND owner) { return CreateDlg(instance, IDD_AUTORUN_DIALOG, owner); }

BOOL CAutorunDlg::OnInitDialog() {
    CWindow::OnInitDialog();

    // The hidden window that plays MIDI and MP3 sounds is made by the first such sound (CSoundPlayer).
    m_sound.Attach(m_hWnd);
    m_popups.Attach(m_hWnd, &m_live, [this] { return m_pointer.ButtonUnderCursor(); });
    m_pointer.Attach(
        m_hWnd, &m_live, &m_sound, &m_popups, [this](CControlButton* b) { RunAction(b); },
        [this](UINT message, WPARAM wParam, LPARAM lParam) { Default(message, wParam, lParam); });
    m_painter.Attach(m_hWnd, &m_live, [this] { DestroyPreviousWindow(); });

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    SetUpScreen();

    if (m_handOver.center) {
        // The owner is never shown, so the window centres on the work area of its monitor.
        CentreOnWorkArea(m_hWnd);
    } else {
        int x = m_handOver.prevWindow.left, y = m_handOver.prevWindow.top;
        if (m_pScreen && m_pScreen->m_nPlacement == 2) {
            x += m_sizeCenterOffset.cx;
            y += m_sizeCenterOffset.cy;
        }
        SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

    m_live.Attach(m_hWnd, WM_ENDANIMATION, &m_sound);
    m_live.StartOpening();

    BringWindowToTop(m_hWnd);
    SetActiveWindow(m_hWnd);
    return TRUE;
}

void CAutorunDlg::SetUpScreen() {
    m_pointer.Reset();
    if (!m_pScreen) return;
    const CViewObject& screen = *m_pScreen;
    m_dwFrameFlags = ApplyScreenFrame(m_hWnd, screen);
    m_fade.Prepare(m_hWnd, screen.m_nTransition, m_hUser32, m_bLayeredOK, m_bWin4);
    PlayEnterSound();

    // The project's own icon, when its file gives one.
    std::string picturesFolder, iconPath;
    if (m_pDoc) {
        m_pDoc->GetPicturesFolder(picturesFolder);
        ResolvePath(picturesFolder, m_pDoc->m_strIconFile, iconPath);
    }
    if (UniqueIcon icon = LoadProjectIcon(iconPath)) {
        m_hIcon = icon.get();
        SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
        SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
        m_ownIcon = std::move(icon);  // the one it replaces is no longer the window's
    }

    m_live.HidePopups();
    m_pRgn.reset();
    WindowShape shape = ShapeWindow(m_hWnd, m_live, IsShaped(), m_handOver.regionCenter);
    if (shape.region) m_sizeCenterOffset = shape.centerOffset;
    m_pRgn = std::move(shape.region);
    ::UpdateWindow(m_hWnd);
}

void CAutorunDlg::PlayEnterSound() {
    if (m_pScreen && IsMediaFile(m_pScreen->m_strEnterSound, MediaKind::Wave))
        m_sound.Play(m_pScreen->m_strEnterSound, m_pScreen->m_bEnterSoundWait, m_pScreen->m_bEnterSoundLoop);
}

void CAutorunDlg::PlayExitSound() {
    // The MCI window is closed by now: only a wave exit sound is heard.
    if (m_pScreen && IsMediaFile(m_pScreen->m_strExitSound, MediaKind::Wave))
        m_sound.Play(m_pScreen->m_strExitSound, m_pScreen->m_bExitSoundWait, FALSE);
}

void CAutorunDlg::RunAction(CGraphicObject* object) {
    if (!object) return;
    RunObjectAction(*object, m_hWnd, m_sound, m_live, m_pDoc, m_nScreenIndex,
                    {[this](int index) { GoToScreen(index); }, [this] { OnCancel(); }});
}

void CAutorunDlg::GoToScreen(int index) {
    if (!m_pDoc || index < 0 || size_t(index) >= m_pDoc->m_listScreens.size()) return;
    CViewObject* next = m_pDoc->m_listScreens[size_t(index)].get();
    // A shaped screen hands its place to the next one; any other keeps what it was handed.
    if (IsShaped()) GetWindowRect(m_hWnd, &m_handOver.prevWindow);
    GoOnTo(next);
}

void CAutorunDlg::GoOnTo(CViewObject* next) {
    m_outcome.next = next;
    OnOK();
}

void CAutorunDlg::OnOK() {
    m_outcome.ended = true;
    m_outcome.quit = false;
    m_pointer.DropFocus();
}

void CAutorunDlg::OnCancel() {
    if (m_bRetired) {
        // The screen loop follows the window that shows now: the request goes to it, as a message for no
        // window (the loop hands those to the showing window).
        PostThreadMessageA(GetCurrentThreadId(), WM_COMMAND, IDCANCEL, 0);
        return;
    }
    m_outcome.ended = true;
    m_outcome.quit = true;
}

bool CAutorunDlg::IsShaped() const { return m_pScreen && m_pScreen->m_nShape == 1; }

// --- painting ---

void CAutorunDlg::OnSize(UINT type, int cx, int cy) {
    Default(WM_SIZE, type, MAKELPARAM(cx, cy));
    m_painter.OnSize();
}

void CAutorunDlg::DestroyPreviousWindow() {
    if (!m_pPrevDlg) return;
    // Taken out first: destroying it dispatches messages that may paint this window again. It is deleted once
    // its own handlers have returned: this paint may come from a modal loop one of them runs.
    const ScreenWindowPtr prev = std::move(m_pPrevDlg);
    // The system's own input focus must not be left with the previous window as it goes (it would go with
    // it): given to this one first, and again once the messages of the change have been handled.
    OnTakeKeyboard();
    prev->DestroyWindow();
    TakeKeyboard();
}

void CAutorunDlg::TakeKeyboard() {
    if (m_hWnd) PostMessageA(m_hWnd, WM_TAKEKEYBOARD, 0, 0);
}

void CAutorunDlg::OnTakeKeyboard() {
    // The keyboard was given to this window while it was hidden (its set-up activates it), and the system's
    // own input focus need not have followed: X under Wine leaves it with the previous window and, when that
    // window goes, with no window at all, so that every key goes nowhere until the window is clicked. Taken
    // away and given again, it follows. Done again from a message posted after each change, because the
    // system takes the request as made at the time of the last message taken from the queue, and drops a
    // request older than the last change of its focus. Nothing is taken from another program brought to the
    // front.
    if (GetForegroundWindow() != m_hWnd) return;
    SetFocus(nullptr);
    SetFocus(m_hWnd);
}

void CAutorunDlg::OnPaletteChanged(HWND changer) {
    if (changer != m_hWnd) m_painter.RealizePalette(TRUE);
}

// --- timers and the end of the window ---

void CAutorunDlg::OnTimer(UINT_PTR id) {
    KillTimer(m_hWnd, id);  // every timer is one-shot
    if (!m_popups.OnTimer(id) && !m_fade.OnTimer(id)) m_painter.OnTimer(id);
}

void CAutorunDlg::OnDestroy() {
    // A window destroyed before it ended was closed from outside (its owner closed, as the system's task
    // list and taskkill do with every window of the program): with nothing left to show, the player ends
    // instead of waiting on without a window.
    if (!m_outcome.ended) {
        m_outcome.ended = true;
        m_outcome.quit = true;
    }
    m_sound.CloseMci();
    m_live.StopAnimations();
    // The screen's objects outlive the window: what they keep for painting goes with it (no worker runs now).
    m_live.ReleasePaintCaches();
    m_painter.Release();
    m_popups.KillAll();
    m_fade.Kill();
    PlayExitSound();
    CWindow::OnDestroy();
}

bool CAutorunDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_TAKEKEYBOARD) {
        OnTakeKeyboard();
        result = 0;
        return true;
    }
    if (message == WM_ENDANIMATION && message != 0) {
        OnEndAnimation(wParam, lParam);
        result = 0;
        return true;
    }
    if (message == CSoundPlayer::CreateMciMessage() && message != 0) {
        result = reinterpret_cast<LRESULT>(m_sound.EnsureMciWindow());
        return true;
    }
    return false;
}

void CAutorunDlg::OnEndAnimation(WPARAM, LPARAM record) {
    m_live.Finish(record, [this](CGraphicObject* object) { RunAction(object); });
}
