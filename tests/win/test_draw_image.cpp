// Picture objects drawn into a memory DC: the picture unscaled from the display rectangle's corner, cropped
// to it, the uncovered rest in the cut-out colour, key colour and opacity, and the turned picture.
#include <gtest/gtest.h>

#include "draw_canvas.h"
#include "objects/GraphicImage.h"

namespace {

constexpr COLORREF kScreen = RGB(40, 80, 120);
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kYellow = RGB(255, 255, 0);

// A 100 x 50 picture in four coloured quadrants, shown at (10, 10) in a display rectangle of w by h.
std::unique_ptr<CGraphicObject> MakePicture(int w, int h, const std::function<void(CGraphicObjectRecord&)>& adjust = {}) {
    static const std::string file = WriteQuadrantBmp("draw_quadrants.bmp", 100, 50, kRed, kGreen, kBlue, kYellow);
    EXPECT_FALSE(file.empty());
    return MakeDrawObject(ArchiveClass::GraphicImage, {{10, 10}, {10 + w, 10 + h}}, [&](auto& r) {
        r.m_strPicture = file;
        r.m_nAlpha = 255;
        if (adjust) adjust(r);
    });
}

TEST(DrawImage, PictureIsCroppedToTheDisplayRectangle) {
    DrawCanvas canvas(200, 150, kScreen);
    auto picture = MakePicture(60, 30);
    ASSERT_NE(picture->m_pPicture, nullptr);
    picture->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(15, 15), kRed);
    EXPECT_EQ(canvas.At(65, 15), kGreen);
    EXPECT_EQ(canvas.At(65, 39), kYellow);  // picture pixel (55, 29): already its bottom half
    EXPECT_EQ(canvas.At(70, 15), kScreen);  // right of the display rectangle
    EXPECT_EQ(canvas.At(15, 40), kScreen);  // below it
}

TEST(DrawImage, UncoveredPartOfTheRectangleIsTheCutoutColour) {
    for (BOOL keyed : {FALSE, TRUE}) {
        SCOPED_TRACE(keyed);
        DrawCanvas canvas(200, 150, kScreen);
        auto picture = MakePicture(150, 80, [&](auto& r) {
            r.m_bTransparent = keyed;
            r.m_crTransparent = CUTOUT_KEY;
        });
        picture->Draw(canvas.dc());
        EXPECT_EQ(canvas.At(15, 15), kRed);
        EXPECT_EQ(canvas.At(130, 30), keyed ? kScreen : CUTOUT_KEY);
        EXPECT_EQ(canvas.At(30, 80), keyed ? kScreen : CUTOUT_KEY);
    }
}

TEST(DrawImage, KeyColourAndOpacity) {
    DrawCanvas canvas(200, 150, RGB(0, 0, 0));
    auto keyed = MakePicture(100, 50, [](auto& r) {
        r.m_bTransparent = 1;
        r.m_crTransparent = kRed;
    });
    keyed->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(15, 15), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(65, 15), kGreen);

    canvas.Fill(RGB(0, 0, 0));
    auto blended = MakePicture(100, 50, [](auto& r) { r.m_nAlpha = 128; });
    blended->Draw(canvas.dc());
    EXPECT_TRUE(Near(canvas.At(15, 15), RGB(128, 0, 0), 2)) << std::hex << canvas.At(15, 15);
}

TEST(DrawImage, BorderGoesAroundTheBounds) {
    DrawCanvas canvas(200, 150, kScreen);
    auto picture = MakePicture(100, 50, [](auto& r) {
        r.m_bBorder = 1;
        r.m_crBorder = RGB(255, 0, 255);
    });
    picture->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(10, 30), RGB(255, 0, 255));
    EXPECT_EQ(canvas.At(109, 30), RGB(255, 0, 255));
    EXPECT_EQ(canvas.At(60, 10), RGB(255, 0, 255));
    EXPECT_EQ(canvas.At(60, 59), RGB(255, 0, 255));
    EXPECT_EQ(canvas.At(60, 20), kGreen);
}

// Turned clockwise by 90 degrees, the 100 x 50 picture stands 50 x 100 at the same top-left corner; its left
// half (red above blue) now lies along the top.
TEST(DrawImage, TurnedPictureTakesTheTurnedSize) {
    DrawCanvas canvas(200, 150, kScreen);
    auto picture = MakePicture(100, 50);
    picture->SetAngle(nullptr, 90, 0);
    const Rect& b = picture->m_rcBounds;
    EXPECT_EQ(b.left, 10);
    EXPECT_EQ(b.top, 10);
    EXPECT_NEAR(b.right, 60, 1);
    EXPECT_NEAR(b.bottom, 110, 1);

    picture->Draw(canvas.dc());
    EXPECT_EQ(canvas.At(20, 30), kBlue);
    EXPECT_EQ(canvas.At(50, 30), kRed);
    EXPECT_EQ(canvas.At(50, 90), kGreen);
    EXPECT_EQ(canvas.At(20, 90), kYellow);
    EXPECT_EQ(canvas.At(80, 30), kScreen);  // where the unturned picture was

    picture->SetAngle(nullptr, 0, 0);
    EXPECT_EQ(picture->m_rcBounds.right, 110);
    EXPECT_EQ(picture->m_rcBounds.bottom, 60);
}

// A picture object turns the picture it decoded at loading: every angle gives the bytes a fresh decode of the
// file at that angle gives (a bitmap and a metafile; the core tests hold every decoded format to the same),
// and a turn still works once the file is gone.
TEST(DrawImage, TurnsItsKeptPictureToTheBytesOfAFreshDecode) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string bmp = WriteQuadrantBmp("kept_turn.bmp", 37, 23, kRed, kGreen, kBlue, kYellow);
    const std::string emf = std::string(folder) + "kept_turn.emf";
    {
        HDC dc = CreateEnhMetaFileA(nullptr, emf.c_str(), nullptr, nullptr);
        ASSERT_TRUE(dc);
        UniqueBrush red(CreateSolidBrush(kRed));
        RECT rc{3, 2, 31, 17};
        FillRect(dc, &rc, red.get());
        DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    }
    const auto bytes = [](const std::unique_ptr<CDib>& dib) { return dib ? PictureBytes(*dib) : std::vector<uint8_t>{}; };
    for (const std::string& file : {bmp, emf}) {
        auto picture = MakeDrawObject(ArchiveClass::GraphicImage, {{10, 10}, {60, 60}}, [&](auto& r) {
            r.m_strPicture = file;
            r.m_crTransparent = RGB(9, 8, 7);
        });
        ASSERT_TRUE(picture->m_pPicture) << file;
        for (const int angle : {0, 90, 180, 270, 30, -45, 133}) {
            const auto fresh = LoadPicture(file.c_str(), angle, RGB(9, 8, 7));
            const auto turned = picture->MakeAnglePicture(angle, 0);
            EXPECT_EQ(bool(turned), bool(fresh)) << file << " at " << angle;
            EXPECT_TRUE(bytes(turned) == bytes(fresh)) << file << " at " << angle;
        }
    }
    auto picture = MakeDrawObject(ArchiveClass::GraphicImage, {{10, 10}, {60, 60}}, [&](auto& r) { r.m_strPicture = bmp; });
    ASSERT_TRUE(DeleteFileA(bmp.c_str()));
    picture->SetAngle(nullptr, 90, 0);
    EXPECT_EQ(PictureSize(picture->m_pPicture.get()).cx, 23);
    EXPECT_EQ(PictureSize(picture->m_pPicture.get()).cy, 37);
    DeleteFileA(emf.c_str());
}

}  // namespace
