// Letters go on the screen through a cut-out: a copy of the screen with the letters in CUTOUT_KEY, keyed back
// over the letters' image. On 32-bit sections the two copies are combined in memory (CopyThroughCutout); the
// screen must then get exactly the pixels of the plain copy followed by the keyed one, over pixels that already
// have the key colour, with an opaque text background, inside a clip region; and nothing at all where the
// combination cannot say what the keyed copy would do.
#include <gtest/gtest.h>

#include "draw_canvas.h"
#include "objects/DrawLayers.h"
#include "objects/DrawText.h"

#include <string>
#include <vector>

namespace {

constexpr int kW = 140, kH = 60, kX = 30, kY = 20;

// A screen of many colours, some pixels exactly the key: a column every 5 pixels and a whole row.
void PaintScreen(DrawCanvas& canvas) {
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            canvas.Set(x, y, x % 5 == 0 || y == 37 ? CUTOUT_KEY : RGB((x * 7) & 0xFF, (y * 11) & 0xFF, (x + y) & 0xFF));
}

std::vector<COLORREF> Pixels(const DrawCanvas& canvas) {
    std::vector<COLORREF> all;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x) all.push_back(canvas.At(x, y));
    return all;
}

struct Letters {
    std::string text = "Mag Wi";
    bool opaque = false;
    COLORREF colour = RGB(255, 255, 255);
};

CGraphicObjectRecord TextRecord(const Letters& l) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::ControlButton);
    r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {kW, kH}});
    r.m_nFontSize = 22;
    r.m_nTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    r.m_bTextTransparent = l.opaque ? 0 : 1;
    r.m_crTextBack = RGB(20, 200, 90);
    return r;
}

// The screen's box with the letters in the key (on the text background when it is opaque).
void MakeGlyphs(CDrawLayer& glyphs, HDC screen, const CGraphicObjectRecord& r, const Letters& l) {
    glyphs.CopyFrom(screen, kX, kY);
    if (l.opaque) glyphs.Fill(r.m_crTextBack);
    DrawObjectText(glyphs.dc(), r, l.text, CUTOUT_KEY, nullptr);
}

// The letters in their colour on the key.
CEffectBitmap MakeLetters(HDC screen, const CGraphicObjectRecord& r, const Letters& l) {
    CDrawLayer layer(screen, kW, kH);
    layer.Fill(CUTOUT_KEY);
    DrawObjectText(layer.dc(), r, l.text, l.colour, nullptr);
    return layer.Take();
}

TEST(CopyThroughCutout, GivesThePixelsOfTheTwoCopies) {
    struct Case {
        const char* name;
        Letters letters;
        bool clipped;  // the screen's clip region covers part of the box
    };
    const Case cases[] = {
        {"letters over key-coloured pixels", {}, false},
        {"opaque text background", {"Mag Wi", true, RGB(250, 0, 250)}, false},
        {"letters in the key's neighbour colour", {"OO", false, RGB(0, 0, 2)}, false},
        {"clip region across the box", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CGraphicObjectRecord r = TextRecord(c.letters);
        DrawCanvas combined(200, 100, 0), twoCopies(200, 100, 0);
        for (DrawCanvas* canvas : {&combined, &twoCopies}) {
            PaintScreen(*canvas);
            if (c.clipped) IntersectClipRect(canvas->dc(), kX + 25, kY - 5, kX + 90, kY + 40);
        }
        const std::vector<COLORREF> screen = Pixels(combined);

        const CEffectBitmap letters = MakeLetters(combined.dc(), r, c.letters);
        CDrawLayer glyphs(combined.dc(), kW, kH);
        MakeGlyphs(glyphs, combined.dc(), r, c.letters);
        ASSERT_TRUE(CopyThroughCutout(combined.dc(), kX, kY, glyphs, letters));

        CDrawLayer reference(twoCopies.dc(), kW, kH);
        MakeGlyphs(reference, twoCopies.dc(), r, c.letters);
        letters.DrawBlended(twoCopies.dc(), 255, kX, kY, nullptr);
        reference.Release().DrawTransparent(twoCopies.dc(), kX, kY, nullptr, CUTOUT_KEY);

        const std::vector<COLORREF> drawn = Pixels(combined);
        EXPECT_EQ(drawn, Pixels(twoCopies));
        EXPECT_NE(drawn, screen);  // the letters show
    }
}

TEST(CopyThroughCutout, DrawsNothingWhenItCannotCombine) {
    const Letters l;
    const CGraphicObjectRecord r = TextRecord(l);
    DrawCanvas canvas(200, 100, 0);
    PaintScreen(canvas);
    const std::vector<COLORREF> screen = Pixels(canvas);
    const CEffectBitmap letters = MakeLetters(canvas.dc(), r, l);

    {  // a layer pixel of the key's colour with its top byte set
        CDrawLayer glyphs(canvas.dc(), kW, kH);
        MakeGlyphs(glyphs, canvas.dc(), r, l);
        GdiFlush();
        DIBSECTION ds{};
        ASSERT_EQ(GetObject(glyphs.Image(), sizeof ds, &ds), int(sizeof ds));
        static_cast<uint32_t*>(ds.dsBm.bmBits)[0] = 0xFF000000u | 0x000001u;
        EXPECT_FALSE(CopyThroughCutout(canvas.dc(), kX, kY, glyphs, letters));
    }
    {  // letters of another size
        CDrawLayer glyphs(canvas.dc(), kW - 1, kH);
        glyphs.CopyFrom(canvas.dc(), kX, kY);
        EXPECT_FALSE(CopyThroughCutout(canvas.dc(), kX, kY, glyphs, letters));
    }
    {  // letters that are no section (a device bitmap)
        CEffectBitmap device;
        UniqueDC plain(CreateCompatibleDC(nullptr));
        ASSERT_TRUE(device.CreateCompatibleBitmap(plain.get(), kW, kH));  // a 1-bit device bitmap
        CDrawLayer glyphs(canvas.dc(), kW, kH);
        MakeGlyphs(glyphs, canvas.dc(), r, l);
        EXPECT_FALSE(CopyThroughCutout(canvas.dc(), kX, kY, glyphs, device));
    }
    EXPECT_EQ(Pixels(canvas), screen);
}

}  // namespace
