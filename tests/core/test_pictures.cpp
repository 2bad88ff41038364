#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <filesystem>
#include <fstream>

#include "picture_fixtures.h"
#include "render/PictureLoader.h"

namespace {

namespace pf = picture_fixtures;
namespace fs = std::filesystem;

constexpr int32_t kRed = 0x0000FF, kLime = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;

bool Near(int32_t got, int32_t want, int tolerance) {
    if (got < 0) return false;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = (got >> shift) & 0xFF, b = (want >> shift) & 0xFF;
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

void ExpectQuad(const PackedDib& dib, int tolerance, const std::string& what) {
    ASSERT_FALSE(dib.empty()) << what;
    EXPECT_EQ(dib.width(), 40) << what;
    EXPECT_EQ(dib.height(), 30) << what;
    const struct {
        int x, y;
        int32_t colour;
    } points[] = {{10, 7, kRed}, {30, 7, kLime}, {10, 22, kBlue}, {30, 22, kWhite}, {0, 0, kRed}, {39, 29, kWhite}};
    for (const auto& p : points) {
        const int32_t got = GetDibPixelColor(dib.bytes(), p.x, p.y);
        EXPECT_TRUE(Near(got, p.colour, tolerance))
            << what << " at (" << p.x << "," << p.y << "): got " << std::hex << got << " want " << p.colour;
    }
}

TEST(PictureType, ByLastExtensionWithoutCase) {
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"a.bmp", 0},      {"a.DIB", 0},         {"a.gif", 1},          {"backup.tar.gif", 1}, {"a.jpg", 2},
        {"A.JPEG", 2},     {"a.png", 3},         {"a.Ico", 4},          {"a.tiff", 5},         {"a.TIF", 5},
        {"a.tga", 6},      {"a.pcx", 7},         {"a.wmf", 9},          {"a.EMF", 9},          {"a.jpe", 10},
        {"noextension", 10}, {"", 10},           {"trailingdot.", 10},  {"C:\\pics.png\\logo", 10},
        {"D:\\Disc\\Pictures\\Logo.Png", 3},     {"pictures/logo.gif", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(GetPictureType(c.name), c.type) << c.name;
}

TEST(PictureDecoders, EveryFormatShowsTheQuad) {
    const struct {
        const char* file;
        int bits;       // depth of the packed result
        int tolerance;  // JPEG is lossy
    } cases[] = {
        {"quad_v5.bmp", 4, 0},   {"quad_24.bmp", 24, 0},   {"quad_os2.bmp", 0, 0},    {"quad_565.bmp", 24, 0},
        {"quad_32.bmp", 24, 0},  {"quad_rle8.bmp", 8, 0},  {"quad.gif", 8, 0},        {"quad_interlaced.gif", 8, 0},
        {"quad.jpg", 24, 24},    {"quad_progressive.jpg", 24, 24}, {"quad_cmyk.jpg", 24, 40},
        {"quad_rgb.png", 24, 0}, {"quad_pal.png", 8, 0},   {"quad_16.png", 24, 0},    {"quad_interlaced.png", 24, 0},
        {"pal2.png", 8, 0},      {"pal4.png", 4, 0},       {"quad.ico", 0, 0},        {"quad.tif", 24, 0},
        {"quad_lzw.tif", 24, 0}, {"quad_mapped.tga", 8, 0}, {"quad_true.tga", 24, 0}, {"quad_rle.tga", 24, 0},
        {"quad_24.pcx", 24, 0},  {"quad_8.pcx", 8, 0},
    };
    ASSERT_FALSE(pf::Dir().empty()) << "make_pictures.sh failed (is ImageMagick installed?)";
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = pf::ReadBytes(pf::Dir() / c.file);
        const PictureResult r = DecodePicture(GetPictureType(c.file), bytes);
        ASSERT_TRUE(r) << c.file << ": " << r.error;
        if (c.bits) {
            EXPECT_EQ(r.dib.bitCount(), c.bits) << c.file;
        }
        ExpectQuad(r.dib, c.tolerance, c.file);
        ASSERT_TRUE(InspectPackedDib(r.dib.bytes())) << c.file;
    }
}

TEST(PictureDecoders, IconOfThirtyTwoBitsDropsAlpha) {
    const PictureResult r = DecodeIco(pf::ReadBytes(pf::Dir() / "quad32.ico"));
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.dib.width(), 32);
    EXPECT_EQ(r.dib.bitCount(), 24);
    EXPECT_TRUE(Near(GetDibPixelColor(r.dib.bytes(), 2, 2), kRed, 8));
    EXPECT_TRUE(Near(GetDibPixelColor(r.dib.bytes(), 29, 29), kWhite, 8));
}

TEST(PictureDecoders, GreyAndLowDepthPngs) {
    // steps.png holds grey 0, 85, 170, 255 in 4-pixel columns; halves.png black then white.
    const struct {
        const char* file;
        int bits;
        int step;  // column width of the pattern
        std::vector<int> greys;
    } cases[] = {
        {"grey1.png", 1, 8, {0, 255}},           {"pal1.png", 1, 8, {0, 255}},
        {"grey2.png", 8, 4, {0, 85, 170, 255}},  {"grey4.png", 8, 4, {0, 85, 170, 255}},
        {"grey16.png", 8, 4, {0, 85, 170, 255}}, {"steps_grey.jpg", 8, 4, {0, 85, 170, 255}},
        {"steps_grey.tga", 8, 4, {0, 85, 170, 255}}, {"halves_1.bmp", 1, 8, {0, 255}},
        {"halves_1.pcx", 24, 8, {0, 255}},
    };
    for (const auto& c : cases) {
        const PictureResult r = DecodePicture(GetPictureType(c.file), pf::ReadBytes(pf::Dir() / c.file));
        ASSERT_TRUE(r) << c.file << ": " << r.error;
        EXPECT_EQ(r.dib.bitCount(), c.bits) << c.file;
        for (size_t i = 0; i < c.greys.size(); ++i) {
            const int g = c.greys[i];
            const int x = int(i) * c.step + c.step / 2;
            EXPECT_TRUE(Near(GetDibPixelColor(r.dib.bytes(), x, 1), g | g << 8 | g << 16, 4))
                << c.file << " column " << i << " got " << std::hex << GetDibPixelColor(r.dib.bytes(), x, 1);
        }
    }
}

TEST(PictureDecoders, PngTransparencyIsComposedOntoTheBackground) {
    // Right half transparent; its top-left pixel is blue at half opacity.
    const int32_t grey = kPngDefaultBackground * 0x010101;
    const int half = (255 * 128 + kPngDefaultBackground * 127) / 255, rest = kPngDefaultBackground * 127 / 255;
    const struct {
        const char* file;
        int32_t left, right, halfBlue;
    } cases[] = {
        {"alpha.png", kRed, grey, half << 16 | rest << 8 | rest},
        {"alpha_interlaced.png", kRed, grey, half << 16 | rest << 8 | rest},
        {"alpha_bkgd.png", kRed, kLime, 128 << 16 | 127 << 8},  // the file's own background colour
    };
    for (const auto& c : cases) {
        const PictureResult r = DecodePng(pf::ReadBytes(pf::Dir() / c.file));
        ASSERT_TRUE(r) << c.file << ": " << r.error;
        EXPECT_EQ(r.dib.bitCount(), 24);
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 2, 2), c.left) << c.file;
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 15, 2), c.right) << c.file;
        EXPECT_TRUE(Near(GetDibPixelColor(r.dib.bytes(), 10, 0), c.halfBlue, 2))
            << c.file << std::hex << " got " << GetDibPixelColor(r.dib.bytes(), 10, 0);
    }
    const PictureResult ga = DecodePng(pf::ReadBytes(pf::Dir() / "grey_alpha.png"));
    ASSERT_TRUE(ga) << ga.error;
    EXPECT_EQ(GetDibPixelColor(ga.dib.bytes(), 15, 2), grey);
}

// A 1-bit bitmap file whose colour table is red and blue, first row 1, 0, 1, 0 ...
std::vector<uint8_t> OneBitBitmapFile() {
    std::vector<uint8_t> f(14 + 40 + 8 + 4 * 2, 0);
    f[0] = 'B', f[1] = 'M';
    f[10] = 14 + 40 + 8;
    DibInfoHeader h{40, 8, 2, 1, 1, 0, 8, 0, 0, 2, 0};
    std::memcpy(&f[14], &h, 40);
    const uint8_t table[8] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
    std::memcpy(&f[54], table, 8);
    f[62 + 4] = 0xAA;  // the top row is stored last
    return f;
}

TEST(PictureColor, OneBitIgnoresItsColourTable) {
    const std::vector<uint8_t> file = OneBitBitmapFile();
    for (const PictureResult& r : {DecodeBmp(file), ReadBitmapFileBytes(file)}) {
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 0, 0), 0xFFFFFF);
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 1, 0), 0);
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 0, 1), 0);
    }
}

TEST(PictureColor, FromFilesAndItsRefusals) {
    const fs::path dir = pf::Dir();
    EXPECT_EQ(GetPackedPictureColor(pf::Path("quad_24.bmp"), 0, 0), kRed);  // 0x0000FF: red in the low byte
    EXPECT_EQ(GetPackedPictureColor(pf::Path("quad_mapped.tga"), 39, 0), kLime);
    EXPECT_EQ(GetPackedPictureColor(pf::Path("quad_v5.bmp"), 0, 29), kBlue);
    EXPECT_EQ(GetPackedPictureColor(pf::Path("quad_24.bmp"), 40, 0), -1);
    EXPECT_EQ(GetPackedPictureColor(pf::Path("quad_24.bmp"), 0, -1), -1);
    EXPECT_EQ(GetPackedPictureColor(pf::Path("missing.bmp"), 0, 0), -1);
    // Read as it stands (no listed extension): a 16-bit bitmap has no colour lookup; OS/2 bitmaps have one.
    fs::copy_file(dir / "quad_565.bmp", dir / "raw565", fs::copy_options::overwrite_existing);
    fs::copy_file(dir / "quad_os2.bmp", dir / "rawos2", fs::copy_options::overwrite_existing);
    EXPECT_EQ(GetPackedPictureColor((dir / "raw565").string(), 0, 0), -1);
    EXPECT_EQ(GetPackedPictureColor((dir / "rawos2").string(), 39, 29), kWhite);
}

TEST(LoadPicture, NameWithoutListedExtensionIsReadAsABitmapFile) {
    const fs::path dir = pf::Dir();
    fs::copy_file(dir / "quad_v5.bmp", dir / "quad_v5.raw", fs::copy_options::overwrite_existing);
    const std::string raw = (dir / "quad_v5.raw").string();
    const PictureResult r = LoadPackedPicture(raw, 0, 0);
    ASSERT_TRUE(r) << r.error;
    const std::vector<uint8_t> file = pf::ReadBytes(raw);
    EXPECT_EQ(r.dib.bytes(), std::vector<uint8_t>(file.begin() + 14, file.end()));  // the 124-byte header stays
    EXPECT_FALSE(LoadPackedPicture(raw, 30, 0));
    fs::copy_file(dir / "quad.png", dir / "quad_png.raw", fs::copy_options::overwrite_existing);
    EXPECT_FALSE(LoadPackedPicture((dir / "quad_png.raw").string(), 0, 0));  // not "BM"
}

TEST(Rotation, QuarterTurnsAreExactAndClockwise) {
    // 100 by 50 with a red top-left pixel, a blue bottom-right one, grey elsewhere.
    const PackedDib src = pf::MakeDib(100, 50, [](int x, int y) -> uint32_t {
        if (x == 0 && y == 0) return kRed;
        if (x == 99 && y == 49) return kBlue;
        return 0x808080;
    });
    const struct {
        double angle;
        int w, h;
        int redX, redY;  // where the top-left pixel ends up
    } cases[] = {{90, 50, 100, 49, 0}, {-90, 50, 100, 0, 99}, {180, 100, 50, 99, 49}, {270, 50, 100, 0, 99},
                 {360, 100, 50, 0, 0}, {-270, 50, 100, 49, 0}, {450, 50, 100, 49, 0}};
    for (const auto& c : cases) {
        const PictureResult r = RotatePackedDib(src.bytes(), c.angle, 0x00FF00);
        ASSERT_TRUE(r) << c.angle << ": " << r.error;
        EXPECT_EQ(r.dib.width(), c.w) << c.angle;
        EXPECT_EQ(r.dib.height(), c.h) << c.angle;
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), c.redX, c.redY), kRed) << c.angle;
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), c.w - 1 - c.redX, c.h - 1 - c.redY), kBlue) << c.angle;
    }
}

TEST(Rotation, OddAnglesFillUncoveredCornersWithTheBackground) {
    const PackedDib src = pf::MakeDib(100, 50, [](int, int) -> uint32_t { return 0x808080; });
    const PictureResult r = RotatePackedDib(src.bytes(), 45, 0x123456);
    ASSERT_TRUE(r) << r.error;
    // Bounding box of the turned picture: (100 + 50) * cos 45 = 106.07.
    EXPECT_EQ(r.dib.width(), 106);
    EXPECT_EQ(r.dib.height(), 106);
    const int w = r.dib.width(), h = r.dib.height();
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {5, 5}, {w - 6, h - 6}})
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), x, y), 0x123456) << x << "," << y;
    EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), w / 2, h / 2), 0x808080);
    const PictureResult r30 = RotatePackedDib(src.bytes(), 30, 0);
    ASSERT_TRUE(r30);
    EXPECT_NEAR(r30.dib.width(), 100 * 0.8660 + 50 * 0.5, 1);
    EXPECT_NEAR(r30.dib.height(), 100 * 0.5 + 50 * 0.8660, 1);
}

TEST(Rotation, IndexedAndDecodedPicturesThroughLoadPicture) {
    const PictureResult r = LoadPackedPicture(pf::Path("quad_v5.bmp"), 90, 0);  // 4-bit source
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.dib.width(), 30);
    EXPECT_EQ(r.dib.height(), 40);
    EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 29, 0), kRed);    // top-left went to the top-right
    EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 0, 0), kBlue);    // bottom-left went to the top-left
    EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 29, 39), kLime);  // top-right went to the bottom-right
}

// The rotation as first written: every destination pixel walked with a bounds test, the fixed-point walk
// restarted from each row's start. The fast rotation must give exactly these bytes.
std::vector<uint8_t> PlainRotation(const PackedDib& src, double degrees, uint32_t background) {
    double c, s;
    const double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        static constexpr int kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
        const int q = int(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0));
        c = kCos[q], s = kSin[q];
    } else {
        const double rad = degrees * std::numbers::pi / 180.0;
        c = std::cos(rad), s = std::sin(rad);
    }
    const double w = src.width(), h = src.height();
    const double xs[4] = {0, w * c, -h * s, w * c - h * s}, ys[4] = {0, w * s, h * c, w * s + h * c};
    const double minX = std::min({xs[0], xs[1], xs[2], xs[3]}), maxX = std::max({xs[0], xs[1], xs[2], xs[3]});
    const double minY = std::min({ys[0], ys[1], ys[2], ys[3]}), maxY = std::max({ys[0], ys[1], ys[2], ys[3]});
    const int64_t nw = std::max<int64_t>(1, int64_t(std::floor(maxX - minX + 0.5)));
    const int64_t nh = std::max<int64_t>(1, int64_t(std::floor(maxY - minY + 0.5)));
    PackedDib out = PackedDib::Create(int32_t(nw), int32_t(nh), 24, 0);
    const uint8_t bg[3] = {uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background)};
    constexpr double kOne = 1 << 20;
    const int64_t stepX = std::llround(c * kOne), stepY = std::llround(-s * kOne);
    for (int64_t dy = 0; dy < nh; ++dy) {
        uint8_t* d = out.row(int32_t(dy));
        const double Y = double(dy) + 0.5 - double(nh) / 2.0, X = 0.5 - double(nw) / 2.0;
        int64_t sx = std::llround((X * c + Y * s + w / 2.0) * kOne);
        int64_t sy = std::llround((-X * s + Y * c + h / 2.0) * kOne);
        for (int64_t dx = 0; dx < nw; ++dx, d += 3, sx += stepX, sy += stepY) {
            const uint64_t ix = uint64_t(sx >> 20), iy = uint64_t(sy >> 20);
            const uint8_t* p = (ix < uint64_t(w) && iy < uint64_t(h)) ? src.row(int32_t(iy)) + ix * 3 : bg;
            d[0] = p[0], d[1] = p[1], d[2] = p[2];
        }
    }
    return out.release();
}

TEST(Rotation, SameBytesAsThePlainWalkAtEveryAngleAndSize) {
    // Every pixel different, so that one pixel taken from a neighbour shows; sizes odd and even, thin and
    // square; angles every 7 degrees around (both signs) plus the quarter turns and angles close to them.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 7}, {3, 3}, {16, 9}, {57, 55}, {160, 80}, {174, 164}, {33, 200}};
    std::vector<double> angles = {0, 90, 180, 270, -90, -180, -270, 360, 450, 89, 91, 179, 181, 269, 271, 1, 359, 0.5, 45, -45};
    for (int a = -357; a < 360; a += 7) angles.push_back(a);
    for (const auto& [w, h] : sizes) {
        const PackedDib src = pf::MakeDib(w, h, [](int x, int y) -> uint32_t { return uint32_t(x * 0x0301 + y * 0x050700 + 0x10); });
        for (const double angle : angles) {
            const PictureResult r = RotatePackedDib(src.bytes(), angle, 0x123456);
            ASSERT_TRUE(r) << w << "x" << h << " at " << angle << ": " << r.error;
            ASSERT_TRUE(r.dib.bytes() == PlainRotation(src, angle, 0x123456)) << w << "x" << h << " at " << angle;
        }
    }
}

TEST(Rotation, KeptPictureTurnsToTheBytesOfAFreshDecode) {
    // Every format and depth, and a bitmap file without a listed extension, which is read as it stands and
    // turns to nothing.
    const fs::path dir = pf::Dir();
    ASSERT_FALSE(dir.empty()) << "make_pictures.sh failed (is ImageMagick installed?)";
    fs::copy_file(dir / "quad_24.bmp", dir / "quad_24_raw", fs::copy_options::overwrite_existing);
    const char* files[] = {"quad_v5.bmp", "quad_24.bmp", "quad_os2.bmp", "quad_565.bmp", "quad_32.bmp",
                           "quad_rle8.bmp", "halves_1.bmp", "quad.gif", "quad.jpg", "steps_grey.jpg",
                           "quad_cmyk.jpg", "quad_rgb.png", "quad_pal.png", "pal2.png", "grey1.png", "alpha.png",
                           "quad.ico", "quad32.ico", "quad.tif", "quad_mapped.tga", "quad_true.tga",
                           "steps_grey.tga", "quad_24.pcx", "quad_8.pcx", "halves_1.pcx", "quad_24_raw"};
    for (const char* file : files) {
        const std::string path = (dir / file).string();
        const PictureResult kept = LoadPackedPicture(path, 0, 0);
        ASSERT_TRUE(kept) << file << ": " << kept.error;
        for (const int angle : {0, 90, 180, 270, -90, 30, 45, 133, -17}) {
            const PictureResult fresh = LoadPackedPicture(path, angle, 0x123456);
            const PictureResult turned = TurnDecodedPicture(kept.dib.bytes(), GetPictureType(path), angle, 0x123456);
            ASSERT_EQ(bool(turned), bool(fresh)) << file << " at " << angle;
            EXPECT_TRUE(turned.dib.bytes() == fresh.dib.bytes()) << file << " at " << angle;
        }
    }
    EXPECT_FALSE(TurnDecodedPicture(LoadPackedPicture((dir / "quad_24_raw").string(), 0, 0).dib.bytes(), PICTURE_NONE, 90, 0));
}

TEST(Rotation, PalettedSourceTurnsLikeItsTrueColourForm) {
    // The converted path (any depth but 24 bits): an 8-bit picture of odd size turns to the same bytes as the
    // same picture in 24 bits.
    PackedDib indexed = PackedDib::Create(37, 23, 8, 256);
    for (uint32_t i = 0; i < 256; ++i) indexed.SetColor(i, uint8_t(i), uint8_t(255 - i), uint8_t(i * 7));
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) indexed.row(y)[x] = uint8_t(x * 5 + y * 11);
    const PackedDib plain = pf::MakeDib(37, 23, [](int x, int y) -> uint32_t {
        const uint32_t i = uint8_t(x * 5 + y * 11);
        return (uint32_t(uint8_t(i * 7)) << 16) | (uint32_t(uint8_t(255 - i)) << 8) | i;
    });
    for (const double angle : {90.0, 180.0, 270.0, 30.0, -61.0}) {
        const PictureResult a = RotatePackedDib(indexed.bytes(), angle, 0x123456);
        const PictureResult b = RotatePackedDib(plain.bytes(), angle, 0x123456);
        ASSERT_TRUE(a && b) << angle;
        EXPECT_TRUE(a.dib.bytes() == b.dib.bytes()) << angle;
    }
}

TEST(Rotation, TurnWrittenOverEarlierStorageHasTheBytesOfAFreshTurn) {
    // The storage a turn is written into still holds an earlier picture: every byte of it, padding and
    // colour table included, set to 0xAB, so that a pixel or a padding byte the turn leaves alone shows.
    // A larger earlier picture keeps its storage, a smaller one gives it up; 70 rows make bands of rows
    // and quarter-turn tiles that end short of their full size.
    const PackedDib src = pf::MakeDib(45, 70, [](int x, int y) -> uint32_t { return uint32_t(x * 0x0301 + y * 0x050700 + 0x10); });
    auto stale = [](int32_t w, int32_t h, uint16_t bits, uint32_t colors) {
        PackedDib dib = PackedDib::Create(w, h, bits, colors);
        for (uint32_t i = 0; i < colors; ++i) dib.SetColor(i, 0xAB, 0xAB, 0xAB);
        for (int32_t y = 0; y < h; ++y) std::memset(dib.row(y), 0xAB, dib.stride());
        return dib;
    };
    const struct {
        const char* name;
        PackedDib earlier;
    } earlier[] = {{"larger 8-bit", stale(203, 151, 8, 256)}, {"smaller", stale(5, 3, 24, 0)},
                   {"same size", stale(70, 45, 24, 0)}};
    for (const auto& e : earlier)
        for (const double angle : {90.0, 270.0, 180.0, 0.0, 30.0, -61.0, 0.5, 88.0}) {
            const PictureResult fresh = RotatePackedDib(src.bytes(), angle, 0x123456);
            PackedDib into = e.earlier;
            ASSERT_TRUE(RotatePackedDibInto(src.bytes(), angle, 0x123456, into)) << e.name << " at " << angle;
            EXPECT_EQ(into.width(), fresh.dib.width()) << e.name << " at " << angle;
            EXPECT_EQ(into.height(), fresh.dib.height()) << e.name << " at " << angle;
            EXPECT_TRUE(into.bytes() == fresh.dib.bytes()) << e.name << " at " << angle;
        }
    // A picture turned into its own storage.
    PackedDib self = src;
    ASSERT_TRUE(RotatePackedDibInto(self.bytes(), 30, 0x123456, self));
    EXPECT_TRUE(self.bytes() == RotatePackedDib(src.bytes(), 30, 0x123456).dib.bytes());
    // A refusal leaves the earlier turn as it was.
    const std::vector<uint8_t> before = self.bytes();
    std::vector<uint8_t> rle = src.bytes();
    rle[16] = 1;  // compression: RLE8 on a 24-bit picture
    std::string error;
    EXPECT_FALSE(RotatePackedDibInto(rle, 30, 0, self, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(self.bytes() == before);
}

TEST(Rotation, TopDownRowsTurnLikeTheirBottomUpForm) {
    // 24 bits, 32 pixels wide: no row padding, so the last row in memory ends the bitmap's bytes, and a read
    // of four bytes for its last pixel would run one past the end.
    const PackedDib up = pf::MakeDib(32, 19, [](int x, int y) -> uint32_t { return uint32_t(x * 0x0301 + y * 0x050700 + 0x10); });
    std::vector<uint8_t> down(up.bytes().begin(), up.bytes().begin() + sizeof(DibInfoHeader));
    const int32_t negative = -19;
    std::memcpy(down.data() + 8, &negative, 4);
    for (int y = 0; y < 19; ++y) down.insert(down.end(), up.row(y), up.row(y) + up.stride());
    for (const double angle : {0.0, 90.0, 180.0, 270.0, 30.0, -45.0}) {
        const PictureResult a = RotatePackedDib(down, angle, 0x123456);
        const PictureResult b = RotatePackedDib(up.bytes(), angle, 0x123456);
        ASSERT_TRUE(a && b) << angle << ": " << a.error;
        EXPECT_TRUE(a.dib.bytes() == b.dib.bytes()) << angle;
    }
}

// PNG bytes with only a header chunk of the given size.
std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h) {
    std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t v : {w, h}) f.insert(f.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    f.insert(f.end(), {8, 2, 0, 0, 0});
    const uint32_t crc = uint32_t(crc32(0, f.data() + 12, 17));
    f.insert(f.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    return f;
}

TEST(PictureDecoders, AbsurdSizesAreRefusedBeforeAllocation) {
    std::vector<uint8_t> bmp = OneBitBitmapFile();
    const int32_t wide = 100000;
    std::memcpy(&bmp[18], &wide, 4);
    std::vector<uint8_t> bmpBudget = OneBitBitmapFile();  // within the side limit, over the byte budget
    bmpBudget[28] = 32;
    const int32_t side = 16000;
    std::memcpy(&bmpBudget[18], &side, 4);
    std::memcpy(&bmpBudget[22], &side, 4);
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 10, tga[12] = tga[13] = tga[14] = tga[15] = 0xFF, tga[16] = 24;
    tga.insert(tga.end(), {0xFF, 1, 2, 3});  // one run packet
    std::vector<uint8_t> pcx(128 + 64, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8, pcx[65] = 3;
    pcx[8] = pcx[9] = pcx[10] = pcx[11] = 0x3F;  // 16384 by 16384
    pcx[66] = 0x00, pcx[67] = 0x40;
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                                      ',', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 2, 0x4C, 0x01, 0, ';'};
    const struct {
        const char* what;
        PictureResult r;
    } cases[] = {
        {"bmp wide", DecodeBmp(bmp)},         {"bmp budget", DecodeBmp(bmpBudget)},
        {"png side", DecodePng(PngHeaderOnly(20000, 10))}, {"png budget", DecodePng(PngHeaderOnly(16000, 16000))},
        {"tga", DecodeTga(tga)},              {"pcx", DecodePcx(pcx)},
        {"gif", DecodeGif(gif)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.r) << c.what;
        EXPECT_FALSE(c.r.error.empty()) << c.what;
    }
}

TEST(PictureDecoders, TruncatedFilesFailCleanly) {
    // Every prefix of every fixture is refused with a reason, or, when all the cut bytes were ones the
    // picture does not need (a GIF's trailer, a TIFF's trailing tag values), gives the very same
    // bitmap. The sanitizers watch the reads.
    for (const auto& entry : fs::directory_iterator(pf::Dir())) {
        const std::string name = entry.path().filename().string();
        const int type = GetPictureType(name);
        if (type > PICTURE_PCX) continue;
        const std::vector<uint8_t> bytes = pf::ReadBytes(entry.path());
        const PictureResult whole = DecodePicture(type, bytes);
        ASSERT_TRUE(whole) << name;
        const size_t step = std::max<size_t>(1, bytes.size() / 300);  // every prefix of small files
        int refused = 0;
        for (size_t n = 0; n < bytes.size(); n += (n < 64 ? 1 : step)) {
            const PictureResult r = DecodePicture(type, std::span(bytes).first(n));
            if (r) {
                EXPECT_EQ(r.dib.bytes(), whole.dib.bytes()) << name << " cut to " << n << " of " << bytes.size();
            } else {
                EXPECT_FALSE(r.error.empty()) << name << " cut to " << n;
                ++refused;
            }
        }
        EXPECT_GT(refused, 32) << name;
    }
}

TEST(PackedDib, InspectRefusesInconsistentHeaders) {
    const std::vector<uint8_t> good = pf::MakeDib(3, 2, [](int, int) { return 0u; }).bytes();
    ASSERT_TRUE(InspectPackedDib(good));
    auto with = [&](size_t at, uint32_t v, size_t size) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &v, size);
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"header size 20", with(0, 20, 4)},     {"rows past the end", with(8, 3, 4)},
        {"zero width", with(4, 0, 4)},          {"bit count 2", with(14, 2, 2)},
        {"RLE8 on 24 bits", with(16, 1, 4)},    {"colours past the end", with(32, 1000, 4)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(InspectPackedDib(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace

namespace {

// A 2 by 2 true-colour Targa: file pixels red, lime, blue, white in file order.
std::vector<uint8_t> TinyTga(uint8_t descriptor, bool rle) {
    std::vector<uint8_t> f(18, 0);
    f[2] = rle ? 10 : 2, f[12] = 2, f[14] = 2, f[16] = 24, f[17] = descriptor;
    const uint8_t px[4][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    for (const auto& p : px) {
        if (rle) f.push_back(0x00);  // a raw packet of one pixel
        f.insert(f.end(), p, p + 3);
    }
    return f;
}

TEST(PictureDecoders, TargaOriginsPlaceTheFirstPixel) {
    const struct {
        uint8_t descriptor;
        int32_t topLeft, topRight, bottomLeft;
    } cases[] = {
        {0x00, kBlue, kWhite, kRed},   // bottom-left origin: the first row is the bottom one
        {0x20, kRed, kLime, kBlue},    // top-left
        {0x10, kWhite, kBlue, kLime},  // bottom-right
        {0x30, kLime, kRed, kWhite},   // top-right
    };
    for (const auto& c : cases)
        for (bool rle : {false, true}) {
            const PictureResult r = DecodeTga(TinyTga(c.descriptor, rle));
            ASSERT_TRUE(r) << r.error;
            EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 0, 0), c.topLeft) << int(c.descriptor) << rle;
            EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 1, 0), c.topRight) << int(c.descriptor) << rle;
            EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 0, 1), c.bottomLeft) << int(c.descriptor) << rle;
        }
}

// A 2 by 2 grey Targa of 16 bits (grey, then alpha): file pixels 10, 90, 170, 250 in file order, with
// alphas 0, 255, 128, 0; the descriptor declares 8 attribute bits. RLE: a raw packet of three, a run of one.
std::vector<uint8_t> GreyAlphaTga(uint8_t origin, bool rle) {
    std::vector<uint8_t> f(18, 0);
    f[2] = rle ? 11 : 3, f[12] = 2, f[14] = 2, f[16] = 16, f[17] = uint8_t(0x08 | origin);
    const uint8_t px[4][2] = {{10, 0}, {90, 255}, {170, 128}, {250, 0}};
    if (rle) f.push_back(0x02);
    for (int i = 0; i < 4; ++i) {
        if (rle && i == 3) f.push_back(0x80);
        f.insert(f.end(), px[i], px[i] + 2);
    }
    return f;
}

TEST(PictureDecoders, TargaGreyWithAlphaShowsItsGreyInEveryOrigin) {
    const struct {
        uint8_t origin;
        int topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {0x00, 170, 250, 10, 90},  // bottom-left: the first row is the bottom one
        {0x20, 10, 90, 170, 250},  // top-left
        {0x10, 250, 170, 90, 10},  // bottom-right
        {0x30, 90, 10, 250, 170},  // top-right
    };
    for (const auto& c : cases)
        for (bool rle : {false, true}) {
            const std::string what = "origin " + std::to_string(c.origin) + (rle ? " RLE" : "");
            const PictureResult r = DecodeTga(GreyAlphaTga(c.origin, rle));
            ASSERT_TRUE(r) << what << ": " << r.error;
            EXPECT_EQ(r.dib.bitCount(), 8) << what;
            const int want[2][2] = {{c.topLeft, c.topRight}, {c.bottomLeft, c.bottomRight}};
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)  // alpha 0 or 128 does not fade the grey: alpha is dropped
                    EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), x, y), want[y][x] * 0x010101) << what << " " << x << "," << y;
            // Every cut of the pixel data is refused.
            const std::vector<uint8_t> whole = GreyAlphaTga(c.origin, rle);
            for (size_t n = 18; n < whole.size(); ++n)
                EXPECT_FALSE(DecodeTga(std::span(whole).first(n))) << what << " cut to " << n;
        }
}

// An 8-bit palette TIFF of 4 by 2 written by libtiff: rows 0 1 2 3 and 3 2 1 0, colour map red, lime, blue,
// white. libtiff writes the strip, then the directory, then the colour map (768 SHORTs) last.
std::vector<uint8_t> PaletteTiff(uint16_t compression) {
    const fs::path path = fs::temp_directory_path() /
                          ("autorun_palette_" + std::to_string(compression) + "_" +
                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".tif");
    TIFF* t = TIFFOpen(path.string().c_str(), "w");
    if (!t) return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 2);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<uint16_t> r(256), g(256), b(256);
    r[0] = g[1] = b[2] = r[3] = g[3] = b[3] = 0xFFFF;
    TIFFSetField(t, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    uint8_t rows[8] = {0, 1, 2, 3, 3, 2, 1, 0};
    TIFFWriteEncodedStrip(t, 0, rows, sizeof rows);
    TIFFClose(t);
    std::vector<uint8_t> bytes = pf::ReadBytes(path);
    fs::remove(path);
    return bytes;
}

TEST(PictureDecoders, PaletteTiffCutInItsColourMapIsRefused) {
    // libtiff ignores a colour map it cannot read and would show the indices as a grey ramp.
    constexpr size_t kMapBytes = 3 * 256 * 2;
    for (uint16_t compression : {COMPRESSION_LZW, COMPRESSION_PACKBITS, COMPRESSION_ADOBE_DEFLATE}) {
        const std::vector<uint8_t> whole = PaletteTiff(compression);
        ASSERT_GT(whole.size(), kMapBytes) << compression;
        const PictureResult r = DecodeTiff(whole);
        ASSERT_TRUE(r) << compression << ": " << r.error;
        const int32_t want[2][4] = {{kRed, kLime, kBlue, kWhite}, {kWhite, kBlue, kLime, kRed}};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), x, y), want[y][x]) << compression;

        const size_t mapAt = whole.size() - kMapBytes;
        ASSERT_EQ(whole[mapAt], 0xFF) << compression;  // red[0], the map's first value
        ASSERT_EQ(whole[mapAt + 2], 0) << compression;
        for (size_t cut : {mapAt, mapAt + kMapBytes / 2, whole.size() - 1}) {
            const PictureResult c = DecodeTiff(std::span(whole).first(cut));
            EXPECT_FALSE(c) << compression << " cut to " << cut << " of " << whole.size();
            EXPECT_NE(c.error.find("colour map"), std::string::npos) << compression << ": " << c.error;
        }
    }
}

TEST(PictureDecoders, TiffCompressionsTheWindowsLibtiffLacksAreRefused) {
    // The native build's libtiff reads more (old-style JPEG, PixarLog, LogLuv, ...) than the one the Windows
    // players link; both refuse these alike. A good little-endian TIFF with its compression tag rewritten.
    const std::vector<uint8_t> good = PaletteTiff(COMPRESSION_NONE);
    ASSERT_GT(good.size(), 8u);
    ASSERT_EQ(good[0], 'I');
    ASSERT_TRUE(DecodeTiff(good));
    const size_t dir = good[4] | good[5] << 8 | good[6] << 16 | size_t(good[7]) << 24;
    size_t valueAt = 0;
    for (size_t i = 0, n = good[dir] | good[dir + 1] << 8; i < n; ++i) {
        const size_t at = dir + 2 + i * 12;
        if ((good[at] | good[at + 1] << 8) == TIFFTAG_COMPRESSION) valueAt = at + 8;
    }
    ASSERT_NE(valueAt, 0u);
    for (uint16_t compression : {uint16_t(COMPRESSION_OJPEG), uint16_t(COMPRESSION_PIXARLOG),
                                 uint16_t(COMPRESSION_SGILOG), uint16_t(COMPRESSION_SGILOG24), uint16_t(COMPRESSION_JBIG),
                                 uint16_t(COMPRESSION_LZMA), uint16_t(COMPRESSION_ZSTD), uint16_t(COMPRESSION_WEBP),
                                 uint16_t(34887) /* LERC */, uint16_t(12345)}) {
        std::vector<uint8_t> f = good;
        f[valueAt] = uint8_t(compression);
        f[valueAt + 1] = uint8_t(compression >> 8);
        const PictureResult r = DecodeTiff(f);
        EXPECT_FALSE(r) << compression;
        EXPECT_EQ(r.error, "TIFF compression " + std::to_string(compression) + " is not supported");
    }
}

void PutBe32(std::vector<uint8_t>& f, uint32_t v) {
    f.insert(f.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A PNG of one colour (8-bit RGBA, opaque), as large icons store their image.
std::vector<uint8_t> SolidPng(uint32_t side, int32_t colour) {
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < side; ++y) {
        raw.push_back(0);  // no filter
        for (uint32_t x = 0; x < side; ++x)
            raw.insert(raw.end(), {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 255});
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
    packed.resize(packedSize);
    std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        PutBe32(f, uint32_t(body.size()));
        const size_t start = f.size();
        f.insert(f.end(), type, type + 4);
        f.insert(f.end(), body.begin(), body.end());
        PutBe32(f, uint32_t(crc32(0, f.data() + start, uInt(f.size() - start))));
    };
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, side);
    PutBe32(ihdr, side);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return f;
}

// A bitmap icon image of one colour: 40-byte header (height doubled for the mask), colour table, rows, mask.
std::vector<uint8_t> SolidIconImage(int side, int bits, int32_t colour) {
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    const size_t stride = size_t((side * bits + 31) / 32 * 4), maskStride = size_t((side + 31) / 32 * 4);
    std::vector<uint8_t> f(40 + 4 * colours + stride * side + maskStride * side, 0);
    const DibInfoHeader h{40, side, 2 * side, 1, uint16_t(bits), 0, 0, 0, 0, 0, 0};
    std::memcpy(f.data(), &h, 40);
    const uint8_t bgr[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    if (colours) {
        std::memcpy(&f[40], bgr, 3);  // index 0, which every pixel takes
    } else {
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) std::memcpy(&f[40 + size_t(y) * stride + size_t(x) * (bits / 8)], bgr, 3);
    }
    return f;
}

struct IconImage {
    int side, bits;  // bits 0: a PNG image
    int32_t colour;
};

// An icon (type 1) or cursor (type 2) file; the directory leaves colour count and bit count 0, as many do.
std::vector<uint8_t> IconFile(const std::vector<IconImage>& images, uint16_t type = 1) {
    std::vector<uint8_t> f = {0, 0, uint8_t(type), 0, uint8_t(images.size()), 0};
    std::vector<std::vector<uint8_t>> bodies;
    for (const IconImage& i : images)
        bodies.push_back(i.bits ? SolidIconImage(i.side, i.bits, i.colour) : SolidPng(uint32_t(i.side), i.colour));
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t k = 0; k < images.size(); ++k) {
        const uint8_t side = uint8_t(images[k].side);  // 256 is written as 0
        const uint32_t size = uint32_t(bodies[k].size());
        f.insert(f.end(), {side, side, 0, 0, 0, 0, 0, 0});
        f.insert(f.end(), {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)});
        f.insert(f.end(), {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16), uint8_t(offset >> 24)});
        offset += size;
    }
    for (const auto& b : bodies) f.insert(f.end(), b.begin(), b.end());
    return f;
}

TEST(PictureDecoders, IconShowsTheImageWindowsPicksAtThirtyTwoPixels) {
    constexpr int32_t kGrey = 0x808080;
    const struct {
        const char* what;
        std::vector<IconImage> images;
        uint16_t type;
        int side;
        int32_t colour;
    } cases[] = {
        {"32 after 16", {{16, 24, kRed}, {32, 24, kLime}}, 1, 32, kLime},
        {"32 after a 256 PNG", {{256, 0, kRed}, {32, 8, kLime}, {48, 32, kBlue}}, 1, 32, kLime},
        {"deepest colour of the 32s", {{32, 4, kRed}, {32, 32, kLime}, {32, 8, kBlue}, {32, 24, kWhite}}, 1, 32, kLime},
        {"no 32: the nearest smaller beats a nearer larger", {{16, 32, kRed}, {24, 8, kLime}, {33, 32, kBlue}}, 1, 24,
         kLime},
        {"all larger: the nearest larger", {{256, 0, kRed}, {64, 32, kLime}, {48, 4, kBlue}}, 1, 48, kBlue},
        {"equal size and depth: the first", {{32, 32, kRed}, {32, 32, kLime}}, 1, 32, kRed},
        {"a PNG 32 is as deep as a 32-bit bitmap", {{32, 24, kRed}, {32, 0, kLime}}, 1, 32, kLime},
        {"a cursor, by the same rule", {{16, 4, kRed}, {32, 4, kGrey}}, 2, 32, kGrey},
        {"one image", {{48, 8, kBlue}}, 1, 48, kBlue},
    };
    for (const auto& c : cases) {
        const PictureResult r = DecodeIco(IconFile(c.images, c.type));
        ASSERT_TRUE(r) << c.what << ": " << r.error;
        EXPECT_EQ(r.dib.width(), c.side) << c.what;
        EXPECT_EQ(r.dib.height(), c.side) << c.what;
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), 1, 1), c.colour) << c.what;
    }
    // Windows chooses by the directory alone: an image it would not show may run past the end (or lie
    // anywhere), the one it shows may not.
    std::vector<uint8_t> unusedCut = IconFile({{32, 24, kLime}, {16, 24, kRed}});
    unusedCut.resize(unusedCut.size() - 1);
    std::vector<uint8_t> unusedAway = IconFile({{16, 24, kRed}, {32, 24, kLime}});
    for (int i = 0; i < 4; ++i) unusedAway[6 + 12 + i] = 0xF0;  // the 16's offset, far past the end
    for (const auto* file : {&unusedCut, &unusedAway}) {
        const PictureResult shown = DecodeIco(*file);
        ASSERT_TRUE(shown) << shown.error;
        EXPECT_EQ(shown.dib.width(), 32);
        EXPECT_EQ(GetDibPixelColor(shown.dib.bytes(), 1, 1), kLime);
    }
    std::vector<uint8_t> cut = IconFile({{16, 24, kRed}, {32, 24, kLime}});
    cut.resize(cut.size() - 1);  // the 32, the image shown
    EXPECT_FALSE(DecodeIco(cut));
    const std::vector<uint8_t> two = IconFile({{32, 24, kLime}, {16, 24, kRed}});
    EXPECT_FALSE(DecodeIco(std::span(two).first(6 + 16 + 8)));  // the directory's second entry is cut
}

}  // namespace

namespace {

std::vector<uint8_t> PcxFile(uint8_t bits, uint8_t planes, uint16_t w, uint16_t h, uint16_t bytesPerLine,
                             std::vector<uint8_t> body) {
    std::vector<uint8_t> f(128, 0);
    f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = bits, f[65] = planes;
    f[8] = uint8_t(w - 1), f[10] = uint8_t(h - 1);
    f[66] = uint8_t(bytesPerLine);
    for (int i = 0; i < 16; ++i) f[16 + 3 * i] = f[17 + 3 * i] = f[18 + 3 * i] = uint8_t(i * 17);  // grey ramp
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

TEST(PictureDecoders, PcxPlanesAndRunsAcrossLines) {
    // 1 bit, 8 by 2: one run of 0xF0 covers both lines (runs may cross a line end).
    const PictureResult mono = DecodePcx(PcxFile(1, 1, 8, 2, 2, {0xC4, 0xF0}));
    ASSERT_TRUE(mono) << mono.error;
    EXPECT_EQ(mono.dib.bitCount(), 1);
    EXPECT_EQ(GetDibPixelColor(mono.dib.bytes(), 3, 1), 0xFFFFFF);
    EXPECT_EQ(GetDibPixelColor(mono.dib.bytes(), 4, 1), 0);
    // Four planes, 8 by 1: pixel x takes bit p from plane p; plane bytes 0x80 0xC0 0xE0 0xF0
    // give indices 15, 14, 12, 8, 0 ... for x = 0 .. 4 (bytes from 0xC0 up are written as runs of one).
    const PictureResult planar =
        DecodePcx(PcxFile(1, 4, 8, 1, 2, {0x80, 0, 0xC1, 0xC0, 0, 0xC1, 0xE0, 0, 0xC1, 0xF0, 0}));
    ASSERT_TRUE(planar) << planar.error;
    EXPECT_EQ(planar.dib.bitCount(), 4);
    const int want[] = {15, 14, 12, 8, 0};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(GetDibPixelColor(planar.dib.bytes(), x, 0), want[x] * 17 * 0x010101) << x;
    // An 8-bit picture of version 5 without its closing palette is refused.
    EXPECT_FALSE(DecodePcx(PcxFile(8, 1, 2, 1, 2, {1, 2})));
}

TEST(PictureDecoders, BmpRle4WithDeltaAndTopDownRows) {
    // 4 by 2, RLE4: bottom row "run of 3 of colours 1,2,1", end of line, delta (1,0), run of 2 of 3,3, end.
    std::vector<uint8_t> f(14 + 40 + 64, 0);
    f[0] = 'B', f[1] = 'M';
    f[10] = uint8_t(f.size());
    const std::vector<uint8_t> rle = {3, 0x12, 0, 0, 0, 2, 1, 0, 2, 0x33, 0, 1};
    DibInfoHeader h{40, 4, 2, 1, 4, kDibRle4, uint32_t(rle.size()), 0, 0, 0, 0};
    std::memcpy(&f[14], &h, 40);
    for (int i = 0; i < 16; ++i) f[54 + 4 * i] = uint8_t(i);  // blue = index
    f.insert(f.end(), rle.begin(), rle.end());
    const PictureResult r = DecodeBmp(f);
    ASSERT_TRUE(r) << r.error;
    const int bottom[] = {1, 2, 1, 0}, top[] = {0, 3, 3, 0};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), x, 1), bottom[x] << 16) << x;
        EXPECT_EQ(GetDibPixelColor(r.dib.bytes(), x, 0), top[x] << 16) << x;
    }
    // The same picture without its end mark is cut short.
    f.resize(f.size() - 2);
    EXPECT_FALSE(DecodeBmp(f));
    // 24 bits stored top-down become bottom-up rows.
    std::vector<uint8_t> td(14 + 40 + 8, 0);
    td[0] = 'B', td[1] = 'M';
    DibInfoHeader t{40, 1, -2, 1, 24, 0, 0, 0, 0, 0, 0};
    std::memcpy(&td[14], &t, 40);
    td[54 + 2] = 255;      // first stored row: red
    td[58 + 0] = 255;      // second: blue
    const PictureResult tr = DecodeBmp(td);
    ASSERT_TRUE(tr) << tr.error;
    EXPECT_EQ(GetDibPixelColor(tr.dib.bytes(), 0, 0), kRed);
    EXPECT_EQ(GetDibPixelColor(tr.dib.bytes(), 0, 1), kBlue);
}

TEST(PictureDecoders, BmpCutBeforeTheOffsetOfItsPixelsIsRefused) {
    // 4 by 2, RLE4, with 8 unused bytes between the colour table and the pixels the file header points to.
    std::vector<uint8_t> f(14 + 40 + 64 + 8, 0);
    f[0] = 'B', f[1] = 'M';
    f[10] = uint8_t(f.size());
    const std::vector<uint8_t> rle = {4, 0x12, 0, 0, 4, 0x33, 0, 1};
    DibInfoHeader h{40, 4, 2, 1, 4, kDibRle4, uint32_t(rle.size()), 0, 0, 0, 0};
    std::memcpy(&f[14], &h, 40);
    for (int i = 0; i < 16; ++i) f[54 + 4 * i] = uint8_t(i);
    f.insert(f.end(), rle.begin(), rle.end());
    const PictureResult whole = DecodeBmp(f);
    ASSERT_TRUE(whole) << whole.error;
    EXPECT_EQ(GetDibPixelColor(whole.dib.bytes(), 1, 1), 2 << 16);
    // Cut inside the unused bytes: the pixels are missing, not the zeros after the table (which read as two
    // ends of line, a black picture).
    for (size_t cut : {f.size() - rle.size(), f.size() - rle.size() - 4}) {
        const PictureResult r = DecodeBmp(std::span(f).first(cut));
        EXPECT_FALSE(r) << cut;
        EXPECT_FALSE(r.error.empty()) << cut;
    }
}

}  // namespace
