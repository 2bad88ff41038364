// The animation workers of a window: start, end message, stop without deadlock.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>

#include "animation/AnimationRunner.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicObject.h"
#include "tests/core/ani_bytes.h"

namespace {

// A window of this thread, its stop event and semaphores, and a runner attached to them.
struct RunnerFixture {
    UniqueWindow wnd{CreateWindowW(L"STATIC", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)};
    UniqueKernelHandle stop{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueKernelHandle finish{CreateSemaphoreW(nullptr, 0, 100, nullptr)};
    UniqueKernelHandle paint{CreateSemaphoreW(nullptr, 1, 100, nullptr)};
    CriticalSection lock;
    const UINT endMessage = RegisterWindowMessageW(L"ENDANIMATION");
    CAnimationRunner runner;

    RunnerFixture() {
        AnimationWindow w;
        w.wnd = wnd.get();
        w.endMessage = endMessage;
        w.stopEvent = stop.get();
        w.finishSemaphore = finish.get();
        w.paintSemaphore = paint.get();
        w.lock = &lock;
        runner.Attach(w);
    }

    // Takes the next end message off the queue; its record, or 0 when none came within `ms`.
    LPARAM NextEnd(DWORD ms) {
        const DWORD until = GetTickCount() + ms;
        MSG msg;
        for (;;) {
            if (PeekMessageW(&msg, wnd.get(), endMessage, endMessage, PM_REMOVE)) return msg.lParam;
            if (LONG(until - GetTickCount()) <= 0) return 0;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_POSTMESSAGE);
        }
    }
};

std::unique_ptr<CGraphicObject> Path(int startDelay) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
    r.m_nID = 7;
    r.m_nStartDelay = startDelay;
    return CreateGraphicObject(r);
}

TEST(AnimationRunner, StopDuringTheStartDelayEndsAtOnceWithoutARun) {
    RunnerFixture f;
    // A delay of a minute against a bound of 20 s: a stop that waited shows even on a busy machine.
    auto path = Path(60000);
    ASSERT_TRUE(f.runner.Start(path.get()));
    EXPECT_FALSE(f.runner.IsAnimationRunning(path.get())) << "a run in its start delay does not count";
    const DWORD t0 = GetTickCount();
    f.runner.StopAll();
    EXPECT_LT(GetTickCount() - t0, 20000u) << "the stop does not wait for the delay";
    EXPECT_EQ(f.runner.Count(), 0u);
    EXPECT_EQ(WaitForSingleObject(f.finish.get(), 0), DWORD(WAIT_OBJECT_0)) << "the worker released once";
    // Its end message names a record the runner has freed: left alone.
    const LPARAM late = f.NextEnd(10000);
    ASSERT_NE(late, 0);
    bool ran = false;
    EXPECT_FALSE(f.runner.Finish(late, [&](CGraphicObject*) { ran = true; }));
    EXPECT_FALSE(ran);
}

TEST(AnimationRunner, EndActionRunsWhileTheFinishedRunStillCounts) {
    RunnerFixture f;
    auto path = Path(0);
    ASSERT_TRUE(f.runner.Start(path.get()));
    const LPARAM record = f.NextEnd(30000);
    ASSERT_NE(record, 0);
    CGraphicObject* seen = nullptr;
    bool refused = false;
    EXPECT_TRUE(f.runner.Finish(record, [&](CGraphicObject* o) {
        seen = o;
        // An action that starts its own path again is refused: the run still counts.
        refused = f.runner.IsAnimationRunning(o);
    }));
    EXPECT_EQ(seen, path.get());
    EXPECT_TRUE(refused);
    EXPECT_EQ(f.runner.Count(), 0u);
    EXPECT_FALSE(f.runner.IsAnimationRunning(path.get()));
}

TEST(AnimationRunner, StopWaitsForWorkersInsideCallsOnTheWindowAndPastTheSemaphoreLimit) {
    RunnerFixture f;
    auto path = Path(0);
    // More runs than the finish semaphore can count, all ended with nobody reading their messages...
    f.runner.SetBody([&f](CAnimationThread& r) {
        r.m_bStarting = false;
        ReleaseSemaphore(f.finish.get(), 1, nullptr);
    });
    for (int i = 0; i < 120; ++i) ASSERT_TRUE(f.runner.Start(path.get()));
    // ...and workers that, once stopped, send to the window and wait for its answer.
    std::atomic<int> answered{0};
    f.runner.SetBody([&f, &answered](CAnimationThread& r) {
        r.m_bStarting = false;
        WaitForSingleObject(f.stop.get(), INFINITE);
        SendMessageW(f.wnd.get(), WM_NULL, 0, 0);
        ++answered;
    });
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.runner.Start(path.get()));
    EXPECT_TRUE(f.runner.IsAnimationRunning(path.get()));
    f.runner.StopAll();  // a deadlock hangs the test here
    EXPECT_EQ(answered.load(), 3);
    EXPECT_EQ(f.runner.Count(), 0u);
}

TEST(AnimationRunner, LoopingIconStopsWithinAStepAndStartsItsSequenceAgain) {
    RunnerFixture f;
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicAniIcon);
    r.m_nID = 3;
    r.m_bLoop = 1;
    r.m_nLoopPause = 500;
    auto object = CreateGraphicObject(r);
    auto* icon = dynamic_cast<CGraphicAniIcon*>(object.get());
    ASSERT_NE(icon, nullptr);
    // Three steps of a minute each (3600 sixtieths): a stop that waited for a step would show.
    std::string bytes = AniFileBytes(3);
    const size_t rate = 8 + 4 + 8 + 7 * 4;
    bytes[rate] = char(3600 & 0xFF);
    bytes[rate + 1] = char(3600 >> 8);
    ASSERT_TRUE(icon->m_reader.Parse(reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size())));
    ASSERT_EQ(icon->m_reader.GetStepDuration(0), 60000u);

    ASSERT_TRUE(f.runner.Start(icon));
    for (int i = 0; i < 2000 && !f.runner.IsAnimationRunning(icon); ++i) Sleep(10);
    EXPECT_TRUE(f.runner.IsAnimationRunning(icon));
    const DWORD t0 = GetTickCount();
    f.runner.StopAll();
    EXPECT_LT(GetTickCount() - t0, 20000u);
    EXPECT_EQ(icon->m_nStep, 0);
}

}  // namespace
