// Drawing steps borrow their memory contexts, and their one-step images, from a shelf. What served one step
// must serve the next exactly as a new one would: objects drawn with shelved contexts and images give the pixels
// they give with new ones for every step; a context given back still holding a bitmap is never lent again; a
// lent image is cleared as a new one is.
#include <gtest/gtest.h>

#include "draw_canvas.h"
#include "objects/ControlButton.h"
#include "objects/GraphicText.h"
#include "render/ScratchDC.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class ScratchShelf : public ::testing::Test {
protected:
    void TearDown() override { UseScratchShelfForTest(true); }
};

std::vector<COLORREF> Pixels(const DrawCanvas& canvas) {
    std::vector<COLORREF> all;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) all.push_back(canvas.At(x, y));
    return all;
}

TEST_F(ScratchShelf, AContextIsLentAgainOnlyWithoutABitmap) {
    UseScratchShelfForTest(true);
    DrawCanvas canvas(8, 8, RGB(0, 0, 0));
    UniqueBitmap bitmap(CreateLayerBitmap(canvas.dc(), 4, 4));
    ASSERT_TRUE(bitmap);

    HDC clean = nullptr;
    {
        CScratchDC lent(canvas.dc());
        ASSERT_TRUE(lent);
        clean = lent.get();
        SelectObjectScope use(lent.get(), bitmap.get());
    }
    {
        CScratchDC again(canvas.dc());
        EXPECT_EQ(again.get(), clean);  // given back as lent: it serves the next step
        SelectObject(again.get(), bitmap.get());  // and this time left holding the bitmap
    }
    // The context went away with its selection: the bitmap can be selected elsewhere, and no step is lent a
    // context that holds it.
    UniqueDC other(CreateCompatibleDC(canvas.dc()));
    HGDIOBJ before = SelectObject(other.get(), bitmap.get());
    EXPECT_NE(before, nullptr);
    EXPECT_NE(before, HGDI_ERROR);
    SelectObject(other.get(), before);
    CScratchDC next(canvas.dc());
    ASSERT_TRUE(next);
    EXPECT_NE(GetCurrentObject(next.get(), OBJ_BITMAP), bitmap.get());
}

// A step that leaves its font, brush or pen selected: the context is not lent again with it, and the object
// (a screen's shared font, say) can really be deleted once its owner lets it go.
TEST_F(ScratchShelf, AContextIsLentAgainOnlyWithTheStockFontBrushAndPen) {
    UseScratchShelfForTest(true);
    DrawCanvas canvas(8, 8, RGB(0, 0, 0));
    const struct {
        const char* what;
        UINT type;
        HGDIOBJ (*make)();
    } cases[] = {
        {"font", OBJ_FONT, [] { return HGDIOBJ(CreateFontA(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial")); }},
        {"brush", OBJ_BRUSH, [] { return HGDIOBJ(CreateSolidBrush(RGB(1, 2, 3))); }},
        {"pen", OBJ_PEN, [] { return HGDIOBJ(CreatePen(PS_SOLID, 3, RGB(1, 2, 3))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FreeScratchDCs();
        HGDIOBJ stock = nullptr;
        HGDIOBJ object = c.make();
        ASSERT_NE(object, nullptr);
        {
            CScratchDC lent(canvas.dc());
            ASSERT_TRUE(lent);
            stock = GetCurrentObject(lent.get(), c.type);
            SelectObject(lent.get(), object);  // and not put back
        }
        {
            CScratchDC next(canvas.dc());
            ASSERT_TRUE(next);
            EXPECT_EQ(GetCurrentObject(next.get(), c.type), stock) << "lent again holding what the last step left";
        }
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), 0u) << "still selected somewhere: not deleted";
    }
}

// A one-step image lent again has every pixel 0, as a new section has: a copy of the screen that leaves parts
// of it undrawn (an object partly off the screen) must not show the last step's pixels there.
TEST_F(ScratchShelf, ASectionIsLentAgainClearedAndOnlyAtItsSize) {
    UseScratchShelfForTest(true);
    DrawCanvas canvas(8, 8, RGB(0, 0, 0));
    EXPECT_EQ(TakeScratchSection(30, 20), nullptr);  // none waits yet
    HBITMAP section = CreateLayerBitmap(canvas.dc(), 30, 20);
    DIBSECTION ds{};
    ASSERT_EQ(GetObject(section, sizeof ds, &ds), int(sizeof ds));
    auto* bits = static_cast<uint32_t*>(ds.dsBm.bmBits);
    for (int i = 0; i < 30 * 20; ++i) bits[i] = 0x00ABCDEFu;
    GiveBackScratchSection(section, 30, 20);

    EXPECT_EQ(TakeScratchSection(20, 30), nullptr);  // another size
    UniqueBitmap again(TakeScratchSection(30, 20));
    ASSERT_EQ(again.get(), section);
    int nonZero = 0;
    for (int i = 0; i < 30 * 20; ++i) nonZero += bits[i] != 0;
    EXPECT_EQ(nonZero, 0);
    EXPECT_EQ(TakeScratchSection(30, 20), nullptr);  // lent once only
}

// Objects whose drawing sets colours, modes, fonts and brushes in the contexts it borrows, on a screen with
// pixels of the cut-out colour below the letters.
TEST_F(ScratchShelf, ObjectsDrawAsWithANewContextForEveryStep) {
    const std::string quadrants =
        WriteQuadrantBmp("scratch_quadrants.bmp", 60, 40, RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0), RGB(255, 255, 0));
    ASSERT_FALSE(quadrants.empty());
    auto letters = [](CGraphicObjectRecord& r) {
        r.m_strText = "MWi";
        r.m_nFontSize = 18;
        r.m_crText = RGB(255, 255, 255);
        r.m_bBorder2 = r.m_bBorder3 = 0;
    };
    std::vector<std::unique_ptr<CGraphicObject>> objects;
    // A button over its picture, letters at full opacity.
    objects.push_back(MakeDrawObject(ArchiveClass::ControlButton, {{10, 10}, {150, 60}}, [&](CGraphicObjectRecord& r) {
        letters(r);
        r.m_strPicture = quadrants;
        r.m_nAlpha = 255;
    }));
    // A button with an opaque text background and letters at part opacity.
    objects.push_back(MakeDrawObject(ArchiveClass::ControlButton, {{160, 10}, {300, 60}}, [&](CGraphicObjectRecord& r) {
        letters(r);
        r.m_bTextTransparent = 0;
        r.m_crTextBack = RGB(30, 60, 90);
        r.m_nTextAlpha = 140;
        r.m_crText = RGB(250, 200, 0);
    }));
    // A text with a gradient fill at part opacity.
    objects.push_back(MakeDrawObject(ArchiveClass::GraphicText, {{10, 70}, {200, 130}}, [&](CGraphicObjectRecord& r) {
        r.m_strText = "Hello";
        r.m_nFontSize = 28;
        r.m_crGradientFrom = RGB(255, 0, 0);
        r.m_crGradientTo = RGB(0, 0, 255);
        r.m_nGradientSteps = 12;
        r.m_nGradientAlpha = 200;
    }));
    // A radial ellipse at part opacity, keyed then blended.
    objects.push_back(MakeDrawObject(ArchiveClass::GraphicEllipse, {{210, 70}, {330, 160}}, [](CGraphicObjectRecord& r) {
        r.m_nKind = 2;
        r.m_crGradientFrom = RGB(255, 255, 255);
        r.m_crGradientTo = RGB(0, 128, 0);
        r.m_nGradientType = 1;
        r.m_nGradientSteps = 20;
        r.m_nGradientAlpha = 150;
    }));
    // A picture with a key colour, keyed then blended.
    objects.push_back(MakeDrawObject(ArchiveClass::GraphicImage, {{10, 140}, {100, 200}}, [&](CGraphicObjectRecord& r) {
        r.m_strPicture = quadrants;
        r.m_nAlpha = 180;
        r.m_bTransparent = 1;
        r.m_bKeyThenBlend = 1;
        r.m_crTransparent = RGB(0, 0, 255);
    }));

    auto drawAll = [&](bool fresh) {
        DrawCanvas canvas(340, 210, RGB(40, 80, 120));
        for (int y = 20; y < 200; y += 7)  // rows of the cut-out colour below every object
            for (int x = 0; x < 340; ++x) canvas.Set(x, y, CUTOUT_KEY);
        for (auto& object : objects) {
            if (fresh) object->ReleasePaintCache();
            object->Draw(canvas.dc());
        }
        return Pixels(canvas);
    };

    UseScratchShelfForTest(false);
    const std::vector<COLORREF> expected = drawAll(true);
    ASSERT_EQ(drawAll(false), expected);  // the objects' kept images give the same pixels

    UseScratchShelfForTest(true);
    for (int pass = 0; pass < 2; ++pass) {  // the second pass borrows contexts that served every kind of step
        SCOPED_TRACE(pass);
        EXPECT_EQ(drawAll(true), expected);
        EXPECT_EQ(drawAll(false), expected);
    }
}

}  // namespace
