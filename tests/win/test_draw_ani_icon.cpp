// Animated icons drawn into a memory DC: the step picture with its ICON_KEY pixels transparent, the step's
// icon when there is no picture, and the CUTOUT_KEY box when there is neither.
#include <gtest/gtest.h>

#include "draw_canvas.h"
#include "objects/GraphicAniIcon.h"
#include "tests/core/ani_bytes.h"

namespace {

constexpr COLORREF kScreen = RGB(40, 80, 120);
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// An icon whose box is (20, 20)-(60, 60): larger than its 32 by 32 pictures, whose corner is at (20, 20).
CGraphicAniIcon& MakeIcon(std::unique_ptr<CGraphicObject>& holder) {
    holder = MakeDrawObject(ArchiveClass::GraphicAniIcon, {{20, 20}, {60, 60}},
                            [](CGraphicObjectRecord& r) { r.m_rcBounds = Rect{20, 20, 60, 60}; });
    auto& icon = static_cast<CGraphicAniIcon&>(*holder);
    EXPECT_EQ(icon.m_rcBounds, (Rect{20, 20, 60, 60}));
    return icon;
}

TEST(DrawAniIcon, StepPictureShowsWithItsIconKeyPixelsTransparent) {
    DrawCanvas canvas(100, 80, kScreen);
    ASSERT_TRUE(canvas.Valid());
    std::unique_ptr<CGraphicObject> holder;
    CGraphicAniIcon& icon = MakeIcon(holder);
    const std::string file = WriteQuadrantBmp("ani_step.bmp", 32, 32, ICON_KEY, kRed, kGreen, kBlue);
    ASSERT_FALSE(file.empty());
    icon.m_pPicture = LoadPictureFile(file, 0, ICON_KEY);
    ASSERT_TRUE(icon.m_pPicture);

    icon.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(25, 25), kScreen);  // ICON_KEY quadrant
    EXPECT_EQ(canvas.At(45, 25), kRed);
    EXPECT_EQ(canvas.At(25, 45), kGreen);
    EXPECT_EQ(canvas.At(51, 51), kBlue);
    // Beyond the picture the box keeps the cut-out colour, which the ICON_KEY copy does not take out.
    EXPECT_EQ(canvas.At(55, 30), CUTOUT_KEY);
    EXPECT_EQ(canvas.At(59, 59), CUTOUT_KEY);
    EXPECT_EQ(canvas.At(60, 60), kScreen);
    EXPECT_EQ(canvas.At(19, 19), kScreen);
}

TEST(DrawAniIcon, WithoutAPictureTheStepsIconIsDrawn) {
    DrawCanvas canvas(100, 80, kScreen);
    std::unique_ptr<CGraphicObject> holder;
    CGraphicAniIcon& icon = MakeIcon(holder);
    const std::string bytes = AniFileBytes(1);  // one green icon
    ASSERT_TRUE(icon.m_reader.Parse(reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size())));
    ASSERT_TRUE(icon.m_reader.GetStepIcon(0));
    ASSERT_FALSE(icon.m_pPicture);

    icon.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(21, 21), kGreen);
    EXPECT_EQ(canvas.At(51, 51), kGreen);
    EXPECT_EQ(canvas.At(55, 55), CUTOUT_KEY);
}

TEST(DrawAniIcon, NeitherPictureNorIconLeavesTheCutoutBox) {
    DrawCanvas canvas(100, 80, kScreen);
    std::unique_ptr<CGraphicObject> holder;
    CGraphicAniIcon& icon = MakeIcon(holder);

    IntersectClipRect(canvas.dc(), 70, 0, 100, 80);  // right of the box: nothing at all
    icon.Draw(canvas.dc());
    SelectClipRgn(canvas.dc(), nullptr);
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c != kScreen; }), 0);

    icon.Draw(canvas.dc());
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c == CUTOUT_KEY; }), 40 * 40);
    EXPECT_EQ(canvas.At(20, 20), CUTOUT_KEY);
    EXPECT_EQ(canvas.At(59, 59), CUTOUT_KEY);
    EXPECT_EQ(canvas.Count([](COLORREF c) { return c != kScreen && c != CUTOUT_KEY; }), 0);
}

}  // namespace
