#include "objects/GraphicSpline.h"

#include "document/MediaTable.h"
#include "objects/DrawLayers.h"

CGraphicSpline::CGraphicSpline(const CGraphicObjectRecord& record) : CGraphicPolygon(record) {
    m_pNodes.reserve(CGraphicObjectRecord::m_pNodes.size());
    for (const CNodeSplineRecord& node : CGraphicObjectRecord::m_pNodes) m_pNodes.emplace_back(node);
    CGraphicObjectRecord::m_pNodes.clear();
}

std::vector<SplinePoint> CGraphicSpline::CurvePoints() const {
    std::vector<SplinePoint> pts;
    pts.reserve(size_t(PointCount()));
    for (int i = 0, n = PointCount(); i < n; ++i) {
        Point p = m_pPoints.GetPoint(i);
        pts.push_back({p.x, p.y});
    }
    return pts;
}

std::vector<SplineNodeTangent> CGraphicSpline::CurveNodes() const {
    std::vector<SplineNodeTangent> nodes;
    nodes.reserve(m_pNodes.size());
    for (const CNodeSpline& n : m_pNodes) nodes.push_back({n.m_dTangentX, n.m_dTangentY, n.m_bSmooth != 0});
    return nodes;
}

void CGraphicSpline::Draw(HDC dc) {
    // The points made absolute, in a copy: drawing leaves the object as it is.
    std::vector<SplinePoint> points = CurvePoints();
    for (SplinePoint& p : points) p.x += m_rcBounds.left, p.y += m_rcBounds.top;
    const std::vector<SplineNodeTangent> nodes = CurveNodes();

    // The bounds come from a region, which is empty for a straight horizontal or vertical curve and leaves
    // out the curve's last row and column; the clip test also takes the curve's own pixels.
    RECT test = ToRECT(m_rcBounds);
    if (points.size() >= 3) {
        // The walk stops at the first sample, if there is one.
        const bool hasSamples = !TraceSplineSamples(points, nodes, [](const SplineSample&) { return false; });
        if (hasSamples) {
            const SplineRect curve = SplineBounds(points, nodes);
            RECT pixels{curve.left, curve.top, curve.right + 1, curve.bottom + 1};
            UnionRect(&test, &test, &pixels);
        }
    }
    if (!ClipBoxMeets(dc, ToRect(test))) return;

    UniquePen pen(CreatePen(m_nPenStyle, 0, m_crBorder));
    if (!pen) return;
    SelectObjectScope usePen(dc, pen.get());
    if (points.size() >= 3) {
        // One LineTo per sample; each segment starts afresh on its first sample.
        TraceSplineSamples(points, nodes, [dc](const SplineSample& s) {
            if (s.t == 0)
                MoveToEx(dc, s.pixel.x, s.pixel.y, nullptr);
            else
                LineTo(dc, s.pixel.x, s.pixel.y);
            return true;
        });
    } else if (!points.empty()) {
        std::vector<POINT> line;
        for (const SplinePoint& p : points) line.push_back(POINT{p.x, p.y});
        Polyline(dc, line.data(), int(line.size()));
    }
}

void CGraphicSpline::GetBoundingRect(RECT* rc) const {
    SplineRect r = SplineBounds(CurvePoints(), CurveNodes());  // on the relative points
    RECT out{r.left, r.top, r.right, r.bottom};
    OffsetRect(&out, m_rcBounds.left, m_rcBounds.top);
    *rc = out;
}

void CGraphicSpline::Invalidate(HWND wnd) { InvalidateNoErase(wnd, InflatedBoundingRect(10)); }

int CGraphicSpline::HitTest(const POINT* pt) {
    if (!pt) return -1;
    MakePointsAbsolute();
    int hit = SplineHitTest(CurvePoints(), CurveNodes(), pt->x, pt->y);
    MakePointsRelative();
    return hit;
}

void CGraphicSpline::RebuildRegion(int) {
    SplineRect r = SplineBounds(CurvePoints(), CurveNodes());  // points absolute here
    AttachRegion(CreateRectRgn(r.left, r.top, r.right, r.bottom));
    RecalcBounds();
    MakePointsRelative();
}

void CGraphicSpline::LoadSounds(const std::string&, const std::string& soundsFolder) {
    // The last node starts no segment, so its sound is never played.
    for (size_t i = 0; i + 1 < m_pNodes.size(); ++i)
        ResolveMediaName(m_pNodes[i].m_strSound, soundsFolder, kNodeSoundKind);
}
