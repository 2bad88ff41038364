// The screen a window shows, while it shows it: the objects (behind the screen's object lock), the kernel
// objects the animation workers share with the window, the workers themselves and the opening's
// preparation. The window's thread reaches the objects only through here, and every method takes the lock
// itself; the workers take the same lock (animation/AnimationThread.cpp).
//
// Who may touch what:
//   - the screen's object lock (CViewObject::ObjectLock) guards everything that workers change and the
//     window reads: each object's place (points, bounds), picture and angle, m_bVisible, m_bAtHome, a
//     button's state, an icon's m_nStep, a path's m_nCarriedID and node delays, and the drawing order.
//     While the screen is live every walk of its objects asserts that the caller holds it;
//   - pointers to objects stay valid while the screen lives (objects are re-ordered, never freed), so a
//     pointer found under the lock may be kept; its changing fields are read under the lock again;
//   - the paint semaphore keeps a path's step (hide, turn, move, show, re-order) from being painted half
//     done; painting only tries it and postpones itself when it is taken. The step's invalidations are
//     gathered (InvalidationBatch, objects/GraphicObject.h) and reach the window once, before it is released;
//   - the noted content changes and the open batches are behind their own short lock, taken for a few
//     instructions by any thread (objects/GraphicObject.cpp);
//   - the list of runs belongs to the window's thread (CAnimationRunner).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "animation/AnimationRunner.h"
#include "base/Handles.h"
#include "objects/ViewObject.h"

class CGraphicObject;
class CControlButton;
class CSoundPlayer;

// The opening of `screen` in a window `wnd` (null: no window): each motion path gets its step counts and
// its carried pictures put home, unturned and visible; each animated icon is shown at its first step with
// its frames made. Every change is made under the screen's object lock. Returns the paths and icons that
// start on their own, in list order, to be started once all are prepared.
std::vector<CGraphicObject*> PrepareOpening(CViewObject& screen, HWND wnd);

class CLiveScreen {
public:
    // `screen` may be null (nothing shows). The kernel objects are named `syncPrefix` + "Event",
    // "Semaphore" and "PaintSemaphore".
    CLiveScreen(CViewObject* screen, const std::string& syncPrefix);
    // Stops the workers first: no worker reaches the objects once the screen is no longer live.
    ~CLiveScreen();
    CLiveScreen(const CLiveScreen&) = delete;
    CLiveScreen& operator=(const CLiveScreen&) = delete;

    // The screen's own settings (name, frame, sounds, cursor); its objects only through the methods below.
    const CViewObject* Screen() const { return m_pScreen; }
    HANDLE PaintSemaphore() const { return m_hPaintSemaphore.get(); }

    // The window that shows the objects: it receives the invalidations and the workers' end messages.
    void Attach(HWND wnd, UINT endMessage, CSoundPlayer* sounds);

    // --- the objects, each under the lock ---
    CControlButton* ButtonAt(POINT pt) const;
    CControlButton* FirstButton() const;
    CControlButton* NextButton(CControlButton* b) const;
    CControlButton* PrevButton(CControlButton* b) const;
    CGraphicObject* FindObject(int id) const;
    int ButtonState(const CControlButton* b) const;
    void SetButtonState(CControlButton* b, int state);
    // Shows or hides `object` and invalidates its box.
    void SetVisible(CGraphicObject* object, bool visible);
    void HidePopups();
    UniqueRgn BuildWindowRegion(const RECT& client) const;
    HPALETTE Palette() const;
    void ReleasePaintCaches();
    // Runs `read` with the screen while holding the lock (painting).
    void Read(const std::function<void(const CViewObject&)>& read) const;

    // --- the animations ---
    // PrepareOpening, then a worker for every path and icon that starts on its own.
    void StartOpening();
    // Starts a worker for `object` (a motion path or an animated icon); nothing without the kernel objects.
    void StartAnimation(CGraphicObject* object);
    bool IsAnimationRunning(const CGraphicObject* object) const { return m_runner.IsAnimationRunning(object); }
    // A worker's end message: `onEnd` runs with its object (see CAnimationRunner::Finish).
    void Finish(LPARAM record, const std::function<void(CGraphicObject*)>& onEnd) { m_runner.Finish(record, onEnd); }
    // Signals the stop event and waits for every worker; no worker starts after it.
    void StopAnimations();
    size_t AnimationRunCount() const { return m_runner.Count(); }
    // Tests put a worker body of their own in place.
    CAnimationRunner& Runner() { return m_runner; }

private:
    CViewObject* m_pScreen;
    HWND m_hWnd = nullptr;
    UniqueKernelHandle m_hStopEvent;
    UniqueKernelHandle m_hThreadSemaphore;
    UniqueKernelHandle m_hPaintSemaphore;
    bool m_bStopped = false;
    // Declared after the handles it uses, so that it ends (and waits) before they close.
    CAnimationRunner m_runner;
};
