// Motion paths in a real screen window: a worker carries a picture along the curve, and puts it back.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "animation/AnimationThread.h"
#include "objects/AutorunDoc.h"
#include "objects/GraphicSpline.h"
#include "objects/ViewObject.h"
#include "screen/AutorunDlg.h"
#include "screen_window_fixture.h"

namespace {

// A path of kind 5 through `points` (absolute), every segment carrying object `carried` in `ms`.
CGraphicObjectRecord Path(int id, std::initializer_list<Point> points, int carried, int ms, bool restore) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
    r.m_nID = id;
    r.m_nKind = 5;
    r.m_bAutoStart = 1;
    r.m_bRestore = restore;
    r.m_pPoints = CQuickListPoint::WithPoints(points);
    for (size_t i = 0; i < points.size(); ++i) {
        CNodeSplineRecord node;
        node.m_nObjectID = carried;
        node.m_nDuration = ms;
        node.m_bRotate = 0;
        r.m_pNodes.push_back(node);
    }
    return r;
}

TEST(AnimationPaths, AutoStartedPathCarriesThePictureToItsEndOrBackHome) {
    struct Case {
        bool restore;
        POINT expected;  // top-left corner at the end of the run (the anchor is its top-left corner)
        BOOL atHome;
    };
    const Case cases[] = {{false, {200, 100}, FALSE}, {true, {10, 10}, TRUE}};
    for (const Case& c : cases) {
        CAutorunDoc doc;
        CViewObjectRecord s;
        s.m_strName = "paths";
        s.m_rcWindow = Rect{0, 0, 260, 160};
        s.m_listObjects.push_back(Picture(1, {10, 10, 30, 30}));
        s.m_listObjects.push_back(Path(2, {{20, 100}, {110, 100}, {200, 100}}, 1, 150, c.restore));
        CViewObject& screen = AddScreenAtHome(doc, s);
        auto dlg = Open(doc, &screen, FALSE);
        ASSERT_TRUE(dlg->m_hWnd);
        CGraphicObject* picture = ById(screen, 1);
        ASSERT_NE(picture, nullptr);
        // The run starts at once and ends (its end message handled) within a wide bound.
        PumpUntil([&] { return dlg->AnimationRunCount() == 0; }, 10000);
        ASSERT_EQ(dlg->AnimationRunCount(), 0u) << "restore " << c.restore;
        EXPECT_NEAR(picture->m_rcBounds.left, c.expected.x, 6) << "restore " << c.restore;
        EXPECT_EQ(picture->m_rcBounds.top, c.expected.y) << "restore " << c.restore;
        EXPECT_EQ(picture->m_bAtHome, c.atHome);
        EXPECT_TRUE(picture->m_bVisible);
    }
}

TEST(AnimationPaths, LeavingTheScreenDuringAStartDelayDoesNotWaitForIt) {
    CAutorunDoc doc;
    CViewObjectRecord s;
    s.m_strName = "delay";
    s.m_rcWindow = Rect{0, 0, 200, 120};
    s.m_listObjects.push_back(Picture(1, {10, 10, 30, 30}));
    CGraphicObjectRecord path = Path(2, {{20, 60}, {90, 60}, {160, 60}}, 1, 1000, false);
    path.m_nStartDelay = 60000;  // a minute against a bound of 20 s: wide enough for a busy machine
    s.m_listObjects.push_back(path);
    CViewObject& screen = AddScreenAtHome(doc, s);
    auto dlg = Open(doc, &screen, FALSE);
    ASSERT_TRUE(dlg->m_hWnd);
    EXPECT_EQ(dlg->AnimationRunCount(), 1u);
    const DWORD t0 = GetTickCount();
    dlg->DestroyWindow();
    EXPECT_LT(GetTickCount() - t0, 20000u);
    EXPECT_EQ(ById(screen, 1)->m_rcBounds.left, 10) << "nothing moved";
}

TEST(AnimationPaths, PreviewAtATimeIsTheSameOnEveryRunAndFollowsTheClock) {
    // Two segments of 1000 ms along y = 100 from x = 20 to x = 200; the picture's anchor is its corner.
    auto leftAt = [](int64_t ms) {
        CViewObjectRecord s;
        s.m_rcWindow = Rect{0, 0, 260, 160};
        s.m_listObjects.push_back(Picture(1, {10, 10, 30, 30}));
        s.m_listObjects.push_back(Path(2, {{20, 100}, {110, 100}, {200, 100}}, 1, 1000, false));
        CViewObject screen(s);
        screen.RecordHomePlaces();
        AdvanceOpeningAnimations(screen, nullptr, ms);
        return ById(screen, 1)->m_rcBounds.left;
    };
    EXPECT_EQ(leftAt(0), 10) << "nothing has moved yet";
    const int32_t early = leftAt(300), later = leftAt(900), end = leftAt(60000);
    EXPECT_EQ(leftAt(300), early) << "the same picture on every run";
    EXPECT_GT(early, 20);
    EXPECT_GT(later, early);
    EXPECT_NEAR(end, 200, 6);
}

}  // namespace
