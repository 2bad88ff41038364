// Pictures with their own alpha drawn into a memory DC: by that alpha where the object asks for see-through
// parts, exactly as before where it does not; the same pixels where the system has no AlphaBlend (Windows 95).
#include <gtest/gtest.h>

#include <cstring>

#include "draw_canvas.h"
#include "objects/ControlButton.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicImage.h"
#include "tests/core/ani_bytes.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0), kGreen = RGB(0, 255, 0), kWhite = RGB(255, 255, 255),
                   kRed = RGB(255, 0, 0);

// A 3 by 1 picture, left to right: white at alpha 128, red at alpha 0, green opaque (blue, green, red, alpha).
constexpr uint8_t kPixels[3][4] = {{255, 255, 255, 128}, {0, 0, 255, 0}, {0, 255, 0, 255}};

void Add32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(uint8_t(v >> (8 * i)));
}
void Add32Big(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char(uint8_t(v >> (8 * i)));
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The picture as a PNG of colour type 6 (its zlib stream in one stored block).
std::string Png() {
    std::string raw(1, '\0');  // filter: none
    for (const auto& p : kPixels) raw += char(p[2]), raw += char(p[1]), raw += char(p[0]), raw += char(p[3]);
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) a = (a + c) % 65521, b = (b + a) % 65521;
    std::string z = "\x78\x01\x01";
    z += char(raw.size() & 0xFF), z += char(raw.size() >> 8), z += char(~raw.size() & 0xFF),
        z += char((~raw.size() >> 8) & 0xFF);
    z += raw;
    Add32Big(z, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    auto chunk = [&](const char* id, const std::string& data) {
        Add32Big(png, uint32_t(data.size()));
        const std::string body = std::string(id, 4) + data;
        png += body;
        Add32Big(png, Crc32(body));
    };
    std::string ihdr;
    Add32Big(ihdr, 3), Add32Big(ihdr, 1);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", "");
    return png;
}

std::string Bmp32() {
    std::string f = "BM";
    Add32(f, 14 + 40 + 12), Add32(f, 0), Add32(f, 54);
    for (uint32_t v : {40u, 3u, 1u}) Add32(f, v);
    f += std::string("\x01\x00\x20\x00", 4);  // planes, bits
    for (int i = 0; i < 6; ++i) Add32(f, i == 1 ? 12 : 0);
    for (const auto& p : kPixels) f.append(reinterpret_cast<const char*>(p), 4);
    return f;
}

std::string Tga32() {
    std::string f(18, '\0');
    f[2] = 2, f[12] = 3, f[14] = 1, f[16] = 32, f[17] = 0x28;
    for (const auto& p : kPixels) f.append(reinterpret_cast<const char*>(p), 4);
    return f;
}

// An icon file of one 32 by 32 image of 32 bits whose top row starts with the three pixels; every other pixel is
// fully transparent.
std::string IconWithAlpha() {
    std::string f;
    auto put16 = [&](uint16_t v) { f += char(v & 0xFF), f += char(v >> 8); };
    const uint32_t image = 40 + 32 * 32 * 4 + 32 * 4;
    put16(0), put16(1), put16(1);
    f += char(32), f += char(32), f += char(0), f += char(0);
    put16(1), put16(32), Add32(f, image), Add32(f, 22);
    Add32(f, 40), Add32(f, 32), Add32(f, 64), put16(1), put16(32), Add32(f, 0), Add32(f, 32 * 32 * 4 + 32 * 4);
    for (int i = 0; i < 4; ++i) Add32(f, 0);
    for (int y = 31; y >= 0; --y)  // bottom row first
        for (int x = 0; x < 32; ++x) {
            if (y == 0 && x < 3) f.append(reinterpret_cast<const char*>(kPixels[x]), 4);
            else Add32(f, 0x00FF00FFu);  // magenta, fully transparent
        }
    for (int y = 0; y < 32; ++y) Add32(f, y == 31 ? 0x00000000u : 0xFFFFFFFFu);  // AND mask: the top row shows
    return f;
}

// An animated cursor of one step whose frame is IconWithAlpha.
std::string AniWithAlpha() {
    Bytes anih;
    for (uint32_t v : {36u, 1u, 1u, 0u, 0u, 0u, 0u, 6u, 1u}) Put32(anih, v);
    const std::string icon = IconWithAlpha();
    Bytes fram = {'f', 'r', 'a', 'm'};
    const Bytes c = Chunk("icon", Bytes(icon.begin(), icon.end()));
    fram.insert(fram.end(), c.begin(), c.end());
    Bytes body = {'A', 'C', 'O', 'N'};
    for (const Bytes& k : {Chunk("anih", anih), Chunk("LIST", fram)}) body.insert(body.end(), k.begin(), k.end());
    const Bytes riff = Chunk("RIFF", body);
    return std::string(riff.begin(), riff.end());
}

struct PictureFile {
    const char* name;
    std::string bytes;
    COLORREF flatHalf, flatClear;  // pixels 0 and 1 as drawn without the picture's alpha, as before
};

// A PNG is composed onto grey 192 when loaded without its alpha; the others drop it.
const PictureFile& File(int i) {
    static const PictureFile files[] = {
        {"own_alpha.png", Png(), RGB(224, 224, 224), RGB(192, 192, 192)},
        {"own_alpha.bmp", Bmp32(), kWhite, kRed},
        {"own_alpha.tga", Tga32(), kWhite, kRed},
        {"own_alpha.ico", IconWithAlpha(), kWhite, kRed},
    };
    return files[i];
}

// A picture object of `file` at (10, 10), its display rectangle the picture's top row (3 by 1).
std::unique_ptr<CGraphicObject> MakePicture(const PictureFile& file, BOOL transparent, int opacity,
                                            BOOL keyThenBlend = FALSE) {
    const std::string path = WriteTempFile(file.name, file.bytes);
    EXPECT_FALSE(path.empty());
    auto o = MakeDrawObject(ArchiveClass::GraphicImage, {{10, 10}, {13, 11}}, [&](CGraphicObjectRecord& r) {
        r.m_strPicture = path;
        r.m_nAlpha = opacity;
        r.m_bTransparent = transparent;
        r.m_crTransparent = CUTOUT_KEY;
        r.m_bKeyThenBlend = keyThenBlend;
    });
    o->LoadPictures("", "");
    return o;
}

bool Grey(COLORREF c, int lo, int hi) {
    return GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c) && GetRValue(c) >= lo && GetRValue(c) <= hi;
}

TEST(DrawOwnAlpha, SeeThroughPicturesUseTheirOwnAlpha) {
    for (int i = 0; i < 4; ++i) {
        const PictureFile& file = File(i);
        SCOPED_TRACE(file.name);
        DrawCanvas canvas(30, 20, kBlack);
        auto picture = MakePicture(file, TRUE, 255);
        ASSERT_TRUE(picture->m_pPicture);
        EXPECT_TRUE(picture->m_pPicture->HasOwnAlpha());
        picture->Draw(canvas.dc());
        EXPECT_TRUE(Grey(canvas.At(10, 10), 127, 128)) << std::hex << canvas.At(10, 10);  // half white over black
        EXPECT_EQ(canvas.At(11, 10), kBlack);  // transparent: the screen
        EXPECT_EQ(canvas.At(12, 10), kGreen);  // opaque: its colour
        EXPECT_EQ(canvas.At(13, 10), kBlack);
        // At half opacity, the whole object again at 128.
        canvas.Fill(kBlack);
        auto faint = MakePicture(file, TRUE, 128);
        faint->Draw(canvas.dc());
        EXPECT_TRUE(Grey(canvas.At(10, 10), 63, 64)) << std::hex << canvas.At(10, 10);
        EXPECT_EQ(canvas.At(11, 10), kBlack);
        EXPECT_EQ(canvas.At(12, 10), RGB(0, 128, 0));
    }
}

TEST(DrawOwnAlpha, WithoutSeeThroughPartsThePictureIsDrawnAsBefore) {
    for (int i = 0; i < 4; ++i) {
        const PictureFile& file = File(i);
        SCOPED_TRACE(file.name);
        DrawCanvas canvas(30, 20, kBlack);
        auto picture = MakePicture(file, FALSE, 255);
        ASSERT_TRUE(picture->m_pPicture);
        EXPECT_FALSE(picture->m_pPicture->HasOwnAlpha());
        picture->Draw(canvas.dc());
        EXPECT_EQ(canvas.At(10, 10), file.flatHalf);
        EXPECT_EQ(canvas.At(11, 10), file.flatClear);
        EXPECT_EQ(canvas.At(12, 10), kGreen);
    }
}

TEST(DrawOwnAlpha, WindowsNinetyFiveGivesTheSamePixels) {
    // Every case of opacity and order, drawn as on XP (AlphaBlend there) and as on 95 (no MSIMG32 at all).
    for (int opacity : {255, 128, 40})
        for (BOOL keyThenBlend : {FALSE, TRUE}) {
            SCOPED_TRACE(testing::Message() << "opacity " << opacity << " key then blend " << keyThenBlend);
            DrawCanvas xp(30, 20, RGB(30, 60, 90)), old(30, 20, RGB(30, 60, 90));
            auto picture = MakePicture(File(0), TRUE, opacity, keyThenBlend);
            picture->Draw(xp.dc());
            const HMODULE msimg32 = g_hMsimg32;
            g_hMsimg32 = nullptr;
            SetRunningSystemVersionForTest(SystemVersion{4, 0, 1});
            picture->Draw(old.dc());
            SetRunningSystemVersionForTest(SystemVersion{5, 1, 2});
            g_hMsimg32 = msimg32;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 30; ++x) ASSERT_EQ(xp.At(x, y), old.At(x, y)) << x << "," << y;
        }
}

TEST(DrawOwnAlpha, TurnedPictureKeepsItsAlpha) {
    DrawCanvas canvas(30, 20, kBlack);
    auto o = MakePicture(File(0), TRUE, 255);
    o->SetAngle(nullptr, 90, 0);  // the row becomes a column, top to bottom
    ASSERT_TRUE(o->m_pPicture);
    EXPECT_TRUE(o->m_pPicture->HasOwnAlpha());
    o->Draw(canvas.dc());
    EXPECT_TRUE(Grey(canvas.At(10, 10), 127, 128)) << std::hex << canvas.At(10, 10);
    EXPECT_EQ(canvas.At(10, 11), kBlack);
    EXPECT_EQ(canvas.At(10, 12), kGreen);
}

TEST(DrawOwnAlpha, ButtonStateWithSeeThroughPartsUsesItsPicturesAlpha) {
    const std::string path = WriteTempFile("own_alpha_button.png", File(0).bytes);
    auto o = MakeDrawObject(ArchiveClass::ControlButton, {{10, 10}, {13, 11}}, [&](CGraphicObjectRecord& r) {
        r.m_nKind = 3;
        r.m_strText = "";
        r.m_strPicture = r.m_strPicture2 = path;
        r.m_nAlpha = r.m_nAlpha2 = 255;
        r.m_bTransparent = 0;  // normal: as before, composed onto grey
        r.m_bTransparent2 = 1;
        r.m_bBorder2 = 0;  // its one-pixel border would cover the whole 3 by 1 button
        r.m_crTransparent2 = CUTOUT_KEY;
    });
    auto& button = static_cast<CControlButton&>(*o);
    button.LoadPictures("", "");
    DrawCanvas canvas(30, 20, kBlack);
    button.Draw(canvas.dc());
    EXPECT_EQ(canvas.At(11, 10), RGB(192, 192, 192));
    button.SetState(nullptr, 2, FALSE);
    ASSERT_TRUE(button.m_pPicture2);
    EXPECT_TRUE(button.m_pPicture2->HasOwnAlpha());
    canvas.Fill(kBlack);
    button.Draw(canvas.dc());
    EXPECT_TRUE(Grey(canvas.At(10, 10), 127, 128)) << std::hex << canvas.At(10, 10);
    EXPECT_EQ(canvas.At(11, 10), kBlack);
    EXPECT_EQ(canvas.At(12, 10), kGreen);
}

TEST(DrawOwnAlpha, AnimatedIconFramesWithAlpha) {
    const std::string path = WriteTempFile("own_alpha.ani", AniWithAlpha());
    for (BOOL transparent : {TRUE, FALSE}) {
        SCOPED_TRACE(transparent);
        auto o = MakeDrawObject(ArchiveClass::GraphicAniIcon, {{10, 10}, {42, 42}}, [&](CGraphicObjectRecord& r) {
            r.m_rcBounds = Rect{10, 10, 42, 42};
            r.m_strAniFile = path;
            r.m_bTransparent = transparent;
        });
        auto& icon = static_cast<CGraphicAniIcon&>(*o);
        icon.LoadPictures("", "");
        ASSERT_TRUE(icon.m_pPicture);
        EXPECT_EQ(icon.m_pPicture->HasOwnAlpha(), transparent != FALSE);
        DrawCanvas canvas(50, 50, kBlack);
        icon.Draw(canvas.dc());
        EXPECT_EQ(canvas.At(12, 10), kGreen);
        EXPECT_EQ(canvas.At(20, 20), kBlack);  // transparent pixels show the screen either way
        if (transparent) {
            EXPECT_TRUE(Grey(canvas.At(10, 10), 127, 128)) << std::hex << canvas.At(10, 10);
            EXPECT_EQ(canvas.At(11, 10), kBlack);
        }
    }
}

}  // namespace
