#include "animation/AnimationThread.h"

#include <mmsystem.h>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "actions/Sound.h"
#include "animation/AnimationEngine.h"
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

// Under the animation lock.
CGraphicObject* FindObject(CViewObject* screen, int id) {
    if (!screen || id == -1) return nullptr;
    for (const auto& object : screen->m_listObjects)
        if (object->m_nID == id) return object.get();
    return nullptr;
}

int IndexOf(CViewObject* screen, const CGraphicObject* object) {
    for (size_t i = 0; i < screen->m_listObjects.size(); ++i)
        if (screen->m_listObjects[i].get() == object) return int(i);
    return -1;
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

class PathRun final : public RunStages {
public:
    PathRun(CAnimationThread& record, CGraphicSpline& path) : RunStages(record), m_path(path) {
        m_points = path.CurvePoints();
        m_nodes = path.CurveNodes();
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
                            return CarryStep(m.segment, m.pixel, m.firstOfSegment, m.angle);
                        });
    }

    void Restore() override {
        if (!Frozen()) RestoreCarriedObjects();
    }

private:
    // One move of the carried object: the turned picture made first, then hide, turn, move, show and
    // re-order under the paint semaphore and the lock, then the node's sound.
    bool CarryStep(int b, SplinePoint s, bool first, int direction) {
        if (Wait().StopRequested()) return false;
        const CNodeSpline& node = m_path.m_pNodes[size_t(b)];
        const int angle = node.m_bRotate ? direction : 0;

        std::unique_ptr<CDib> turned;
        if (CGraphicObject* target = LockedTurnTarget(node.m_nObjectID, angle)) {
            int step = 0;
            {
                CriticalSection::Lock lock(Lock());
                if (auto* icon = dynamic_cast<CGraphicAniIcon*>(target)) step = icon->m_nStep;
            }
            turned = target->MakeAnglePicture(angle, step);
        }

        HANDLE gate[2] = {m_w.stopEvent, m_w.paintSemaphore};
        if (m_w.paintSemaphore) {
            const DWORD got = m_w.stopEvent ? WaitForMultipleObjects(2, gate, FALSE, INFINITE)
                                            : WaitForSingleObject(m_w.paintSemaphore, INFINITE) + 1;
            if (got != WAIT_OBJECT_0 + 1) return false;
        }
        std::unique_ptr<CDib> replaced;
        bool ok;
        {
            CriticalSection::Lock lock(Lock());
            ok = MoveCarriedObject(node, m_path.m_rcBounds.left + s.x, m_path.m_rcBounds.top + s.y, angle, turned,
                                   replaced);
            if (ok && first) ok = ApplyZOrder(node);
        }
        if (m_w.paintSemaphore) ReleaseSemaphore(m_w.paintSemaphore, 1, nullptr);
        replaced.reset();
        turned.reset();
        if (!ok || !first) return ok;
        return PlayNodeSound(node);
    }

    // The object a move will turn to a new angle, or null.
    CGraphicObject* LockedTurnTarget(int id, int angle) {
        CriticalSection::Lock lock(Lock());
        CGraphicObject* object = FindObject(m_w.screen, id);
        return object && object->m_nAppliedAngle != angle ? object : nullptr;
    }

    // Under the paint semaphore and the lock.
    bool MoveCarriedObject(const CNodeSpline& node, int x, int y, int angle, std::unique_ptr<CDib>& turned,
                           std::unique_ptr<CDib>& replaced) {
        if (node.m_nObjectID == -1) return true;
        if (Wait().StopRequested()) return false;
        CGraphicObject* object = FindObject(m_w.screen, node.m_nObjectID);
        if (!object) return true;
        const int ox = object->m_rcBounds.left, oy = object->m_rcBounds.top;
        if (node.m_nObjectID != m_path.m_nCarriedID) {
            // The object of the previous segment stays hidden where it stopped.
            CGraphicObject* previous = FindObject(m_w.screen, m_path.m_nCarriedID);
            if (previous && !Wait().StopRequested() && previous->m_bVisible) {
                previous->m_bVisible = FALSE;
                previous->Invalidate(m_w.wnd);
            }
            m_path.m_nCarriedID = node.m_nObjectID;
        }
        if (Wait().StopRequested()) return false;
        if (angle != object->m_nAppliedAngle) {
            // Made outside the lock for this angle; made here only if another worker turned it meanwhile.
            if (!turned) {
                const auto* icon = dynamic_cast<CGraphicAniIcon*>(object);
                turned = object->MakeAnglePicture(angle, icon ? icon->m_nStep : 0);
            }
            replaced = object->ApplyAngle(m_w.wnd, angle, std::move(turned));
        } else {
            object->m_nAngle = angle;
        }
        const int w = object->m_rcHome.right - object->m_rcHome.left;
        const int h = object->m_rcHome.bottom - object->m_rcHome.top;
        const SplinePoint anchor = SplineAnchorOffset(w, h, node.m_ptAnchor.x, node.m_ptAnchor.y, angle);
        object->MoveBy(m_w.wnd, x - anchor.x - ox, y - anchor.y - oy);
        if (!Wait().StopRequested() && !object->m_bVisible) {
            object->m_bVisible = TRUE;
            object->Invalidate(m_w.wnd);
        }
        object->m_bAtHome = FALSE;
        return true;
    }

    // Under the paint semaphore and the lock.
    bool ApplyZOrder(const CNodeSpline& node) {
        if (node.m_nObjectID == -1) return true;
        if (Wait().StopRequested()) return false;
        CGraphicObject* object = FindObject(m_w.screen, node.m_nObjectID);
        if (!object) return true;
        const int index = IndexOf(m_w.screen, object);
        if (index < 0 || node.m_nZOrder == -1) return true;
        MoveToIndex(m_w.screen->m_listObjects, size_t(index), node.m_nZOrder);
        // What it covers has changed.
        object->Invalidate(m_w.wnd);
        return true;
    }

    bool PlayNodeSound(const CNodeSpline& node) {
        if (node.m_strSound.empty()) return true;
        if (Wait().StopRequested()) return false;
        PlayRunSound(m_w, node.m_strSound, node.m_bSoundLoop != 0);
        return true;
    }

    // Puts a picture back: home place only when `move`, then its home index, unturned and visible.
    void BringHome(CGraphicObject* object, bool move) {
        std::unique_ptr<CDib> unturned =
            object->m_nAppliedAngle != 0 ? object->MakeAnglePicture(0, 0) : nullptr;
        std::unique_ptr<CDib> replaced;
        {
            CriticalSection::Lock lock(Lock());
            if (object->m_bAtHome) return;
            if (move) {
                object->MoveBy(m_w.wnd, object->m_ptHome.x - object->m_rcBounds.left,
                               object->m_ptHome.y - object->m_rcBounds.top);
                object->m_bAtHome = TRUE;
            }
            const int index = IndexOf(m_w.screen, object);
            if (index >= 0) MoveToIndex(m_w.screen->m_listObjects, size_t(index), object->m_nHomeIndex);
            if (object->m_nAppliedAngle != 0)
                replaced = object->ApplyAngle(m_w.wnd, 0, unturned ? std::move(unturned) : object->MakeAnglePicture(0, 0));
            object->m_nAngle = 0;
            object->m_bVisible = TRUE;
            object->Invalidate(m_w.wnd);
        }
    }

    void RestoreCarriedObjects() {
        const size_t segments = m_path.m_pNodes.empty() ? 0 : m_path.m_pNodes.size() - 1;
        if (m_path.m_bCarriesAniIcon) {
            if (segments == 0) return;
            CGraphicObject* object;
            {
                CriticalSection::Lock lock(Lock());
                object = FindObject(m_w.screen, m_path.m_pNodes[0].m_nObjectID);
            }
            if (object && object->m_nType == 11) BringHome(object, true);
            return;
        }
        for (size_t i = 0; i < segments; ++i) {
            CGraphicObject* object;
            {
                CriticalSection::Lock lock(Lock());
                object = FindObject(m_w.screen, m_path.m_pNodes[i].m_nObjectID);
            }
            // Only the last segment's picture goes home; the others reappear where they stopped.
            if (object && object->m_nType == 7) BringHome(object, i + 1 == segments);
        }
    }

    CGraphicSpline& m_path;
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
        if (first && IsAniSound(m_icon.m_strAniSound)) PlayRunSound(m_w, m_icon.m_strAniSound, false);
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
    static bool IsAniSound(const std::string& file) {
        return IsWaveFile(file) && GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    CGraphicAniIcon& m_icon;
    std::vector<int64_t> m_delays;
};

}  // namespace

namespace {

// The runs of one record, waiting on `wait`.
void RunRecord(CAnimationThread& record, AnimationWait& wait) {
    const AnimationWindow& window = record.m_window;
    CGraphicObject& object = *record.m_pObject;

    AnimationSettings settings;
    settings.startDelayMs = object.m_nStartDelay;
    settings.loop = object.m_bLoop != 0;
    settings.loopPauseMs = object.m_nLoopPause;
    settings.purgeSound = object.m_bPurgeSound != 0;

    if (window.lock) {
        if (auto* path = dynamic_cast<CGraphicSpline*>(&object)) {
            settings.restore = path->m_bRestore != 0;
            PathRun run(record, *path);
            RunAnimation(settings, wait, run);
        } else if (auto* icon = dynamic_cast<CGraphicAniIcon*>(&object)) {
            settings.hideAtEnd = icon->m_bHideAtEnd != 0;
            IconRun run(record, *icon);
            RunAnimation(settings, wait, run);
        } else {
            // Nothing to animate: the run ends at once, its action still runs.
            wait.WaitStop(settings.startDelayMs);
            record.m_bStarting = false;
        }
    }
}

}  // namespace

void AnimationThreadProc(CAnimationThread& record) {
    const AnimationWindow window = record.m_window;
    const int objectId = record.m_pObject->m_nID;
    StopEventWait wait(window.stopEvent);
    RunRecord(record, wait);

    // The record is not touched after this message: the window frees it when the message arrives.
    if (window.wnd && window.endMessage)
        PostMessageA(window.wnd, window.endMessage, WPARAM(objectId), reinterpret_cast<LPARAM>(&record));
    if (window.finishSemaphore) ReleaseSemaphore(window.finishSemaphore, 1, nullptr);
}

void CountPathSteps(CGraphicSpline& path) {
    const std::vector<int32_t> steps = SplineCountSteps(path.CurvePoints(), path.CurveNodes());
    for (size_t i = 0; i < steps.size() && i < path.m_pNodes.size(); ++i) path.m_pNodes[i].m_nSteps = steps[i];
}

void PlaceCarriedObjects(CGraphicSpline& path, CViewObject& screen, HWND wnd, CriticalSection& lock) {
    for (size_t i = 0; i + 1 < path.m_pNodes.size(); ++i) {
        CriticalSection::Lock hold(lock);
        CGraphicObject* object = FindObject(&screen, path.m_pNodes[i].m_nObjectID);
        if (!object || object->m_nType != 7) continue;
        object->MoveBy(wnd, object->m_ptHome.x - object->m_rcBounds.left, object->m_ptHome.y - object->m_rcBounds.top);
        object->m_bAtHome = TRUE;
        const int index = IndexOf(&screen, object);
        if (index >= 0) MoveToIndex(screen.m_listObjects, size_t(index), object->m_nHomeIndex);
        object->SetAngle(wnd, 0, 0);
        object->m_bVisible = TRUE;
        object->Invalidate(wnd);
    }
}

void PrepareOpeningAnimations(CViewObject& screen, HWND wnd, CriticalSection& lock,
                              const std::function<void(CGraphicObject*)>& start) {
    // Placing carried pictures re-orders the list: walk a copy of it.
    std::vector<CGraphicObject*> objects;
    for (const auto& object : screen.m_listObjects) objects.push_back(object.get());
    for (CGraphicObject* object : objects) {
        if (auto* path = dynamic_cast<CGraphicSpline*>(object); path && object->m_nKind == 5) {
            CountPathSteps(*path);
            PlaceCarriedObjects(*path, screen, wnd, lock);
            if (path->m_bAutoStart) start(path);
        } else if (auto* icon = dynamic_cast<CGraphicAniIcon*>(object); icon && object->m_nKind == 6) {
            icon->m_bVisible = TRUE;
            icon->m_nStep = 0;
            icon->ResetFrames(wnd);
            if (icon->m_bAutoStart) start(icon);
        }
    }
}

void AdvanceOpeningAnimations(CViewObject& screen, HWND wnd, int64_t ms) {
    CriticalSection lock;
    AnimationWindow window;
    window.wnd = wnd;
    window.lock = &lock;
    window.screen = &screen;
    window.muted = true;
    window.preview = true;
    std::vector<CGraphicObject*> runs;
    PrepareOpeningAnimations(screen, wnd, lock, [&](CGraphicObject* object) { runs.push_back(object); });
    if (ms < 0) return;
    for (CGraphicObject* object : runs) {
        CAnimationThread record(window, object);
        VirtualClock clock(ms);
        RunRecord(record, clock);
    }
}
