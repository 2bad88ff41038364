#include <gtest/gtest.h>

#include <chrono>
#include <climits>

#include "render/Blend.h"
#include "render/Gradient.h"
#include "tests/core/gradient_table.h"

namespace {

constexpr uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | (g << 8) | (b << 16)); }

using gradient_table::Gradient;

GradientRect R(int l, int t, int r, int b) { return {l, t, r, b}; }

TEST(GradientPlan, FlatAndEmptyFills) {
    // From == To: one rectangle one larger than the area (the null pen leaves off right and bottom).
    auto flat = PlanObjectGradient(Gradient(Rgb(9, 8, 7), Rgb(9, 8, 7), 1, 0, 50), 30, 20);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].shape, GradientShape::Rectangle);
    EXPECT_EQ(flat[0].rect, R(0, 0, 31, 21));
    EXPECT_EQ(flat[0].color, Rgb(9, 8, 7));

    auto flatScreen = PlanScreenGradient(Gradient(Rgb(1, 2, 3), Rgb(1, 2, 3), 0, 0, 0), R(0, 0, 640, 480));
    ASSERT_EQ(flatScreen.size(), 1u);
    EXPECT_EQ(flatScreen[0].rect, R(0, 0, 641, 481));

    // No bands: an object keeps its To base, a screen paints nothing at all.
    for (int steps : {0, -3}) {
        auto object = PlanObjectGradient(Gradient(Rgb(255, 0, 0), Rgb(0, 0, 255), 0, 0, steps), 30, 20);
        ASSERT_EQ(object.size(), 1u) << steps;
        EXPECT_EQ(object[0].rect, R(0, 0, 31, 21));
        EXPECT_EQ(object[0].color, Rgb(0, 0, 255));
        EXPECT_TRUE(PlanScreenGradient(Gradient(Rgb(255, 0, 0), Rgb(0, 0, 255), 0, 0, steps), R(0, 0, 64, 48)).empty());
    }
}

TEST(GradientPlan, BandGeometryPerKind) {
    struct Case {
        const char* name;
        int type, angle, steps, w, h;
        size_t band;  // index among the bands (after the base)
        GradientShape shape;
        GradientRect rect;
        std::array<GradientPoint, 4> points;
    };
    const Case cases[] = {
        // Radial 200 x 100 at 50 %: circles around (100, 50) of radius 50 shrinking by one per band.
        {"radial band 0", 1, 0, 50, 200, 100, 0, GradientShape::Ellipse, R(50, 0, 150, 100), {}},
        {"radial band 7", 1, 0, 50, 200, 100, 7, GradientShape::Ellipse, R(57, 7, 143, 93), {}},
        // Radial ignores the angle.
        {"radial angled", 1, 45, 50, 200, 100, 3, GradientShape::Ellipse, R(53, 3, 147, 97), {}},
        // Angle 0: vertical bands closing in from left and right, step 100 * 0.5 / 10.
        {"vertical 0", 0, 0, 10, 100, 50, 0, GradientShape::Rectangle, R(0, 0, 100, 50), {}},
        {"vertical 3", 0, 0, 10, 100, 50, 3, GradientShape::Rectangle, R(15, 0, 85, 50), {}},
        // Angles 90 and -90: horizontal bands, step 50 * 0.5 / 5.
        {"horizontal 2", 0, 90, 5, 100, 50, 2, GradientShape::Rectangle, R(0, 10, 100, 40), {}},
        {"horizontal -90", 7, -90, 5, 100, 50, 4, GradientShape::Rectangle, R(0, 20, 100, 30), {}},
        // 45 degrees: t = trunc(tan(-45 deg) * 50) = -49; step (24 + 50) / 2 = 37.
        {"slant 45 band 0", 0, 45, 2, 100, 50, 0, GradientShape::Polygon, {}, {{{-49, 0}, {100, 0}, {149, 50}, {0, 50}}}},
        {"slant 45 band 1", 0, 45, 2, 100, 50, 1, GradientShape::Polygon, {}, {{{-12, 0}, {63, 0}, {112, 50}, {37, 50}}}},
        // -30 degrees: t = trunc(tan(30 deg) * 60) = 34, the slant leans the other way.
        {"slant -30", 0, -30, 2, 100, 60, 0, GradientShape::Polygon, {}, {{{0, 0}, {134, 0}, {100, 60}, {-34, 60}}}},
    };
    for (const auto& c : cases) {
        auto plan = PlanObjectGradient(Gradient(Rgb(255, 255, 255), 0, c.type, c.angle, c.steps), c.w, c.h);
        ASSERT_GT(plan.size(), c.band + 1) << c.name;
        EXPECT_EQ(plan[0].rect, R(0, 0, c.w + 1, c.h + 1)) << c.name;  // the To base first
        const GradientFigure& f = plan[c.band + 1];
        EXPECT_EQ(f.shape, c.shape) << c.name;
        if (c.shape == GradientShape::Polygon)
            EXPECT_EQ(f.points, c.points) << c.name;
        else
            EXPECT_EQ(f.rect, c.rect) << c.name;
    }
}

TEST(GradientPlan, ObjectColoursStartAtToAndClamp) {
    // From (250, 0, 100), To (0, 200, 100), range 100, 10 bands: deltas (25, -20, 0); band j >= 1 is
    // To + (2j - 3) * delta, clamped.
    auto plan = PlanObjectGradient(Gradient(Rgb(250, 0, 100), Rgb(0, 200, 100), 0, 0, 10, 100), 400, 10);
    ASSERT_EQ(plan.size(), 11u);
    EXPECT_EQ(plan[0].color, Rgb(0, 200, 100));      // base
    EXPECT_EQ(plan[1].color, Rgb(0, 200, 100));      // band 0: To exactly
    EXPECT_EQ(plan[2].color, Rgb(0, 220, 100));      // band 1: beyond To, red clamped at 0
    EXPECT_EQ(plan[3].color, Rgb(25, 180, 100));     // band 2
    EXPECT_EQ(plan[6].color, Rgb(175, 60, 100));     // band 5
    EXPECT_EQ(plan[10].color, Rgb(255, 0, 100));     // band 9: 375 and -100 clamped

    // Defaults (range 50, 50 bands): the last band is 95 % of the way.
    auto defaults = PlanObjectGradient(Gradient(Rgb(200, 0, 0), 0, 0, 0, 50), 400, 10);
    ASSERT_EQ(defaults.size(), 51u);
    EXPECT_EQ(defaults.back().color, Rgb(190, 0, 0));
}

TEST(GradientPlan, ScreenColoursWrapAndStepFromTo) {
    // Range 200, 4 bands, red 0 -> 200: increments of 100, only the low byte is kept.
    auto plan = PlanScreenGradient(Gradient(Rgb(200, 0, 0), Rgb(0, 0, 0), 0, 0, 4, 200), R(0, 0, 400, 300));
    ASSERT_EQ(plan.size(), 4u);
    const int reds[] = {0, 100, 200, 300 & 0xFF};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(plan[i].color, Rgb(reds[i], 0, 0)) << i;
    // Going down wraps too: 255 - 3 * 100 = -45 -> 211.
    auto down = PlanScreenGradient(Gradient(Rgb(55, 0, 0), Rgb(255, 0, 0), 0, 0, 4, 200), R(0, 0, 400, 300));
    EXPECT_EQ(down[3].color, Rgb(211, 0, 0));
    // Range 100: band i lies i / N of the way.
    auto plain = PlanScreenGradient(Gradient(Rgb(0, 100, 0), Rgb(0, 0, 0), 0, 0, 10, 100), R(0, 0, 400, 300));
    EXPECT_EQ(plain[9].color, Rgb(0, 90, 0));
}

TEST(GradientPlan, ScreenOuterRectangle) {
    // Radial: radius to the farther right-hand corner (centre x <= 50) or left-hand corner, plus 5.
    auto left = PlanScreenGradient(Gradient(Rgb(255, 255, 255), 0, 1, 0, 10), R(0, 0, 200, 100));
    EXPECT_EQ(left[0].shape, GradientShape::Ellipse);
    EXPECT_EQ(left[0].rect, R(100 - 116, 50 - 116, 100 + 116, 50 + 116));  // sqrt(100^2 + 50^2) = 111
    GradientParams g = Gradient(Rgb(255, 255, 255), 0, 1, 0, 10);
    g.m_nGradientCenterX = 75;
    auto right = PlanScreenGradient(g, R(0, 0, 200, 100));
    EXPECT_EQ(right[0].rect, R(150 - 163, 50 - 163, 150 + 163, 50 + 163));  // sqrt(150^2 + 50^2) = 158
    // Bands: the outer rectangle is 5 larger than the window, and the band edges are only moved once
    // they are inside the window. Step 210 * 0.5 / 10 = 10.5.
    auto bands = PlanScreenGradient(Gradient(Rgb(255, 255, 255), 0, 0, 0, 10), R(0, 0, 200, 100));
    EXPECT_EQ(bands[0].rect, R(-5, -5, 205, 105));
    EXPECT_EQ(bands[1].rect, R(5, -5, 195, 105));
}

TEST(GradientPlan, BandsThatCannotShowAreDropped) {
    // 4 bands over a width of 4 advance by 0.5: insets 0, 0, 1, 1. Bands 0 and 2 are painted over by
    // bands 1 and 3 of the same area and are left out.
    auto plan = PlanObjectGradient(Gradient(Rgb(100, 0, 0), 0, 0, 0, 4, 100), 4, 2);
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[1].rect, R(0, 0, 4, 2));
    EXPECT_EQ(plan[1].color, Rgb(0, 0, 0));   // band 1: -25 clamped
    EXPECT_EQ(plan[2].rect, R(1, 0, 3, 2));
    EXPECT_EQ(plan[2].color, Rgb(75, 0, 0));  // band 3: 3 * 25

    // A huge step count costs neither time nor memory in proportion to it, and ends at the right colour.
    const auto start = std::chrono::steady_clock::now();
    auto object = PlanObjectGradient(Gradient(Rgb(200, 100, 0), Rgb(0, 0, 0), 1, 0, INT_MAX, 50), 60, 40);
    auto screen = PlanScreenGradient(Gradient(Rgb(200, 100, 0), Rgb(0, 0, 0), 0, 45, INT_MAX, 300), R(0, 0, 60, 40));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_LE(object.size(), 22u);
    EXPECT_LE(screen.size(), 60u);
    // Range 50 over 2^31 bands: the last band is (2N - 5) / (2N) of the way, i.e. From within rounding.
    EXPECT_NEAR(static_cast<int>(object.back().color & 0xFF), 200, 1);
    EXPECT_NEAR(static_cast<int>((object.back().color >> 8) & 0xFF), 100, 1);
}

TEST(GradientPlan, WildParametersStayDefined) {
    // Angles whose tangent is huge, centres far outside, ranges at the limits: no overflow (UBSan), some
    // bounded list of figures.
    const int angles[] = {270, -270, 89, 450, INT_MAX, INT_MIN};
    for (int angle : angles) {
        GradientParams g = Gradient(Rgb(1, 2, 3), Rgb(200, 100, 50), 0, angle, 7, INT_MAX);
        g.m_nGradientCenterX = INT_MIN;
        g.m_nGradientCenterY = INT_MAX;
        EXPECT_LE(PlanObjectGradient(g, 300, 200).size(), 8u) << angle;
        EXPECT_LE(PlanScreenGradient(g, R(0, 0, 300, 200)).size(), 7u) << angle;
        g.m_nGradientType = 1;
        g.m_nGradientRange = INT_MIN;
        EXPECT_LE(PlanObjectGradient(g, INT_MAX, INT_MAX).size(), 8u) << angle;
        EXPECT_LE(PlanScreenGradient(g, R(INT_MIN, INT_MIN, INT_MAX, INT_MAX)).size(), 7u) << angle;
    }
}

TEST(SoftwareBlend, ShiftByEightPerChannel) {
    struct Case {
        uint8_t src, dst, opacity, expected;
    };
    const Case cases[] = {
        {255, 0, 0, 0},       // opacity 0 keeps the destination ...
        {0, 255, 0, 254},     // ... times 255 / 256: 255 becomes 254
        {0, 1, 0, 0},         // and 1 becomes 0
        {255, 0, 128, 127},   // half of white over black
        {255, 255, 255, 254}, // never used at 255 (a plain copy), but the formula gives this
        {100, 200, 64, 174},  // (200 * 191 + 100 * 64) >> 8
    };
    for (const auto& c : cases) {
        uint8_t source[8] = {c.src, c.src, c.src, 0x5A, 1, 2, 3, 0xA5};
        const uint8_t destination[8] = {c.dst, c.dst, c.dst, 0x11, 1, 2, 3, 0x22};
        BlendPixels32(source, destination, 1, c.opacity);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(source[i], c.expected) << int(c.opacity);
        EXPECT_EQ(source[3], 0x5A);  // the fourth byte is the source's, untouched
        EXPECT_EQ(source[4], 1);     // beyond the pixel count nothing changes
    }
}

// Every band of 3000 random gradients as the 64-bit build plans them. On the x87 (the 32-bit builds) a float
// expression kept its intermediates at 53 bits, and 349 of these plans had a band elsewhere or of another colour.
TEST(GradientPlan, RandomTableIsTheSameOnEveryBuild) {
    EXPECT_EQ(gradient_table::TableDigest(), 0x19e88fcc95c8bc58ull);
}

}  // namespace
