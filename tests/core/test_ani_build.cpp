// vdxani's writer: files read back by the player's own animated-cursor parser (steps, rate, hotspot, pixels,
// transparency), and the frames it refuses.
#include <gtest/gtest.h>

#include "picture_fixtures.h"
#include "render/AniFile.h"
#include "render/PictureDecoders.h"
#include "tools/AniBuild.h"

namespace pf = picture_fixtures;

namespace {

// Fills a w x h picture with one colour, four bytes per pixel, lowest byte of the number first:
// 0xFF112233 is stored as 33 22 11 FF, which is blue, green, red, alpha. ImagePixel puts bytes
// together in the same order, so a colour given here can be compared directly with what it
// returns.
anibuild::Frame Solid(const char* name, int w, int h, uint32_t bgra) {
    anibuild::Frame f{name, w, h, std::vector<uint8_t>(size_t(w) * size_t(h) * 4)};
    for (size_t i = 0; i < f.bgra.size(); i += 4)
        for (int c = 0; c < 4; ++c) f.bgra[i + size_t(c)] = uint8_t(bgra >> (8 * c));
    return f;
}

// Pixel (x, y) from the top of a frame's image: blue, green, red, alpha.
uint32_t ImagePixel(const std::vector<uint8_t>& frame, const IconDirEntry& e, int x, int y) {
    // A side of 256 does not fit the directory's byte and is stored as 0, so 0 has to be read back
    // as 256.
    const int h = e.height ? e.height : 256, w = e.width ? e.width : 256;
    // The pixels follow a 40-byte bitmap header, and rows are stored bottom-up. In the 20 x 4
    // picture, pixel (2, 1) lies in stored row 2, at (2 * 20 + 2) * 4 = 168 bytes past the header.
    const uint8_t* p = frame.data() + e.offset + 40 + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the one-bit mask that follows the colour pixels; a set bit means the pixel is masked out.
bool MaskBit(const std::vector<uint8_t>& frame, const IconDirEntry& e, int x, int y) {
    const int h = e.height ? e.height : 256, w = e.width ? e.width : 256;
    // Mask rows are padded to 32 bits: a width of 20 gives 51 / 32 * 4 = 4 bytes, not 3.
    const size_t stride = (size_t(w) + 31) / 32 * 4;
    const uint8_t* mask = frame.data() + e.offset + 40 + size_t(w) * size_t(h) * 4;
    // The leftmost pixel is the highest bit of its byte: x = 15 is bit 0 of byte 1, x = 10 is bit
    // 5 of it.
    return (mask[size_t(h - 1 - y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1;
}

TEST(AniBuild, PictureFilesComeBackThroughThePlayersParser) {
    std::string error;
    // A PNG keeps its transparency; a BMP of another size is refused, so both frames are PNGs here.
    auto a = anibuild::LoadFrame(pf::Path("alpha.png"), &error);
    ASSERT_TRUE(a) << error;
    auto b = anibuild::LoadFrame(pf::Path("alpha_interlaced.png"), &error);
    ASSERT_TRUE(b) << error;
    // The options are the rate in sixtieths of a second, then the hotspot's x and y.
    const auto file = anibuild::BuildAni({*a, *b, *a}, {12, 3, 2}, &error);
    ASSERT_TRUE(file) << error;

    AniFile ani;
    ASSERT_TRUE(ParseAniFile(*file, ani, &error)) << error;
    EXPECT_EQ(ani.header.nFrames, 3u);
    ASSERT_EQ(ani.StepCount(), 3u);
    EXPECT_EQ(ani.StepDuration(1), 200u);  // 12 sixtieths
    // The first picture is passed twice, yet step 2 must name frame 2 and not frame 0: repeated
    // pictures are stored again, one per step.
    for (size_t s = 0; s < 3; ++s) EXPECT_EQ(ani.stepFrames[s], int(s));

    const auto dir = ParseIconDirectory(ani.frames[0], &error);
    ASSERT_TRUE(dir) << error;
    EXPECT_EQ(dir->type, 2);  // a cursor: the hotspot is kept
    ASSERT_EQ(dir->entries.size(), 1u);
    const IconDirEntry& e = dir->entries[0];
    EXPECT_EQ(e.width, 20);
    EXPECT_EQ(e.height, 4);
    EXPECT_EQ(e.planes, 3);    // hotspot x
    EXPECT_EQ(e.bitCount, 2);  // hotspot y
    // Opaque red on the left; fully transparent on the right (masked out); half-transparent blue kept as such.
    EXPECT_EQ(ImagePixel(ani.frames[0], e, 2, 1), 0xFFFF0000u);
    EXPECT_FALSE(MaskBit(ani.frames[0], e, 2, 1));
    EXPECT_EQ(ImagePixel(ani.frames[0], e, 15, 2) >> 24, 0u);
    EXPECT_TRUE(MaskBit(ani.frames[0], e, 15, 2));
    const uint32_t half = ImagePixel(ani.frames[0], e, 10, 0);
    EXPECT_NEAR(double(half >> 24), 128, 1);
    // Full blue next to half alpha shows that colours are stored unmultiplied; a premultiplied
    // pixel would hold about 0x80 here.
    EXPECT_EQ(half & 0xFFFFFF, 0x0000FFu);
    EXPECT_FALSE(MaskBit(ani.frames[0], e, 10, 0));

    // The image the player's icon decoder sees.
    const PictureResult pic = DecodeIconImage(std::span(ani.frames[2]).subspan(e.offset));
    ASSERT_TRUE(pic) << pic.error;
    EXPECT_EQ(pic.dib.width(), 20);
    EXPECT_EQ(pic.dib.height(), 4);
    // This colour has red in its low byte, so the red that ImagePixel gives as 0xFFFF0000 is
    // 0x0000FF here.
    EXPECT_EQ(GetDibPixelColor(pic.dib.bytes(), 2, 1), 0x0000FF);
}

TEST(AniBuild, BitmapFramesAreOpaqueAndTheLargestSideIsStoredAsZero) {
    std::string error;
    auto bmp = anibuild::LoadFrame(pf::Path("quad_24.bmp"), &error);
    ASSERT_TRUE(bmp) << error;
    const auto file = anibuild::BuildAni({*bmp}, {}, &error);
    ASSERT_TRUE(file) << error;
    AniFile ani;
    ASSERT_TRUE(ParseAniFile(*file, ani, &error)) << error;
    EXPECT_EQ(ani.StepDuration(0), 100u);  // the default rate, 6
    const IconDirEntry e = ParseIconDirectory(ani.frames[0])->entries[0];
    EXPECT_EQ(ImagePixel(ani.frames[0], e, 30, 25), 0xFFFFFFFFu);  // white bottom-right, opaque
    EXPECT_EQ(ImagePixel(ani.frames[0], e, 30, 2), 0xFF00FF00u);   // lime top-right

    // Both limits at once: 256 is the largest side accepted, and 255,255 is the last pixel a
    // hotspot may name.
    const auto big = anibuild::BuildAni({Solid("big", 256, 256, 0xFF112233)}, {1, 255, 255}, &error);
    ASSERT_TRUE(big) << error;
    // The AniFile of the first half is used again, so parsing must replace its frames: frames[0]
    // is the big picture from here on.
    ASSERT_TRUE(ParseAniFile(*big, ani, &error)) << error;
    const IconDirEntry b = ParseIconDirectory(ani.frames[0])->entries[0];
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_EQ(ImagePixel(ani.frames[0], b, 255, 255), 0xFF112233u);
}

TEST(AniBuild, RefusesWhatMakesNoGoodFile) {
    struct Case {
        std::vector<anibuild::Frame> frames;
        anibuild::Options opt;
        const char* says;
    };
    // Each row breaks one rule and sits close to its limit where there is one: 257 is one over the
    // largest side, and a hotspot x of 32 is one past the last column of a 32-pixel picture.
    const Case cases[] = {
        {{}, {}, "no frames"},
        {{Solid("a.png", 32, 32, 0), Solid("b.png", 32, 16, 0)}, {}, "b.png is 32 x 16, but a.png is 32 x 32"},
        {{Solid("huge.png", 257, 10, 0)}, {}, "at most 256 x 256"},
        {{Solid("a.png", 32, 32, 0)}, {6, 32, 0}, "hotspot 32,0 lies outside"},
        {{Solid("a.png", 32, 32, 0)}, {0, 0, 0}, "rate"},
    };
    for (const Case& c : cases) {
        // A fresh string for each case, so that a message left by an earlier refusal cannot
        // satisfy the search below.
        std::string error;
        EXPECT_FALSE(anibuild::BuildAni(c.frames, c.opt, &error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(anibuild::LoadFrame(pf::Path("quad.jpg"), &error));
    EXPECT_NE(error.find("PNG or a BMP"), std::string::npos) << error;
}

}  // namespace
