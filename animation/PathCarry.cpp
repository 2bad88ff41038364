#include "animation/PathCarry.h"

#include <new>

namespace {
constexpr int TYPE_PICTURE = 7;
constexpr int TYPE_ANI_ICON = 11;
}  // namespace

class PathCarrier::Hold {
public:
    explicit Hold(CarryScreen& screen) : m_screen(screen) { m_screen.Enter(); }
    ~Hold() { m_screen.Leave(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    CarryScreen& m_screen;
};

bool PathCarrier::Step(int segment, SplinePoint at, bool first, int direction) {
    if (m_wait.StopRequested()) return false;
    if (segment < 0 || size_t(segment) >= m_nodes.size()) return true;
    const CarryNode& node = m_nodes[size_t(segment)];
    const int angle = node.rotate ? direction : 0;

    // The turned picture is made before the step, outside the lock: painting does not wait for it.
    CarryScreen::Ref turn = nullptr;
    int step = 0;
    {
        Hold hold(m_screen);
        CarryScreen::Ref object = node.objectId == -1 ? nullptr : m_screen.Find(node.objectId);
        if (object && m_screen.AppliedAngle(object) != angle) {
            turn = object;
            step = m_screen.IconStep(object);
        }
    }
    // However the step is left (a stop, memory that fails on the way), the turned picture goes and a step
    // that began ends: painting is admitted again. BeginStep holds nothing when it does not return true.
    struct StepEnd {
        CarryScreen& screen;
        bool begun = false;
        ~StepEnd() {
            if (begun) screen.EndStep();
            screen.DropTurned();
        }
    } end{m_screen};
    if (turn) m_screen.MakeTurned(turn, angle, step);
    end.begun = m_screen.BeginStep();
    if (!end.begun) return false;
    Hold hold(m_screen);
    const bool ok = MoveCarried(node, m_origin.x + at.x, m_origin.y + at.y, angle);
    return ok && (!first || ApplyZOrder(node));
}

bool PathCarrier::MoveCarried(const CarryNode& node, int x, int y, int angle) {
    if (node.objectId == -1) return true;
    if (m_wait.StopRequested()) return false;
    CarryScreen::Ref object = m_screen.Find(node.objectId);
    if (!object) return true;
    const SplinePoint from = m_screen.TopLeft(object);
    if (node.objectId != m_screen.CarriedId()) {
        // The object of the previous segment stays hidden where it stopped.
        CarryScreen::Ref previous = m_screen.Find(m_screen.CarriedId());
        if (previous && !m_wait.StopRequested() && m_screen.Visible(previous)) m_screen.SetVisible(previous, false);
        m_screen.SetCarriedId(node.objectId);
    }
    if (m_wait.StopRequested()) return false;
    if (angle != m_screen.AppliedAngle(object))
        m_screen.ApplyAngle(object, angle);
    else
        m_screen.SetAngle(object, angle);
    const SplinePoint size = m_screen.HomeSize(object);
    const SplinePoint anchor = SplineAnchorOffset(size.x, size.y, node.anchor.x, node.anchor.y, angle);
    m_screen.MoveBy(object, x - anchor.x - from.x, y - anchor.y - from.y);
    if (!m_wait.StopRequested() && !m_screen.Visible(object)) m_screen.SetVisible(object, true);
    m_screen.SetAtHome(object, false);
    return true;
}

bool PathCarrier::ApplyZOrder(const CarryNode& node) {
    if (node.objectId == -1) return true;
    if (m_wait.StopRequested()) return false;
    CarryScreen::Ref object = m_screen.Find(node.objectId);
    if (!object) return true;
    const int index = m_screen.IndexOf(object);
    if (index < 0 || node.zOrder == -1) return true;
    m_screen.MoveToIndex(index, node.zOrder);
    // What it covers has changed.
    m_screen.Invalidate(object);
    return true;
}

void PathCarrier::BringHome(CarryScreen::Ref object, bool move) {
    // The turned picture goes once the lock is left, however this is left.
    struct Drop {
        CarryScreen& screen;
        ~Drop() { screen.DropTurned(); }
    } drop{m_screen};
    bool turned;
    {
        Hold hold(m_screen);
        turned = m_screen.AppliedAngle(object) != 0;
    }
    if (turned) m_screen.MakeTurned(object, 0, 0);
    {
        Hold hold(m_screen);
        if (m_screen.AtHome(object)) return;
        if (move) {
            const SplinePoint home = m_screen.HomePlace(object), at = m_screen.TopLeft(object);
            m_screen.MoveBy(object, home.x - at.x, home.y - at.y);
            m_screen.SetAtHome(object, true);
        }
        const int index = m_screen.IndexOf(object);
        if (index >= 0) m_screen.MoveToIndex(index, m_screen.HomeIndex(object));
        if (m_screen.AppliedAngle(object) != 0) m_screen.ApplyAngle(object, 0);
        m_screen.SetAngle(object, 0);
        m_screen.SetVisible(object, true);
    }
}

void PathCarrier::Restore(bool carriesIcon) {
    const size_t segments = m_nodes.empty() ? 0 : m_nodes.size() - 1;
    if (carriesIcon) {
        if (segments == 0) return;
        CarryScreen::Ref object;
        {
            Hold hold(m_screen);
            object = m_screen.Find(m_nodes[0].objectId);
            if (object && m_screen.Type(object) != TYPE_ANI_ICON) object = nullptr;
        }
        if (object) BringHome(object, true);
        return;
    }
    // Memory that fails for one picture does not keep the others from going back; the failure is reported
    // once all were tried.
    bool failed = false;
    for (size_t i = 0; i < segments; ++i) {
        try {
            CarryScreen::Ref object;
            {
                Hold hold(m_screen);
                object = m_screen.Find(m_nodes[i].objectId);
                if (object && m_screen.Type(object) != TYPE_PICTURE) object = nullptr;
            }
            // Only the last segment's picture goes home; the others reappear where they stopped.
            if (object) BringHome(object, i + 1 == segments);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
    }
    if (failed) throw std::bad_alloc();
}
