// Letters are cut out of a copy of the screen by painting them in the cut-out colour, so only pixels exactly
// in that colour let the fill (or a button's text colour) through. Font smoothing would paint a letter's edges,
// and all of a thin stem, in blends of that colour with the screen: the stem would vanish and the edges turn
// into a dark fringe. Texts and buttons therefore draw their letters unsmoothed, whatever the system's setting;
// these cases run where smoothing is on (the Wine prefix of the tests has it) and check that every stem shows
// and that no pixel comes out darker than the screen beneath.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "draw_canvas.h"
#include "objects/ControlButton.h"
#include "objects/DrawText.h"

namespace {

constexpr COLORREF kScreen = RGB(40, 80, 160);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr int kBox = 60;

// The longest vertical run of `colour` in any column: a stem's length in pixels.
int LongestColumnRun(const DrawCanvas& canvas, COLORREF colour) {
    int best = 0;
    for (int x = 0; x < canvas.Width(); ++x) {
        int run = 0;
        for (int y = 0; y < canvas.Height(); ++y) {
            run = canvas.At(x, y) == colour ? run + 1 : 0;
            best = std::max(best, run);
        }
    }
    return best;
}

// Pixels with a channel below the screen's: what a smoothed edge blended with the cut-out colour leaves.
int DarkerThanTheScreen(const DrawCanvas& canvas) {
    return canvas.Count([](COLORREF c) {
        return GetRValue(c) < GetRValue(kScreen) || GetGValue(c) < GetGValue(kScreen) ||
               GetBValue(c) < GetBValue(kScreen);
    });
}

// The system smooths letters drawn at the default quality here; without that these cases would prove nothing.
bool SystemSmoothsLetters() {
    DrawCanvas canvas(kBox, kBox, RGB(0, 0, 0));
    LOGFONTA lf{};
    lf.lfHeight = -19;
    lf.lfQuality = DEFAULT_QUALITY;
    strcpy(lf.lfFaceName, "Arial");
    UniqueFont font(CreateFontIndirectA(&lf));
    SelectObjectScope use(canvas.dc(), font.get());
    SetTextColor(canvas.dc(), kWhite);
    SetBkMode(canvas.dc(), TRANSPARENT);
    TextOutA(canvas.dc(), 4, 4, "il1|Tt", 6);
    return canvas.Count([](COLORREF c) { return c != RGB(0, 0, 0) && c != kWhite; }) > 0;
}

void ExpectWholeLetters(ArchiveClass cls, int kind) {
    ASSERT_TRUE(SystemSmoothsLetters()) << "font smoothing is off in this Wine prefix (tests/wine-run.sh turns it on)";
    for (const char letter : std::string("il1|Tt")) {
        for (int points = 8; points <= 16; ++points) {
            for (const uint32_t style : {0u, 0x100u}) {
                SCOPED_TRACE(testing::Message() << "'" << letter << "' " << points << " pt"
                                                << (style ? " bold" : ""));
                DrawCanvas canvas(kBox, kBox, kScreen);
                auto object = MakeDrawObject(cls, {{0, 0}, {kBox, kBox}}, [&](auto& r) {
                    r.m_nKind = kind;
                    r.m_strText = std::string(1, letter);
                    r.m_nFontSize = points;
                    r.m_dwFontStyle = style;
                    r.m_nTextFormat = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
                    SolidFill(r, kWhite);  // a text's letters show its fill
                    r.m_crText = kWhite;   // a button's letters are in its text colour
                    r.m_bBorder = r.m_bBorder2 = r.m_bBorder3 = 0;
                });
                object->Draw(canvas.dc());
                // A stem of at least two fifths of the character height (8 points: 11 pixels, a stem of 4).
                const int pixels = int(points * 4.0 / 3.0 + 0.5);
                EXPECT_GE(LongestColumnRun(canvas, kWhite), std::max(3, pixels * 2 / 5));
                EXPECT_EQ(DarkerThanTheScreen(canvas), 0);
                EXPECT_EQ(canvas.Count([](COLORREF c) { return c != kScreen && c != kWhite; }), 0)
                    << "letter pixels are either the screen or the letters' colour";
            }
        }
    }
}

TEST(WholeLetters, TextShowsEveryStemWithoutADarkFringe) { ExpectWholeLetters(ArchiveClass::GraphicText, 2); }

TEST(WholeLetters, ButtonShowsEveryStemWithoutADarkFringe) { ExpectWholeLetters(ArchiveClass::ControlButton, 3); }

}  // namespace
