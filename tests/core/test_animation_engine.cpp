// The decisions of an animation run on a virtual clock: start delay, runs, loop, stop; path timing and moves;
// icon steps; drawing-order moves. One test runs a worker on a real thread (built under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "animation/AnimationEngine.h"
#include "document/MediaPaths.h"

namespace {

// Records each stage with the virtual time it happened at; a run waits `runMs` in steps of 100 ms. The stage
// named `failIn` (once) cannot obtain memory: half way through a run, at once in the others.
class Recorder : public AnimationStages {
public:
    Recorder(VirtualClock& clock, int64_t runMs, std::string failIn = {})
        : m_clock(clock), m_runMs(runMs), m_failIn(std::move(failIn)) {}
    void BeginFirstRun() override { Log("begin"); }
    void Run(bool first) override {
        const char* what = first ? "run1" : "run";
        Log(what);
        for (int64_t t = 0; t < m_runMs; t += 100) {
            if (t >= m_runMs / 2) FailIf(what);
            if (Wait().WaitStop(std::min<int64_t>(100, m_runMs - t))) return;
        }
    }
    void PurgeSounds() override { Log("purge"), FailIf("purge"); }
    void HideAtEnd() override { Log("hide"), FailIf("hide"); }
    void Restore() override { Log("restore"), FailIf("restore"); }
    std::string log;

private:
    void Log(const char* what) { log += std::string(log.empty() ? "" : " ") + what + "@" + std::to_string(m_clock.Now()); }
    void FailIf(const char* what) {
        if (m_failIn != what) return;
        m_failIn.clear();
        log += "!";
        throw std::bad_alloc();
    }
    VirtualClock& m_clock;
    int64_t m_runMs;
    std::string m_failIn;
};

TEST(AnimationEngine, WorkerLifeOnAVirtualClock) {
    struct Case {
        const char* name;
        AnimationSettings settings;
        int64_t runMs, stopAt;
        bool ran;
        const char* log;
    };
    const Case cases[] = {
        {"stop during the start delay: no run", {3000}, 300, 1000, false, ""},
        {"one run after the delay, then restore", {500, false, 0, true, true}, 300, 10000, true,
         "begin@500 run1@500 purge@800 restore@800"},
        {"hide only after the first run", {0, true, 500, false, false, true}, 300, 2000, true,
         "begin@0 run1@0 hide@300 run@800 run@1600"},
        {"a stop during a loop pause leaves the loop and still restores", {0, true, 500, false, true}, 300, 1000,
         true, "begin@0 run1@0 run@800 restore@1000"},
        {"a stop during a run ends that run", {0, true, 0, true}, 300, 450, true,
         "begin@0 run1@0 purge@300 run@300 purge@450"},
        {"runs that wait for nothing loop with a pause", {0, true, 0}, 0, 50, true, "begin@0 run1@0 run@20 run@40"},
    };
    for (const Case& c : cases) {
        VirtualClock clock(c.stopAt);
        Recorder rec(clock, c.runMs);
        EXPECT_EQ(RunAnimation(c.settings, clock, rec) == AnimationEnd::Ran, c.ran) << c.name;
        EXPECT_EQ(rec.log, c.log) << c.name;
    }
}

// Memory that cannot be obtained in any stage ends the worker as a stop would at that point: no run after it,
// every end stage still tried, and the end is told apart so that no action follows.
TEST(AnimationEngine, MemoryThatFailsEndsTheWorkerAsAStopDoes) {
    struct Case {
        const char* failIn;
        const char* log;
    };
    // Looping with a pause of 500 ms, purging, hiding, restoring; runs of 300 ms; nobody stops it.
    const AnimationSettings settings{0, true, 500, true, true, true};
    const Case cases[] = {
        {"run1", "begin@0 run1@0! purge@200 hide@200 restore@200"},
        {"run", "begin@0 run1@0 purge@300 hide@300 run@800! purge@1000 restore@1000"},
        {"purge", "begin@0 run1@0 purge@300! hide@300 restore@300"},
        {"hide", "begin@0 run1@0 purge@300 hide@300! restore@300"},
        {"restore", "begin@0 run1@0 purge@300 hide@300 run@800 purge@1100 run@1600 purge@1900 restore@2000!"},
    };
    for (const Case& c : cases) {
        VirtualClock clock(2000);
        Recorder rec(clock, 300, c.failIn);
        EXPECT_EQ(RunAnimation(settings, clock, rec), AnimationEnd::OutOfMemory) << c.failIn;
        EXPECT_EQ(rec.log, c.log) << c.failIn;
    }
}

TEST(AnimationEngine, NodeStepDelays) {
    const std::vector<int32_t> steps = {92, 100, 59, 1199, 5, 92, 92};
    const std::vector<int32_t> durations = {1000, 1000, 1000, 1000, 1000, 300, 0};
    const std::vector<int32_t> expected = {42, 38, 80, 5, 980, 18, 1};
    EXPECT_EQ(PathStepDelays(steps, durations, 6), expected);
}

TEST(AnimationEngine, PathMovesWaitTheirSegmentDelayAndStopOnTheStopSignal) {
    const std::vector<SplinePoint> line = {{0, 0}, {100, 0}, {200, 0}};
    const std::vector<SplineNodeTangent> nodes(3);
    const std::vector<int32_t> delays = PathStepDelays(SplineCountSteps(line, nodes), std::vector<int32_t>{1000, 1000}, 6);
    ASSERT_EQ(delays, (std::vector<int32_t>{42, 38}));

    struct Moved {
        int64_t at;
        int segment, x;
        bool first;
    };
    VirtualClock clock;
    std::vector<Moved> moves;
    EXPECT_EQ(TracePathMotion(line, nodes, delays, 6, clock,
                              [&](const SplineMotionFilter::Move& m) {
                                  moves.push_back({clock.Now(), m.segment, m.pixel.x, m.firstOfSegment});
                                  return true;
                              }),
              -1);
    ASSERT_GE(moves.size(), 4u);
    // The first move waits segment 0's delay and goes to the second distinct pixel.
    EXPECT_EQ(moves[0].at, 42);
    EXPECT_EQ(moves[0].x, 1);
    EXPECT_TRUE(moves[0].first);
    int64_t previous = 0;
    int firstsOfSegment1 = 0;
    for (const Moved& m : moves) {
        EXPECT_EQ(m.at - previous, m.segment == 0 ? 42 : 38) << "at x = " << m.x;
        previous = m.at;
        if (m.segment == 1 && m.first) ++firstsOfSegment1;
    }
    EXPECT_EQ(firstsOfSegment1, 1);

    // Stopped at 1000 ms: the walk ends in the segment it had reached, with no move after the stop.
    VirtualClock stopped(1000);
    int64_t lastMove = -1;
    const int segment = TracePathMotion(line, nodes, delays, 6, stopped, [&](const SplineMotionFilter::Move&) {
        lastMove = stopped.Now();
        return true;
    });
    EXPECT_EQ(segment, moves[size_t(std::find_if(moves.begin(), moves.end(), [](const Moved& m) { return m.at > 1000; }) - moves.begin())].segment);
    EXPECT_LE(lastMove, 1000);

    // A carry that fails ends the walk on its segment.
    VirtualClock clock2;
    EXPECT_EQ(TracePathMotion(line, nodes, delays, 6, clock2, [](const SplineMotionFilter::Move& m) { return m.segment == 0; }), 1);
}

TEST(AnimationEngine, IconSequenceSteps) {
    struct Case {
        const char* name;
        std::vector<int64_t> delays;
        int64_t stopAt;
        bool completed;
        const char* log;
        int64_t endsAt;
    };
    const Case cases[] = {
        {"step times 100, 16, 0", {100, 16, 0}, 10000, true, "set0 show0@100 set1 show1@116 set2 show2@116 set0", 116},
        {"a stop within a step's delay: that step is not shown, the sequence starts again at 0", {100, 16, 0}, 50,
         false, "set0 set0", 50},
        {"no steps: nothing happens", {}, 10000, true, "", 0},
    };
    for (const Case& c : cases) {
        VirtualClock clock(c.stopAt);
        std::string log;
        auto add = [&](const std::string& s) { log += (log.empty() ? "" : " ") + s; };
        const bool completed = PlayFrameSequence(
            c.delays, clock, [&](int b) { add("set" + std::to_string(b)); },
            [&](int b) { add("show" + std::to_string(b) + "@" + std::to_string(clock.Now())); });
        EXPECT_EQ(completed, c.completed) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        EXPECT_EQ(clock.Now(), c.endsAt) << c.name;
    }
}

TEST(AnimationEngine, IconSoundPlaysWhateverSoundTheMediaPassKeeps) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() /
                          ("autorun_icon_sound_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(root / "Sounds");
    for (const char* f : {"run.wav", "Tune.MID", "theme.Mp3", "song.rmi", "notes.txt"})
        std::ofstream(root / "Sounds" / f) << "x";
    const std::string sounds = MediaFolder(root.string() + "/", SOUNDS_FOLDER);
    const struct {
        const char* name;
        bool plays;
    } cases[] = {
        {"run.wav", true},   {"tune.mid", true},  {"THEME.MP3", true}, {"song.rmi", true},
        {"gone.wav", false}, {"gone.mid", false}, {"notes.txt", false},
    };
    for (const auto& c : cases) {
        const std::string path = sounds + c.name;
        EXPECT_EQ(IconRunPlaysSound(path), c.plays) << c.name;
        // The media pass keeps exactly the names the run plays.
        std::string stored = c.name;
        EXPECT_EQ(ResolveMediaName(stored, sounds, MediaKind::Wave), c.plays) << c.name;
    }
    EXPECT_FALSE(IconRunPlaysSound(""));
    fs::remove_all(root);
}

TEST(AnimationEngine, MoveToIndexInTheDrawingOrder) {
    struct Case {
        size_t from;
        int to;
        std::string order;
    };
    const Case cases[] = {
        {2, 0, "CABD"},   // z-order 0: to the front of the list, painted first
        {0, 2, "BCAD"},   // inserted before the element then at index 2
        {1, 3, "ACDB"},   // no element at 3 once shortened: appended
        {1, 99, "ACDB"},
        {3, -1, "ABCD"},  // appended (it was already last)
        {7, 0, "ABCD"},   // not in the list: unchanged
    };
    for (const Case& c : cases) {
        std::vector<char> list = {'A', 'B', 'C', 'D'};
        MoveToIndex(list, c.from, c.to);
        EXPECT_EQ(std::string(list.begin(), list.end()), c.order) << c.from << " -> " << c.to;
    }
}

// A stop signal on real threads, as the player's stop event works.
class ThreadStop : public AnimationWait {
public:
    bool WaitStop(int64_t ms) override {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopped; });
    }
    bool StopRequested() override {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    void Stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stopped = false;
};

TEST(AnimationEngine, LoopingWorkersStopWithinOneStepWhileTheirObjectsAreRead) {
    // Workers step shared state under a lock while this thread reads it; the stop ends every worker at its
    // next wait. Long delays, so that ending at once shows the stop cut the wait short.
    struct Shared {
        std::mutex lock;
        int step = 0;
    } shared;
    ThreadStop stop;
    class IconRuns : public AnimationStages {
    public:
        explicit IconRuns(Shared& s) : m_s(s) {}
        void Run(bool) override {
            const std::vector<int64_t> delays = {2, 60000, 3};
            PlayFrameSequence(
                delays, Wait(), [this](int b) { std::lock_guard g(m_s.lock); m_s.step = b; },
                [this](int) { std::lock_guard g(m_s.lock); ++m_s.step; });
        }

    private:
        Shared& m_s;
    };
    std::vector<std::thread> workers;
    std::vector<std::unique_ptr<IconRuns>> runs;
    for (int i = 0; i < 4; ++i) {
        runs.push_back(std::make_unique<IconRuns>(shared));
        workers.emplace_back([&stop, run = runs.back().get()] {
            AnimationSettings loop{0, true, 60000};
            RunAnimation(loop, stop, *run);
        });
    }
    for (int i = 0; i < 200; ++i) {
        std::lock_guard g(shared.lock);
        EXPECT_GE(shared.step, 0);
    }
    const auto t0 = std::chrono::steady_clock::now();
    stop.Stop();
    for (auto& w : workers) w.join();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20)) << "the stop waited out a delay";
    EXPECT_EQ(shared.step, 0) << "each stopped sequence starts again at step 0";
}

}  // namespace
