// Regions, bounds, hit tests and moves of the graphic objects, and the screen's media pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/MediaPaths.h"
#include "objects/ViewObject.h"
#include "objects/ControlButton.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicImage.h"
#include "objects/GraphicSpline.h"
#include "objects/GraphicText.h"
#include "objects/Shapes.h"
#include "tests/core/ani_bytes.h"

namespace fs = std::filesystem;

namespace {

// A record of `cls` whose points are stored relative to `bounds`, as the project file holds them.
CGraphicObjectRecord Record(ArchiveClass cls, Rect bounds, std::initializer_list<Point> relative) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(cls);
    r.m_rcBounds = bounds;
    r.m_pPoints = CQuickListPoint::WithPoints(relative);
    return r;
}

// A record whose absolute points are given: stored bounds at the origin.
CGraphicObjectRecord At(ArchiveClass cls, std::initializer_list<Point> absolute) {
    return Record(cls, Rect{}, absolute);
}

bool Hits(CGraphicObject& o, int x, int y) {
    POINT pt{x, y};
    return o.HitTest(&pt) == 1;
}

bool InRegion(HRGN rgn, int x, int y) { return PtInRegion(rgn, x, y) != FALSE; }

std::string BoundsText(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

TEST(GraphicRegions, RectangleFromTheExampleHasRelativePointsAndExclusiveEdges) {
    auto rect = CreateGraphicObject(Record(ArchiveClass::GraphicRectangle, {10, 20, 110, 70}, {{0, 0}, {100, 50}}));
    EXPECT_EQ(rect->m_rcBounds, (Rect{10, 20, 110, 70}));
    EXPECT_EQ(rect->m_pPoints.GetPoint(0), (Point{0, 0}));
    EXPECT_EQ(rect->m_pPoints.GetPoint(1), (Point{100, 50}));

    EXPECT_TRUE(Hits(*rect, 10, 20));
    EXPECT_TRUE(Hits(*rect, 109, 69));
    EXPECT_FALSE(Hits(*rect, 110, 40));  // right edge is outside
    EXPECT_FALSE(Hits(*rect, 50, 70));   // bottom edge is outside
    EXPECT_FALSE(Hits(*rect, 9, 40));

    // Stored bounds only place the points: corners given in either order give the same figure.
    auto swapped = CreateGraphicObject(Record(ArchiveClass::GraphicRectangle, {0, 0, 0, 0}, {{110, 70}, {10, 20}}));
    EXPECT_EQ(swapped->m_rcBounds, (Rect{10, 20, 110, 70}));
    EXPECT_EQ(swapped->m_pPoints.GetPoint(0), (Point{100, 50}));
}

TEST(GraphicRegions, BoundsRulesOfEachFigure) {
    struct Case {
        ArchiveClass cls;
        Rect bounds;  // expected
        Point inside, outside;
    };
    // Corners (20, 10) and (120, 60); the circle also has an earlier point at (0, 0).
    const Case cases[] = {
        {ArchiveClass::GraphicRectangle, {20, 10, 120, 60}, {21, 11}, {120, 30}},
        {ArchiveClass::GraphicRoundRect, {20, 10, 120, 60}, {70, 12}, {21, 11}},   // region box + 1
        {ArchiveClass::GraphicEllipse, {20, 10, 120, 60}, {70, 35}, {22, 12}},     // region box + 1
        {ArchiveClass::GraphicCircleBy3P, {20, 10, 120, 60}, {70, 35}, {22, 12}},  // exactly as the ellipse
        {ArchiveClass::GraphicCircle, {0, 0, 120, 60}, {70, 35}, {5, 5}},          // spans all its points
    };
    for (const auto& c : cases) {
        auto o = CreateGraphicObject(At(c.cls, {{0, 0}, {20, 10}, {120, 60}}));
        EXPECT_EQ(o->m_rcBounds, c.bounds) << ArchiveClassName(c.cls) << " " << BoundsText(o->m_rcBounds);
        EXPECT_TRUE(Hits(*o, c.inside.x, c.inside.y)) << ArchiveClassName(c.cls);
        EXPECT_FALSE(Hits(*o, c.outside.x, c.outside.y)) << ArchiveClassName(c.cls);
        // Relative to the new bounds.
        EXPECT_EQ(o->m_pPoints.GetPoint(2), (Point{120 - c.bounds.left, 60 - c.bounds.top}));
    }
}

TEST(GraphicRegions, RoundRectWithCornerZeroIsAPlainRectangle) {
    CGraphicObjectRecord r = At(ArchiveClass::GraphicRoundRect, {{0, 0}, {50, 40}});
    r.m_nCornerSize = 0;
    auto o = CreateGraphicObject(r);
    EXPECT_TRUE(Hits(*o, 0, 0));  // square corners
    EXPECT_TRUE(Hits(*o, 48, 0));
    EXPECT_EQ(o->m_rcBounds, (Rect{0, 0, 50, 40}));
}

TEST(GraphicRegions, PolygonFillsCrossingPointsWithTheAlternateRule) {
    // A five-pointed star drawn in one stroke: its centre pentagon is crossed twice and stays empty.
    auto star = CreateGraphicObject(
        At(ArchiveClass::GraphicPolygon, {{100, 0}, {159, 181}, {5, 69}, {195, 69}, {41, 181}}));
    EXPECT_FALSE(Hits(*star, 100, 100));  // centre
    EXPECT_TRUE(Hits(*star, 100, 20));    // top tip
    EXPECT_TRUE(Hits(*star, 20, 72));     // left tip

    // Too few points make no figure, without failing.
    auto line = CreateGraphicObject(At(ArchiveClass::GraphicPolygon, {{0, 0}, {10, 10}}));
    EXPECT_FALSE(Hits(*line, 5, 5));
    EXPECT_EQ(line->m_rcBounds, (Rect{0, 0, 0, 0}));
}

TEST(GraphicRegions, AddToRegionUnitesOrCutsAndCopyRegionToCopiesExactly) {
    UniqueRgn window(CreateRectRgn(0, 0, 200, 200));
    CGraphicObjectRecord hole = At(ArchiveClass::GraphicRectangle, {{50, 50}, {100, 100}});
    hole.m_nRegionMode = 2;
    CreateGraphicObject(hole)->AddToRegion(window.get());
    EXPECT_FALSE(InRegion(window.get(), 60, 60));
    EXPECT_TRUE(InRegion(window.get(), 10, 10));

    auto wing = CreateGraphicObject(At(ArchiveClass::GraphicRectangle, {{190, 0}, {300, 20}}));  // mode 1
    wing->AddToRegion(window.get());
    EXPECT_TRUE(InRegion(window.get(), 250, 10));
    EXPECT_FALSE(InRegion(window.get(), 60, 60));

    UniqueRgn copy;
    wing->CopyRegionTo(copy);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(EqualRgn(copy.get(), wing->m_pRgn.get()));
    EXPECT_FALSE(InRegion(copy.get(), 1, 1));  // nothing of the 2 by 2 start region is left

    // Objects without a region (pictures, texts) change nothing.
    auto text = CreateGraphicObject(At(ArchiveClass::GraphicText, {{0, 0}, {300, 300}}));
    EXPECT_FALSE(text->m_pRgn);
    text->AddToRegion(window.get());
    EXPECT_FALSE(InRegion(window.get(), 60, 60));
    text->CopyRegionTo(copy);
    EXPECT_FALSE(InRegion(copy.get(), 250, 10));
}

// A shown window whose update region tells what an operation invalidated.
class TestWindow {
public:
    TestWindow()
        : wnd_(CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, nullptr, nullptr, nullptr,
                               nullptr)) {
        Validate();
    }
    HWND get() const { return wnd_.get(); }
    void Validate() { ValidateRect(wnd_.get(), nullptr); }
    RECT Update() const {
        RECT rc{};
        GetUpdateRect(wnd_.get(), &rc, FALSE);
        return rc;
    }

private:
    UniqueWindow wnd_;
};

TEST(GraphicMoves, EveryMoveVariantMovesAndInvalidatesOldAndNewPlace) {
    TestWindow window;
    ASSERT_TRUE(window.get());
    const ArchiveClass classes[] = {
        ArchiveClass::GraphicRectangle,  // rectangle move
        ArchiveClass::GraphicRoundRect,  // base move
        ArchiveClass::GraphicEllipse,    // two-step move
        ArchiveClass::GraphicPolygon,    // two-step move
        ArchiveClass::GraphicImage,      // bounds move
        ArchiveClass::GraphicText,       // bounds move
        ArchiveClass::ControlButton,     // bounds move
    };
    for (ArchiveClass cls : classes) {
        SCOPED_TRACE(std::string(ArchiveClassName(cls)));
        CGraphicObjectRecord r = cls == ArchiveClass::GraphicPolygon
                                     ? At(cls, {{10, 10}, {60, 10}, {60, 40}, {10, 40}})
                                     : At(cls, {{10, 10}, {60, 40}});
        auto o = CreateGraphicObject(r);
        const Rect before = o->m_rcBounds;
        const int last = o->m_pPoints.PointCount() - 1;
        const Point lastBefore = o->m_pPoints.GetPoint(last);

        // Without a window: moved, nothing invalidated, and no crash.
        o->MoveBy(nullptr, 100, 50);
        EXPECT_EQ(o->m_rcBounds.left, before.left + 100);
        EXPECT_EQ(o->m_rcBounds.top, before.top + 50);
        EXPECT_EQ(o->m_rcBounds.right - o->m_rcBounds.left, before.right - before.left);
        EXPECT_EQ(o->m_pPoints.GetPoint(last), lastBefore);  // points are relative and do not change
        EXPECT_TRUE(Hits(*o, 135, 75));
        EXPECT_FALSE(Hits(*o, 35, 25));
        RECT none = window.Update();
        EXPECT_TRUE(IsRectEmpty(&none));

        // With a window: the old and the new place are both invalidated.
        o->MoveBy(window.get(), -100, -50);
        EXPECT_EQ(o->m_rcBounds, before);
        RECT dirty = window.Update();
        EXPECT_TRUE(PtInRect(&dirty, POINT{before.left + 100, before.top + 50}));
        EXPECT_TRUE(PtInRect(&dirty, POINT{before.left, before.top}));
        window.Validate();
    }
}

TEST(GraphicObjects, GetAppearanceFillsOnlyStatesOneToThree) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::ControlButton);
    r.m_strPicture2 = "hover.bmp";
    r.m_bBorder2 = 0;
    r.m_crBorder2 = 0x123456;
    r.m_nAlpha2 = 77;
    r.m_bTransparent2 = 1;
    auto o = CreateGraphicObject(r);

    CAppearance a;
    a.m_strPicture = "marker";
    a.m_nAlpha = 5;
    for (int state : {0, 4, -1}) {
        o->GetAppearance(a, state);
        EXPECT_EQ(a.m_strPicture, "marker") << state;
        EXPECT_EQ(a.m_nAlpha, 5) << state;
    }
    o->GetAppearance(a, 2);
    EXPECT_EQ(a.m_strPicture, "hover.bmp");
    EXPECT_FALSE(a.m_bBorder);
    EXPECT_EQ(a.m_crBorder, 0x123456u);
    EXPECT_EQ(a.m_nAlpha, 77);
    EXPECT_TRUE(a.m_bTransparent);
    EXPECT_TRUE(a.m_bSizeFromPicture);  // shared by the states
    o->GetAppearance(a, 1);
    EXPECT_EQ(a.m_strPicture, "");
    EXPECT_EQ(a.m_nAlpha, 63);
}

TEST(GraphicObjects, SplineRegionSpansItsCurveAfterTheSecondRebuild) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
    r.m_rcBounds = {100, 100, 0, 0};  // stored bounds only place the points
    r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {100, 100}, {200, 0}});
    r.m_pNodes.resize(3);
    r.m_pNodes[0].m_dTangentX = 1;
    r.m_pNodes[2].m_dTangentX = 1;
    auto o = CreateGraphicObject(r);
    auto* spline = dynamic_cast<CGraphicSpline*>(o.get());
    ASSERT_NE(spline, nullptr);
    ASSERT_EQ(spline->m_pNodes.size(), 3u);

    const std::vector<SplinePoint> absolute{{100, 100}, {200, 200}, {300, 100}};
    SplineRect curve = SplineBounds(absolute, spline->CurveNodes());
    EXPECT_EQ(o->m_rcBounds, (Rect{curve.left, curve.top, curve.right, curve.bottom}));
    EXPECT_EQ(o->m_pPoints.GetPoint(0), (Point{100 - curve.left, 100 - curve.top}));
    RECT box;
    o->GetBoundingRect(&box);
    EXPECT_EQ(ToRect(box), o->m_rcBounds);

    // Hit test answers the segment, on absolute points, and leaves the points relative.
    POINT onCurve{101, 100}, nearEnd{299, 101}, away{10, 10};
    EXPECT_EQ(o->HitTest(&onCurve), 0);
    EXPECT_EQ(o->HitTest(&nearEnd), 1);
    EXPECT_EQ(o->HitTest(&away), -1);
    EXPECT_EQ(o->m_pPoints.GetPoint(0), (Point{100 - curve.left, 100 - curve.top}));

    // Fewer than three nodes: no curve, empty bounds, never hit.
    r.m_pNodes.resize(2);
    auto shortPath = CreateGraphicObject(r);
    EXPECT_EQ(shortPath->m_rcBounds, (Rect{0, 0, 0, 0}));
    EXPECT_EQ(shortPath->HitTest(&onCurve), -1);
}

// ---- Media on disk ------------------------------------------------------------------------------

// A 24-bit bitmap file of one colour.
std::string BitmapFile(int w, int h, uint32_t bgr) {
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t bits = uint32_t(stride * h), size = 54 + bits;
    std::string f(size, '\0');
    auto put16 = [&](size_t at, uint16_t v) { f[at] = char(v & 0xFF), f[at + 1] = char(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, uint16_t(v)), put16(at + 2, uint16_t(v >> 16)); };
    f[0] = 'B', f[1] = 'M';
    put32(2, size), put32(10, 54), put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
    put16(26, 1), put16(28, 24), put32(34, bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + size_t(y) * stride + size_t(x) * 3;
            f[at] = char(bgr >> 16), f[at + 1] = char(bgr >> 8), f[at + 2] = char(bgr);
        }
    return f;
}

class MediaPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        root_ = fs::path(temp) / ("autorun_geo_" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(root_);
        for (const char* d : {"Pictures", "Sounds", "Texts", "Cursors"}) fs::create_directories(root_ / d);
        Write("Pictures/back.bmp", BitmapFile(30, 20, 0x0000FF));
        Write("Pictures/face.bmp", BitmapFile(120, 40, 0xFFFFFF));
        Write("Pictures/broken.bmp", "BM this is not a bitmap");
        Write("Sounds/enter.wav", "RIFF");
        Write("Cursors/hand.cur", "cur");
        Write("Cursors/spin.ani", "RIFF");
        Write("Texts/hello.txt", "Hello\r\nworld");
        Write("Pictures/wide.bmp", BitmapFile(100, 50, 0x00FF00));
        Write("Pictures/spin.ani", AniFileBytes(3));
        Write("Pictures/bad.ani", "RIFF\x04\0\0\0ACOX");
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& rel, const std::string& bytes) {
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }
    std::string Folder() const { return root_.string() + "\\"; }

    fs::path root_;
};

TEST_F(MediaPassTest, ScreenResolvesItsOwnNames) {
    CViewObjectRecord r;
    r.m_rcWindow = {0, 0, 640, 480};
    r.m_strEnterSound = "ENTER.WAV";
    r.m_strExitSound = "missing.wav";
    r.m_strCursor = "spin.ani";  // the screen cursor accepts .cur only
    r.m_strBackground = "back.bmp";
    r.m_bSizeFromPicture = 1;
    CViewObject screen(r);
    screen.ResolveMedia(Folder());

    EXPECT_EQ(screen.m_strFolder, Folder());
    EXPECT_EQ(screen.m_strEnterSound, Folder() + "Sounds\\ENTER.WAV");
    EXPECT_EQ(screen.m_strExitSound, "");
    EXPECT_EQ(screen.m_strCursor, "");
    ASSERT_TRUE(screen.m_pBackground);
    EXPECT_EQ(screen.m_rcWindow, (Rect{0, 0, 30, 20}));  // size from the picture

    r.m_strCursor = "hand.cur";
    r.m_bSizeFromPicture = 0;
    CViewObject plain(r);
    plain.ResolveMedia(Folder());
    EXPECT_EQ(plain.m_strCursor, Folder() + "Cursors\\hand.cur");
    EXPECT_EQ(plain.m_rcWindow, (Rect{0, 0, 640, 480}));
}

TEST_F(MediaPassTest, UndecodableBackgroundKeepsItsNameAndTheWindowSize) {
    CViewObjectRecord r;
    r.m_rcWindow = {0, 0, 640, 480};
    r.m_strBackground = "broken.bmp";
    r.m_bSizeFromPicture = 1;
    CViewObject screen(r);
    screen.ResolveMedia(Folder());
    EXPECT_EQ(screen.m_strBackground, Folder() + "Pictures\\broken.bmp");
    EXPECT_FALSE(screen.m_pBackground);
    EXPECT_EQ(screen.m_rcWindow, (Rect{0, 0, 640, 480}));
}

TEST_F(MediaPassTest, ObjectPassesLoadWhatTheirClassUses) {
    CViewObjectRecord r;
    // A button sized by its 120 by 40 state-1 picture from the point before the last.
    CGraphicObjectRecord button = Record(ArchiveClass::ControlButton, {5, 5, 0, 0}, {{10, 20}, {500, 500}});
    button.m_strPicture = "face.bmp";
    button.m_strPicture3 = "gone.bmp";
    button.m_strHoverSound = "enter.wav";
    button.m_strClickSound = "face.bmp";  // not a sound
    button.m_strCursor = "spin.ani";
    button.m_bTransparent = 1;
    button.m_bKeyFromPicture = 1;
    r.m_listObjects.push_back(button);
    // A picture that stays its stored size.
    CGraphicObjectRecord image = At(ArchiveClass::GraphicImage, {{0, 0}, {50, 50}});
    image.m_strPicture = "broken.bmp";
    r.m_listObjects.push_back(image);
    // A text from a file, and one whose file is missing.
    CGraphicObjectRecord text = At(ArchiveClass::GraphicText, {{0, 0}, {100, 100}});
    text.m_bTextFromFile = 1;
    text.m_strText = "hello.txt";
    r.m_listObjects.push_back(text);
    text.m_strText = "nothing.txt";
    r.m_listObjects.push_back(text);

    CViewObject screen(r);
    // Before the pass the stored names lead nowhere: the text object shows its file name.
    EXPECT_EQ(static_cast<CGraphicText&>(*screen.m_listObjects[2]).m_strTextContent, "hello.txt");
    screen.ResolveMedia(Folder());

    auto& b = static_cast<CControlButton&>(*screen.m_listObjects[0]);
    EXPECT_EQ(b.m_strPicture, Folder() + "Pictures\\face.bmp");
    ASSERT_TRUE(b.m_pPicture);
    EXPECT_EQ(b.m_crTransparent, 0xFFFFFFu);  // key from the picture's top-left pixel
    EXPECT_EQ(b.m_strPicture3, "");
    EXPECT_FALSE(b.m_pPicture3);
    EXPECT_EQ(b.m_strHoverSound, Folder() + "Sounds\\enter.wav");
    EXPECT_EQ(b.m_strClickSound, "");
    EXPECT_EQ(b.m_strCursor, "");
    // The size follows the picture only once the bounds are recomputed (state change or rebuild).
    b.SetState(nullptr, 2, FALSE);
    EXPECT_EQ(b.m_rcBounds, (Rect{15, 25, 135, 65}));

    auto& img = static_cast<CGraphicImage&>(*screen.m_listObjects[1]);
    EXPECT_EQ(img.m_strPicture, "");  // undecodable: cleared
    EXPECT_FALSE(img.m_pPicture);
    EXPECT_EQ(img.m_rcBounds, (Rect{0, 0, 50, 50}));

    EXPECT_EQ(static_cast<CGraphicText&>(*screen.m_listObjects[2]).m_strTextContent, "Hello\nworld");
    auto& missing = static_cast<CGraphicText&>(*screen.m_listObjects[3]);
    EXPECT_EQ(missing.m_strText, "");
    EXPECT_EQ(missing.m_strTextContent, "");
}

TEST_F(MediaPassTest, HomePlacesAndButtonOrder) {
    CViewObjectRecord r;
    auto add = [&](ArchiveClass cls, int kind) {
        CGraphicObjectRecord o = At(cls, {{10, 10}, {20, 20}});
        o.m_nKind = kind;
        r.m_listObjects.push_back(o);
    };
    add(ArchiveClass::GraphicImage, 2);     // 0
    add(ArchiveClass::ControlButton, 3);    // 1
    add(ArchiveClass::GraphicRectangle, 2); // 2
    add(ArchiveClass::ControlButton, 3);    // 3
    add(ArchiveClass::GraphicText, 3);      // 4: any class of kind 3 is a button
    CViewObject screen(r);
    screen.RecordHomePlaces();

    const auto& img = *screen.m_listObjects[0];
    EXPECT_TRUE(img.m_bAtHome);
    EXPECT_EQ(img.m_nHomeIndex, 0);
    EXPECT_EQ(img.m_ptHome.x, 10);
    EXPECT_EQ(ToRect(img.m_rcHome), (Rect{10, 10, 20, 20}));
    EXPECT_FALSE(screen.m_listObjects[1]->m_bAtHome);  // only pictures and animated icons

    CGraphicObject* b1 = screen.m_listObjects[1].get();
    CGraphicObject* b3 = screen.m_listObjects[3].get();
    CGraphicObject* b4 = screen.m_listObjects[4].get();
    EXPECT_EQ(screen.FirstButton(), b1);
    EXPECT_EQ(screen.NextButton(b1), b3);
    EXPECT_EQ(screen.NextButton(b4), b1);  // wraps to the first
    EXPECT_EQ(screen.PrevButton(b1), b4);  // wraps to the last
    EXPECT_EQ(screen.PrevButton(b3), b1);

    CViewObject empty{CViewObjectRecord{}};
    EXPECT_EQ(empty.FirstButton(), nullptr);
}

TEST_F(MediaPassTest, PictureTurnsIntoTheTurnedPicturesBox) {
    CGraphicObjectRecord r = Record(ArchiveClass::GraphicImage, {10, 10, 0, 0}, {{0, 0}, {100, 50}});
    r.m_strPicture = "wide.bmp";
    auto image = CreateGraphicObject(r);
    image->LoadPictures(Folder(), MediaFolder(Folder(), PICTURES_FOLDER));
    ASSERT_TRUE(image->m_pPicture);

    TestWindow window;
    HWND wnd = window.get();
    image->SetAngle(wnd, 90, 0);
    const Rect& b = image->m_rcBounds;
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 10);
    EXPECT_NEAR(b.right, 60, 1);
    EXPECT_NEAR(b.bottom, 110, 1);
    EXPECT_EQ(image->m_pPoints.GetPoint(0), (Point{0, 0}));
    RECT dirty = window.Update();
    EXPECT_TRUE(PtInRect(&dirty, POINT{105, 30}));  // the old, wide place
    EXPECT_TRUE(PtInRect(&dirty, POINT{30, 105}));  // the new, tall place

    window.Validate();
    image->SetAngle(wnd, 90, 0);  // the same angle again: nothing at all
    RECT none = window.Update();
    EXPECT_TRUE(IsRectEmpty(&none));

    image->SetAngle(nullptr, 0, 0);  // back to the natural size
    EXPECT_EQ(image->m_rcBounds, (Rect{10, 10, 110, 60}));
}

TEST_F(MediaPassTest, ButtonWithAnUnchangedStateInvalidatesNothing) {
    auto button = CreateGraphicObject(At(ArchiveClass::ControlButton, {{10, 10}, {60, 40}}));
    auto& b = static_cast<CControlButton&>(*button);
    TestWindow window;
    b.SetState(window.get(), 1, FALSE);
    RECT none = window.Update();
    EXPECT_TRUE(IsRectEmpty(&none));
    b.SetState(window.get(), 1, TRUE);  // forced
    RECT dirty = window.Update();
    EXPECT_TRUE(PtInRect(&dirty, POINT{20, 20}));
}

TEST_F(MediaPassTest, AnimatedIconKeepsAbsolutePointsAndLoadsItsFramesInThePass) {
    CGraphicObjectRecord r = Record(ArchiveClass::GraphicAniIcon, {100, 100, 140, 140}, {{100, 100}, {140, 140}});
    r.m_strAniFile = "spin.ani";
    auto object = CreateGraphicObject(r);
    auto& icon = static_cast<CGraphicAniIcon&>(*object);
    // Loading keeps the absolute points and leaves the bare name for the media pass.
    EXPECT_EQ(icon.m_pPoints.GetPoint(0), (Point{100, 100}));
    EXPECT_EQ(icon.m_rcBounds, (Rect{100, 100, 140, 140}));
    EXPECT_EQ(icon.m_strAniFile, "spin.ani");
    EXPECT_FALSE(icon.m_pPicture);
    EXPECT_FALSE(icon.m_pRgn);

    icon.LoadPictures(Folder(), MediaFolder(Folder(), PICTURES_FOLDER));
    EXPECT_EQ(icon.m_strAniFile, MediaFolder(Folder(), PICTURES_FOLDER) + "spin.ani");
    EXPECT_EQ(icon.m_reader.GetStepCount(), 3);
    ASSERT_TRUE(icon.m_pPicture);
    EXPECT_EQ(PictureSize(icon.m_pPicture.get()).cx, 32);

    POINT inside{139, 139}, outside{140, 120};
    EXPECT_EQ(icon.HitTest(&inside), 1);
    EXPECT_EQ(icon.HitTest(&outside), -1);
    icon.MoveBy(nullptr, -50, 10);  // points move with the bounds
    EXPECT_EQ(icon.m_pPoints.GetPoint(0), (Point{50, 110}));
    EXPECT_EQ(icon.m_rcBounds, (Rect{50, 110, 90, 150}));
    RECT box;
    icon.GetBoundingRect(&box);
    EXPECT_EQ(ToRect(box), icon.m_rcBounds);

    // A file that cannot be parsed empties the name in the pass; reading it when the screen opens
    // leaves a 32 by 32 box at the top-left corner.
    CGraphicObjectRecord bad = r;
    bad.m_strAniFile = "bad.ani";
    auto badObject = CreateGraphicObject(bad);
    auto& badIcon = static_cast<CGraphicAniIcon&>(*badObject);
    badIcon.LoadPictures(Folder(), MediaFolder(Folder(), PICTURES_FOLDER));
    EXPECT_EQ(badIcon.m_strAniFile, "");
    badIcon.m_strAniFile = MediaFolder(Folder(), PICTURES_FOLDER) + "bad.ani";
    badIcon.ResetFrames(nullptr);
    EXPECT_EQ(badIcon.m_rcBounds, (Rect{100, 100, 132, 132}));
    EXPECT_FALSE(badIcon.m_pPicture);
}

}  // namespace
