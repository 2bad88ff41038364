/*
 * Clamps a record's coordinates in place, each value by itself.
 */
#include "objects/Coordinates.h"

namespace {

// The edges are not kept apart: a left of 40000 and a right of 50000 both become 32767, which
// leaves no width.
void Clamp(Rect& r) {
    for (int32_t* v : {&r.left, &r.top, &r.right, &r.bottom}) *v = ClampCoordinate(*v);
}

void Clamp(Point& p) {
    p.x = ClampCoordinate(p.x);
    p.y = ClampCoordinate(p.y);
}

}  // namespace

void ClampFileCoordinates(CGraphicObjectRecord& object) {
    Clamp(object.m_rcBounds);
    for (int32_t& v : object.m_pPoints.m_pData) v = ClampCoordinate(v);
    Clamp(object.m_ptTextOffset);
    for (CNodeSplineRecord& node : object.m_pNodes) Clamp(node.m_ptAnchor);
}

void ClampFileCoordinates(CViewObjectFields& screen) { Clamp(screen.m_rcWindow); }
