// Splines drawn into a memory DC: a one-pixel line in the border colour along the curve's samples and
// nothing else (no fill), straight lines between fewer than three points, the clip-box test, the pen put back.
#include <gtest/gtest.h>

#include <cmath>

#include "draw_canvas.h"
#include "objects/GraphicSpline.h"

namespace {

constexpr COLORREF kScreen = RGB(40, 80, 120);
constexpr COLORREF kLine = RGB(250, 20, 30);

// A path through `points` (client coordinates) whose end tangents are `tangent` and whose inner nodes are
// smooth, drawn in kLine; the fill fields are set so that a fill would show.
std::unique_ptr<CGraphicObject> MakePath(std::initializer_list<Point> points, double tx, double ty) {
    return MakeDrawObject(ArchiveClass::GraphicSpline, points, [&](CGraphicObjectRecord& r) {
        r.m_nKind = 2;
        r.m_crBorder = kLine;
        r.m_nPenStyle = PS_SOLID;
        SolidFill(r, RGB(0, 200, 0));
        r.m_pNodes.resize(points.size());
        for (auto& node : r.m_pNodes) node.m_bSmooth = 1;
        r.m_pNodes.front().m_dTangentX = r.m_pNodes.back().m_dTangentX = tx;
        r.m_pNodes.front().m_dTangentY = r.m_pNodes.back().m_dTangentY = ty;
    });
}

TEST(DrawSpline, StraightPathIsAOnePixelLineInTheBorderColour) {
    const double d = std::sqrt(0.5);
    struct Case {
        const char* name;
        std::initializer_list<Point> nodes;
        double tx, ty;
        std::function<bool(int, int)> onLine;
        int pixels;  // every sample's pixel but the last node's (LineTo leaves out its end)
    } cases[] = {
        // A horizontal curve's region, and so its bounds, are empty: it must be drawn all the same.
        {"horizontal", {{20, 50}, {70, 50}, {120, 50}}, 1, 0, [](int x, int y) { return y == 50 && x >= 20 && x < 120; }, 100},
        {"vertical", {{30, 10}, {30, 50}, {30, 90}}, 0, 1, [](int x, int y) { return x == 30 && y >= 10 && y < 90; }, 80},
        {"diagonal", {{20, 10}, {60, 50}, {100, 90}}, d, d, [](int x, int y) { return x - y == 10 && x >= 20 && x < 100; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawCanvas canvas(160, 100, kScreen);
        ASSERT_TRUE(canvas.Valid());
        auto path = MakePath(c.nodes, c.tx, c.ty);
        const Point first = *c.nodes.begin();
        const Point relative = path->m_pPoints.GetPoint(0);
        HGDIOBJ penBefore = GetCurrentObject(canvas.dc(), OBJ_PEN);

        path->Draw(canvas.dc());

        EXPECT_EQ(canvas.At(first.x, first.y), kLine);
        int onLine = 0, strays = 0;
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) {
                const COLORREF p = canvas.At(x, y);
                if (p == kLine && c.onLine(x, y))
                    ++onLine;
                else if (p != kScreen)
                    ++strays;
            }
        EXPECT_EQ(strays, 0);  // no fill, no second pixel row, no other colour
        if (c.pixels)
            EXPECT_EQ(onLine, c.pixels);
        else
            EXPECT_GE(onLine, 75);  // sampled about once a pixel of path (about 113 samples along 80 pixels)
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), penBefore);
        EXPECT_EQ(path->m_pPoints.GetPoint(0), relative);  // points relative again
    }
}

TEST(DrawSpline, FewerThanThreePointsAreJoinedByStraightLinesInsideTheirBounds) {
    DrawCanvas canvas(160, 100, kScreen);
    auto path = MakePath({{20, 20}, {100, 60}}, 1, 0);
    // Loaded, a path of two nodes has no curve and so empty bounds: it is never drawn.
    ASSERT_EQ(path->m_rcBounds, (Rect{0, 0, 0, 0}));
    path->Draw(canvas.dc());
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c != kScreen; }), 0);

    // Given bounds around them (at the origin, so the points stay where they are), the points are joined.
    path->m_rcBounds = Rect{0, 0, 160, 100};
    path->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(20, 20), kLine);
    EXPECT_EQ(canvas.At(60, 40), kLine);
    EXPECT_EQ(canvas.At(60, 41), kScreen);
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c != kScreen && c != kLine; }), 0);
}

TEST(DrawSpline, ClipBoxAwayFromThePathDrawsNothing) {
    DrawCanvas canvas(160, 100, kScreen);
    auto path = MakePath({{20, 20}, {70, 70}, {120, 20}}, 1, 0);
    const Rect b = path->m_rcBounds;
    ASSERT_LT(b.left, b.right);
    IntersectClipRect(canvas.dc(), 130, 75, 160, 100);  // right of and below the bounds
    path->Draw(canvas.dc());
    SelectClipRgn(canvas.dc(), nullptr);
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c != kScreen; }), 0);

    // The same path with the whole canvas in the clip box is drawn.
    path->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(20, 20), kLine);
}

}  // namespace
