/*
 * Builds the GDI regions of the filled figures and derives their bounds. Corner-defined figures
 * share RebuildFigure and differ in the region they create, while the circle and the polygon
 * rebuild in their own way from all their points. Each rebuild starts with absolute points and
 * leaves them relative to the new bounds.
 */
#include "objects/Shapes.h"

#include <algorithm>
#include <vector>

void CGraphicRectangle::RecalcBounds() { BoundsFromRegion(0); }

void CGraphicRectangle::MoveBy(HWND wnd, int dx, int dy) { RegionMove(wnd, dx, dy, true); }

void CGraphicRectangle::RebuildRegion(int) { RebuildFigure(); }

HRGN CGraphicRectangle::CreateFigureRegion(POINT a, POINT b) const { return CreateRectRgn(a.x, a.y, b.x, b.y); }

void CGraphicRectangle::RebuildFigure() {
    POINT a, b;
    CornerPoints(a, b);  // fewer than two points give an empty figure at (0, 0)
    AttachRegion(CreateFigureRegion(a, b));
    RecalcBounds();
    // Comes last because it subtracts the corner just stored: rectangle corners (10, 20) and (50,
    // 60) become (0, 0) and (40, 40).
    MakePointsRelative();
}

void CGraphicRoundRect::RecalcBounds() { BoundsFromRegion(1); }

// The qualified call bypasses the rectangle's override and runs the root class's move.
void CGraphicRoundRect::MoveBy(HWND wnd, int dx, int dy) { CGraphicObject::MoveBy(wnd, dx, dy); }

HRGN CGraphicRoundRect::CreateFigureRegion(POINT a, POINT b) const {
    // One value gives both width and height of the corner ellipse, so the corners are circular.
    return CreateRoundRectRgn(a.x, a.y, b.x, b.y, m_nCornerSize, m_nCornerSize);
}

void CGraphicEllipse::RecalcBounds() { BoundsFromRegion(1); }

void CGraphicEllipse::MoveBy(HWND wnd, int dx, int dy) { TwoStepMove(wnd, dx, dy); }

HRGN CGraphicEllipse::CreateFigureRegion(POINT a, POINT b) const { return CreateEllipticRgn(a.x, a.y, b.x, b.y); }

void CGraphicCircle::RebuildRegion(int) {
    POINT a, b;
    CornerPoints(a, b);
    AttachRegion(CreateFigureRegion(a, b));
    const int n = PointCount();
    RECT r{0, 0, 0, 0};
    if (n > 0) {
        POINT first = PointAt(0);
        r = {first.x, first.y, first.x, first.y};
        for (int i = 1; i < n; ++i) {
            POINT p = PointAt(i);
            r.left = std::min(r.left, p.x);
            r.top = std::min(r.top, p.y);
            r.right = std::max(r.right, p.x);
            r.bottom = std::max(r.bottom, p.y);
        }
    }
    // Set directly, because RecalcBounds would take the region's box, which covers the last two
    // points only. With (10, 10), (20, 20) and (40, 40) the region starts at 20 but the bounds at
    // 10.
    m_rcBounds = ToRect(r);
    MakePointsRelative();
}

void CGraphicPolygon::RecalcBounds() { BoundsFromRegion(0); }

void CGraphicPolygon::MoveBy(HWND wnd, int dx, int dy) { TwoStepMove(wnd, dx, dy); }

void CGraphicPolygon::RebuildRegion(int) {
    std::vector<POINT> pts;
    pts.reserve(size_t(PointCount()));
    for (int i = 0, n = PointCount(); i < n; ++i) pts.push_back(PointAt(i));
    // Fewer than three points make no figure: CreatePolygonRgn fails and the region stays empty.
    AttachRegion(pts.size() >= 3 ? CreatePolygonRgn(pts.data(), int(pts.size()), ALTERNATE) : nullptr);
    RecalcBounds();
    MakePointsRelative();
}
