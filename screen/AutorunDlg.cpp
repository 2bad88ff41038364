#include "screen/AutorunDlg.h"

#include <vfw.h>


#include <cstdint>
#include <cstdio>

#include "actions/ActionText.h"
#include "actions/Launch.h"
#include "animation/AnimationThread.h"
#include "base/KernelObjects.h"
#include "base/RunningSystem.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicSpline.h"
#include "objects/AutorunDoc.h"
#include "objects/ControlButton.h"
#include "document/MediaPaths.h"
#include "objects/ViewObject.h"
#include "objects/GraphicObject.h"
#include "resources/resource.h"
#include "screen/AboutDlg.h"
#include "screen/ScreenInput.h"
#include "screen/ScreenPaint.h"

namespace {

constexpr UINT FADE_TIMER = 3;
constexpr UINT FADE_PERIOD_MS = 20;
constexpr UINT POSTPONED_PAINT_TIMER = 4;
constexpr UINT POSTPONED_PAINT_MS = 10;

// Frame bits a shaped screen never gets: caption (border + dialog frame), thick frame, both boxes, 0x80.
constexpr DWORD SHAPED_FRAME_MASK = 0xFF38FF7F;

// Posted by an animation worker when its run ends.
const UINT WM_ENDANIMATION = RegisterWindowMessageA("ENDANIMATION");

using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// ExtractIconExA from SHELL32.DLL, loaded on first use: only screens of projects with an icon file need it,
// and importing it loads the shell's libraries before the first screen can paint.
UINT ExtractIconEx(const char* file, int index, HICON* large, HICON* small, UINT count) {
    using ExtractIconExFn = UINT(WINAPI*)(LPCSTR, int, HICON*, HICON*, UINT);
    static const ExtractIconExFn extract = [] {
        HMODULE shell = LoadLibraryA("SHELL32.DLL");  // kept for the life of the process
        return shell ? reinterpret_cast<ExtractIconExFn>(reinterpret_cast<void*>(GetProcAddress(shell, "ExtractIconExA")))
                     : nullptr;
    }();
    return extract ? extract(file, index, large, small, count) : 0;
}

// The work area of the monitor showing `wnd`. The monitor functions came with 98 and 2000; before them there is
// one screen, whose work area SystemParametersInfo gives.
RECT WorkAreaOf(HWND wnd) {
    using MonitorFromWindowFn = HMONITOR(WINAPI*)(HWND, DWORD);
    using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
    static const HMODULE user = GetModuleHandleA("USER32.DLL");
    static const auto fromWindow =
        reinterpret_cast<MonitorFromWindowFn>(reinterpret_cast<void*>(GetProcAddress(user, "MonitorFromWindow")));
    static const auto getInfo =
        reinterpret_cast<GetMonitorInfoFn>(reinterpret_cast<void*>(GetProcAddress(user, "GetMonitorInfoA")));
    MONITORINFO mi{sizeof mi};
    if (fromWindow && getInfo && getInfo(fromWindow(wnd, MONITOR_DEFAULTTOPRIMARY), &mi)) return mi.rcWork;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

}  // namespace

CAutorunDlg::CAutorunDlg(CAutorunDoc* doc, CViewObject* screen, BOOL center, const RECT& prevWindow,
                         POINT regionCenter, std::unique_ptr<CAutorunDlg> prevDlg)
    : m_rcPrevWindow(prevWindow),
      m_ptRegionCenter(regionCenter),
      m_pPrevDlg(std::move(prevDlg)),
      m_bCenter(center),
      m_pDoc(doc),
      m_pScreen(screen) {
    if (doc) {
        for (size_t i = 0; i < doc->m_listScreens.size(); ++i) {
            if (doc->m_listScreens[i].get() == screen) {
                m_nScreenIndex = int(i);
                break;
            }
        }
    }
    m_hIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));

    const SystemVersion& version = RunningSystemVersion();
    m_bWin4 = version.major == 4 && version.minor == 0;
    m_bLayeredOK = version.major == 5;

    // Named after the process and this object's address, so that no two windows, in this player or another,
    // share a set; a name someone else holds gives unnamed objects instead.
    m_strSyncPrefix = SyncPrefix(this);
    m_hStopEvent = CreateOwnEvent(m_strSyncPrefix + "Event");
    m_hThreadSemaphore = CreateOwnSemaphore(m_strSyncPrefix + "Semaphore", 0, 100);
    m_hPaintSemaphore = CreateOwnSemaphore(m_strSyncPrefix + "PaintSemaphore", 1, 100);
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
        m_pPrevDlg->m_bEnd = TRUE;
        m_pPrevDlg.reset();
    }
    m_hIcon = nullptr;
    m_ownIcon.reset();
}

BOOL CAutorunDlg::Create(HINSTANCE instance, HWND owner) { return CreateDlg(instance, IDD_AUTORUN_DIALOG, owner); }

BOOL CAutorunDlg::OnInitDialog() {
    CWindow::OnInitDialog();

    // The hidden window that plays MIDI and MP3 sounds is made by the first such sound (CSoundPlayer).
    m_sound.Attach(m_hWnd);
    m_popups.Attach(m_hWnd, m_pScreen, [this] { return ButtonUnderCursor(); });

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    SetUpScreen();

    RECT rc;
    GetWindowRect(m_hWnd, &rc);
    if (m_bCenter) {
        // The owner is never shown, so the window centres on the work area of its monitor.
        const RECT area = WorkAreaOf(m_hWnd);
        const int w = rc.right - rc.left, h = rc.bottom - rc.top;
        int x = (area.left + area.right) / 2 - w / 2;
        int y = (area.top + area.bottom) / 2 - h / 2;
        if (x + w > area.right) x = area.right - w;
        if (x < area.left) x = area.left;
        if (y + h > area.bottom) y = area.bottom - h;
        if (y < area.top) y = area.top;
        SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        int x = m_rcPrevWindow.left, y = m_rcPrevWindow.top;
        if (m_pScreen && m_pScreen->m_nPlacement == 2) {
            x += m_sizeCenterOffset.cx;
            y += m_sizeCenterOffset.cy;
        }
        SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }

    AnimationWindow animation;
    animation.wnd = m_hWnd;
    animation.endMessage = WM_ENDANIMATION;
    animation.mci = m_sound.MciWindow();  // null until a sound needs it: workers play through `sounds`
    animation.sounds = &m_sound;
    animation.stopEvent = m_hStopEvent.get();
    animation.finishSemaphore = m_hThreadSemaphore.get();
    animation.paintSemaphore = m_hPaintSemaphore.get();
    animation.lock = &m_csAnimation;
    animation.screen = m_pScreen;
    animation.sound = &m_sound;
    m_animations.Attach(animation);
    StartOpeningAnimations();

    BringWindowToTop(m_hWnd);
    SetActiveWindow(m_hWnd);
    return TRUE;
}

void CAutorunDlg::StartOpeningAnimations() {
    if (!m_pScreen) return;
    PrepareOpeningAnimations(*m_pScreen, m_hWnd, m_csAnimation, [this](CGraphicObject* o) { StartAnimation(o); });
}

void CAutorunDlg::SetUpScreen() {
    m_focus.Reset(IsShaped());
    if (!m_pScreen) return;
    CViewObject& screen = *m_pScreen;
    const bool shaped = screen.m_nShape == 1;

    m_dwFrameFlags = screen.m_dwFrame;
    if (shaped) m_dwFrameFlags &= SHAPED_FRAME_MASK;

    m_bEnterSoundWait = screen.m_bEnterSoundWait;
    m_bExitSoundWait = screen.m_bExitSoundWait;
    m_bEnterSoundLoop = screen.m_bEnterSoundLoop;

    // Frame: each bit added when present, removed otherwise; the caption counts as present when either
    // of its two bits is; a system menu comes with a minimise or maximise box.
    const DWORD oldStyle = DWORD(GetWindowLongA(m_hWnd, GWL_STYLE));
    DWORD style = oldStyle;
    auto set = [&style](DWORD bits, bool present) { style = present ? (style | bits) : (style & ~bits); };
    set(WS_DLGFRAME, m_dwFrameFlags & WS_DLGFRAME);
    set(WS_BORDER, m_dwFrameFlags & WS_BORDER);
    set(WS_THICKFRAME, m_dwFrameFlags & WS_THICKFRAME);
    set(WS_CAPTION, m_dwFrameFlags & WS_CAPTION);
    set(WS_MINIMIZEBOX, m_dwFrameFlags & WS_MINIMIZEBOX);
    set(WS_MAXIMIZEBOX, m_dwFrameFlags & WS_MAXIMIZEBOX);
    set(WS_SYSMENU, m_dwFrameFlags & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    if (style != oldStyle) {
        SetWindowLongA(m_hWnd, GWL_STYLE, LONG(style));
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);

    SetWindowTextA(m_hWnd, screen.m_strName.c_str());

    if (const std::optional<SIZE> client = ScreenClientSize(screen)) {
        RECT rc{0, 0, client->cx, client->cy};
        AdjustWindowRectEx(&rc, DWORD(GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                           DWORD(GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
        m_rcWindow = rc;
        SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    PrepareTransition();
    PlayEnterSound();

    // The project's own icon, when its file gives one.
    std::string picturesFolder, iconPath;
    if (m_pDoc) {
        m_pDoc->GetPicturesFolder(picturesFolder);
        ResolvePath(picturesFolder, m_pDoc->m_strIconFile, iconPath);
    }
    if (!iconPath.empty()) {
        ExtractIconEx(iconPath.c_str(), -1, nullptr, nullptr, 0);
        HICON large = nullptr;
        const UINT extracted = ExtractIconEx(iconPath.c_str(), 0, &large, nullptr, 1);
        UniqueIcon icon(large);
        if (extracted == 1 && icon) {
            m_hIcon = icon.get();
            SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
            SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
            m_ownIcon = std::move(icon);  // the one it replaces is no longer the window's
        }
    }

    HidePopups(screen);
    m_pRgn.reset();

    UniqueRgn region;
    if (shaped) {
        RECT client;
        GetClientRect(m_hWnd, &client);
        region = BuildWindowRegion(screen, client);
    }
    if (region) {
        RECT box;
        GetRgnBox(region.get(), &box);
        const POINT c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
        m_sizeCenterOffset = SIZE{m_ptRegionCenter.x - c.x, m_ptRegionCenter.y - c.y};
        m_ptRegionCenter = c;
        NoteWholeContentChange(m_hWnd);
        InvalidateRect(m_hWnd, nullptr, TRUE);
        // The system owns the region it is given; the window keeps its own copy.
        UniqueRgn windowRgn(CreateRectRgn(0, 0, 0, 0));
        if (windowRgn) {
            CombineRgn(windowRgn.get(), region.get(), nullptr, RGN_COPY);
            if (SetWindowRgn(m_hWnd, windowRgn.get(), FALSE)) windowRgn.release();
        }
        m_pRgn = std::move(region);
    } else {
        SetWindowRgn(m_hWnd, nullptr, TRUE);
        NoteWholeContentChange(m_hWnd);
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }

    ::UpdateWindow(m_hWnd);
}

void CAutorunDlg::StartAnimation(CGraphicObject* object) {
    // A worker needs all three synchronisation objects: without one (the system could make none), none starts.
    if (!m_hStopEvent || !m_hThreadSemaphore || !m_hPaintSemaphore) return;
    m_animations.Start(object);
}

BOOL CAutorunDlg::IsAnimationRunning(const CGraphicObject* object) const {
    return m_animations.IsAnimationRunning(object) ? TRUE : FALSE;
}


void CAutorunDlg::RunEndAction(CGraphicObject* object) { RunAction(object); }

void CAutorunDlg::PlayEnterSound() {
    if (m_pScreen && IsMediaFile(m_pScreen->m_strEnterSound, MediaKind::Wave))
        m_sound.Play(m_pScreen->m_strEnterSound, m_bEnterSoundWait, m_bEnterSoundLoop);
}

void CAutorunDlg::PlayExitSound() {
    // The MCI window is closed by now: only a wave exit sound is heard.
    if (m_pScreen && IsMediaFile(m_pScreen->m_strExitSound, MediaKind::Wave))
        m_sound.Play(m_pScreen->m_strExitSound, m_bExitSoundWait, FALSE);
}

void CAutorunDlg::SetFocusButton(CControlButton* button) { m_focus.SetFocusButton(button); }

void CAutorunDlg::RunAction(CGraphicObject* object) {
    if (!object) return;
    // Copies: the effect may end this window.
    const int code = object->m_nAction;
    const std::string sound = object->m_strClickSound, target = object->m_strTarget,
                      parameters = object->m_strParameters;
    const BOOL wait = object->m_bClickSoundWait;
    const int animationId = object->m_nAnimationID;

    if (actions::PlaysClickSound(code) && !sound.empty()) m_sound.Play(sound, wait, FALSE);

    switch (actions::EffectOf(code)) {
        case actions::Effect::PreviousScreen:
            GoToScreen(m_nScreenIndex - 1);
            break;
        case actions::Effect::NextScreen:
            GoToScreen(m_nScreenIndex + 1);
            break;
        case actions::Effect::NamedScreen:
            GoToScreen(m_pDoc ? m_pDoc->FindScreenByName(target) : -1);
            break;
        case actions::Effect::RunProgram:
            RunProgram(target, parameters);
            break;
        case actions::Effect::OpenFolder:
            OpenPlayerFolder(m_hWnd);
            break;
        case actions::Effect::OpenDocument:
            OpenDocument(m_hWnd, target, actions::PassesParameters(code) ? parameters : std::string());
            break;
        case actions::Effect::Quit:
            OnCancel();
            break;
        case actions::Effect::StartAnimation: {
            if (animationId == -1 || !m_pScreen) break;
            CGraphicObject* animated = FindObjectByID(*m_pScreen, animationId);
            // An animation does not run twice at the same time.
            if (animated && !IsAnimationRunning(animated)) StartAnimation(animated);
            break;
        }
        case actions::Effect::None:
            break;
    }
}

void CAutorunDlg::RunButtonAction(CControlButton* b) { RunAction(b); }

void CAutorunDlg::GoToScreen(int index) {
    if (!m_pDoc || index < 0 || size_t(index) >= m_pDoc->m_listScreens.size()) return;
    m_pNextScreen = m_pDoc->m_listScreens[size_t(index)].get();
    // A shaped screen hands its place to the next one; any other keeps what it was handed.
    if (IsShaped()) GetWindowRect(m_hWnd, &m_rcPrevWindow);
    OnOK();
}

void CAutorunDlg::OnOK() {
    m_bEnd = TRUE;
    m_nResult = 1;
    if (CControlButton* focus = m_focus.FocusButton()) {
        SetFocusButton(nullptr);
        focus->SetState(m_hWnd, focus::STATE_NORMAL, FALSE);
        ::UpdateWindow(m_hWnd);
        m_focus.ForgetFocusButton();
    }
}

void CAutorunDlg::OnCancel() {
    m_bEnd = TRUE;
    m_nResult = 2;
}

bool CAutorunDlg::IsShaped() const { return m_pScreen && m_pScreen->m_nShape == 1; }

// --- pointer, keyboard and About box ---

CControlButton* CAutorunDlg::ButtonAt(focus::Point pt) {
    if (!m_pScreen) return nullptr;
    // Animation workers move objects under this lock.
    CriticalSection::Lock lock(m_csAnimation);
    return ::ButtonAt(*m_pScreen, POINT{pt.x, pt.y});
}

CControlButton* CAutorunDlg::ButtonUnderCursor() {
    POINT pt;
    if (!GetCursorPos(&pt) || !ScreenToClient(m_hWnd, &pt)) return nullptr;
    return ButtonAt(focus::Point{pt.x, pt.y});
}

CControlButton* CAutorunDlg::FirstButton() { return m_pScreen ? AsButton(m_pScreen->FirstButton()) : nullptr; }

CControlButton* CAutorunDlg::NextButton(CControlButton* b) {
    return m_pScreen ? AsButton(m_pScreen->NextButton(b)) : nullptr;
}

CControlButton* CAutorunDlg::PrevButton(CControlButton* b) {
    return m_pScreen ? AsButton(m_pScreen->PrevButton(b)) : nullptr;
}

int CAutorunDlg::StateOf(CControlButton* b) { return b->m_nState; }

void CAutorunDlg::SetState(CControlButton* b, int state) { b->SetState(m_hWnd, state, FALSE); }

void CAutorunDlg::Repaint() { ::UpdateWindow(m_hWnd); }

void CAutorunDlg::PlayHoverSound(CControlButton* b) {
    if (!b->m_strHoverSound.empty()) m_sound.Play(b->m_strHoverSound, b->m_bHoverSoundWait, FALSE);
}

bool CAutorunDlg::DragFullWindows() {
    BOOL on = FALSE;
    SystemParametersInfoA(SPI_GETDRAGFULLWINDOWS, 0, &on, 0);
    return on != FALSE;
}

void CAutorunDlg::SetDragFullWindows(bool on) {
    // For this drag only: the user's profile is not written.
    SystemParametersInfoA(SPI_SETDRAGFULLWINDOWS, on ? 1 : 0, nullptr, 0);
}

void CAutorunDlg::ShowAbout() {
    CAboutDlg about(m_hWnd);
    about.DoModal([this](MSG& msg) { return PreTranslateMessage(&msg) != FALSE; });
}

BOOL CAutorunDlg::PreTranslateMessage(MSG* msg) {
    const WPARAM w = msg->wParam;
    const unsigned word = w <= 0xFFFFFFFFu ? unsigned(w) : 0u;
    if (m_focus.PreTranslate(msg->message == WM_KEYDOWN, word, GetKeyState(VK_SHIFT) < 0)) return TRUE;
    // The dialog's own handling: it takes the dialog keys, so a key that highlighted the first button is
    // not applied a second time by OnKeyDown.
    return IsDialogMessageA(m_hWnd, msg);
}

void CAutorunDlg::OnKeyDown(UINT key, UINT repeat, UINT flags) {
    if (m_focus.KeyDown(key, GetKeyState(VK_SHIFT) < 0) == focus::Then::Default)
        Default(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
}

bool CAutorunDlg::OnNcHitTest(POINT, LRESULT& result) {
    if (!IsShaped()) return false;
    // A shaped screen is all caption: presses arrive in their non-client form and drag the window.
    result = HTCAPTION;
    return true;
}

bool CAutorunDlg::OnMouse(UINT message, WPARAM wParam, POINT pt) {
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
    Default(message, wParam, MAKELPARAM(pt.x, pt.y));
    // The move loop of a caption press takes the button-up itself, so no WM_NCLBUTTONUP follows: the press
    // is over when the loop returns, and the release step (which puts the drag setting back) runs now.
    if (message == WM_NCLBUTTONDOWN) m_focus.Release(at);
    return true;
}

BOOL CAutorunDlg::OnSetCursor(HWND, UINT, UINT) {
    CControlButton* b = ButtonUnderCursor();
    const std::string* file = nullptr;
    if (b) {
        if (b->m_strCursor.empty()) return FALSE;
        file = &b->m_strCursor;
    } else if (m_pScreen && !m_pScreen->m_strCursor.empty()) {
        file = &m_pScreen->m_strCursor;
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

// --- painting ---

void CAutorunDlg::OnPaint() {
    if (IsIconic(m_hWnd)) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        RECT rc;
        GetClientRect(m_hWnd, &rc);
        const int x = (rc.right - rc.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (rc.bottom - rc.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        DrawIcon(dc, x, y, m_hIcon);
        EndPaint(m_hWnd, &ps);
        DestroyPreviousWindow();
        return;
    }

    // A path's step is under way: painting never waits for it. Leaving the area invalid would bring WM_PAINT
    // straight back and hold the thread in a loop; the area is validated and asked for again shortly.
    // Without a semaphore no worker runs, so painting needs no turn.
    if (m_hPaintSemaphore && WaitForSingleObject(m_hPaintSemaphore.get(), 0) != WAIT_OBJECT_0) {
        PostponePaint();
        return;
    }

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT clip;
    GetClipBox(dc, &clip);
    if (PaintComposed(dc, clip)) {
        if (m_hPaintSemaphore) ReleaseSemaphore(m_hPaintSemaphore.get(), 1, nullptr);
        EndPaint(m_hWnd, &ps);
        DestroyPreviousWindow();
        return;
    }
    const int w = clip.right - clip.left, h = clip.bottom - clip.top;

    // Draw the clip box off-screen and copy it in one BitBlt, so the screen never flickers.
    UniqueDC mem;
    UniqueBitmap bitmap;
    if (GetDeviceCaps(dc, TECHNOLOGY) != DT_RASPRINTER) {
        mem.reset(CreateCompatibleDC(dc));
        if (mem) bitmap.reset(CreateCompatibleBitmap(dc, w, h));
        if (!bitmap) mem.reset();
    }
    HDC target = dc;
    HGDIOBJ oldBitmap = nullptr;
    if (mem) {
        target = mem.get();
        SetViewportOrgEx(target, -clip.left, -clip.top, nullptr);
        oldBitmap = SelectObject(target, bitmap.get());
        IntersectClipRect(target, clip.left, clip.top, clip.right, clip.bottom);
    }

    if (m_pScreen) {
        CriticalSection::Lock lock(m_csAnimation);  // objects are read whole (see AnimationRunner.h)
        PaintScreen(*m_pScreen, target, clip, m_hWnd, mem ? &m_background : nullptr);
    }

    if (mem) {
        for (HDC each : {target, dc}) {
            SetViewportOrgEx(each, 0, 0, nullptr);
            SetWindowOrgEx(each, 0, 0, nullptr);
            SetMapMode(each, MM_TEXT);
        }
        BitBlt(dc, clip.left, clip.top, w, h, target, 0, 0, SRCCOPY);
        SelectObject(target, oldBitmap);
    }
    if (m_hPaintSemaphore) ReleaseSemaphore(m_hPaintSemaphore.get(), 1, nullptr);
    bitmap.reset();
    mem.reset();
    EndPaint(m_hWnd, &ps);

    DestroyPreviousWindow();
}

bool CAutorunDlg::PaintComposed(HDC dc, const RECT& clip) {
    if (!m_pScreen) return false;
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
        {
            CriticalSection::Lock lock(m_csAnimation);  // objects are read whole (see AnimationRunner.h)
            PaintScreen(*m_pScreen, mem, redraw, m_hWnd, &m_background);
        }
        if (saved) RestoreDC(mem, saved);
    }
    BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem, clip.left, clip.top,
           SRCCOPY);
    return true;
}

void CAutorunDlg::PostponePaint() {
    RECT rc;
    if (!GetUpdateRect(m_hWnd, &rc, FALSE)) return;
    UnionRect(&m_rcPostponed, &m_rcPostponed, &rc);
    ValidateRect(m_hWnd, &rc);
    if (!m_nPostponedPaintTimer) {
        m_nPostponedPaintTimer = POSTPONED_PAINT_TIMER;
        SetTimer(m_hWnd, POSTPONED_PAINT_TIMER, POSTPONED_PAINT_MS, nullptr);
    }
}

BOOL CAutorunDlg::OnEraseBkgnd(HDC) {
    // The paint covers every pixel.
    return TRUE;
}

void CAutorunDlg::OnSize(UINT type, int cx, int cy) {
    Default(WM_SIZE, type, MAKELPARAM(cx, cy));
    NoteWholeContentChange(m_hWnd);
    InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAutorunDlg::DestroyPreviousWindow() {
    if (!m_pPrevDlg) return;
    // Taken out first: destroying it dispatches messages that may paint this window again.
    const std::unique_ptr<CAutorunDlg> prev = std::move(m_pPrevDlg);
    prev->DestroyWindow();
}

UINT CAutorunDlg::RealizeScreenPalette(BOOL forceBackground) {
    WindowDC dc(m_hWnd);
    HPALETTE palette = m_pScreen ? ScreenPalette(*m_pScreen) : nullptr;
    if (!dc || !palette) return 0;
    HPALETTE old = SelectPalette(dc.get(), palette, forceBackground);
    if (!old) return 0;
    const UINT n = RealizePalette(dc.get());
    SelectPalette(dc.get(), old, TRUE);
    RealizePalette(dc.get());
    if (n != 0 || forceBackground) {
        // Colours of the kept picture follow the palette it was drawn with.
        NoteWholeContentChange(m_hWnd);
        InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return n;
}

BOOL CAutorunDlg::OnQueryNewPalette() { return BOOL(RealizeScreenPalette(FALSE)); }

void CAutorunDlg::OnPaletteChanged(HWND changer) {
    if (changer != m_hWnd) RealizeScreenPalette(TRUE);
}

// --- opening fade and timers ---

void CAutorunDlg::SetOpacity(BYTE alpha) {
    if (!m_hUser32) return;
    auto fn = reinterpret_cast<SetLayeredWindowAttributesFn>(
        reinterpret_cast<void*>(GetProcAddress(m_hUser32, "SetLayeredWindowAttributes")));
    if (fn) fn(m_hWnd, 0, alpha, LWA_ALPHA);
}

void CAutorunDlg::PrepareTransition() {
    m_nTransition = m_pScreen ? m_pScreen->m_nTransition : 0;
    if (m_nTransition != 4) return;
    m_nFadeTimer = FADE_TIMER;
    if (m_bLayeredOK) {
        SetWindowLongA(m_hWnd, GWL_EXSTYLE, GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        SetOpacity(BYTE(m_nAlpha));
        m_nAlphaStep = 15;
        SetTimer(m_hWnd, FADE_TIMER, FADE_PERIOD_MS, nullptr);
    } else if (m_bWin4) {
        // Windows 95 and NT 4.0 show the window at once.
        m_nAlphaStep = 32;
    } else {
        m_nAlphaStep = 20;
        SetTimer(m_hWnd, FADE_TIMER, FADE_PERIOD_MS, nullptr);
    }
}

void CAutorunDlg::OnTimer(UINT_PTR id) {
    KillTimer(m_hWnd, id);
    if (m_popups.OnTimer(id)) return;
    if (m_nFadeTimer && id == m_nFadeTimer) {
        FadeStep();
    } else if (id == m_nPostponedPaintTimer) {
        m_nPostponedPaintTimer = 0;
        InvalidateRect(m_hWnd, &m_rcPostponed, FALSE);
        m_rcPostponed = RECT{};
    }
}

void CAutorunDlg::FadeStep() {
    if (m_nAlpha == 255) {
        KillTimer(m_hWnd, m_nFadeTimer);
        m_nFadeTimer = 0;
        return;
    }
    if (m_nAlpha < 255) {
        m_nAlpha += m_nAlphaStep;
        if (m_nAlpha > 255) m_nAlpha = 255;
    }
    if (m_bLayeredOK)
        SetOpacity(BYTE(m_nAlpha & 0xFF));
    else {
        NoteWholeContentChange(m_hWnd);
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
    }
    if (m_nAlpha < 255) {
        SetTimer(m_hWnd, m_nFadeTimer, FADE_PERIOD_MS, nullptr);
    } else {
        SetWindowLongA(m_hWnd, GWL_EXSTYLE, GetWindowLongA(m_hWnd, GWL_EXSTYLE) & ~WS_EX_LAYERED);
        NoteWholeContentChange(m_hWnd);
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    }
}

// --- end of the window ---

void CAutorunDlg::StopAnimationThreads() {
    // Every worker of this window stops at its next step; the wait ends when each has ended (not on the
    // finish semaphore, whose count stops at 100 however many runs a screen has seen).
    if (m_hStopEvent) SetEvent(m_hStopEvent.get());
    m_animations.StopAll();
}

void CAutorunDlg::OnDestroy() {
    m_sound.CloseMci();
    StopAnimationThreads();
    // The screen's objects outlive the window: what they keep for painting goes with it (no worker runs now).
    if (m_pScreen) m_pScreen->ReleasePaintCaches();
    m_composed.Reset();
    ForgetContentChanges(m_hWnd);
    m_popups.KillAll();
    if (m_nFadeTimer) KillTimer(m_hWnd, m_nFadeTimer);
    m_nFadeTimer = 0;
    if (m_nPostponedPaintTimer) KillTimer(m_hWnd, m_nPostponedPaintTimer);
    m_nPostponedPaintTimer = 0;
    PlayExitSound();
    CWindow::OnDestroy();
}

bool CAutorunDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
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
    m_animations.Finish(record, [this](CGraphicObject* object) { RunEndAction(object); });
}
