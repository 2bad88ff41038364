/*
 * Computes object rectangles from plain records, without GDI or a window. BoundsAtOpen clamps and
 * shifts a copy, then picks the corner box or the all-points box by class.
 */
#include "objects/ObjectBox.h"

#include <algorithm>

#include "document/Archive.h"
#include "objects/Coordinates.h"

namespace {

Rect Spanned(Point a, Point b) {
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

Rect CornerBox(const CGraphicObjectRecord& o) {
    const int32_t n = o.m_pPoints.PointCount();
    if (n < 2) return Rect{};
    return Spanned(o.m_pPoints.GetPoint(n - 2), o.m_pPoints.GetPoint(n - 1));
}

Rect PointsBox(const CGraphicObjectRecord& o) {
    const int32_t n = o.m_pPoints.PointCount();
    if (n < 1) return Rect{};
    // Starting from a real point keeps (0, 0) out of the box: (5, 9) and (8, 2) give (5, 2, 8, 9).
    Rect r = Spanned(o.m_pPoints.GetPoint(n - 1), o.m_pPoints.GetPoint(n - 1));
    for (int32_t i = 0; i < n; ++i) {
        const Point p = o.m_pPoints.GetPoint(i);
        r = Rect{std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x), std::max(r.bottom, p.y)};
    }
    return r;
}

Rect BoundsAtOpen(const CGraphicObjectRecord& stored) {
    // A copy, since the steps below rewrite points that the caller's record keeps relative.
    CGraphicObjectRecord o = stored;
    ClampFileCoordinates(o);
    if (o.m_classId != ArchiveClass::GraphicAniIcon)
        for (int32_t i = 0; i < o.m_pPoints.PointCount(); ++i) {
            // With a stored corner of (10, 20), the point (5, 5) becomes (15, 25).
            const Point p = o.m_pPoints.GetPoint(i);
            o.m_pPoints.SetPoint(i, {p.x + o.m_rcBounds.left, p.y + o.m_rcBounds.top});
        }
    switch (o.m_classId) {
        case ArchiveClass::GraphicImage:
        case ArchiveClass::GraphicText:
        case ArchiveClass::ControlButton:
        case ArchiveClass::GraphicAniIcon: return CornerBox(o);
        default: return PointsBox(o);
    }
}
