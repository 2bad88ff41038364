// Text objects: the font made from the stored fields, the text rectangle moved by its offset, and the
// letters showing the object's fill while the rest of the box keeps the screen (or the text background).
// Wine draws "Arial" with Liberation Sans; pixel checks only look at where letters are, not their shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/SystemCodePage.h"
#include "document/Archive.h"
#include "draw_canvas.h"
#include "objects/DrawText.h"
#include "objects/GraphicText.h"

namespace {

constexpr COLORREF kScreen = RGB(40, 80, 120);
constexpr COLORREF kFill = RGB(0, 0, 255);

TEST(DrawTextObject, FontFromTheStoredFields) {
    struct Case {
        int size, angle;
        uint32_t style;
        int underline, strikeOut;
        LONG height, escapement, weight;
        BYTE italic, underlined, struckOut;
    } cases[] = {
        {11, 0, 0x2000, 0, 0, -15, 0, 400, 0, 0, 0},
        {11, 90, 0x2000, 0, 0, -15, 900, 400, 0, 0, 0},
        {12, -45, 0x100, 1, 0, -16, -450, 700, 0, 1, 0},
        {9, 0, 0x200, 0, 1, -12, 0, 400, 1, 0, 1},
        {10, 0, 0x300, 0x101, 0x100, -13, 0, 700, 1, 1, 0},  // only the low byte of the flags counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " pt, angle " << c.angle << ", style " << c.style);
        CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicText);
        r.m_nFontSize = c.size;
        r.m_nFontAngle = c.angle;
        r.m_dwFontStyle = c.style;
        r.m_bUnderline = c.underline;
        r.m_bStrikeOut = c.strikeOut;
        r.m_strFontName = "Times New Roman";
        LOGFONTA lf = TextLogFont(r);
        EXPECT_EQ(lf.lfHeight, c.height);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfEscapement, c.escapement);
        EXPECT_EQ(lf.lfOrientation, 0);
        EXPECT_EQ(lf.lfWeight, c.weight);
        EXPECT_EQ(lf.lfItalic, c.italic);
        EXPECT_EQ(lf.lfUnderline, c.underlined);
        EXPECT_EQ(lf.lfStrikeOut, c.struckOut);
        EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(lf.lfOutPrecision, OUT_TT_PRECIS);
        EXPECT_EQ(lf.lfClipPrecision, CLIP_TT_ALWAYS);
        EXPECT_EQ(lf.lfQuality, NONANTIALIASED_QUALITY);  // letters are cut out pixel by pixel
        EXPECT_EQ(lf.lfPitchAndFamily, 4);
        EXPECT_STREQ(lf.lfFaceName, "Times New Roman");
    }
}

TEST(DrawTextObject, FontOfAbsurdSizeOrLongFaceNameStaysWellFormed) {
    CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicText);
    r.m_nFontSize = INT32_MAX;
    r.m_strFontName = std::string(100, 'x');
    LOGFONTA lf = TextLogFont(r);
    EXPECT_LT(lf.lfHeight, 0);
    EXPECT_EQ(strlen(lf.lfFaceName), size_t(LF_FACESIZE - 1));
}

TEST(DrawTextObject, OffsetMovesTheTextRectangleByAPercentageOfItsSize) {
    struct Case {
        int w, h, dx, dy;
        RECT expected;
    } cases[] = {
        {200, 100, 50, 0, {100, 0, 300, 100}},
        {150, 100, -33, 0, {-49, 0, 101, 100}},  // -49.5 truncates toward zero
        {150, 100, 0, -33, {0, -33, 150, 67}},
        {150, 100, 0, 0, {0, 0, 150, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " offset " << c.dx << "," << c.dy);
        CGraphicObjectRecord r = MakeGraphicObjectRecord(ArchiveClass::GraphicText);
        r.m_pPoints = CQuickListPoint::WithPoints({{c.w, c.h}, {0, 0}});  // corners in either order
        r.m_ptTextOffset = Point{c.dx, c.dy};
        RECT rc = TextPlacement(r);
        EXPECT_EQ(rc.left, c.expected.left);
        EXPECT_EQ(rc.top, c.expected.top);
        EXPECT_EQ(rc.right, c.expected.right);
        EXPECT_EQ(rc.bottom, c.expected.bottom);
    }
}

// A kind-2 text of one line in a solid fill, shown at (0, 0) of a screen.
std::unique_ptr<CGraphicObject> MakeText(int w, int h, const std::function<void(CGraphicObjectRecord&)>& adjust) {
    return MakeDrawObject(ArchiveClass::GraphicText, {{0, 0}, {w, h}}, [&](auto& r) {
        r.m_nKind = 2;
        SolidFill(r, kFill);
        r.m_strText = "MMMM";
        r.m_nFontSize = 14;
        r.m_nTextFormat = DT_SINGLELINE;  // top left
        r.m_crText = RGB(255, 0, 0);      // plays no part in a text's drawing
        if (adjust) adjust(r);
    });
}

struct Extent {
    int count = 0, left = INT_MAX, right = -1, bottom = -1;
};
Extent ExtentOf(const DrawCanvas& canvas, COLORREF color) {
    Extent e;
    for (int y = 0; y < canvas.Height(); ++y)
        for (int x = 0; x < canvas.Width(); ++x)
            if (canvas.At(x, y) == color) {
                ++e.count;
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

TEST(DrawTextObject, LettersShowTheFillAndNothingElseChanges) {
    DrawCanvas canvas(300, 120, kScreen);
    auto text = MakeText(200, 100, {});
    text->Draw(canvas.dc());
    Extent letters = ExtentOf(canvas, kFill);
    EXPECT_GT(letters.count, 40);
    EXPECT_LT(letters.right, 100);
    EXPECT_LT(letters.bottom, 30);
    EXPECT_EQ(ExtentOf(canvas, RGB(255, 0, 0)).count, 0);
    // Below the line and right of the letters the screen is untouched.
    for (int y = 40; y < 120; y += 7)
        for (int x = 0; x < 300; x += 5) ASSERT_EQ(canvas.At(x, y), kScreen) << x << "," << y;
}

TEST(DrawTextObject, OpaqueTextBackgroundFillsTheBox) {
    DrawCanvas canvas(300, 120, kScreen);
    auto text = MakeText(200, 100, [](auto& r) {
        r.m_bTextTransparent = 0;
        r.m_crTextBack = RGB(255, 255, 255);
    });
    text->Draw(canvas.dc());
    EXPECT_GT(ExtentOf(canvas, kFill).count, 40);
    EXPECT_EQ(canvas.At(150, 80), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(199, 99), RGB(255, 255, 255));
    EXPECT_EQ(canvas.At(200, 50), kScreen);
    EXPECT_EQ(canvas.At(50, 100), kScreen);
}

TEST(DrawTextObject, OffsetMovesTheLetters) {
    {
        // (50, 0) on a 200-wide text: the left-aligned line starts half-way, at 100.
        DrawCanvas canvas(300, 120, kScreen);
        MakeText(200, 100, [](auto& r) { r.m_ptTextOffset = Point{50, 0}; })->Draw(canvas.dc());
        Extent letters = ExtentOf(canvas, kFill);
        EXPECT_GT(letters.count, 40);
        EXPECT_GE(letters.left, 100);
        EXPECT_LT(letters.left, 104);
    }
    {
        // (-33, 0) on a 150-wide text: the right-aligned line ends 49 units left of the box's edge.
        DrawCanvas canvas(300, 120, kScreen);
        MakeText(150, 100, [](auto& r) {
            r.m_ptTextOffset = Point{-33, 0};
            r.m_nTextFormat = DT_SINGLELINE | DT_RIGHT;
        })->Draw(canvas.dc());
        Extent letters = ExtentOf(canvas, kFill);
        EXPECT_GT(letters.count, 40);
        EXPECT_LE(letters.right, 100);
        EXPECT_GT(letters.right, 94);
    }
    {
        // (-50, 0) on a 200-wide text: a line longer than the moved rectangle still runs on past its right
        // edge, since the text is not clipped to it.
        DrawCanvas canvas(300, 120, kScreen);
        MakeText(200, 100, [](auto& r) {
            r.m_ptTextOffset = Point{-50, 0};
            r.m_strText = std::string(20, 'M');
        })->Draw(canvas.dc());
        Extent letters = ExtentOf(canvas, kFill);
        EXPECT_GT(letters.right, 150);
        EXPECT_LT(letters.right, 200);  // but not past the object's own box
    }
}

TEST(DrawTextObject, LettersOfAButtonKindTextShowNoFill) {
    DrawCanvas canvas(300, 120, kScreen);
    auto text = MakeText(200, 100, [](auto& r) { r.m_nKind = 3; });
    text->Draw(canvas.dc());
    EXPECT_EQ(ExtentOf(canvas, kFill).count, 0);
    // The cut-out colour blended at the fill's opacity: nearly black letters.
    EXPECT_GT(ExtentOf(canvas, CUTOUT_KEY).count, 40);
}

// A text saved as UTF-8 with its mark draws exactly as the same text saved in Windows-1252; saved as UTF-8
// without the mark it is read in the code page and shows other letters ("Ã©" for "é").
TEST(DrawTextObject, Utf8TextWithItsMarkDrawsAsTheSameTextInTheCodePage) {
    if (GetACP() != 1252) GTEST_SKIP() << "the test prefix runs code page " << GetACP();
    const std::string utf8 = "\xC3\xA9 \xC3\xA8 \xC3\xA0 \xC3\xA7 \xC2\xAB \xC2\xBB \xE2\x80\x99 \xC5\x93\r\n"
                             "Rh\xC3\xB4ne l\xE2\x80\x99" "Antiquit\xC3\xA9";
    const std::string ansi = "\xE9 \xE8 \xE0 \xE7 \xAB \xBB \x92 \x9C\r\nRh\xF4ne l\x92" "Antiquit\xE9";
    UseSystemCodePageForWideStrings();  // as the player does at start-up
    struct Drawn {
        std::string content;
        std::vector<COLORREF> pixels;
    };
    auto draw = [](const std::string& name, const std::string& bytes) {
        const std::string path = WriteTempFile(name.c_str(), bytes);
        EXPECT_FALSE(path.empty()) << name;
        DrawCanvas canvas(320, 80, kScreen);
        auto object = MakeText(300, 70, [&](auto& r) {
            r.m_bTextFromFile = 1;
            r.m_strText = path;  // a name with a drive is read as it stands
            r.m_nTextFormat = 0;
        });
        object->Draw(canvas.dc());
        Drawn d{static_cast<CGraphicText&>(*object).m_strTextContent, {}};
        for (int y = 0; y < canvas.Height(); ++y)
            for (int x = 0; x < canvas.Width(); ++x) d.pixels.push_back(canvas.At(x, y));
        DeleteFileA(path.c_str());
        return d;
    };
    const Drawn marked = draw("autorun_utf8_mark.txt", "\xEF\xBB\xBF" + utf8);
    const Drawn codePage = draw("autorun_cp1252.txt", ansi);
    const Drawn unmarked = draw("autorun_utf8_bare.txt", utf8);
    SetWideStringConverter(nullptr);
    EXPECT_EQ(marked.content, "\xE9 \xE8 \xE0 \xE7 \xAB \xBB \x92 \x9C\nRh\xF4ne l\x92" "Antiquit\xE9");
    EXPECT_EQ(codePage.content, marked.content);
    EXPECT_TRUE(marked.pixels == codePage.pixels);
    EXPECT_GT(std::count(marked.pixels.begin(), marked.pixels.end(), kFill), 100);
    EXPECT_EQ(unmarked.content.substr(0, 2), "\xC3\xA9");
    EXPECT_FALSE(unmarked.pixels == marked.pixels);
}

}  // namespace
