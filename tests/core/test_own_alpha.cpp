// Pictures that keep their own alpha: what the decoders keep, what they leave as it was, the turned picture's
// alpha, and the arithmetic that puts such a picture on the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "picture_fixtures.h"
#include "render/Blend.h"
#include "render/PictureAlpha.h"
#include "render/PictureLoader.h"

namespace {

namespace pf = picture_fixtures;

// Three pixels, left to right: white at alpha 128, red at alpha 0, green at alpha 255 (blue, green, red, alpha).
constexpr uint8_t kPixels[3][4] = {{255, 255, 255, 128}, {0, 0, 255, 0}, {0, 255, 0, 255}};

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
}

// The three pixels as a 32-bit bitmap file; `alpha` false writes 0 where the alpha goes (a file without alpha).
std::vector<uint8_t> Bmp32(bool alpha = true) {
    std::vector<uint8_t> f(14 + 40 + 12, 0);
    f[0] = 'B', f[1] = 'M';
    Put32(f, 2, uint32_t(f.size()));
    Put32(f, 10, 54);
    const DibInfoHeader h{40, 3, 1, 1, 32, 0, 12, 0, 0, 0, 0};
    std::memcpy(&f[14], &h, 40);
    for (int x = 0; x < 3; ++x) {
        std::memcpy(&f[54 + 4 * x], kPixels[x], 4);
        if (!alpha) f[54 + 4 * x + 3] = 0;
    }
    return f;
}

// The three pixels as a true-colour Targa of 32 bits, top row first.
std::vector<uint8_t> Tga32() {
    std::vector<uint8_t> f(18, 0);
    f[2] = 2;       // true colour
    f[12] = 3;      // width
    f[14] = 1;      // height
    f[16] = 32;     // depth
    f[17] = 0x28;   // top first, 8 bits of alpha
    for (const auto& p : kPixels) f.insert(f.end(), p, p + 4);
    return f;
}

// The three pixels as the one 32-bit image of an icon file (its AND mask all 0).
std::vector<uint8_t> Ico32() {
    std::vector<uint8_t> image(40 + 12 + 4, 0);
    const DibInfoHeader h{40, 3, 2, 1, 32, 0, 0, 0, 0, 0, 0};
    std::memcpy(image.data(), &h, 40);
    for (int x = 0; x < 3; ++x) std::memcpy(&image[40 + 4 * x], kPixels[x], 4);
    std::vector<uint8_t> f(6 + 16, 0);
    f[2] = 1, f[4] = 1;            // icon, one image
    f[6] = 3, f[7] = 1;            // 3 by 1
    f[10] = 1, f[12] = 32;         // planes, bits
    Put32(f, 14, uint32_t(image.size()));
    Put32(f, 18, 22);
    f.insert(f.end(), image.begin(), image.end());
    return f;
}

// The alpha of pixel (x, y) of a 32-bit result.
int AlphaAt(const PackedDib& dib, int x, int y) { return dib.row(y)[4 * x + 3]; }

TEST(OwnAlpha, DecodersKeepThePicturesAlphaWhenAsked) {
    const struct {
        const char* what;
        int type;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"32-bit bitmap", PICTURE_BMP, Bmp32()},
        {"Targa", PICTURE_TGA, Tga32()},
        {"icon", PICTURE_ICO, Ico32()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureResult r = DecodePicture(c.type, c.bytes, true);
        ASSERT_TRUE(r) << r.error;
        ASSERT_TRUE(r.alpha);
        ASSERT_EQ(r.dib.bitCount(), 32);
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(std::memcmp(r.dib.row(0) + 4 * x, kPixels[x], 4), 0) << "pixel " << x;
        }
        // Not asked: the picture as before, its alpha dropped.
        const PictureResult flat = DecodePicture(c.type, c.bytes);
        ASSERT_TRUE(flat);
        EXPECT_FALSE(flat.alpha);
        EXPECT_EQ(flat.dib.bitCount(), 24);
    }
    // PNG (alpha channel, interlaced, grey with alpha): the right half transparent, its top-left pixel blue at
    // half opacity; the colours themselves, not composed onto any background.
    for (const char* file : {"alpha.png", "alpha_interlaced.png", "alpha_bkgd.png", "grey_alpha.png"}) {
        SCOPED_TRACE(file);
        const PictureResult r = DecodePicture(PICTURE_PNG, pf::ReadBytes(pf::Dir() / file), true);
        ASSERT_TRUE(r) << r.error;
        ASSERT_TRUE(r.alpha);
        EXPECT_EQ(AlphaAt(r.dib, 2, 2), 255);
        EXPECT_EQ(AlphaAt(r.dib, 15, 2), 0);
        EXPECT_NEAR(AlphaAt(r.dib, 10, 0), 128, 1);
        if (std::strcmp(file, "grey_alpha.png") != 0) {
            EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 2, 2), 0x0000FF);
            EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 10, 0), 0xFF0000);
        }
    }
}

TEST(OwnAlpha, PicturesWithoutAlphaAreTheSameBytesWhenAsked) {
    // Opaque pictures of every format, a 32-bit bitmap and icon whose alpha is opaque, and 32-bit files
    // written with 0 where the alpha goes (no alpha at all).
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const char* file : {"quad_v5.bmp", "quad_24.bmp", "quad_32.bmp", "quad_565.bmp", "quad.gif", "quad.jpg",
                             "quad_rgb.png", "quad_pal.png", "quad_16.png", "quad.ico", "quad32.ico", "quad.tif",
                             "quad_mapped.tga", "quad_true.tga", "quad_rle.tga", "quad_8.pcx", "steps_grey.tga"})
        files.emplace_back(file, pf::ReadBytes(pf::Dir() / file));
    files.emplace_back("zero.bmp", Bmp32(false));
    std::vector<uint8_t> zeroTga = Tga32();
    for (size_t i = 18 + 3; i < zeroTga.size(); i += 4) zeroTga[i] = 0;
    files.emplace_back("zero.tga", zeroTga);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(bytes.empty());
        const int type = GetPictureType(name);
        const PictureResult asked = DecodePicture(type, bytes, true), plain = DecodePicture(type, bytes);
        ASSERT_TRUE(plain) << plain.error;
        EXPECT_FALSE(asked.alpha);
        EXPECT_EQ(asked.dib.bytes(), plain.dib.bytes());
    }
}

TEST(OwnAlpha, TurnedPictureKeepsItsAlphaAndUncoveredCornersAreTransparent) {
    const PictureResult r = DecodePicture(PICTURE_BMP, Bmp32(), true);
    ASSERT_TRUE(r.alpha);
    // A quarter turn clockwise: the three pixels run top to bottom, colours and alpha together.
    const PictureResult q = TurnDecodedPicture(r.dib.bytes(), PICTURE_BMP, 90, 0x00FF00FF, true);
    ASSERT_TRUE(q) << q.error;
    ASSERT_TRUE(q.alpha);
    ASSERT_EQ(q.dib.width(), 1);
    ASSERT_EQ(q.dib.height(), 3);
    for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(q.dib.row(y), kPixels[y], 4), 0) << "row " << y;
    // At 45 degrees the corners the picture leaves are fully transparent; the colours are those of the plain
    // turn (the same walk).
    const PictureResult big = DecodePicture(PICTURE_PNG, pf::ReadBytes(pf::Dir() / "alpha.png"), true);
    ASSERT_TRUE(big.alpha);
    const PictureResult t = RotateWithOwnAlpha(big.dib.bytes(), 45, 0x00FF00FF);
    const PictureResult plain = RotatePackedDib(big.dib.bytes(), 45, 0x00FF00FF);
    ASSERT_TRUE(t.alpha);
    ASSERT_EQ(t.dib.width(), plain.dib.width());
    ASSERT_EQ(t.dib.height(), plain.dib.height());
    EXPECT_EQ(AlphaAt(t.dib, 0, 0), 0);
    EXPECT_EQ(AlphaAt(t.dib, t.dib.width() - 1, t.dib.height() - 1), 0);
    int opaque = 0;
    for (int y = 0; y < t.dib.height(); ++y)
        for (int x = 0; x < t.dib.width(); ++x) {
            EXPECT_EQ(std::memcmp(t.dib.row(y) + 4 * x, plain.dib.row(y) + 3 * x, 3), 0) << x << "," << y;
            opaque += AlphaAt(t.dib, x, y) == 255;
        }
    EXPECT_GT(opaque, 10);  // the red half
}

TEST(OwnAlpha, ImageAlphaIsThePicturesWithinItsClipAndTheKeyElsewhere) {
    const PictureResult r = DecodePicture(PICTURE_BMP, Bmp32(), true);
    ASSERT_TRUE(r.alpha);
    // An image of 4 by 2 with the 3 by 1 picture painted from (0, 0), cropped at x = 2.
    const std::vector<int16_t> plane = ImageAlpha(r.dib.bytes(), 4, 2, 0, 0, 2, 2);
    const std::vector<int16_t> want = {128, 0, kKeyDecides, kKeyDecides, kKeyDecides, kKeyDecides, kKeyDecides,
                                       kKeyDecides};
    EXPECT_EQ(plane, want);
    const PictureResult flat = DecodePicture(PICTURE_BMP, Bmp32());
    EXPECT_TRUE(ImageAlpha(flat.dib.bytes(), 4, 2, 0, 0, 4, 2).empty());  // no alpha of its own
}

TEST(OwnAlpha, BlendByThePicturesAlphaThenTheOpacity) {
    constexpr uint32_t kKey = 0x010000;  // blue 1
    const uint8_t black[4] = {0, 0, 0, 7}, white[4] = {255, 255, 255, 0}, key[4] = {1, 0, 0, 0};
    const struct {
        const char* what;
        const uint8_t* screen;
        const uint8_t* image;
        int16_t alpha;
        int opacity;
        bool keyThenBlend;
        int want;  // every colour byte
    } cases[] = {
        {"half white over black", black, white, 128, 255, false, 128},
        {"alpha 127", black, white, 127, 255, false, 127},
        {"transparent shows the screen", black, white, 0, 255, false, 0},
        {"opaque shows its colour", black, white, 255, 255, false, 255},
        {"half white at half opacity", black, white, 128, 128, false, 64},
        {"opaque at opacity 128", black, white, 255, 128, false, 128},
        {"transparent at opacity 128", black, white, 0, 128, false, 0},
        {"key colour left out", black, key, kKeyDecides, 255, false, 0},
        {"not the key: the image", black, white, kKeyDecides, 255, false, 255},
        {"not the key at opacity 64", black, white, kKeyDecides, 64, false, 64},
        {"key then blend: the key shows at the opacity", white, key, kKeyDecides, 128, true, -1},
        {"key then blend: half white twice", black, white, 128, 255, true, 192},
        {"key then blend: transparent stays out", black, white, 0, 128, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t target[4], image[4];
        std::memcpy(target, c.screen, 4);
        std::memcpy(image, c.image, 4);
        BlendOwnAlpha(target, image, &c.alpha, 1, uint8_t(c.opacity), c.keyThenBlend, kKey);
        if (c.want >= 0) {
            EXPECT_EQ(target[0], c.want);
            EXPECT_EQ(target[1], c.want);
            EXPECT_EQ(target[2], c.want);
        } else {
            // White below, the key (blue 1) blended over it at 128: (255 * 127 + 127) / 255 and the blue byte
            // (1 * 128 + 255 * 127 + 127) / 255.
            EXPECT_EQ(target[0], 128);
            EXPECT_EQ(target[1], 127);
            EXPECT_EQ(target[2], 127);
        }
        EXPECT_EQ(target[3], c.screen[3]) << "the fourth byte is the screen's";
    }
}

}  // namespace
