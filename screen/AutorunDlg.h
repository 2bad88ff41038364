// The window that shows one screen of the project: frame, size, shape, placement, opening fade and painting.
// Mouse, keyboard, pop-up timers, actions, sounds and animations hook into the handlers named below.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "actions/Sound.h"
#include "animation/LiveScreen.h"
#include "base/Handles.h"
#include "screen/Focus.h"
#include "screen/PopupTimers.h"
#include "screen/ScreenPointer.h"
#include "screen/OpeningFade.h"
#include "screen/ScreenPainter.h"
#include "screen/Window.h"

class CAutorunDoc;
class CViewObject;
class CGraphicObject;
class CControlButton;

// Where a window appears, handed over by the window before it (the first window gets these defaults).
struct HandOver {
    BOOL center = TRUE;            // centred on the desktop; cleared for good by a screen placed otherwise
    RECT prevWindow{0, 0, 0, 0};   // the window rectangle handed from screen to screen
    POINT regionCenter{0, 0};      // the centre of the last shaped window's region
};

// How a window ended: not yet, with the quit request (Cancel), or with the screen to show next (OK; none
// ends the player as well).
struct ScreenOutcome {
    bool ended = false;
    bool quit = false;
    CViewObject* next = nullptr;
};

class CAutorunDlg;
// An owning pointer to a screen window: it is deleted once none of its handlers runs (see CWindow::Dispose).
using ScreenWindowPtr = std::unique_ptr<CAutorunDlg, CWindow::Disposer>;

class CAutorunDlg : public CWindow {
public:
    // Takes the previous screen's window, which stays on the desktop until this one has painted once.
    CAutorunDlg(CAutorunDoc* doc, CViewObject* screen, const HandOver& handOver, ScreenWindowPtr prevDlg);
    ~CAutorunDlg() override;

    // Creates the window modelessly from dialog template 102, owned by `owner`.
    BOOL Create(HINSTANCE instance, HWND owner);

    // Applies the screen's frame, size, caption, transition, entry sound, icon and region.
    void SetUpScreen();

    // Starts an animation worker for `object` (a motion path or an animated icon).
    void StartAnimation(CGraphicObject* object) { m_live.StartAnimation(object); }
    // True when a run of `object` has begun and not yet ended (its end action not yet run).
    BOOL IsAnimationRunning(const CGraphicObject* object) const { return m_live.IsAnimationRunning(object); }
    // Runs started and not yet ended (their end action not yet run).
    size_t AnimationRunCount() const { return m_live.AnimationRunCount(); }
    // The showing screen: its objects, their lock, the workers and their kernel objects.
    CLiveScreen& Live() { return m_live; }

    // Sounds of the screen: the entry sound at set-up, the exit sound at the end of WM_DESTROY.
    void PlayEnterSound();
    void PlayExitSound();

    // Moves the keyboard and pointer highlight: the pop-up timers, the button looks and the hover sound.
    void SetFocusButton(CControlButton* button) { m_pointer.SetFocusButton(button); }

    // Runs the object's action: click sound first (not for animations), then the effect of its code.
    void RunAction(CGraphicObject* object);

    // Ends the window: OK continues with the next screen chosen (if any), Cancel quits.
    void OnOK() override;
    void OnCancel() override;
    // Ends the window with `next` as the screen to show next.
    void GoOnTo(CViewObject* next);

    const ScreenOutcome& Outcome() const { return m_outcome; }
    // The next window has been made: this one only waits to go.
    bool Retired() const { return m_bRetired; }
    // What the next window takes: this one's rectangle when it was shaped and went on by an action, and its
    // region's centre (the centre flag as this window was given it).
    const HandOver& HandOverToNext() const { return m_handOver; }

    // Gives the window the keyboard once the messages queued now have been handled (the screen loop calls it
    // when the window shows; the window itself when the previous window has gone).
    void TakeKeyboard();

    // Seen before dispatch while the About box runs its modal loop; TRUE when handled.
    BOOL PreTranslateMessage(MSG* msg) { return m_pointer.PreTranslate(msg); }

    // The window's collaborators, for the tests.
    const focus::Focus<CControlButton>& FocusState() const { return m_pointer.State(); }
    CSoundPlayer& Sounds() { return m_sound; }
    CPopupTimers& Popups() { return m_popups; }
    const CPopupTimers& Popups() const { return m_popups; }
    const COpeningFade& Fade() const { return m_fade; }
    const CScreenPainter& Painter() const { return m_painter; }
    // The previous screen's window while this one has not painted yet, else null.
    const CAutorunDlg* PreviousWindow() const { return m_pPrevDlg.get(); }

    // USER32.DLL as loaded at start-up (SetLayeredWindowAttributes is looked up in it at every use); null
    // skips the opacity calls. Set before Create.
    void SetUser32(HMODULE user32) { m_hUser32 = user32; }

    // What set-up made of the screen, for the tests.
    SIZE CenterOffset() const { return m_sizeCenterOffset; }
    HRGN Region() const { return m_pRgn.get(); }
    DWORD FrameFlags() const { return m_dwFrameFlags; }
    int ScreenIndex() const { return m_nScreenIndex; }
    // The names of the three kernel objects ("<address>Event" ...), as created.
    const std::string& SyncNames() const { return m_strSyncPrefix; }
    // "<process id>_<address>": the prefix of the window object at `window`.
    static std::string SyncPrefix(const void* window);

private:
    HMODULE m_hUser32 = nullptr;
    SIZE m_sizeCenterOffset{0, 0};
    UniqueRgn m_pRgn;
    DWORD m_dwFrameFlags = 0;
    int m_nScreenIndex = -1;
    const std::string m_strSyncPrefix;
    ScreenWindowPtr m_pPrevDlg;
    HandOver m_handOver;
    ScreenOutcome m_outcome;
    CLiveScreen m_live;
    CAutorunDoc* m_pDoc;
    CScreenPainter m_painter;
    COpeningFade m_fade;
    HICON m_hIcon = nullptr;  // the program's icon, or m_ownIcon
    UniqueIcon m_ownIcon;     // the project's icon, once its file gave one
    CViewObject* m_pScreen;
    BOOL m_bLayeredOK = FALSE;
    BOOL m_bWin4 = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnPaint() override { m_painter.OnPaint(m_hIcon); }
    BOOL OnEraseBkgnd(HDC) override { return TRUE; }  // the paint covers every pixel
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    HICON OnQueryDragIcon() override { return m_hIcon; }
    BOOL OnQueryNewPalette() override { return BOOL(m_painter.RealizePalette(FALSE)); }
    void OnPaletteChanged(HWND changer) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    BOOL OnSetCursor(HWND, UINT, UINT) override { return m_bRetired ? FALSE : m_pointer.OnSetCursor(); }
    bool OnMouse(UINT message, WPARAM wParam, POINT pt) override;
    bool OnNcHitTest(POINT, LRESULT& result) override { return m_pointer.OnNcHitTest(result); }
    void OnTakeKeyboard();
    // The registered ENDANIMATION message: a worker's run has ended.
    void OnEndAnimation(WPARAM objectId, LPARAM record);

private:
    // The next window is being made: the workers and pop-up timers stop, a shown pop-up is hidden, and the
    // window takes no more input (the next one shows the same objects); it stays until it goes.
    void Retire();
    bool m_bRetired = false;
    // Destroys and deletes the previous screen's window once this one has painted.
    void DestroyPreviousWindow();

    // Go to the screen at `index` (codes 1, 2, 6): nothing when there is none.
    void GoToScreen(int index);
    bool IsShaped() const;

    CScreenPointer m_pointer;
    CSoundPlayer m_sound;
    CPopupTimers m_popups;
};
