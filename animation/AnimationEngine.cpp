/*
 * Drives the timing of an animation as plain control flow. RunAnimation wraps the caller's wait in
 * a counter, hands it to the stages and calls them in order; TracePathMotion and PlayFrameSequence
 * wait between moves or frames on the wait they are given. A stop comes back as a true result from
 * WaitStop and ends the walk, sequence or loop. Runs must wait through the stages' Wait(), or they
 * are taken for idle ones.
 */
#include "animation/AnimationEngine.h"

#include <algorithm>
#include <new>
#include <utility>

#include "document/MediaPaths.h"

bool VirtualClock::WaitStop(int64_t ms) {
    if (m_now >= m_stopAt) return true;
    const int64_t wait = std::max<int64_t>(ms, 0);
    // Comparing with the time left avoids an overflow of m_now + wait. Reaching the stop time
    // exactly counts as stopped: at 90 with a stop at 100, a wait of 10 returns true.
    if (wait >= m_stopAt - m_now) {
        m_now = m_stopAt;
        return true;
    }
    m_now += wait;
    return false;
}

namespace {

// Adds up the time the runs asked to wait, so that the loop knows a run that took none.
class TimedWait : public AnimationWait {
public:
    explicit TimedWait(AnimationWait& inner) : m_inner(inner) {}
    bool WaitStop(int64_t ms) override {
        m_waited += std::max<int64_t>(ms, 0);
        return m_inner.WaitStop(ms);
    }
    bool StopRequested() override { return m_inner.StopRequested(); }
    int64_t TakeWaited() { return std::exchange(m_waited, 0); }

private:
    AnimationWait& m_inner;
    int64_t m_waited = 0;
};

}  // namespace

AnimationEnd RunAnimation(const AnimationSettings& settings, AnimationWait& outer, AnimationStages& stages) {
    TimedWait wait(outer);
    // This wait is a local object, so the stages must not use Wait() once RunAnimation has
    // returned.
    stages.SetWait(wait);
    if (wait.WaitStop(std::max<int64_t>(settings.startDelayMs, 0))) return AnimationEnd::BeforeRun;
    // Drops the start delay from the count; otherwise a first run without waits would not look
    // idle.
    wait.TakeWaited();
    bool cutShort = false;
    // Only a failed allocation is caught; another exception leaves RunAnimation and skips the
    // remaining stages.
    const auto attempt = [&cutShort](auto&& stage) {
        try {
            stage();
        } catch (const std::bad_alloc&) {
            cutShort = true;
        }
    };
    stages.BeginFirstRun();
    attempt([&] { stages.Run(true); });
    int64_t runWaited = wait.TakeWaited();
    if (settings.purgeSound) attempt([&] { stages.PurgeSounds(); });
    if (settings.hideAtEnd) attempt([&] { stages.HideAtEnd(); });
    attempt([&] { stages.AfterRun(); });
    if (settings.loop) {
        while (!cutShort && !wait.StopRequested()) {
            // A run that waited for nothing (no steps, delays of 0) would otherwise repeat without a pause
            // and hold a core (or, on a virtual clock, never let time pass).
            const int64_t pause = settings.loopPauseMs > 0 ? settings.loopPauseMs
                                  : runWaited == 0      ? kIdleLoopPauseMs
                                                        : 0;
            // With no loop pause set, a run that waited 300 ms repeats at once and one that waited
            // 0 pauses for 20 ms. When the pause is 0, the loop condition is what notices a stop.
            if (pause > 0 && wait.WaitStop(pause)) break;
            wait.TakeWaited();
            attempt([&] { stages.Run(false); });
            runWaited = wait.TakeWaited();
            attempt([&] { stages.AfterRun(); });
            if (settings.purgeSound) attempt([&] { stages.PurgeSounds(); });
        }
    }
    if (settings.restore) attempt([&] { stages.Restore(); });
    return cutShort ? AnimationEnd::OutOfMemory : AnimationEnd::Ran;
}

std::vector<int32_t> PathStepDelays(std::span<const int32_t> steps, std::span<const int32_t> durations,
                                    int32_t divisor) {
    // Segments beyond the shorter list get no delay; TracePathMotion waits 1 ms per move on those.
    const size_t n = std::min(steps.size(), durations.size());
    std::vector<int32_t> delays(n);
    for (size_t i = 0; i < n; ++i) delays[i] = SplineStepDelay(steps[i], divisor, durations[i]);
    return delays;
}

int TracePathMotion(std::span<const SplinePoint> points, std::span<const SplineNodeTangent> nodes,
                    std::span<const int32_t> stepDelays, int divisor, AnimationWait& wait,
                    const std::function<bool(const SplineMotionFilter::Move&)>& carry) {
    SplineMotionFilter filter(divisor);
    int stoppedOn = -1;
    TraceSplineSamples(points, nodes, [&](const SplineSample& s) {
        const auto move = filter.Next(s);
        if (!move) return true;
        const size_t b = size_t(s.segment);
        // A segment without a computed delay (step counts never taken) still yields between moves.
        const int64_t delay = b < stepDelays.size() ? stepDelays[b] : 1;
        // The wait comes first, so a stop during it leaves this move undone.
        if (wait.WaitStop(delay) || !carry(*move)) {
            stoppedOn = s.segment;
            return false;
        }
        return true;
    });
    return stoppedOn;
}

bool PlayFrameSequence(std::span<const int64_t> stepDelaysMs, AnimationWait& wait,
                       const std::function<void(int)>& setStep, const std::function<void(int)>& showStep) {
    bool completed = true;
    for (size_t b = 0; b < stepDelaysMs.size(); ++b) {
        // Delays of 100 and 50 give setStep(0), wait 100, showStep(0), setStep(1), wait 50,
        // showStep(1); a stop in the second wait skips showStep(1).
        setStep(int(b));
        if (wait.WaitStop(stepDelaysMs[b])) {
            completed = false;
            break;
        }
        showStep(int(b));
    }
    // Resets the step after a stop too. With no delays neither callback runs and the result is
    // true.
    if (!stepDelaysMs.empty()) setStep(0);
    return completed;
}

bool IconRunPlaysSound(std::string_view file) { return IsMediaFile(file, MediaKind::Wave); }
