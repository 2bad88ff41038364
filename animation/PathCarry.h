// What a motion path's worker decides about the objects it carries, without Win32: which object a step
// moves, hides and shows, to which angle it turns it, where it puts it, which index it gives it in the
// drawing order, and what goes back home at the end. The screen is reached through CarryScreen, whose
// calls the carrier makes between Enter and Leave (the screen's object lock), except the slow making of a
// turned picture, made before and swapped in under the lock. The player's screen draws and invalidates;
// the tests' screen records, and runs under ThreadSanitizer with real threads.
#pragma once
#include <cstdint>
#include <vector>

#include "animation/AnimationEngine.h"
#include "objects/SplineMath.h"

class CarryScreen {
public:
    // An object of the screen, valid for the screen's life (objects are re-ordered, never freed).
    using Ref = const void*;

    virtual ~CarryScreen() = default;
    virtual void Enter() = 0;
    virtual void Leave() = 0;
    // A path's step takes its turn with painting around its changes (hide, turn, move, show, re-order);
    // false when the stop signal came first. Either the turn is taken and BeginStep returns true, or nothing
    // is held (also when it throws); EndStep gives a taken turn back.
    virtual bool BeginStep() { return true; }
    virtual void EndStep() {}

    // Under the lock.
    virtual Ref Find(int id) = 0;  // the first object with `id`, or null
    virtual int Type(Ref object) = 0;
    virtual int IconStep(Ref object) = 0;  // an animated icon's current step; 0 for others
    virtual int AppliedAngle(Ref object) = 0;
    virtual void SetAngle(Ref object, int angle) = 0;  // the angle asked for, picture unchanged
    // Turns the object's picture to `angle` (the one made by MakeTurned when it is for that angle).
    virtual void ApplyAngle(Ref object, int angle) = 0;
    virtual SplinePoint TopLeft(Ref object) = 0;
    virtual SplinePoint HomeSize(Ref object) = 0;  // width and height of its home rectangle
    virtual SplinePoint HomePlace(Ref object) = 0;
    virtual int HomeIndex(Ref object) = 0;
    virtual void MoveBy(Ref object, int dx, int dy) = 0;
    virtual bool Visible(Ref object) = 0;
    virtual void SetVisible(Ref object, bool visible) = 0;  // and its box drawn again
    virtual bool AtHome(Ref object) = 0;
    virtual void SetAtHome(Ref object, bool atHome) = 0;
    virtual int IndexOf(Ref object) = 0;
    virtual void MoveToIndex(int from, int to) = 0;  // the drawing order (see ::MoveToIndex)
    virtual void Invalidate(Ref object) = 0;
    // The path's carried object (its m_nCarriedID).
    virtual int CarriedId() = 0;
    virtual void SetCarriedId(int id) = 0;

    // Outside the lock: makes the object's picture turned to `angle` at icon step `step`, for the next
    // ApplyAngle of that object; freed by ApplyAngle or by DropTurned.
    virtual void MakeTurned(Ref object, int angle, int step) = 0;
    virtual void DropTurned() {}
};

// One segment of the path as the carrier needs it.
struct CarryNode {
    int objectId = -1;
    bool rotate = true;
    SplinePoint anchor;
    int zOrder = -1;
};

// The carrying of one path run. Not shared between threads: each worker has its own.
class PathCarrier {
public:
    // `origin`: the path's top-left corner, to which the curve's samples are relative.
    PathCarrier(CarryScreen& screen, AnimationWait& wait, std::vector<CarryNode> nodes, SplinePoint origin)
        : m_screen(screen), m_wait(wait), m_nodes(std::move(nodes)), m_origin(origin) {}

    // One move on segment `segment` to sample `at`; `first` for a segment's first move (the object then
    // takes its node's place in the drawing order), `direction` the curve's angle there. False when the
    // stop signal came.
    bool Step(int segment, SplinePoint at, bool first, int direction);

    // After the runs, when the path restores: the last segment's picture goes home (place, index, angle,
    // shown), the others' are shown unturned where they stopped, at their home index; a path that carries
    // an animated icon brings its first segment's icon home. Memory that fails for one picture is reported
    // (std::bad_alloc) after the others were put back.
    void Restore(bool carriesIcon);

private:
    class Hold;
    bool MoveCarried(const CarryNode& node, int x, int y, int angle);
    bool ApplyZOrder(const CarryNode& node);
    void BringHome(CarryScreen::Ref object, bool move);

    CarryScreen& m_screen;
    AnimationWait& m_wait;
    std::vector<CarryNode> m_nodes;
    SplinePoint m_origin;
};
