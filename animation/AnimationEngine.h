// The decisions of an animation run, without Win32: when a worker waits, runs, loops, stops and ends; which
// samples of a path move the carried object and how long each move waits; the steps of an animated icon.
// The waits go through AnimationWait, so the same code runs on a real stop event in the player and on a
// virtual clock in previews and tests.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "objects/SplineMath.h"

// Waiting on the stop signal.
class AnimationWait {
public:
    virtual ~AnimationWait() = default;
    // Waits up to `ms` milliseconds; true when the stop signal came (at once, or during the wait).
    virtual bool WaitStop(int64_t ms) = 0;
    // The stop signal, tested without waiting.
    virtual bool StopRequested() = 0;
};

// A clock that only moves when waited on: a wait of w ms advances it by w, unless the stop time comes first,
// where it stops. Deterministic: previews and tests take their times from it.
class VirtualClock : public AnimationWait {
public:
    explicit VirtualClock(int64_t stopAtMs = INT64_MAX) : m_stopAt(stopAtMs) {}
    bool WaitStop(int64_t ms) override;
    bool StopRequested() override { return m_now >= m_stopAt; }
    int64_t Now() const { return m_now; }

private:
    int64_t m_now = 0;
    int64_t m_stopAt;
};

// The settings of a run read from the animated object.
struct AnimationSettings {
    int64_t startDelayMs = 0;
    bool loop = false;
    int64_t loopPauseMs = 0;
    bool purgeSound = false;
    bool restore = false;    // paths: put the carried objects back after the runs
    bool hideAtEnd = false;  // icons: hidden after the first run
};

// What a run does at each stage; the worker supplies it (Win32 objects), tests record it.
class AnimationStages {
public:
    virtual ~AnimationStages() = default;
    // The wait that runs must use (set by RunAnimation before anything else).
    void SetWait(AnimationWait& wait) { m_wait = &wait; }
    AnimationWait& Wait() { return *m_wait; }

    virtual void BeginFirstRun() {}       // the run now counts as running
    virtual void Run(bool first) = 0;     // one run: a path's walk or an icon's sequence
    virtual void PurgeSounds() {}
    virtual void HideAtEnd() {}
    virtual void Restore() {}
    virtual void AfterRun() {}            // per-run clean-up of the thread's temporary resources

private:
    AnimationWait* m_wait = nullptr;
};

// The pause a looping run that waited for nothing takes before it runs again.
inline constexpr int64_t kIdleLoopPauseMs = 20;

// How a worker's life ended.
enum class AnimationEnd {
    BeforeRun,    // stopped during the start delay: no run
    Ran,          // the runs took place, to their end or to a stop
    OutOfMemory,  // memory that could not be obtained ended a stage: the worker ended there as after a stop
};

// A worker's life: start delay (a stop during it ends the worker without a run), the first run, the loop
// (while not stopped: pause, run), restore. A stage that cannot obtain memory (std::bad_alloc) ends the runs
// where they are, as a stop does: no further run, and the end stages (sounds purged, hidden, put back) still
// take place, each whatever became of the others. The caller then posts the end message in every case; the
// object's action follows only a run that was not cut short.
AnimationEnd RunAnimation(const AnimationSettings& settings, AnimationWait& wait, AnimationStages& stages);

// Milliseconds waited before each move, per segment (the node delays): e = steps / divisor;
// d = duration / (e + 1); above 50 it is shortened by 20, below 1 it becomes 1.
std::vector<int32_t> PathStepDelays(std::span<const int32_t> steps, std::span<const int32_t> durations,
                                    int32_t divisor);

// One walk of a path in motion mode: waits each move's segment delay on `wait`, then calls `carry`; a stop
// or a carry that fails ends the walk. Returns the segment on which the walk ended early, or -1 when it
// reached the end.
int TracePathMotion(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes,
                    std::span<const int32_t> stepDelays, int divisor, AnimationWait& wait,
                    const std::function<bool(const SplineMotionFilter::Move&)>& carry);

// One run of an animated icon's sequence: for each step b, `setStep`(b), the step's delay, then `showStep`(b);
// a stop during a delay leaves the sequence; at the end the step is 0 again. Returns false when stopped.
bool PlayFrameSequence(std::span<const int64_t> stepDelaysMs, AnimationWait& wait,
                       const std::function<void(int)>& setStep, const std::function<void(int)>& showStep);

// Whether an animated icon's first run begins with its sound: when the media pass would keep the name, a
// sound file of the wave kind (WAV, MID, MP3 or RMI) that exists. How it is played then depends on its kind.
bool IconRunPlaysSound(std::string_view file);

// Moves element `from` of a drawing-order list to index `to`: taken out, then inserted before the element
// that is then at `to`, or appended when there is none. Out-of-range `from` leaves the list as it is.
template <typename List>
void MoveToIndex(List& list, size_t from, int to) {
    if (from >= list.size()) return;
    auto item = std::move(list[from]);
    list.erase(list.begin() + std::ptrdiff_t(from));
    if (to >= 0 && size_t(to) < list.size())
        list.insert(list.begin() + to, std::move(item));
    else
        list.push_back(std::move(item));
}
