// What a path's worker decides about the objects it carries (animation/PathCarry.h), against a fake screen:
// where a step puts an object, which ones it hides, shows and re-orders, what goes home at the end; and the
// same decisions on real threads sharing one screen (built under ThreadSanitizer too), every access to the
// screen checked to be made under its lock by the thread holding it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <numeric>
#include <thread>
#include <vector>

#include "animation/PathCarry.h"

namespace {

struct FakeObject {
    int id = -1, type = 7;
    SplinePoint topLeft, homePlace, homeSize{20, 10};
    int homeIndex = 0, angle = 0, appliedAngle = 0;
    bool visible = true, atHome = true;
};

// The objects and their drawing order, shared by every carrier; `lock` is the screen's object lock.
struct FakeScreenData {
    std::mutex lock;
    std::atomic<std::thread::id> owner{};
    std::vector<FakeObject> objects;  // never resized while carriers run: a Ref stays valid
    std::vector<int> order;           // indices into objects, drawing order
    int carriedId = -1;
    int wrongThreadAccesses = 0;      // counted under the lock by the thread that found it
    std::atomic<int> unlockedAccesses{0};
    // One thread only: the call to the screen (counted from 1) that cannot obtain memory; 0 none.
    int failAtCall = 0, calls = 0;
    std::atomic<int> turnsHeld{0};  // steps begun and not ended
};

// One carrier's view of the screen (each worker has its own, as in the player).
class FakeScreen final : public CarryScreen {
public:
    explicit FakeScreen(FakeScreenData& d) : m_d(d) {}
    void Enter() override {
        m_d.lock.lock();
        m_d.owner = std::this_thread::get_id();
    }
    void Leave() override {
        m_d.owner = std::thread::id();
        m_d.lock.unlock();
    }
    bool BeginStep() override {
        Fail();
        ++m_d.turnsHeld;
        return true;
    }
    void EndStep() override { --m_d.turnsHeld; }
    Ref Find(int id) override {
        Check();
        for (int i : m_d.order)
            if (m_d.objects[size_t(i)].id == id) return &m_d.objects[size_t(i)];
        return nullptr;
    }
    int Type(Ref o) override { return Obj(o).type; }
    int IconStep(Ref) override { return Check(), 0; }
    int AppliedAngle(Ref o) override { return Obj(o).appliedAngle; }
    void SetAngle(Ref o, int a) override { Obj(o).angle = a; }
    void ApplyAngle(Ref o, int a) override {
        Obj(o).appliedAngle = a;
        Obj(o).angle = a;
        appliedPrepared += (m_turnedFor == o && m_turnedAngle == a) ? 1 : 0;
    }
    SplinePoint TopLeft(Ref o) override { return Obj(o).topLeft; }
    SplinePoint HomeSize(Ref o) override { return Obj(o).homeSize; }
    SplinePoint HomePlace(Ref o) override { return Obj(o).homePlace; }
    int HomeIndex(Ref o) override { return Obj(o).homeIndex; }
    void MoveBy(Ref o, int dx, int dy) override {
        Obj(o).topLeft.x += dx;
        Obj(o).topLeft.y += dy;
    }
    bool Visible(Ref o) override { return Obj(o).visible; }
    void SetVisible(Ref o, bool v) override { Obj(o).visible = v; }
    bool AtHome(Ref o) override { return Obj(o).atHome; }
    void SetAtHome(Ref o, bool h) override { Obj(o).atHome = h; }
    int IndexOf(Ref o) override {
        Check();
        const int wanted = int(static_cast<const FakeObject*>(o) - m_d.objects.data());
        const auto it = std::find(m_d.order.begin(), m_d.order.end(), wanted);
        return it == m_d.order.end() ? -1 : int(it - m_d.order.begin());
    }
    void MoveToIndex(int from, int to) override {
        Check();
        ::MoveToIndex(m_d.order, size_t(from), to);
    }
    void Invalidate(Ref) override { Check(); }
    int CarriedId() override { return Check(), m_d.carriedId; }
    void SetCarriedId(int id) override {
        Check();
        m_d.carriedId = id;
    }
    void MakeTurned(Ref o, int angle, int) override {
        // Outside the lock: reads nothing of the shared screen.
        Fail();
        m_turnedFor = o;
        m_turnedAngle = angle;
    }
    void DropTurned() override { m_turnedFor = nullptr; }
    bool HoldsTurned() const { return m_turnedFor != nullptr; }

    int appliedPrepared = 0;

private:
    void Check() {
        if (m_d.owner.load() != std::this_thread::get_id()) ++m_d.unlockedAccesses;
        Fail();
    }
    void Fail() {
        if (m_d.failAtCall && ++m_d.calls == m_d.failAtCall) throw std::bad_alloc();
    }
    FakeObject& Obj(Ref o) {
        Check();
        return *const_cast<FakeObject*>(static_cast<const FakeObject*>(o));
    }
    FakeScreenData& m_d;
    Ref m_turnedFor = nullptr;
    int m_turnedAngle = 0;
};

class NeverStop : public AnimationWait {
public:
    bool WaitStop(int64_t) override { return stop.load(); }
    bool StopRequested() override { return stop.load(); }
    std::atomic<bool> stop{false};
};

// Objects 1 and 2 (pictures) and 3 (not carried), each at home at its index.
void ThreeObjects(FakeScreenData& d) {
    for (int i = 0; i < 3; ++i) {
        FakeObject o;
        o.id = i + 1;
        o.topLeft = o.homePlace = SplinePoint{100 * i, 50};
        o.homeIndex = i;
        d.objects.push_back(o);
        d.order.push_back(i);
    }
}

TEST(PathCarry, StepsMoveHideShowAndReorderTheCarriedObjectsAndRestoreBringsTheLastHome) {
    FakeScreenData d;
    ThreeObjects(d);
    FakeScreen screen(d);
    NeverStop wait;
    // Segment 0 carries 1 (turning, to the top of the drawing order), segment 1 carries 2 (not turning).
    std::vector<CarryNode> nodes = {{1, true, {0, 0}, 2}, {2, false, {10, 5}, -1}, {-1, true, {0, 0}, -1}};
    PathCarrier carrier(screen, wait, nodes, SplinePoint{1000, 2000});

    ASSERT_TRUE(carrier.Step(0, SplinePoint{10, 20}, true, 90));
    const SplinePoint a = SplineAnchorOffset(20, 10, 0, 0, 90);
    EXPECT_EQ(d.objects[0].topLeft, (SplinePoint{1010 - a.x, 2020 - a.y}));
    EXPECT_EQ(d.objects[0].appliedAngle, 90);
    EXPECT_EQ(screen.appliedPrepared, 1) << "the turned picture made outside the lock is the one applied";
    EXPECT_FALSE(d.objects[0].atHome);
    EXPECT_EQ(d.order, (std::vector<int>{1, 2, 0})) << "a segment's first move gives the node's index";
    ASSERT_TRUE(carrier.Step(0, SplinePoint{11, 20}, false, 90));
    EXPECT_EQ(d.order, (std::vector<int>{1, 2, 0})) << "later moves keep the order";

    d.objects[1].visible = false;
    ASSERT_TRUE(carrier.Step(1, SplinePoint{30, 40}, true, 45));
    EXPECT_FALSE(d.objects[0].visible) << "the previous segment's object stays hidden where it stopped";
    EXPECT_TRUE(d.objects[1].visible);
    EXPECT_EQ(d.objects[1].appliedAngle, 0) << "a node that does not rotate";
    const SplinePoint b = SplineAnchorOffset(20, 10, 10, 5, 0);
    EXPECT_EQ(d.objects[1].topLeft, (SplinePoint{1030 - b.x, 2040 - b.y}));
    EXPECT_EQ(d.carriedId, 2);

    carrier.Restore(false);
    EXPECT_TRUE(d.objects[0].visible);
    EXPECT_EQ(d.objects[0].appliedAngle, 0);
    EXPECT_EQ(d.objects[0].topLeft, (SplinePoint{1011 - a.x, 2020 - a.y})) << "not the last segment's: stays";
    EXPECT_EQ(d.objects[1].topLeft, d.objects[1].homePlace) << "the last segment's goes home";
    EXPECT_TRUE(d.objects[1].atHome);
    EXPECT_EQ(d.order, (std::vector<int>{0, 1, 2})) << "both back at their home index";
    EXPECT_EQ(d.unlockedAccesses.load(), 0);
}

TEST(PathCarry, AStopEndsTheStepBeforeItChangesAnything) {
    FakeScreenData d;
    ThreeObjects(d);
    FakeScreen screen(d);
    NeverStop wait;
    wait.stop = true;
    PathCarrier carrier(screen, wait, {{1, true, {0, 0}, 2}, {-1, true, {0, 0}, -1}}, SplinePoint{0, 0});
    EXPECT_FALSE(carrier.Step(0, SplinePoint{10, 20}, true, 90));
    EXPECT_EQ(d.objects[0].topLeft, d.objects[0].homePlace);
    EXPECT_EQ(d.order, (std::vector<int>{0, 1, 2}));
}

// Memory that fails in any call a step makes on the screen: the step's turn with painting is given back (a
// BeginStep that fails holds none), the lock is left and the turned picture dropped. A restore whose first
// picture fails still brings the others home, and then reports the failure.
TEST(PathCarry, MemoryThatFailsInAnyCallLeavesNoTurnNoLockAndTheOtherPicturesHome) {
    const std::vector<CarryNode> nodes = {{1, true, {0, 0}, 2}, {2, true, {0, 0}, -1}, {-1, true, {0, 0}, -1}};
    for (int failAt = 1;; ++failAt) {
        FakeScreenData d;
        ThreeObjects(d);
        FakeScreen screen(d);
        NeverStop wait;
        PathCarrier carrier(screen, wait, nodes, SplinePoint{0, 0});
        d.failAtCall = failAt;
        bool failed = false;
        try {
            carrier.Step(0, SplinePoint{10, 20}, true, 90);
            carrier.Step(1, SplinePoint{30, 40}, true, 45);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        EXPECT_EQ(d.turnsHeld.load(), 0) << "call " << failAt;
        EXPECT_FALSE(screen.HoldsTurned()) << "call " << failAt;
        ASSERT_TRUE(d.lock.try_lock()) << "call " << failAt;
        d.lock.unlock();
        if (!failed) {
            // Both steps made every call: the restore's first one fails.
            d.objects[0].visible = false;
            d.failAtCall = d.calls + 1;
            EXPECT_THROW(carrier.Restore(false), std::bad_alloc);
            EXPECT_FALSE(d.objects[0].visible) << "the picture whose call failed";
            EXPECT_TRUE(d.objects[1].atHome) << "the last segment's picture goes home all the same";
            EXPECT_EQ(d.objects[1].topLeft, d.objects[1].homePlace);
            EXPECT_TRUE(d.lock.try_lock());
            d.lock.unlock();
            break;
        }
    }
}

// Two workers carry objects round one screen, turning them and re-ordering the drawing order at every
// segment, while this thread walks the order and reads places under the lock, as painting does.
TEST(PathCarry, WorkersOnRealThreadsChangeTheScreenOnlyUnderItsLock) {
    FakeScreenData d;
    ThreeObjects(d);
    NeverStop wait;
    const std::vector<CarryNode> paths[2] = {
        {{1, true, {5, 5}, 0}, {2, true, {0, 0}, 2}, {-1, true, {0, 0}, -1}},
        {{3, true, {0, 0}, 1}, {1, false, {0, 0}, -1}, {-1, true, {0, 0}, -1}},
    };
    std::vector<std::thread> workers;
    for (const auto& nodes : paths) {
        workers.emplace_back([&d, &wait, nodes] {
            FakeScreen screen(d);
            PathCarrier carrier(screen, wait, nodes, SplinePoint{0, 0});
            for (int run = 0; run < 40; ++run) {
                for (int segment = 0; segment < 2; ++segment)
                    for (int k = 0; k < 10; ++k) carrier.Step(segment, SplinePoint{k, run}, k == 0, (k * 37) % 360);
                carrier.Restore(false);
            }
        });
    }
    long sum = 0;
    for (int i = 0; i < 2000; ++i) {
        std::lock_guard hold(d.lock);
        std::vector<int> sorted = d.order;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2})) << "the drawing order holds each object once";
        for (int index : d.order) sum += d.objects[size_t(index)].topLeft.x;
    }
    for (auto& w : workers) w.join();
    EXPECT_EQ(d.unlockedAccesses.load(), 0);
    (void)sum;
}

}  // namespace
