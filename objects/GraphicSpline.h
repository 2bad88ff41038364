// A smooth curve through the points of a polygon; as a motion path (kind 5) it carries other objects
// along the curve. Geometry, bounds, region and hit test walk the curve's samples (objects/SplineMath.h).
#pragma once
#include <vector>

#include "objects/Shapes.h"
#include "objects/SplineMath.h"

// One node of the path, with the run-time values the animation computes for its segment.
struct CNodeSpline : CNodeSplineRecord {
    CNodeSpline() = default;
    explicit CNodeSpline(const CNodeSplineRecord& record) : CNodeSplineRecord(record) {}

    int m_nSteps = 0;      // samples of the segment whose pixel differs from its first one
    int m_nStepDelay = 0;  // milliseconds waited before each move on the segment
};

class CGraphicSpline : public CGraphicPolygon {
public:
    // The run-time nodes replace the record's node array (m_pNodes of the record stays empty).
    explicit CGraphicSpline(const CGraphicObjectRecord& record);

    // The curve as a one-pixel line in the border colour; no fill, key colour or opacity.
    void Draw(HDC dc) override;
    void GetBoundingRect(RECT* rc) const override;
    void Invalidate(HWND wnd) override;
    int HitTest(const POINT* pt) override;  // index of the segment hit, or -1
    void RebuildRegion(int flag) override;
    void LoadSounds(const std::string& projectFolder, const std::string& soundsFolder) override;

    // The points and node tangents in the form the curve maths takes.
    std::vector<SplinePoint> CurvePoints() const;
    std::vector<SplineNodeTangent> CurveNodes() const;

    std::vector<CNodeSpline> m_pNodes;  // one per point, same order; hides the record's array
    int m_nCarriedID = -1;              // id of the object the path carries at the moment
};
