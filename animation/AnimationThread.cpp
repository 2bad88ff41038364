#include "animation/AnimationThread.h"

#include <mmsystem.h>

#include <climits>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "actions/Sound.h"
#include "animation/AnimationEngine.h"
#include "animation/LiveScreen.h"
#include "animation/PathCarry.h"
#include "base/KernelObjects.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicSpline.h"
#include "objects/ViewObject.h"

namespace {

// The worker's waits are waits on the window's stop event.
class StopEventWait final : public AnimationWait {
public:
    explicit StopEventWait(HANDLE stop) : m_stop(stop) {}
    bool WaitStop(int64_t ms) override {
        const DWORD wait = ms <= 0 ? 0 : ms >= int64_t(INFINITE) ? INFINITE - 1 : DWORD(ms);
        if (!m_stop) {
            Sleep(wait);
            return false;
        }
        return WaitForSingleObject(m_stop, wait) == WAIT_OBJECT_0;
    }
    bool StopRequested() override { return m_stop && WaitForSingleObject(m_stop, 0) == WAIT_OBJECT_0; }

private:
    HANDLE m_stop;
};

// Under the screen's object lock (asserted by the screen while it is live).
CGraphicObject* FindObject(CViewObject* screen, int id) {
    if (!screen || id == -1) return nullptr;
    return screen->FindObjectByID(id);
}

int IndexOf(CViewObject* screen, const CGraphicObject* object) { return screen->IndexOf(object); }

// Re-orders the drawing order; under the lock.
void MoveInDrawingOrder(CViewObject& screen, size_t from, int to) {
    screen.AssertObjectAccess("MoveToIndex");
    MoveToIndex(screen.m_listObjects, from, to);
}

// Plays a node's or an icon's sound without waiting, through the window's sounds when it has them.
void PlayRunSound(const AnimationWindow& w, const std::string& file, bool loop) {
    if (file.empty() || w.muted) return;
    if (w.sound)
        w.sound->Play(file, FALSE, loop ? TRUE : FALSE);
    else
        PlaySoundFile(file, FALSE, w.wnd, w.mci, loop ? TRUE : FALSE);
}

class RunStages : public AnimationStages {
public:
    explicit RunStages(CAnimationThread& record) : m_rec(record), m_w(record.m_window) {}
    void BeginFirstRun() override { m_rec.m_bStarting = false; }
    void PurgeSounds() override {
        if (!m_w.muted) PlaySoundA(nullptr, nullptr, SND_PURGE);
    }

protected:
    CAnimationThread& m_rec;
    const AnimationWindow m_w;
    CriticalSection& Lock() { return *m_w.lock; }
    // A preview's clock has reached the moment shown: the objects stay as they are at that moment (the
    // player restores or hides only on its way to the next screen, which nobody sees).
    bool Frozen() { return m_w.preview && Wait().StopRequested(); }
};

// The screen as a path's carrier sees it: the window's objects, turned pictures made outside the lock and
// swapped in under it (the replaced ones freed after), the paint semaphore around each step.
class WindowCarryScreen final : public CarryScreen {
public:
    WindowCarryScreen(const AnimationWindow& w, CGraphicSpline& path) : m_w(w), m_path(path) {}

    void Enter() override { m_w.lock->Enter(); }
    void Leave() override { m_w.lock->Leave(); }
    bool BeginStep() override {
        SemaphoreTurn turn;
        if (m_w.paintSemaphore) {
            turn = SemaphoreTurn::WaitUnlessStopped(m_w.paintSemaphore, m_w.stopEvent);
            if (!turn) return false;
        }
        m_step.emplace(std::move(turn), m_w.wnd);
        return true;
    }
    void EndStep() override { m_step.reset(); }

    Ref Find(int id) override { return FindObject(m_w.screen, id); }
    int Type(Ref o) override { return Of(o)->m_nType; }
    int IconStep(Ref o) override {
        const auto* icon = dynamic_cast<const CGraphicAniIcon*>(Of(o));
        return icon ? icon->m_nStep : 0;
    }
    int AppliedAngle(Ref o) override { return Of(o)->m_nAppliedAngle; }
    void SetAngle(Ref o, int angle) override { Of(o)->m_nAngle = angle; }
    void ApplyAngle(Ref o, int angle) override {
        // Made outside the lock for this angle; made here only if another worker turned it meanwhile.
        std::unique_ptr<CDib> picture;
        if (m_turnedFor == o && m_turnedAngle == angle) picture = std::move(m_turned);
        if (!picture) picture = Of(o)->MakeAnglePicture(angle, IconStep(o));
        m_replaced = Of(o)->ApplyAngle(m_w.wnd, angle, std::move(picture));
    }
    SplinePoint TopLeft(Ref o) override { return SplinePoint{Of(o)->m_rcBounds.left, Of(o)->m_rcBounds.top}; }
    SplinePoint HomeSize(Ref o) override {
        const RECT& home = Of(o)->m_rcHome;
        return SplinePoint{home.right - home.left, home.bottom - home.top};
    }
    SplinePoint HomePlace(Ref o) override { return SplinePoint{Of(o)->m_ptHome.x, Of(o)->m_ptHome.y}; }
    int HomeIndex(Ref o) override { return Of(o)->m_nHomeIndex; }
    void MoveBy(Ref o, int dx, int dy) override { Of(o)->MoveBy(m_w.wnd, dx, dy); }
    bool Visible(Ref o) override { return Of(o)->m_bVisible != FALSE; }
    void SetVisible(Ref o, bool visible) override {
        Of(o)->m_bVisible = visible ? TRUE : FALSE;
        Of(o)->Invalidate(m_w.wnd);
    }
    bool AtHome(Ref o) override { return Of(o)->m_bAtHome != FALSE; }
    void SetAtHome(Ref o, bool atHome) override { Of(o)->m_bAtHome = atHome ? TRUE : FALSE; }
    int IndexOf(Ref o) override { return ::IndexOf(m_w.screen, Of(o)); }
    void MoveToIndex(int from, int to) override { MoveInDrawingOrder(*m_w.screen, size_t(from), to); }
    void Invalidate(Ref o) override { Of(o)->Invalidate(m_w.wnd); }
    int CarriedId() override { return m_path.m_nCarriedID; }
    void SetCarriedId(int id) override { m_path.m_nCarriedID = id; }

    void MakeTurned(Ref o, int angle, int step) override {
        m_turned = Of(o)->MakeAnglePicture(angle, step);
        m_turnedFor = o;
        m_turnedAngle = angle;
    }
    void DropTurned() override {
        m_turned.reset();
        m_replaced.reset();
        m_turnedFor = nullptr;
    }

private:
    static CGraphicObject* Of(Ref o) { return const_cast<CGraphicObject*>(static_cast<const CGraphicObject*>(o)); }

    // A step's turn with painting and the batch of its invalidations, taken and given back as one unit: the
    // batch reaches the window before painting is admitted again, and a batch that cannot be opened gives
    // the turn back at once.
    struct PaintStep {
        PaintStep(SemaphoreTurn taken, HWND wnd) : turn(std::move(taken)), batch(wnd) {}
        SemaphoreTurn turn;
        InvalidationBatch batch;
    };

    const AnimationWindow& m_w;
    CGraphicSpline& m_path;
    std::unique_ptr<CDib> m_turned, m_replaced;
    std::optional<PaintStep> m_step;
    Ref m_turnedFor = nullptr;
    int m_turnedAngle = 0;
};

class PathRun final : public RunStages {
public:
    PathRun(CAnimationThread& record, CGraphicSpline& path) : RunStages(record), m_path(path), m_screen(m_w, path) {
        m_points = path.CurvePoints();
        m_nodes = path.CurveNodes();
        for (const CNodeSpline& node : path.m_pNodes)
            m_carry.push_back(CarryNode{node.m_nObjectID, node.m_bRotate != 0,
                                        SplinePoint{node.m_ptAnchor.x, node.m_ptAnchor.y}, node.m_nZOrder});
    }

    void Run(bool first) override {
        if (first) {
            // The timing rule: every segment's delay, from the step counts taken when the screen opened.
            std::vector<int32_t> steps, durations;
            for (size_t i = 0; i + 1 < m_path.m_pNodes.size(); ++i) {
                steps.push_back(m_path.m_pNodes[i].m_nSteps);
                durations.push_back(m_path.m_pNodes[i].m_nDuration);
            }
            m_delays = PathStepDelays(steps, durations, m_rec.m_nStepDivisor);
            CriticalSection::Lock lock(Lock());
            for (size_t i = 0; i < m_delays.size(); ++i) m_path.m_pNodes[i].m_nStepDelay = m_delays[i];
        }
        TracePathMotion(m_points, m_nodes, m_delays, m_rec.m_nStepDivisor, Wait(),
                        [this](const SplineMotionFilter::Move& m) {
                            if (!Carrier().Step(m.segment, m.pixel, m.firstOfSegment, m.angle)) return false;
                            return !m.firstOfSegment || PlayNodeSound(m_path.m_pNodes[size_t(m.segment)]);
                        });
    }

    void Restore() override {
        if (!Frozen()) Carrier().Restore(m_path.m_bCarriesAniIcon != 0);
    }

private:
    // Made at the first use: the wait is known once the run has begun.
    PathCarrier& Carrier() {
        if (!m_carrier) {
            SplinePoint origin;
            {
                CriticalSection::Lock lock(Lock());
                origin = SplinePoint{m_path.m_rcBounds.left, m_path.m_rcBounds.top};
            }
            m_carrier = std::make_unique<PathCarrier>(m_screen, Wait(), m_carry, origin);
        }
        return *m_carrier;
    }

    bool PlayNodeSound(const CNodeSpline& node) {
        if (node.m_strSound.empty()) return true;
        if (Wait().StopRequested()) return false;
        PlayRunSound(m_w, node.m_strSound, node.m_bSoundLoop != 0);
        return true;
    }

    CGraphicSpline& m_path;
    WindowCarryScreen m_screen;
    std::vector<CarryNode> m_carry;
    std::unique_ptr<PathCarrier> m_carrier;
    std::vector<SplinePoint> m_points;
    std::vector<SplineNodeTangent> m_nodes;
    std::vector<int32_t> m_delays;
};

class IconRun final : public RunStages {
public:
    IconRun(CAnimationThread& record, CGraphicAniIcon& icon) : RunStages(record), m_icon(icon) {
        for (int b = 0; b < icon.m_reader.GetStepCount(); ++b) m_delays.push_back(icon.m_reader.GetStepDuration(b));
    }

    void Run(bool first) override {
        if (first && IconRunPlaysSound(m_icon.m_strAniSound)) PlayRunSound(m_w, m_icon.m_strAniSound, false);
        PlayFrameSequence(
            m_delays, Wait(),
            [this](int b) {
                CriticalSection::Lock lock(Lock());
                m_icon.m_nStep = b;
            },
            [this](int b) {
                int angle;
                {
                    CriticalSection::Lock lock(Lock());
                    angle = m_icon.m_nAngle;
                }
                std::unique_ptr<CDib> picture = m_icon.MakeAnglePicture(angle, b);
                std::unique_ptr<CDib> replaced;
                // Invalidates the old and the new box.
                CriticalSection::Lock lock(Lock());
                replaced = m_icon.ApplyAngle(m_w.wnd, angle, std::move(picture));
            });
    }

    void HideAtEnd() override {
        if (Frozen()) return;
        CriticalSection::Lock lock(Lock());
        m_icon.m_bVisible = FALSE;
        m_icon.Invalidate(m_w.wnd);
    }

private:
    CGraphicAniIcon& m_icon;
    std::vector<int64_t> m_delays;
};

}  // namespace

namespace {

// The runs of one record, waiting on `wait`.
AnimationEnd RunRecord(CAnimationThread& record, AnimationWait& wait) {
    CGraphicObject& object = *record.m_pObject;

    AnimationSettings settings;
    settings.startDelayMs = object.m_nStartDelay;
    settings.loop = object.m_bLoop != 0;
    settings.loopPauseMs = object.m_nLoopPause;
    settings.purgeSound = object.m_bPurgeSound != 0;

    if (!record.m_window.lock) return AnimationEnd::BeforeRun;
    auto* path = dynamic_cast<CGraphicSpline*>(&object);
    auto* icon = dynamic_cast<CGraphicAniIcon*>(&object);
    if (!path && !icon) {
        // Nothing to animate: the run ends at once, its action still runs.
        const bool stopped = wait.WaitStop(settings.startDelayMs);
        record.m_bStarting = false;
        return stopped ? AnimationEnd::BeforeRun : AnimationEnd::Ran;
    }
    // Memory that cannot be obtained (a turned picture is made at every step) ends the run where it is, and
    // the end sequence follows as after a stop (RunAnimation); a run that cannot even be set up moved nothing.
    try {
        if (path) {
            settings.restore = path->m_bRestore != 0;
            PathRun run(record, *path);
            return RunAnimation(settings, wait, run);
        }
        settings.hideAtEnd = icon->m_bHideAtEnd != 0;
        IconRun run(record, *icon);
        return RunAnimation(settings, wait, run);
    } catch (const std::bad_alloc&) {
        record.m_bStarting = false;
        return AnimationEnd::OutOfMemory;
    }
}

}  // namespace

AnimationEnd AnimationThreadProc(CAnimationThread& record) {
    const AnimationWindow window = record.m_window;
    const int objectId = record.m_pObject->m_nID;
    StopEventWait wait(window.stopEvent);
    const AnimationEnd end = RunRecord(record, wait);
    if (end == AnimationEnd::OutOfMemory) {
        // As after a stop, the object's action does not follow. A step left half done may have changed more
        // than it had invalidated: the whole window is drawn again (noting the change needs memory too).
        record.m_bCutShort = true;
        if (window.wnd) {
            try {
                NoteWholeContentChange(window.wnd);
            } catch (const std::bad_alloc&) {
            }
            InvalidateRect(window.wnd, nullptr, FALSE);
        }
    }

    // The record is not touched after this message: the window frees it when the message arrives.
    if (window.wnd && window.endMessage)
        PostMessageA(window.wnd, window.endMessage, WPARAM(objectId), reinterpret_cast<LPARAM>(&record));
    if (window.finishSemaphore) ReleaseSemaphore(window.finishSemaphore, 1, nullptr);
    return end;
}

void CountPathSteps(CGraphicSpline& path) {
    const std::vector<int32_t> steps = SplineCountSteps(path.CurvePoints(), path.CurveNodes());
    for (size_t i = 0; i < steps.size() && i < path.m_pNodes.size(); ++i) path.m_pNodes[i].m_nSteps = steps[i];
}

void PlaceCarriedObjects(CGraphicSpline& path, CViewObject& screen, HWND wnd) {
    for (size_t i = 0; i + 1 < path.m_pNodes.size(); ++i) {
        CriticalSection::Lock hold(screen.ObjectLock());
        CGraphicObject* object = FindObject(&screen, path.m_pNodes[i].m_nObjectID);
        if (!object || object->m_nType != 7) continue;
        object->MoveBy(wnd, object->m_ptHome.x - object->m_rcBounds.left, object->m_ptHome.y - object->m_rcBounds.top);
        object->m_bAtHome = TRUE;
        const int index = IndexOf(&screen, object);
        if (index >= 0) MoveInDrawingOrder(screen, size_t(index), object->m_nHomeIndex);
        object->SetAngle(wnd, 0, 0);
        object->m_bVisible = TRUE;
        object->Invalidate(wnd);
    }
}

void AdvanceOpeningAnimations(CViewObject& screen, HWND wnd, int64_t ms) {
    AnimationWindow window;
    window.wnd = wnd;
    window.lock = &screen.ObjectLock();
    window.screen = &screen;
    window.muted = true;
    window.preview = true;
    const std::vector<CGraphicObject*> runs = PrepareOpening(screen, wnd);
    if (ms < 0) return;
    for (CGraphicObject* object : runs) {
        CAnimationThread record(window, object);
        VirtualClock clock(ms);
        RunRecord(record, clock);
    }
}
