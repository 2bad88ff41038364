// What a path's run does to the objects it carries: the end action, the turn of an animated icon, the
// drawing order at a node, hand-overs between segments, the restore; and an icon's turn by SetAngle.
// Runs on the virtual clock (AdvanceOpeningAnimations: the worker's own stepping, no waits) where a moment
// inside the run is looked at, in a real screen window where the window's part is the point.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "animation/AnimationThread.h"
#include "draw_canvas.h"
#include "objects/AutorunDoc.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicSpline.h"
#include "objects/ViewObject.h"
#include "render/Dib.h"
#include "screen/AutorunDlg.h"
#include "screen_window_fixture.h"
#include "screen/ScreenPaint.h"
#include "tests/core/ani_bytes.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr COLORREF kBackground = RGB(0, 0, 0);

// Owns a picture whether the call hands over a raw or an owning pointer.
template <typename P>
std::unique_ptr<CDib> Own(P picture) {
    if constexpr (std::is_pointer_v<P>)
        return std::unique_ptr<CDib>(picture);
    else
        return picture;
}

// A solid rectangle of `color` (a carried object that draws without a picture file).
CGraphicObjectRecord Block(int id, Rect bounds, COLORREF color) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicRectangle);
    r.m_nID = id;
    r.m_nKind = 2;
    r.m_nAlpha = 255;
    r.m_bBorder = 0;
    SolidFill(r, color);
    r.m_rcBounds = bounds;
    r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {bounds.right - bounds.left, bounds.bottom - bounds.top}});
    return r;
}

// An auto-start path of kind 5 through `points` (absolute); node i carries `carried[i]` for `ms` without
// turning it; the end tangents follow the first and last chord.
CGraphicObjectRecord Path(int id, std::initializer_list<Point> points, std::initializer_list<int> carried, int ms) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
    r.m_nID = id;
    r.m_nKind = 5;
    r.m_bAutoStart = 1;
    r.m_pPoints = CQuickListPoint::WithPoints(points);
    auto object = carried.begin();
    for (size_t i = 0; i < points.size(); ++i) {
        CNodeSplineRecord node;
        node.m_nObjectID = object != carried.end() ? *object++ : -1;
        node.m_nDuration = ms;
        node.m_bRotate = 0;
        r.m_pNodes.push_back(node);
    }
    const Point* p = points.begin();
    const size_t n = points.size();
    auto unit = [](Point a, Point b) {
        const double dx = b.x - a.x, dy = b.y - a.y, h = std::hypot(dx, dy);
        return std::pair{dx / h, dy / h};
    };
    std::tie(r.m_pNodes.front().m_dTangentX, r.m_pNodes.front().m_dTangentY) = unit(p[0], p[1]);
    std::tie(r.m_pNodes.back().m_dTangentX, r.m_pNodes.back().m_dTangentY) = unit(p[n - 2], p[n - 1]);
    return r;
}

int IndexOf(CViewObject& screen, int id) {
    for (size_t i = 0; i < screen.m_listObjects.size(); ++i)
        if (screen.m_listObjects[i]->m_nID == id) return int(i);
    return -1;
}

// A screen made from `record`, with the home places the screen sequence records, advanced `ms` on the
// virtual clock.
std::unique_ptr<CViewObject> ScreenAt(const CViewObjectRecord& record, int64_t ms) {
    auto screen = std::make_unique<CViewObject>(record);
    screen->RecordHomePlaces();
    AdvanceOpeningAnimations(*screen, nullptr, ms);
    return screen;
}

// An animated cursor of two steps (32 by 32 green icons) in the temporary folder; its full name.
std::string WriteAniFile() { return WriteTempFile("motion_carried.ani", AniFileBytes(2)); }

TEST(PathMotion, EndActionOfAPathMovesTheWindowToTheNextScreen) {
    CAutorunDoc doc;
    CViewObjectRecord first;
    first.m_strName = "first";
    first.m_rcWindow = Rect{0, 0, 240, 140};
    first.m_listObjects.push_back(Picture(1, {10, 10, 30, 30}));
    CGraphicObjectRecord path = Path(2, {{20, 80}, {100, 60}, {180, 80}}, {1, 1}, 100);
    path.m_nAction = 2;  // next screen
    first.m_listObjects.push_back(path);
    CViewObjectRecord second;
    second.m_strName = "second";
    CViewObject& screen = AddScreenAtHome(doc, first);
    AddScreen(doc, second);
    auto dlg = Open(doc, &screen, FALSE);
    ASSERT_TRUE(dlg->m_hWnd);
    EXPECT_FALSE(dlg->Outcome().ended) << "nothing ends the screen before the run";
    PumpUntil([&] { return dlg->Outcome().ended; }, 10000);
    EXPECT_TRUE(dlg->Outcome().ended) << "the run's end action ended the window";
    EXPECT_EQ(dlg->Outcome().next, doc.m_listScreens[1].get());
    EXPECT_FALSE(dlg->Outcome().quit) << "continues, does not quit";
    EXPECT_NEAR(ById(screen, 1)->m_rcBounds.left, 180, 6) << "the run went to its end first";
    dlg->DestroyWindow();
}

TEST(PathMotion, AnimatedIconIsCarriedAndTurnedThenPutBackUnturned) {
    const std::string ani = WriteAniFile();
    ASSERT_FALSE(ani.empty());
    CViewObjectRecord s;
    s.m_rcWindow = Rect{0, 0, 300, 300};
    CGraphicObjectRecord icon = MakeGraphicObjectRecord(ArchiveClass::GraphicAniIcon);
    icon.m_nID = 1;
    icon.m_strAniFile = ani;
    icon.m_rcBounds = Rect{200, 20, 232, 52};
    icon.m_pPoints = CQuickListPoint::WithPoints({{200, 20}, {232, 52}});  // absolute
    s.m_listObjects.push_back(icon);
    // A straight diagonal: the direction is 45 degrees (clockwise on the screen) all along.
    CGraphicObjectRecord path = Path(2, {{40, 40}, {140, 140}, {240, 240}}, {1, 1}, 1000);
    for (auto& node : path.m_pNodes) node.m_bRotate = 1, node.m_ptAnchor = {16, 16};
    path.m_bCarriesAniIcon = 1;
    path.m_bRestore = 1;
    s.m_listObjects.push_back(path);

    auto during = ScreenAt(s, 400);
    auto* carried = dynamic_cast<CGraphicAniIcon*>(ById(*during, 1));
    ASSERT_NE(carried, nullptr);
    ASSERT_TRUE(carried->m_pPicture) << "the file's frames were read";
    EXPECT_NEAR(carried->m_nAppliedAngle, 45, 1);
    const Rect& b = carried->m_rcBounds;
    // A 32 by 32 square turned by 45 degrees spans about 45 by 45, and the box follows the picture.
    EXPECT_NEAR(b.right - b.left, 45, 2);
    EXPECT_NEAR(b.bottom - b.top, 45, 2);
    // Its anchor (the unturned centre) rides on the diagonal, inside the first segment.
    const int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    EXPECT_NEAR(cx, cy, 3);
    EXPECT_GT(cx, 45);
    EXPECT_LT(cx, 140);
    EXPECT_TRUE(carried->m_bVisible);
    EXPECT_FALSE(carried->m_bAtHome);

    auto after = ScreenAt(s, 60000);
    auto* home = dynamic_cast<CGraphicAniIcon*>(ById(*after, 1));
    EXPECT_EQ(home->m_rcBounds, (Rect{200, 20, 232, 52})) << "home, in its unturned box";
    EXPECT_EQ(home->m_nAppliedAngle, 0);
    EXPECT_TRUE(home->m_bAtHome);
    EXPECT_TRUE(home->m_bVisible);
    // Drawn at home: the green icon only, no dark margin left from the turned box.
    DrawCanvas canvas(300, 300, kBackground);
    home->Draw(canvas.dc());
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c == CUTOUT_KEY; }), 0);
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c == kGreen; }), 32 * 32);
}

// An icon whose step picture is 32 wide and 48 high, counting the pictures it makes.
class TallIcon : public CGraphicAniIcon {
public:
    explicit TallIcon(const CGraphicObjectRecord& r) : CGraphicAniIcon(r) {
        const std::string file = WriteQuadrantBmp("motion_tall.bmp", 32, 48, kRed, kGreen, kBlue, kRed);
        m_tall = Own(LoadPictureFile(file, 0, ICON_KEY));
    }
    std::unique_ptr<CDib> MakeAnglePicture(int angle, int) const override {
        ++made;
        return m_tall ? Own(RotateDib(nullptr, m_tall.get(), ICON_KEY, angle)) : nullptr;
    }
    mutable int made = 0;

private:
    std::unique_ptr<CDib> m_tall;
};

TEST(PathMotion, SetAngleTurnsATallStepsBoxAndMakesItAgainOnlyWhenForced) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicAniIcon);
    r.m_rcBounds = Rect{20, 30, 52, 78};
    r.m_pPoints = CQuickListPoint::WithPoints({{20, 30}, {52, 78}});
    TallIcon icon(r);
    icon.MakePointsAbsolute();  // as the loader does; the icon's rebuild takes it back
    icon.RebuildRegion(1);
    ASSERT_EQ(icon.m_rcBounds, (Rect{20, 30, 52, 78}));

    struct Step {
        int angle, force;
        Rect box;
        int made;  // pictures made so far
    };
    const Step steps[] = {
        {90, 0, {20, 30, 68, 62}, 1},  // turned: 48 by 32, the same top-left corner
        {90, 0, {20, 30, 68, 62}, 1},  // the same angle again: nothing
        {90, 1, {20, 30, 68, 62}, 2},  // forced: made again
        {0, 0, {20, 30, 52, 78}, 3},   // back to 0: the unturned picture's box
    };
    for (const Step& s : steps) {
        icon.SetAngle(nullptr, s.angle, s.force);
        EXPECT_EQ(icon.m_rcBounds, s.box) << "angle " << s.angle << " force " << s.force;
        EXPECT_EQ(icon.made, s.made) << "angle " << s.angle << " force " << s.force;
        EXPECT_EQ(icon.m_nAppliedAngle, s.angle);
    }
}

TEST(PathMotion, TwoSegmentsWithDifferentObjectsHandOverAtTheNode) {
    CViewObjectRecord s;
    s.m_rcWindow = Rect{0, 0, 300, 200};
    s.m_listObjects.push_back(Picture(1, {10, 10, 30, 30}));
    s.m_listObjects.push_back(Picture(2, {250, 10, 270, 30}));
    s.m_listObjects.push_back(Path(3, {{20, 100}, {120, 100}, {220, 100}}, {1, 2}, 1000));

    // Inside the first segment (a segment's moves take at most its duration): the first object travels,
    // the second waits at home.
    auto early = ScreenAt(s, 400);
    EXPECT_GT(ById(*early, 1)->m_rcBounds.left, 20);
    EXPECT_LT(ById(*early, 1)->m_rcBounds.left, 120);
    EXPECT_TRUE(ById(*early, 1)->m_bVisible);
    EXPECT_EQ(ById(*early, 2)->m_rcBounds.left, 250);
    EXPECT_TRUE(ById(*early, 2)->m_bVisible);
    EXPECT_EQ(static_cast<CGraphicSpline*>(ById(*early, 3))->m_nCarriedID, 1);

    // Past the first segment: the first object is hidden where it stopped, the second is on the curve.
    auto late = ScreenAt(s, 1100);
    EXPECT_FALSE(ById(*late, 1)->m_bVisible);
    EXPECT_NEAR(ById(*late, 1)->m_rcBounds.left, 120, 6) << "hidden where it stopped";
    EXPECT_TRUE(ById(*late, 2)->m_bVisible);
    EXPECT_GE(ById(*late, 2)->m_rcBounds.left, 120);
    EXPECT_EQ(ById(*late, 2)->m_rcBounds.top, 100);
    EXPECT_EQ(static_cast<CGraphicSpline*>(ById(*late, 3))->m_nCarriedID, 2);
}

TEST(PathMotion, RestoreAfterThreeSegmentsSendsOnlyTheLastPictureHome) {
    CViewObjectRecord s;
    s.m_rcWindow = Rect{0, 0, 400, 200};
    // Homes on the top row, in list order; a block between them to see the home indexes kept.
    s.m_listObjects.push_back(Picture(1, {10, 10, 30, 30}));
    s.m_listObjects.push_back(Picture(2, {50, 10, 70, 30}));
    s.m_listObjects.push_back(Block(9, {200, 10, 220, 30}, kBlue));
    s.m_listObjects.push_back(Picture(3, {90, 10, 110, 30}));
    CGraphicObjectRecord path = Path(4, {{20, 150}, {120, 150}, {220, 110}, {320, 150}}, {1, 2, 3}, 300);
    for (auto& node : path.m_pNodes) node.m_nZOrder = 0;  // each carried picture goes to the front of the list
    path.m_pNodes[1].m_bRotate = 1;                        // and the second one turns with the curve
    path.m_bRestore = 1;
    s.m_listObjects.push_back(path);

    auto screen = ScreenAt(s, 60000);
    struct Expect {
        int id;
        Point place;  // where it ends
        bool atHome;
        int index;  // its home index again
    };
    const Expect expected[] = {{1, {120, 150}, false, 0}, {2, {220, 110}, false, 1}, {3, {90, 10}, true, 3}};
    for (const Expect& e : expected) {
        CGraphicObject* o = ById(*screen, e.id);
        // A carried picture stops on its segment's last move, a few pixels before the next node.
        EXPECT_NEAR(o->m_rcBounds.left, e.place.x, e.atHome ? 0 : 8) << "picture " << e.id;
        EXPECT_NEAR(o->m_rcBounds.top, e.place.y, e.atHome ? 0 : 8) << "picture " << e.id;
        EXPECT_EQ(o->m_bAtHome != FALSE, e.atHome) << "picture " << e.id;
        EXPECT_TRUE(o->m_bVisible) << "picture " << e.id << " is shown again";
        EXPECT_EQ(o->m_nAppliedAngle, 0) << "picture " << e.id << " is unturned";
        EXPECT_EQ(IndexOf(*screen, e.id), e.index) << "picture " << e.id;
    }
}

TEST(PathMotion, ZOrderZeroPutsTheCarriedObjectUnderTheOthersInARealWindow) {
    struct Case {
        int zOrder;
        COLORREF seen;  // at the carried block's final place, inside the red block
    };
    const Case cases[] = {{0, kRed}, {-1, kGreen}};
    for (const Case& c : cases) {
        CAutorunDoc doc;
        CViewObjectRecord s;
        s.m_strName = "order";
        s.m_rcWindow = Rect{0, 0, 260, 160};
        s.m_listObjects.push_back(Block(5, {160, 60, 240, 140}, kRed));
        s.m_listObjects.push_back(Block(1, {10, 10, 30, 30}, kGreen));  // after the red one: drawn over it
        CGraphicObjectRecord path = Path(2, {{20, 100}, {110, 100}, {200, 100}}, {1, 1}, 150);
        path.m_pNodes[0].m_nZOrder = c.zOrder;
        s.m_listObjects.push_back(path);
        CViewObject& screen = AddScreenAtHome(doc, s);
        auto dlg = Open(doc, &screen, FALSE);
        ASSERT_TRUE(dlg->m_hWnd);
        PumpUntil([&] { return dlg->AnimationRunCount() == 0; }, 10000);
        ASSERT_EQ(dlg->AnimationRunCount(), 0u) << "z-order " << c.zOrder;
        EXPECT_EQ(IndexOf(screen, 1), c.zOrder == 0 ? 0 : 1) << "z-order " << c.zOrder;
        const Rect& b = ById(screen, 1)->m_rcBounds;
        ASSERT_NEAR(b.left, 200, 6);

        DrawCanvas canvas(260, 160, kBackground);
        dlg->Live().Read([&](const CViewObject& shown) { PaintScreen(shown, canvas.dc(), RECT{0, 0, 260, 160}, dlg->m_hWnd); });
        EXPECT_EQ(canvas.At(b.left + 10, b.top + 10), c.seen) << "z-order " << c.zOrder;
        EXPECT_EQ(canvas.At(170, 70), kRed);
        dlg->DestroyWindow();
    }
}

}  // namespace
