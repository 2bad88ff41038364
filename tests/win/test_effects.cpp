#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "base/RunningSystem.h"
#include "render/Effects.h"
#include "render/Gradient.h"
#include "tests/core/gradient_table.h"

namespace {

// A memory DC holding a top-down 32-bit section whose pixels can be read back directly.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill) : w_(w), h_(h), dc_(CreateCompatibleDC(nullptr)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        bmp_.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<uint32_t*>(bits);
        old_ = SelectObject(dc_.get(), bmp_.get());
        Fill(fill);
    }
    ~Canvas() { SelectObject(dc_.get(), old_); }
    HDC dc() const { return dc_.get(); }
    void Fill(COLORREF c) {
        UniqueBrush brush(CreateSolidBrush(c));
        RECT r{0, 0, w_, h_};
        FillRect(dc_.get(), &r, brush.get());
    }
    void FillRect2(int l, int t, int r, int b, COLORREF c) {
        UniqueBrush brush(CreateSolidBrush(c));
        RECT rc{l, t, r, b};
        FillRect(dc_.get(), &rc, brush.get());
    }
    COLORREF At(int x, int y) const {
        GdiFlush();
        const uint32_t p = bits_[y * w_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int Count(COLORREF c) const {
        int n = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) n += At(x, y) == c;
        return n;
    }

private:
    int w_, h_;
    UniqueDC dc_;
    UniqueBitmap bmp_;
    uint32_t* bits_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

using gradient_table::Gradient;

constexpr COLORREF kSentinel = RGB(1, 99, 7);

TEST(FillGradient, FlatFillIsExactlyTheArea) {
    Canvas c(40, 30, kSentinel);
    HGDIOBJ pen = GetCurrentObject(c.dc(), OBJ_PEN), brush = GetCurrentObject(c.dc(), OBJ_BRUSH);
    FillGradient(c.dc(), 30, 20, Gradient(RGB(10, 20, 30), RGB(10, 20, 30), 1, 0, 50));
    EXPECT_EQ(c.Count(RGB(10, 20, 30)), 30 * 20);
    EXPECT_EQ(c.At(29, 19), RGB(10, 20, 30));
    EXPECT_EQ(c.At(30, 19), kSentinel);
    EXPECT_EQ(c.At(29, 20), kSentinel);
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), pen);  // the context's own pen and brush come back
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_BRUSH), brush);
}

TEST(FillGradient, RadialCirclesKeepCornersInTheToColour) {
    const COLORREF to = RGB(0, 0, 255), from = RGB(255, 255, 0);
    const GradientParams g = Gradient(from, to, 1, 0, 50);
    Canvas c(200, 100, kSentinel);
    FillGradient(c.dc(), 200, 100, g);
    const auto plan = PlanObjectGradient(g, 200, 100);
    EXPECT_EQ(c.Count(kSentinel), 0);
    // Outside the largest circle (radius 50 around (100, 50)): the To colour.
    for (POINT p : {POINT{0, 0}, POINT{199, 0}, POINT{0, 99}, POINT{199, 99}, POINT{40, 50}, POINT{160, 50},
                    POINT{60, 10}})
        EXPECT_EQ(c.At(p.x, p.y), to) << p.x << "," << p.y;
    // The innermost band at the centre, and rings around it: the colour at distance d from the centre is
    // that of band 49 - d, give or take one band; the same in every direction.
    EXPECT_NEAR(GetRValue(c.At(100, 50)), GetRValue(plan.back().color), 6);
    for (int d : {10, 24, 40}) {
        const int band = 49 - d;
        const int red = GetRValue(c.At(100 + d, 50));
        EXPECT_NEAR(red, GetRValue(plan[band + 1].color), 6) << d;
        EXPECT_NEAR(GetRValue(c.At(100, 50 - d)), red, 6) << d;
        EXPECT_NEAR(GetRValue(c.At(100 - d, 50)), red, 6) << d;
    }
}

TEST(FillGradient, NoBands) {
    Canvas object(40, 30, kSentinel);
    FillGradient(object.dc(), 40, 30, Gradient(RGB(255, 0, 0), RGB(0, 0, 255), 0, 0, 0));
    EXPECT_EQ(object.Count(RGB(0, 0, 255)), 40 * 30);  // To only

    Canvas screen(40, 30, kSentinel);
    FillScreenGradient(screen.dc(), RECT{0, 0, 40, 30}, Gradient(RGB(255, 0, 0), RGB(0, 0, 255), 0, 0, 0), FALSE);
    EXPECT_EQ(screen.Count(kSentinel), 40 * 30);  // nothing painted

    // A screen that takes its background from its picture paints nothing either.
    FillScreenGradient(screen.dc(), RECT{0, 0, 40, 30}, Gradient(RGB(255, 0, 0), RGB(0, 0, 255), 0, 0, 5), TRUE);
    EXPECT_EQ(screen.Count(kSentinel), 40 * 30);
}

TEST(FillGradient, ObjectsClampScreensWrap) {
    // Range 200 over 4 bands from black to red 200: the innermost band is 300 % of the way in red.
    const GradientParams g = Gradient(RGB(200, 0, 0), RGB(0, 0, 0), 0, 0, 4, 200);
    Canvas object(400, 300, kSentinel);
    FillGradient(object.dc(), 400, 300, g);
    EXPECT_EQ(object.At(200, 150), RGB(255, 0, 0));
    Canvas screen(400, 300, kSentinel);
    FillScreenGradient(screen.dc(), RECT{0, 0, 400, 300}, g, FALSE);
    EXPECT_EQ(screen.At(200, 150), RGB(300 & 0xFF, 0, 0));
    EXPECT_EQ(screen.At(0, 0), RGB(0, 0, 0));  // the outer band covers the window edge
}

TEST(FillGradient, BandDirections) {
    const COLORREF to = RGB(100, 100, 100);
    const GradientParams base = Gradient(RGB(200, 200, 200), to, 0, 0, 5, 100);
    // 90 and -90: horizontal bands (every row one colour, rows differ); 0: vertical bands. The last column
    // and row keep the base colour: each null-pen band leaves off its right and bottom edge.
    for (int angle : {90, -90, 0}) {
        GradientParams g = base;
        g.m_nGradientAngle = angle;
        Canvas c(100, 50, kSentinel);
        FillGradient(c.dc(), 100, 50, g);
        const bool rows = angle != 0;
        for (int i = 0; i < (rows ? 49 : 99); ++i) {
            const COLORREF first = rows ? c.At(0, i) : c.At(i, 0);
            const COLORREF last = rows ? c.At(98, i) : c.At(i, 48);
            EXPECT_EQ(first, last) << angle << " line " << i;
        }
        EXPECT_NE(c.At(0, 0), rows ? c.At(0, 25) : c.At(50, 0)) << angle;
    }
    // 45: band 1 is the parallelogram (-12, 0) (63, 0) (112, 50) (37, 50); around it band 0 (To).
    GradientParams g = base;
    g.m_nGradientAngle = 45;
    g.m_nGradientSteps = 2;
    Canvas c(100, 50, kSentinel);
    FillGradient(c.dc(), 100, 50, g);
    const COLORREF band1 = RGB(50, 50, 50);  // beyond To, away from From
    EXPECT_EQ(c.At(5, 2), band1);
    EXPECT_EQ(c.At(70, 2), to);
    EXPECT_EQ(c.At(70, 47), band1);
    EXPECT_EQ(c.At(20, 47), to);
}

// The figures of a plan drawn the plain way: null pen, a solid brush made for each figure.
void DrawPlanWithOwnBrushes(HDC dc, const std::vector<GradientFigure>& plan) {
    SelectObjectScope pen(dc, GetStockObject(NULL_PEN));
    for (const GradientFigure& f : plan) {
        UniqueBrush brush(CreateSolidBrush(f.color));
        SelectObjectScope use(dc, brush.get());
        switch (f.shape) {
            case GradientShape::Rectangle:
                Rectangle(dc, f.rect.left, f.rect.top, f.rect.right, f.rect.bottom);
                break;
            case GradientShape::Ellipse:
                Ellipse(dc, f.rect.left, f.rect.top, f.rect.right, f.rect.bottom);
                break;
            case GradientShape::Polygon: {
                POINT pts[4];
                for (int i = 0; i < 4; ++i) pts[i] = {f.points[i].x, f.points[i].y};
                Polygon(dc, pts, 4);
                break;
            }
        }
    }
}

bool SamePixels(const Canvas& a, const Canvas& b, int w, int h, std::string& where) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.At(x, y) != b.At(x, y)) {
                where = "first difference at " + std::to_string(x) + "," + std::to_string(y);
                return false;
            }
    return true;
}

// On a 32-bit surface the bands share the context's own brush, its colour set per band: every pixel must be
// what a brush made per band draws, for bands of every shape (flat, straight at several angles, radial ellipses,
// slanted polygons), object fills and screen backgrounds; and the context keeps the brush and brush colour it had.
TEST(FillGradient, SharedBrushDrawsWhatABrushPerBandDraws) {
    struct Case {
        const char* name;
        GradientParams g;
        int w, h;
    };
    GradientParams offCentre = Gradient(RGB(250, 10, 10), RGB(10, 10, 250), 1, 0, 40, 120);
    offCentre.m_nGradientCenterX = 20;
    offCentre.m_nGradientCenterY = 80;
    const Case cases[] = {
        {"flat", Gradient(RGB(12, 34, 56), RGB(12, 34, 56), 0, 0, 50), 90, 60},
        {"vertical bands", Gradient(RGB(255, 0, 0), RGB(0, 0, 255), 0, 0, 30), 120, 100},
        {"horizontal bands", Gradient(RGB(0, 255, 0), RGB(255, 0, 255), 0, 90, 30), 120, 100},
        {"slanted bands", Gradient(RGB(200, 200, 0), RGB(0, 50, 100), 0, 33, 60), 150, 90},
        {"steep slant", Gradient(RGB(1, 0, 0), RGB(0, 0, 1), 0, -70, 300), 80, 140},
        {"radial", Gradient(RGB(255, 255, 255), RGB(0, 0, 0), 1, 0, 25, 100), 130, 110},
        {"radial off centre", offCentre, 160, 90},
    };
    for (const Case& c : cases) {
        for (bool screen : {false, true}) {
            Canvas drawn(c.w, c.h, kSentinel), expected(c.w, c.h, kSentinel);
            const GradientRect client{0, 0, c.w, c.h};
            // A brush and a brush colour of the caller's, which the fill must leave as they were.
            UniqueBrush callers(CreateSolidBrush(RGB(9, 8, 7)));
            SelectObjectScope keep(drawn.dc(), callers.get());
            const COLORREF callersColour = SetDCBrushColor(drawn.dc(), RGB(3, 2, 1));
            if (screen)
                FillScreenGradient(drawn.dc(), RECT{0, 0, c.w, c.h}, c.g, FALSE);
            else
                FillGradient(drawn.dc(), c.w, c.h, c.g);
            DrawPlanWithOwnBrushes(expected.dc(),
                                   screen ? PlanScreenGradient(c.g, client) : PlanObjectGradient(c.g, c.w, c.h));
            std::string where;
            EXPECT_TRUE(SamePixels(drawn, expected, c.w, c.h, where)) << c.name << (screen ? " screen " : " object ")
                                                                      << where;
            EXPECT_EQ(GetCurrentObject(drawn.dc(), OBJ_BRUSH), callers.get()) << c.name;
            EXPECT_EQ(GetDCBrushColor(drawn.dc()), RGB(3, 2, 1)) << c.name;
            SetDCBrushColor(drawn.dc(), callersColour);
        }
    }
}

class AlphaCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedVersion_ = RunningSystemVersion();
        savedModule_ = g_hMsimg32;
        msimg32_.reset(LoadLibraryA("msimg32.dll"));
    }
    void TearDown() override {
        SetRunningSystemVersionForTest(savedVersion_);
        g_hMsimg32 = savedModule_;
    }
    void UseSystem(uint32_t major, uint32_t minor, HMODULE module) {
        SetRunningSystemVersionForTest({major, minor, 2});
        g_hMsimg32 = module;
    }
    // Copies one pixel of colour `src` over one of colour `dst` at `opacity`.
    COLORREF CopyOne(COLORREF src, COLORREF dst, int opacity, BOOL* ok = nullptr) {
        Canvas s(1, 1, src), d(1, 1, dst);
        const BOOL r = AlphaCopy(d.dc(), 0, 0, 1, 1, s.dc(), 0, 0, ConstantBlend(opacity));
        if (ok) *ok = r;
        return d.At(0, 0);
    }

    UniqueModule msimg32_;

private:
    SystemVersion savedVersion_;
    HMODULE savedModule_ = nullptr;
};

TEST_F(AlphaCopyTest, FullOpacityIsAPlainCopyOnEverySystem) {
    for (uint32_t major : {4u, 5u, 6u}) {
        UseSystem(major, 0, nullptr);  // even without AlphaBlend
        EXPECT_EQ(CopyOne(RGB(12, 34, 56), RGB(200, 200, 200), 255), RGB(12, 34, 56)) << major;
    }
}

TEST_F(AlphaCopyTest, SoftwareBlendOnVersion40) {
    struct Case {
        SystemVersion version;
        COLORREF src, dst;
        int opacity;
        COLORREF expected;
    };
    const Case cases[] = {
        {{4, 0, 1}, RGB(0, 0, 0), RGB(255, 1, 128), 0, RGB(254, 0, 127)},  // x * 255 div 256
        {{4, 0, 2}, RGB(255, 255, 255), RGB(0, 0, 0), 128, RGB(127, 127, 127)},
        {{0, 0, 0}, RGB(255, 255, 255), RGB(0, 0, 0), 128, RGB(127, 127, 127)},  // version unknown
    };
    for (const auto& c : cases) {
        SetRunningSystemVersionForTest(c.version);
        g_hMsimg32 = nullptr;  // not needed on this path
        EXPECT_EQ(CopyOne(c.src, c.dst, c.opacity), c.expected) << c.version.major << "." << c.opacity;
    }
    // A larger area: every pixel is blended, and the offsets are honoured.
    SetRunningSystemVersionForTest({4, 0, 2});
    Canvas s(8, 8, RGB(255, 255, 255)), d(8, 8, RGB(0, 0, 0));
    s.FillRect2(4, 4, 8, 8, RGB(0, 0, 0));
    EXPECT_TRUE(AlphaCopy(d.dc(), 2, 2, 4, 4, s.dc(), 2, 2, ConstantBlend(128)));
    EXPECT_EQ(d.At(1, 1), RGB(0, 0, 0));
    EXPECT_EQ(d.At(2, 2), RGB(127, 127, 127));
    EXPECT_EQ(d.At(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(d.At(6, 6), RGB(0, 0, 0));
    EXPECT_EQ(d.Count(RGB(127, 127, 127)), 4 * 4 - 2 * 2);
}

TEST_F(AlphaCopyTest, SystemPathAndMissingAlphaBlend) {
    ASSERT_TRUE(msimg32_);
    UseSystem(5, 1, msimg32_.get());
    EXPECT_EQ(CopyOne(RGB(255, 255, 255), RGB(9, 8, 7), 0), RGB(9, 8, 7));  // opacity 0 leaves the target
    const COLORREF half = CopyOne(RGB(255, 255, 255), RGB(0, 0, 0), 128);
    EXPECT_NEAR(GetRValue(half), 128, 1);

    // No AlphaBlend: below 255 nothing is drawn and the copy reports it.
    for (HMODULE module : {static_cast<HMODULE>(nullptr), GetModuleHandleA("kernel32.dll")}) {
        UseSystem(5, 1, module);
        BOOL ok = TRUE;
        EXPECT_EQ(CopyOne(RGB(255, 255, 255), RGB(9, 8, 7), 128, &ok), RGB(9, 8, 7));
        EXPECT_FALSE(ok);
        EXPECT_EQ(CopyOne(RGB(255, 255, 255), RGB(9, 8, 7), 255, &ok), RGB(255, 255, 255));
        EXPECT_TRUE(ok);
    }
}

// A 20 x 10 image: left half red, right half green.
struct TwoColourImage {
    explicit TwoColourImage(HDC target) {
        EXPECT_EQ(image.GetBitmapSize().cx, 0);
        EXPECT_TRUE(image.CreateCompatibleBitmap(target, 20, 10));
        UniqueDC dc(CreateCompatibleDC(target));
        SelectObjectScope sel(dc.get(), image.GetSafeHandle());
        UniqueBrush red(CreateSolidBrush(RGB(255, 0, 0))), green(CreateSolidBrush(RGB(0, 255, 0)));
        RECT l{0, 0, 10, 10}, r{10, 0, 20, 10};
        FillRect(dc.get(), &l, red.get());
        FillRect(dc.get(), &r, green.get());
    }
    CEffectBitmap image;
};

TEST(EffectBitmap, DrawTransparentKeepsTargetUnderTheKey) {
    Canvas target(30, 20, kSentinel);
    TwoColourImage img(target.dc());
    EXPECT_EQ(img.image.GetBitmapSize().cx, 20);
    EXPECT_EQ(img.image.GetBitmapSize().cy, 10);

    // A key absent from the image: a plain copy.
    img.image.DrawTransparent(target.dc(), 5, 5, nullptr, RGB(0, 0, 255));
    EXPECT_EQ(target.Count(RGB(255, 0, 0)), 100);
    EXPECT_EQ(target.Count(RGB(0, 255, 0)), 100);
    EXPECT_EQ(target.At(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(target.At(24, 14), RGB(0, 255, 0));
    EXPECT_EQ(target.At(4, 5), kSentinel);

    // Key green: only the red half lands; the image itself is restored afterwards.
    target.Fill(kSentinel);
    img.image.DrawTransparent(target.dc(), 0, 0, nullptr, RGB(0, 255, 0));
    EXPECT_EQ(target.Count(RGB(255, 0, 0)), 100);
    EXPECT_EQ(target.Count(RGB(0, 255, 0)), 0);
    target.Fill(kSentinel);
    img.image.DrawTransparent(target.dc(), 0, 0, nullptr, RGB(0, 0, 255));
    EXPECT_EQ(target.Count(RGB(0, 255, 0)), 100);

    // The image's only colour as key (a part of it, given by size): nothing changes.
    target.Fill(kSentinel);
    const SIZE redPart{10, 10};
    img.image.DrawTransparent(target.dc(), 3, 3, &redPart, RGB(255, 0, 0));
    EXPECT_EQ(target.Count(kSentinel), 30 * 20);
}

TEST(EffectBitmap, BlendedCopies) {
    const SystemVersion saved = RunningSystemVersion();
    SetRunningSystemVersionForTest({4, 0, 2});  // exact software arithmetic
    Canvas target(30, 20, RGB(0, 0, 0));
    TwoColourImage img(target.dc());

    img.image.DrawBlended(target.dc(), 255, 0, 0, nullptr);
    EXPECT_EQ(target.Count(RGB(255, 0, 0)), 100);

    target.Fill(RGB(0, 0, 0));
    img.image.DrawBlended(target.dc(), 128, 0, 0, nullptr);
    EXPECT_EQ(target.At(0, 0), RGB(127, 0, 0));
    EXPECT_EQ(target.At(19, 9), RGB(0, 127, 0));

    // Key pixels keep the target exactly; the others blend.
    target.Fill(RGB(0, 0, 200));
    img.image.DrawTransparentBlended(target.dc(), 128, RGB(0, 255, 0), 0, 0, nullptr);
    EXPECT_EQ(target.At(0, 0), RGB(127, 0, 99));    // red over blue 200: (200 * 127) >> 8 = 99
    EXPECT_EQ(target.At(19, 9), RGB(0, 0, 199));    // key: the target blended with itself, 200 * 255 >> 8

    // Fully opaque, the keyed blend is the keyed copy, pixel for pixel, wherever it lands.
    const struct {
        POINT at;
        int redShown;  // the red half's pixels inside the canvas
    } places[] = {{{0, 0}, 100}, {{7, 3}, 100}, {{-4, 15}, 6 * 5}};
    for (const auto& [at, redShown] : places) {
        Canvas blended(30, 20, RGB(0, 0, 0)), keyed(30, 20, RGB(0, 0, 0));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                for (Canvas* c : {&blended, &keyed}) SetPixel(c->dc(), x, y, RGB(x * 8, y * 12, (x ^ y) * 8));
        img.image.DrawTransparentBlended(blended.dc(), 255, RGB(0, 255, 0), at.x, at.y, nullptr);
        img.image.DrawTransparent(keyed.dc(), at.x, at.y, nullptr, RGB(0, 255, 0));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) ASSERT_EQ(blended.At(x, y), keyed.At(x, y)) << x << "," << y;
        EXPECT_EQ(blended.Count(RGB(255, 0, 0)), redShown);
    }
    SetRunningSystemVersionForTest(saved);
}

}  // namespace
