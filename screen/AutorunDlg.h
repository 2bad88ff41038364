// The window that shows one screen of the project: frame, size, shape, placement, opening fade and painting.
// Mouse, keyboard, pop-up timers, actions, sounds and animations hook into the handlers named below.
#pragma once
#include <windows.h>

#include <list>
#include <memory>
#include <string>

#include "actions/Sound.h"
#include "animation/AnimationRunner.h"
#include "base/Handles.h"
#include "screen/Focus.h"
#include "screen/PopupTimers.h"
#include "screen/ScreenPaint.h"
#include "screen/Window.h"

class CAutorunDoc;
class CViewObject;
class CGraphicObject;
class CControlButton;

class CAutorunDlg : public CWindow, private focus::Host<CControlButton> {
public:
    // Takes the previous screen's window, which stays on the desktop until this one has painted once.
    CAutorunDlg(CAutorunDoc* doc, CViewObject* screen, BOOL center, const RECT& prevWindow, POINT regionCenter,
                std::unique_ptr<CAutorunDlg> prevDlg);
    ~CAutorunDlg() override;

    // Creates the window modelessly from dialog template 102, owned by `owner`.
    BOOL Create(HINSTANCE instance, HWND owner);

    // Applies the screen's frame, size, caption, transition, entry sound, icon and region.
    void SetUpScreen();

    // Starts an animation worker for `object` (a motion path or an animated icon).
    void StartAnimation(CGraphicObject* object);
    // True when a run of `object` has begun and not yet ended (its end action not yet run).
    BOOL IsAnimationRunning(const CGraphicObject* object) const;
    // Runs started and not yet ended (their end action not yet run).
    size_t AnimationRunCount() const { return m_animations.Count(); }
    // Runs the object's own action when its animation has ended.
    void RunEndAction(CGraphicObject* object);

    // Sounds of the screen: the entry sound at set-up, the exit sound at the end of WM_DESTROY.
    void PlayEnterSound();
    void PlayExitSound();

    // Moves the keyboard and pointer highlight: the pop-up timers, the button looks and the hover sound.
    void SetFocusButton(CControlButton* button);

    // Runs the object's action: click sound first (not for animations), then the effect of its code.
    void RunAction(CGraphicObject* object);

    // Ends the window: OK continues with m_pNextScreen, Cancel quits.
    void OnOK() override;
    void OnCancel() override;

    // Seen before dispatch while the About box runs its modal loop; TRUE when handled.
    BOOL PreTranslateMessage(MSG* msg);

    // The window's collaborators, for the tests.
    const focus::Focus<CControlButton>& FocusState() const { return m_focus; }
    CSoundPlayer& Sounds() { return m_sound; }
    CPopupTimers& Popups() { return m_popups; }
    // The previous screen's window while this one has not painted yet, else null.
    const CAutorunDlg* PreviousWindow() const { return m_pPrevDlg.get(); }

    // --- read by the screen loop ---
    CViewObject* m_pNextScreen = nullptr;
    BOOL m_bEnd = FALSE;
    int m_nResult = 1;
    RECT m_rcPrevWindow{};
    POINT m_ptRegionCenter{};

    // USER32.DLL as loaded at start-up (SetLayeredWindowAttributes is looked up in it at every use); null
    // skips the opacity calls.
    HMODULE m_hUser32 = nullptr;

    // --- the window's state that the tests read ---
    UniqueKernelHandle m_hPaintSemaphore;
    SIZE m_sizeCenterOffset{0, 0};
    UniqueRgn m_pRgn;
    DWORD m_dwFrameFlags = 0;
    int m_nScreenIndex = -1;
    UINT m_nFadeTimer = 0;
    // A paint postponed while a path's step held the paint semaphore: its area, asked for again by timer 4.
    UINT m_nPostponedPaintTimer = 0;
    RECT m_rcPostponed{};
    int m_nAlpha = 0, m_nAlphaStep = 0;
    // The names of the three kernel objects ("<address>Event" ...), as created.
    std::string m_strSyncPrefix;
    // "<process id>_<address>": the prefix of the window object at `window`.
    static std::string SyncPrefix(const void* window);

private:
    std::unique_ptr<CAutorunDlg> m_pPrevDlg;
    BOOL m_bCenter;
    UniqueKernelHandle m_hStopEvent;
    UniqueKernelHandle m_hThreadSemaphore;
    CriticalSection m_csAnimation;
    // The workers; declared after the handles they use, so that it ends (and waits) before they close.
    CAnimationRunner m_animations;
    CAutorunDoc* m_pDoc;
    // The background ready for repaints (see CScreenBackground).
    CScreenBackground m_background;
    // The whole client area as last drawn: a paint draws again only what changed since (noted through
    // NoteContentChange) and copies the rest, so an uncovered window costs one copy. Main thread only.
    CComposedPicture m_composed;
    bool PaintComposed(HDC dc, const RECT& clip);
    RECT m_rcWindow{};
    BOOL m_bEnterSoundWait = FALSE, m_bExitSoundWait = FALSE, m_bEnterSoundLoop = FALSE;
    HICON m_hIcon = nullptr;  // the program's icon, or m_ownIcon
    UniqueIcon m_ownIcon;     // the project's icon, once its file gave one
    CViewObject* m_pScreen;
    int m_nTransition = 0;
    BOOL m_bLayeredOK = FALSE;
    BOOL m_bWin4 = FALSE;

protected:
    BOOL OnInitDialog() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC dc) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    HICON OnQueryDragIcon() override { return m_hIcon; }
    BOOL OnQueryNewPalette() override;
    void OnPaletteChanged(HWND changer) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    BOOL OnSetCursor(HWND wnd, UINT hitTest, UINT message) override;
    bool OnMouse(UINT message, WPARAM wParam, POINT pt) override;
    bool OnNcHitTest(POINT screenPt, LRESULT& result) override;
    // The registered ENDANIMATION message: a worker's run has ended.
    void OnEndAnimation(WPARAM objectId, LPARAM record);

private:
    // The opening fade: layered opacity on 5.x, nothing on 4.0, plain redraws elsewhere.
    void PrepareTransition();
    void FadeStep();
    // Calls SetLayeredWindowAttributes through m_hUser32 when it is there.
    void SetOpacity(BYTE alpha);
    // Realises the background picture's palette; the number of colours changed.
    UINT RealizeScreenPalette(BOOL forceBackground);
    // Destroys and deletes the previous screen's window once this one has painted.
    void DestroyPreviousWindow();
    // Step 7 of the initialisation: the motion paths and animated icons that run from the opening.
    void StartOpeningAnimations();
    // Stops this window's animation threads and releases the synchronisation objects.
    void StopAnimationThreads();

    // Go to the screen at `index` (codes 1, 2, 6): nothing when there is none.
    void GoToScreen(int index);
    // The button under the cursor (timer 1 and WM_SETCURSOR).
    CControlButton* ButtonUnderCursor();
    bool IsShaped() const;

    // focus::Host
    CControlButton* ButtonAt(focus::Point pt) override;
    CControlButton* FirstButton() override;
    CControlButton* NextButton(CControlButton* b) override;
    CControlButton* PrevButton(CControlButton* b) override;
    int StateOf(CControlButton* b) override;
    void SetState(CControlButton* b, int state) override;
    void Repaint() override;
    void RunButtonAction(CControlButton* b) override;
    void PlayHoverSound(CControlButton* b) override;
    void HidePopupOfOther(CControlButton* b) override { m_popups.HidePopupOfOther(b); }
    void KillHoverTimer() override { m_popups.KillHoverTimer(); }
    void ArmHoverTimer(CControlButton* b) override { m_popups.Arm(b); }
    bool DragFullWindows() override;
    void SetDragFullWindows(bool on) override;
    void ShowAbout() override;

    focus::Focus<CControlButton> m_focus{*this};
    CSoundPlayer m_sound;
    CPopupTimers m_popups;
    UniqueCursor m_hCursor;
    // Validates the area a paint could not draw now and asks for it again shortly.
    void PostponePaint();
};
