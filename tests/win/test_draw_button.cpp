// Buttons drawn in each state: the state's picture, text colour and border.
#include <gtest/gtest.h>

#include "draw_canvas.h"
#include "objects/ControlButton.h"

namespace {

// None of the text or border colours, so a pixel with this value was not painted.
constexpr COLORREF kScreen = RGB(40, 80, 120);
constexpr COLORREF kText[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};  // m_crText, 2, 3

// The cast to a reference throws when the object is of another class, so a wrong object cannot be
// used as a button.
CControlButton& AsButton(CGraphicObject& o) { return dynamic_cast<CControlButton&>(o); }

// Counts exact matches only; blended pixels at the edges of letters do not count.
int CountColour(const DrawCanvas& canvas, COLORREF color) {
    return canvas.Count([&](COLORREF c) { return c == color; });
}

// Kind 3 has a text colour per state; a pop-up button (kind 4) always uses the first.
TEST(DrawButton, TextColourFollowsStateAndKind) {
    for (int kind : {3, 4}) {
        for (int state : {1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " state " << state);
            DrawCanvas canvas(140, 80, kScreen);
            auto object = MakeDrawObject(ArchiveClass::ControlButton, {{10, 10}, {130, 60}}, [&](auto& r) {
                r.m_nKind = kind;
                r.m_strText = "MMM";
                r.m_nFontSize = 20;
                r.m_dwFontStyle = 0x100;
                r.m_crText = kText[0];
                r.m_crText2 = kText[1];
                r.m_crText3 = kText[2];
                // Without these borders, the state colours can come only from the letters.
                r.m_bBorder2 = r.m_bBorder3 = 0;
            });
            CControlButton& button = AsButton(*object);
            button.SetState(nullptr, state, FALSE);
            ASSERT_EQ(button.m_nState, state);
            button.Draw(canvas.dc());

            // Index into kText: kind 3 in state 2 expects kText[1], while kind 4 expects kText[0]
            // in every state.
            const int expected = kind == 3 ? state - 1 : 0;
            // The expected colour must fill more than 50 pixels, enough for real letters, and the
            // other two must not occur at all.
            for (int i = 0; i < 3; ++i) {
                if (i == expected)
                    EXPECT_GT(CountColour(canvas, kText[i]), 50) << i;
                else
                    EXPECT_EQ(CountColour(canvas, kText[i]), 0) << i;
            }
            EXPECT_EQ(canvas.At(125, 55), kScreen);  // the button has no face of its own
        }
    }
}

TEST(DrawButton, TextAlphaBlendsTheLetters) {
    DrawCanvas canvas(140, 80, RGB(0, 0, 0));
    auto object = MakeDrawObject(ArchiveClass::ControlButton, {{10, 10}, {130, 60}}, [](auto& r) {
        r.m_strText = "MMM";
        r.m_nFontSize = 20;
        r.m_crText = RGB(255, 255, 255);
        // White at 128 of 255 over black gives a grey of about 128. The check allows 2 either way
        // for rounding, and no pixel may stay fully white.
        r.m_nTextAlpha = 128;
        r.m_bBorder2 = r.m_bBorder3 = 0;
    });
    object->Draw(canvas.dc());
    EXPECT_EQ(CountColour(canvas, RGB(255, 255, 255)), 0);
    EXPECT_GT(canvas.Count([](COLORREF c) { return Near(c, RGB(128, 128, 128), 2); }), 50);
}

// State 1 and 2 have pictures, state 3's file is missing; state 2 has no border.
TEST(DrawButton, PictureAndBorderOfEachState) {
    // The pictures are exactly as large as the button, 120 by 50, with all four quadrants alike,
    // so every point of the face has one known colour.
    const std::string normal = WriteQuadrantBmp("draw_button1.bmp", 120, 50, kText[0], kText[0], kText[0], kText[0]);
    const std::string lit = WriteQuadrantBmp("draw_button2.bmp", 120, 50, kText[1], kText[1], kText[1], kText[1]);
    ASSERT_FALSE(normal.empty());
    ASSERT_FALSE(lit.empty());
    auto object = MakeDrawObject(ArchiveClass::ControlButton, {{10, 10}, {130, 60}}, [&](auto& r) {
        r.m_strText = "";
        r.m_strPicture = normal;
        r.m_strPicture2 = lit;
        // No such file exists, so the third picture stays null while the other two load.
        r.m_strPicture3 = normal + ".missing.bmp";
        r.m_nAlpha = r.m_nAlpha2 = r.m_nAlpha3 = 255;
        r.m_bBorder = 1;
        r.m_crBorder = RGB(255, 255, 0);
        r.m_bBorder2 = 0;
        r.m_bBorder3 = 1;
        r.m_crBorder3 = RGB(255, 0, 255);
    });
    CControlButton& button = AsButton(*object);
    ASSERT_NE(button.m_pPicture, nullptr);
    ASSERT_NE(button.m_pPicture2, nullptr);
    ASSERT_EQ(button.m_pPicture3, nullptr);

    // In state 2 the edge shows the picture because its border is off. In state 3 the screen shows
    // through the middle, yet the border is still drawn.
    struct Case {
        int state;
        COLORREF inside, edge;
    } cases[] = {
        {1, kText[0], RGB(255, 255, 0)},
        {2, kText[1], kText[1]},
        {3, kScreen, RGB(255, 0, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        DrawCanvas canvas(140, 80, kScreen);
        button.SetState(nullptr, c.state, FALSE);
        button.Draw(canvas.dc());
        // The middle, the left column and the bottom row. The box ends at y = 60 exclusive, so 59
        // is its last row and y = 65 lies outside.
        EXPECT_EQ(canvas.At(70, 35), c.inside);
        EXPECT_EQ(canvas.At(10, 35), c.edge);
        EXPECT_EQ(canvas.At(70, 59), c.edge);
        EXPECT_EQ(canvas.At(70, 65), kScreen);
    }
}

TEST(DrawButton, LettersLieOnTheStatePicture) {
    const std::string face = WriteQuadrantBmp("draw_button_face.bmp", 120, 50, kText[1], kText[1], kText[1], kText[1]);
    DrawCanvas canvas(140, 80, kScreen);
    auto object = MakeDrawObject(ArchiveClass::ControlButton, {{10, 10}, {130, 60}}, [&](auto& r) {
        r.m_strPicture = face;
        // Full opacity, so the face keeps its exact colour and can be compared without a
        // tolerance.
        r.m_nAlpha = 255;
        r.m_strText = "MMM";
        r.m_nFontSize = 20;
        // The first state's text colour, chosen to differ from the face so that letters and
        // picture can be told apart.
        r.m_crText = kText[2];
        r.m_bBorder2 = r.m_bBorder3 = 0;
    });
    object->Draw(canvas.dc());
    EXPECT_GT(CountColour(canvas, kText[2]), 50);
    EXPECT_EQ(canvas.At(125, 55), kText[1]);  // the face around the letters
}

}  // namespace
