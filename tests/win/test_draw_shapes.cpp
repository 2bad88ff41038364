// Shapes drawn into a memory DC and read back: the cut-out keeps the screen outside the figure, opacity
// lets the screen through, buttons' and pop-ups' shapes show only a black outline, and the CUTOUT_KEY quirk.
#include <gtest/gtest.h>

#include "draw_canvas.h"

namespace {

constexpr COLORREF kScreen = RGB(40, 80, 120);
constexpr COLORREF kRed = RGB(200, 0, 0);

// The four figures over the same box (20, 20)-(120, 80); the polygon is that box's outline.
struct FigureCase {
    const char* name;
    ArchiveClass cls;
    std::initializer_list<Point> points;
};
const FigureCase kFigures[] = {
    {"rectangle", ArchiveClass::GraphicRectangle, {{20, 20}, {120, 80}}},
    {"round rect", ArchiveClass::GraphicRoundRect, {{20, 20}, {120, 80}}},
    {"ellipse", ArchiveClass::GraphicEllipse, {{20, 20}, {120, 80}}},
    {"polygon", ArchiveClass::GraphicPolygon, {{20, 20}, {120, 20}, {120, 80}, {20, 80}}},
};

TEST(DrawShapes, OpaqueEllipseFillsExactlyTheFigureAndKeepsTheCorners) {
    DrawCanvas canvas(160, 100, kScreen);
    ASSERT_TRUE(canvas.Valid());
    auto ellipse = MakeDrawObject(ArchiveClass::GraphicEllipse, {{20, 20}, {120, 80}}, [](auto& r) {
        r.m_nKind = 2;
        SolidFill(r, kRed);
    });
    ellipse->Draw(canvas.dc());

    EXPECT_EQ(canvas.At(70, 50), kRed);
    EXPECT_EQ(canvas.At(22, 50), kRed);
    EXPECT_EQ(canvas.At(21, 21), kScreen);   // corner of the bounds, outside the figure
    EXPECT_EQ(canvas.At(118, 78), kScreen);
    EXPECT_EQ(canvas.At(10, 10), kScreen);   // outside the bounds
    // Nothing but fill or screen: no cut-out colour and no blend left anywhere.
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c != kRed && c != kScreen; }), 0);
    EXPECT_GT(canvas.Count([](COLORREF c) { return c == kRed; }), 4000);  // about pi/4 of 100 x 60
}

TEST(DrawShapes, HalfOpaqueRectangleShowsTheScreenThrough) {
    DrawCanvas canvas(160, 100, RGB(0, 0, 0));
    auto rect = MakeDrawObject(ArchiveClass::GraphicRectangle, {{20, 20}, {120, 80}}, [](auto& r) {
        r.m_nKind = 2;
        SolidFill(r, RGB(255, 255, 255), 128);
    });
    rect->Draw(canvas.dc());
    EXPECT_TRUE(Near(canvas.At(70, 50), RGB(128, 128, 128), 2)) << std::hex << canvas.At(70, 50);
    EXPECT_TRUE(Near(canvas.At(20, 20), RGB(128, 128, 128), 2));
    EXPECT_EQ(canvas.At(120, 80), RGB(0, 0, 0));  // right and bottom edges are outside
}

TEST(DrawShapes, BorderOfAPlainShapeIsInTheBorderColour) {
    for (const FigureCase& f : kFigures) {
        SCOPED_TRACE(f.name);
        DrawCanvas canvas(160, 100, kScreen);
        auto shape = MakeDrawObject(f.cls, f.points, [](auto& r) {
            r.m_nKind = 2;
            SolidFill(r, kRed);
            r.m_bBorder = 1;
            r.m_crBorder = RGB(0, 0, 255);
        });
        shape->Draw(canvas.dc());
        const Rect& b = shape->m_rcBounds;
        EXPECT_EQ(canvas.At(b.left, (b.top + b.bottom) / 2), RGB(0, 0, 255));
        EXPECT_EQ(canvas.At((b.left + b.right) / 2, (b.top + b.bottom) / 2), kRed);
    }
}

// Buttons' and pop-ups' shapes have no colours of their own: fill, border colour and opacity are 0.
TEST(DrawShapes, ButtonAndPopupShapesShowOnlyABlackOutline) {
    for (int kind : {3, 4}) {
        for (int border : {1, 0}) {
            for (const FigureCase& f : kFigures) {
                SCOPED_TRACE(testing::Message() << f.name << " kind " << kind << " border " << border);
                DrawCanvas canvas(160, 100, kScreen);
                auto shape = MakeDrawObject(f.cls, f.points, [&](auto& r) {
                    r.m_nKind = kind;
                    SolidFill(r, kRed);
                    r.m_bBorder = border;
                    r.m_crBorder = RGB(0, 255, 0);
                });
                shape->Draw(canvas.dc());
                const Rect& b = shape->m_rcBounds;
                const int midY = (b.top + b.bottom) / 2;
                if (border)
                    EXPECT_EQ(canvas.At(b.left, midY), RGB(0, 0, 0));
                else
                    EXPECT_TRUE(Near(canvas.At(b.left, midY), kScreen, 1));
                EXPECT_TRUE(Near(canvas.At((b.left + b.right) / 2, midY), kScreen, 1));
                // The fill colour and the border colour never show.
                EXPECT_EQ(canvas.Count([](COLORREF c) { return c == kRed || c == RGB(0, 255, 0); }), 0);
            }
        }
    }
}

TEST(DrawShapes, KeyedCopyOfAButtonShapeIsSolidBlack) {
    DrawCanvas canvas(160, 100, kScreen);
    auto ellipse = MakeDrawObject(ArchiveClass::GraphicEllipse, {{20, 20}, {120, 80}}, [](auto& r) {
        r.m_nKind = 3;
        r.m_bTransparent = 1;
        r.m_bKeyThenBlend = 1;
        r.m_crTransparent = RGB(255, 255, 255);
    });
    ellipse->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(70, 50), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(21, 21), kScreen);
}

TEST(DrawShapes, KeyColourOfTheFill) {
    struct Case {
        BOOL transparent, keyThenBlend;
        COLORREF expected;
    } cases[] = {
        {FALSE, FALSE, kRed},
        {TRUE, FALSE, kScreen},  // the fill is all key colour
        {TRUE, TRUE, kRed},      // the blended copy after the keyed one covers everything at 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.transparent << c.keyThenBlend);
        DrawCanvas canvas(160, 100, kScreen);
        auto rect = MakeDrawObject(ArchiveClass::GraphicRectangle, {{20, 20}, {120, 80}}, [&](auto& r) {
            r.m_nKind = 2;
            SolidFill(r, kRed);
            r.m_bTransparent = c.transparent;
            r.m_bKeyThenBlend = c.keyThenBlend;
            r.m_crTransparent = kRed;
        });
        rect->Draw(canvas.dc());
        EXPECT_EQ(canvas.At(70, 50), c.expected);
    }
}

// Screen pixels that already have the cut-out colour cannot be told from the figure's cut-out: they keep
// the fill.
TEST(DrawShapes, ScreenPixelsInTheCutoutColourKeepTheFill) {
    DrawCanvas canvas(160, 100, kScreen);
    canvas.Set(21, 21, CUTOUT_KEY);
    auto ellipse = MakeDrawObject(ArchiveClass::GraphicEllipse, {{20, 20}, {120, 80}}, [](auto& r) {
        r.m_nKind = 2;
        SolidFill(r, kRed);
    });
    ellipse->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(21, 21), kRed);
    EXPECT_EQ(canvas.At(22, 21), kScreen);
}

TEST(DrawShapes, RoundRectWithCornerZeroIsAPlainRectangle) {
    for (int corner : {0, 40}) {
        SCOPED_TRACE(corner);
        DrawCanvas canvas(160, 100, kScreen);
        auto shape = MakeDrawObject(ArchiveClass::GraphicRoundRect, {{20, 20}, {120, 80}}, [&](auto& r) {
            r.m_nKind = 2;
            SolidFill(r, kRed);
            r.m_nCornerSize = corner;
        });
        shape->Draw(canvas.dc());
        const Rect& b = shape->m_rcBounds;
        const COLORREF corners = corner == 0 ? kRed : kScreen;
        EXPECT_EQ(canvas.At(b.left, b.top), corners);
        EXPECT_EQ(canvas.At(b.right - 2, b.bottom - 2), corners);
        EXPECT_EQ(canvas.At(70, 50), kRed);
    }
}

TEST(DrawShapes, CrossingPolygonIsFilledWithTheAlternateRule) {
    DrawCanvas canvas(120, 120, kScreen);
    // A five-pointed star drawn in one stroke: its centre is crossed twice and stays empty.
    auto star = MakeDrawObject(ArchiveClass::GraphicPolygon, {{60, 5}, {95, 110}, {5, 45}, {115, 45}, {25, 110}},
                               [](auto& r) {
                                   r.m_nKind = 2;
                                   SolidFill(r, kRed);
                               });
    star->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(60, 65), kScreen);
    EXPECT_EQ(canvas.At(60, 20), kRed);   // top point
    EXPECT_EQ(canvas.At(15, 48), kRed);   // left point
    EXPECT_EQ(canvas.At(8, 100), kScreen);
}

}  // namespace
