// Objects keep images and fonts between paints. A kept image must never show a past state: an object drawn,
// changed and drawn again gives exactly the pixels of an object made in the changed state and drawn once.
#include <gtest/gtest.h>

#include "draw_canvas.h"
#include "objects/ControlButton.h"
#include "objects/GraphicText.h"
#include "objects/PaintCache.h"

#include <cstring>
#include <memory>

namespace {

constexpr COLORREF kScreen = RGB(40, 80, 120);
constexpr int kW = 200, kH = 150;

std::vector<COLORREF> Pixels(const DrawCanvas& canvas) {
    std::vector<COLORREF> all;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) all.push_back(canvas.At(x, y));
    return all;
}

std::vector<COLORREF> DrawOnce(CGraphicObject& object) {
    DrawCanvas canvas(kW, kH, kScreen);
    object.Draw(canvas.dc());
    return Pixels(canvas);
}

struct Case {
    const char* name;
    ArchiveClass cls;
    std::function<void(CGraphicObjectRecord&)> record;
    std::function<void(CGraphicObject&)> change;
};

std::string Quadrants(const char* name, COLORREF a, COLORREF b) { return WriteQuadrantBmp(name, 60, 40, a, b, b, a); }

TEST(PaintCache, DrawingAfterAChangeShowsOnlyTheNewState) {
    const std::string red = Quadrants("cache_red.bmp", RGB(255, 0, 0), RGB(0, 0, 255));
    const std::string green = Quadrants("cache_green.bmp", RGB(0, 255, 0), RGB(255, 255, 0));
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(green.empty());
    auto gradient = [](CGraphicObjectRecord& r) {
        r.m_nKind = 2;
        r.m_crGradientFrom = RGB(255, 0, 0);
        r.m_crGradientTo = RGB(0, 0, 255);
        r.m_nGradientSteps = 20;
        r.m_nGradientAlpha = 200;
    };
    auto text = [](CGraphicObjectRecord& r) {
        r.m_strText = "MMM";
        r.m_nFontSize = 20;
        r.m_crText = RGB(255, 255, 255);
        r.m_bBorder2 = r.m_bBorder3 = 0;
    };
    const Case cases[] = {
        {"gradient colour", ArchiveClass::GraphicRectangle, gradient,
         [](CGraphicObject& o) { o.m_crGradientTo = RGB(0, 255, 0); }},
        {"gradient steps", ArchiveClass::GraphicRectangle, gradient, [](CGraphicObject& o) { o.m_nGradientSteps = 3; }},
        {"moved", ArchiveClass::GraphicEllipse, gradient, [](CGraphicObject& o) { o.MoveBy(nullptr, 7, 5); }},
        {"black figure corners", ArchiveClass::GraphicRoundRect,
         [](CGraphicObjectRecord& r) {
             r.m_nKind = 3;  // a button's figure: black, shown by a keyed copy
             r.m_bTransparent = 1;
             r.m_bKeyThenBlend = 1;
             r.m_crTransparent = CUTOUT_KEY;
             r.m_nCornerSize = 10;
         },
         [](CGraphicObject& o) { o.m_nCornerSize = 40; }},
        {"text fill", ArchiveClass::GraphicText,
         [&](CGraphicObjectRecord& r) {
             gradient(r);
             r.m_strText = "MMM";
             r.m_nFontSize = 24;
         },
         [](CGraphicObject& o) { o.m_crGradientFrom = RGB(255, 255, 0); }},
        {"text content", ArchiveClass::GraphicText,
         [&](CGraphicObjectRecord& r) {
             gradient(r);
             r.m_strText = "MMM";
             r.m_nFontSize = 24;
         },
         [](CGraphicObject& o) { static_cast<CGraphicText&>(o).m_strTextContent = "ii"; }},
        {"button font size", ArchiveClass::ControlButton, text, [](CGraphicObject& o) { o.m_nFontSize = 12; }},
        {"button text", ArchiveClass::ControlButton, text,
         [](CGraphicObject& o) { static_cast<CGraphicText&>(o).m_strTextContent = "WW"; }},
        {"button text colour", ArchiveClass::ControlButton, text,
         [](CGraphicObject& o) { o.m_crText = RGB(255, 0, 255); }},
        {"button state picture", ArchiveClass::ControlButton,
         [&](CGraphicObjectRecord& r) {
             text(r);
             r.m_strPicture = red;
             r.m_strPicture2 = green;
             r.m_nAlpha = r.m_nAlpha2 = 255;
             r.m_crText2 = RGB(0, 0, 0);
         },
         [](CGraphicObject& o) { static_cast<CControlButton&>(o).SetState(nullptr, 2, FALSE); }},
        {"picture turned", ArchiveClass::GraphicImage,
         [&](CGraphicObjectRecord& r) {
             r.m_strPicture = red;
             r.m_nAlpha = 255;
         },
         [](CGraphicObject& o) { o.ApplyAngle(nullptr, 90, o.MakeAnglePicture(90, 0)); }},
        {"picture swapped at the same size", ArchiveClass::GraphicImage,
         [&](CGraphicObjectRecord& r) {
             r.m_strPicture = red;
             r.m_nAlpha = 255;
         },
         [&](CGraphicObject& o) { o.ApplyAngle(nullptr, 0, LoadPictureFile(green, 0, 0)); }},
        {"picture key colour", ArchiveClass::GraphicImage,
         [&](CGraphicObjectRecord& r) {
             r.m_strPicture = red;
             r.m_nAlpha = 255;
             r.m_bTransparent = 1;
             r.m_crTransparent = RGB(255, 0, 0);
         },
         [](CGraphicObject& o) { o.m_crTransparent = RGB(0, 0, 255); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto kept = MakeDrawObject(c.cls, {{20, 20}, {150, 100}}, c.record);
        const std::vector<COLORREF> before = DrawOnce(*kept);
        EXPECT_EQ(DrawOnce(*kept), before);  // drawn from what it keeps: the same pixels
        c.change(*kept);
        const std::vector<COLORREF> after = DrawOnce(*kept);

        auto fresh = MakeDrawObject(c.cls, {{20, 20}, {150, 100}}, c.record);
        c.change(*fresh);
        EXPECT_EQ(after, DrawOnce(*fresh));
        EXPECT_NE(after, before);  // the change shows

        kept->ReleasePaintCache();
        EXPECT_EQ(DrawOnce(*kept), after);
    }
}

}  // namespace

// Objects asking for the same font share one, and the last fonts asked for stay made after every object let go:
// the next screen's buttons find their font and its letters ready.
TEST(PaintCache, FontsAreSharedAndTheLastOnesOutliveTheirObjects) {
    LOGFONTA lf{};
    lf.lfHeight = -13;
    std::strcpy(lf.lfFaceName, "Arial");
    CKeptFont a, b;
    const HFONT first = a.Use(lf);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(b.Use(lf), first);
    a.Reset();
    b.Reset();
    EXPECT_EQ(a.Use(lf), first);  // kept on the shelf
    LOGFONTA other = lf;
    other.lfWeight = FW_BOLD;
    EXPECT_NE(b.Use(other), first);
    // Once as many other fonts were asked for as the shelf holds, an unused one is made afresh: fonts of past
    // screens do not pile up.
    a.Reset();
    b.Reset();
    const std::weak_ptr<const UniqueFont> kept = ShelvedFont(lf);
    EXPECT_FALSE(kept.expired()) << "the shelf holds the last fonts asked for";
    for (int size = 1; size <= int(kFontShelfSize); ++size) {
        LOGFONTA each = lf;
        each.lfHeight = -100 - size;
        ShelvedFont(each);
    }
    EXPECT_TRUE(kept.expired());
}
