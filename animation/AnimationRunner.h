// The animation workers of one screen window: one Win32 thread per run request, stopped together when the
// window ends.
//
// Who may touch what: the list of runs (m_runs) is the main thread's alone (Start, IsAnimationRunning, Finish
// and StopAll are called only from the thread that owns the window); a run record is read by its worker and
// by the main thread, and the worker writes only m_bStarting and m_bCutShort (atomic) and never touches its
// record after it has posted the end message. The screen's objects and their lock: animation/LiveScreen.h.
#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "base/Handles.h"

class CGraphicObject;
class CViewObject;
class CSoundPlayer;
class CAnimationRunner;

// What a worker needs of the window that shows its object. The handles stay owned by the window, which
// outlives every worker (StopAll waits for them before the window frees anything).
struct AnimationWindow {
    HWND wnd = nullptr;               // shows the objects and receives the end message
    UINT endMessage = 0;              // the registered ENDANIMATION message
    HWND mci = nullptr;               // plays MIDI and MP3 node sounds
    CSoundPlayer* sounds = nullptr;   // the window's sounds: Play makes the MCI window when one needs it
    HANDLE stopEvent = nullptr;       // manual reset; signalled = every worker stops at its next step
    HANDLE finishSemaphore = nullptr; // released once by every worker as it ends
    HANDLE paintSemaphore = nullptr;  // one painter at a time: OnPaint or a path step
    CriticalSection* lock = nullptr;  // the screen's object lock (animation/LiveScreen.h)
    CViewObject* screen = nullptr;    // the screen shown: the objects paths carry, its drawing order
    CSoundPlayer* sound = nullptr;    // the window's sounds (node and icon sounds); null: played directly
    bool muted = false;               // previews: no sound at all
    bool preview = false;             // previews: a stop is the moment shown, no end sequence follows it
};

// One run request: the record a worker reads. Owned by the runner's list.
class CAnimationThread;
// The worker's body, given the record; the default is AnimationThreadProc (animation/AnimationThread.h).
// Tests put their own in place.
using AnimationBody = std::function<void(CAnimationThread&)>;

class CAnimationThread {
public:
    CAnimationThread(const AnimationWindow& window, CGraphicObject* object);
    CAnimationThread(const CAnimationThread&) = delete;
    CAnimationThread& operator=(const CAnimationThread&) = delete;

    const AnimationWindow m_window;
    CGraphicObject* const m_pObject;
    const int m_nStepDivisor = 6;
    // True from construction until the worker begins its first run.
    std::atomic<bool> m_bStarting{true};
    // Set before the end message when memory cut the run short: it ended as after a stop, without its action.
    std::atomic<bool> m_bCutShort{false};
    UniqueKernelHandle m_hThread;
    AnimationBody m_body;  // empty: AnimationThreadProc
};

class CAnimationRunner {
public:
    CAnimationRunner();
    ~CAnimationRunner();  // stops and waits for any worker still running
    CAnimationRunner(const CAnimationRunner&) = delete;
    CAnimationRunner& operator=(const CAnimationRunner&) = delete;

    // The window's handles; set once the window exists, before the first Start.
    void Attach(const AnimationWindow& window) { m_window = window; }
    const AnimationWindow& Window() const { return m_window; }
    void SetBody(AnimationBody body) { m_body = std::move(body); }

    // Starts one worker for `object` (a motion path or an animated icon). False when the system could not
    // start a thread; nothing is then kept.
    bool Start(CGraphicObject* object);

    // True when the first run of `object` still in the list has begun (a run still in its start delay does
    // not count, and neither does none).
    bool IsAnimationRunning(const CGraphicObject* object) const;

    // The end message of `record` arrived: when it is one of ours, `onEnd` runs with its object while the
    // record still counts as running (so an action that starts the same object again is refused), then the
    // record is freed; a run cut short runs no `onEnd`, as a stopped one. A record not in the list (freed by
    // StopAll) is left alone: false.
    bool Finish(LPARAM record, const std::function<void(CGraphicObject*)>& onEnd);

    // Signals the stop event and waits for every worker, handling messages sent to this thread's windows
    // meanwhile (a worker may be inside SendMessage or a sound call on the window); then frees every record.
    void StopAll();

    size_t Count() const { return m_runs.size(); }

private:
    AnimationWindow m_window;
    AnimationBody m_body;
    std::vector<std::unique_ptr<CAnimationThread>> m_runs;  // start order
};

// Waits until every handle is signalled, dispatching messages sent to the calling thread's windows while
// it waits (no time-out; any number of handles).
void WaitHandlingSentMessages(const std::vector<HANDLE>& handles);
