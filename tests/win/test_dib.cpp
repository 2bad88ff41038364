/*
 * Exercises bitmaps, pictures, icons and animated cursors through real Windows handles and files.
 * Most inputs are assembled byte by byte in memory, written to a temporary file, read back by the
 * code under test and then judged by size and by the colour of chosen pixels. The builders stack
 * up: an icon image goes into an icon file, and icon files go into an animation. Colours are
 * compared as COLORREF values, with red in the lowest byte, while the bitmap bytes hold blue
 * first, so the builders swap the order. Tests that leave files on disk delete them at their end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "render/AniFileReader.h"
#include "render/Dib.h"
#include "render/PackedDib.h"
#include "tests/core/ani_bytes.h"

namespace {

// The process id keeps two test runs at the same time from overwriting each other's files. Within
// one run the same name gives the same path again. GetTempPathA ends its result with a backslash,
// so the name can follow directly.
std::string TempPath(const char* name) {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "autorun_pic_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// CREATE_ALWAYS empties an existing file, so a shorter second write leaves no tail of the first.
// The handle closes on return; it is opened without sharing, so nobody could read the file before
// that. Inside, the leading :: picks the Windows function over this one.
void WriteFile(const std::string& path, const Bytes& bytes) {
    UniqueFile h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    ::WriteFile(h.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

// A bitmap file: 40-byte header (or the 12-byte one), `used` colours, rows given top first as
// 0x00BBGGRR colours for 24 bits or indices otherwise.
Bytes BitmapFile(int w, int h, int bits, std::vector<uint32_t> table, std::vector<uint32_t> pixels, bool core = false,
                 uint32_t used = 0) {
    // The 12-byte header goes with 3-byte colour entries, the 40-byte one with 4-byte entries.
    const size_t header = core ? 12 : 40, entry = core ? 3 : 4;
    // Rows are padded to a multiple of 4 bytes: 2 pixels of 24 bits are 48 bits, (48 + 31) / 32 =
    // 2 words, so 8 bytes for 6 bytes of colour.
    const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    Bytes f(14 + header + table.size() * entry + stride * h, 0);
    f[0] = 'B', f[1] = 'M';
    // Where the pixels start, stored at byte 10 of the file header. With a 40-byte header and 20
    // colours it is 14 + 40 + 80 = 134.
    const uint32_t off = uint32_t(14 + header + table.size() * entry);
    std::memcpy(&f[10], &off, 4);
    if (core) {
        BITMAPCOREHEADER c{12, WORD(w), WORD(h), 1, WORD(bits)};
        std::memcpy(&f[14], &c, 12);
    } else {
        // A positive height means the bottom row comes first. `used` = 0 stands for the full table
        // of the bit depth, so a shorter table must give its count here.
        BITMAPINFOHEADER i{40, w, h, 1, WORD(bits), BI_RGB, 0, 0, 0, used, 0};
        std::memcpy(&f[14], &i, 40);
    }
    // Turns 0x00BBGGRR into blue, green, red. The fourth byte of a 4-byte entry stays 0.
    for (size_t i = 0; i < table.size(); ++i) {
        const uint32_t c = table[i];
        uint8_t* e = &f[14 + header + i * entry];
        e[0] = uint8_t(c >> 16), e[1] = uint8_t(c >> 8), e[2] = uint8_t(c);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Callers give the top row first but the file stores it last: with h = 2, row y = 0
            // lands one stride after `off`.
            uint8_t* row = &f[off + stride * size_t(h - 1 - y)];
            const uint32_t v = pixels[size_t(y) * w + x];
            if (bits == 24) row[3 * x] = uint8_t(v >> 16), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v);
            else if (bits == 8) row[x] = uint8_t(v);
        }
    return f;
}

// A 32-bit DIB section to draw into and read back.
struct Canvas {
    UniqueDC dc{CreateCompatibleDC(nullptr)};
    UniqueBitmap bitmap;
    HGDIOBJ old = nullptr;
    Canvas(int w, int h, COLORREF fill) {
        BITMAPINFO bi{};
        // The negative height makes the section top-down.
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap.reset(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
        old = SelectObject(dc.get(), bitmap.get());
        RECT rc{0, 0, w, h};
        UniqueBrush b(CreateSolidBrush(fill));
        FillRect(dc.get(), &rc, b.get());
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back in
    // before the members are destroyed. `bitmap` is declared after `dc` and therefore goes first.
    ~Canvas() { SelectObject(dc.get(), old); }
    COLORREF At(int x, int y) const { return GetPixel(dc.get(), x, y); }
};

// Goes through a file because ReadFromFile takes a handle. Gives null when the read fails, so
// callers can test success and failure on the pointer alone.
std::unique_ptr<CDib> ReadDib(const Bytes& file) {
    const std::string path = TempPath("read.bin");
    WriteFile(path, file);
    UniqueFile h(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    auto dib = std::make_unique<CDib>();
    const BOOL ok = dib->ReadFromFile(h.get());
    // The file was opened without sharing, so it must be closed before it can be deleted.
    h.reset();
    DeleteFileA(path.c_str());
    return ok ? std::move(dib) : nullptr;
}

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

TEST(CDib, ReadFromFileMakesThePaletteFromTheColourTable) {
    std::vector<uint32_t> table(20);
    for (int i = 0; i < 20; ++i) table[i] = RGB(i * 10, 0, 0);
    // The table has 20 colours rather than 256, and one pixel uses the last index, 19. Palette and
    // colour count must both follow the count in the header.
    auto pal8 = ReadDib(BitmapFile(2, 1, 8, table, {3, 19}, false, 20));
    ASSERT_TRUE(pal8);
    ASSERT_NE(pal8->GetPalette(), nullptr);
    // With no buffer, GetPaletteEntries returns the number of entries in the palette.
    EXPECT_EQ(GetPaletteEntries(pal8->GetPalette(), 0, 0, nullptr), 20u);
    EXPECT_EQ(pal8->GetColorCount(), 20u);

    auto rgb = ReadDib(BitmapFile(2, 1, 24, {}, {kRed, kBlue}));
    ASSERT_TRUE(rgb);
    EXPECT_EQ(rgb->GetPalette(), nullptr);
    // 2 to the power of 24: without a table the count comes from the bit depth.
    EXPECT_EQ(rgb->GetColorCount(), 16777216u);

    // The 12-byte header has 16-bit sizes. A width of 300 does not fit in one byte, so both bytes
    // have to be read.
    auto os2 = ReadDib(BitmapFile(300, 2, 24, {}, std::vector<uint32_t>(600, kGreen), true));
    ASSERT_TRUE(os2);
    int w = 0, h = 0;
    EXPECT_TRUE(os2->GetSize(&w, &h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 2);

    // Three files that must be refused: a wrong signature, one shorter than the 14-byte file
    // header, and one with missing rows. The last has 4 rows of 8 bytes; without 20 of these 32
    // bytes only one and a half rows remain.
    Bytes notBm = BitmapFile(2, 1, 24, {}, {kRed, kBlue});
    notBm[0] = 'X';
    Bytes cut = BitmapFile(2, 4, 24, {}, std::vector<uint32_t>(8, kRed));
    cut.resize(cut.size() - 20);  // the header promises rows the file does not hold
    EXPECT_FALSE(ReadDib(notBm));
    EXPECT_FALSE(ReadDib(Bytes{'B', 'M', 0, 0}));
    EXPECT_FALSE(ReadDib(cut));
}

TEST(CDib, PaintCopiesFromTheSourcePositionOrStretches) {
    // 4 by 2: top row red, green, blue, white; bottom row black.
    auto dib = ReadDib(BitmapFile(4, 2, 24, {}, {kRed, kGreen, kBlue, RGB(255, 255, 255), 0, 0, 0, 0}));
    ASSERT_TRUE(dib);
    Canvas canvas(20, 20, RGB(9, 9, 9));
    // Two pixels, green and blue, go to a box of the same size, so nothing is scaled. Right and
    // bottom are exclusive: x = 12 and y = 11 keep the canvas colour.
    const RECT src{1, 0, 3, 1}, dest{10, 10, 12, 11};
    EXPECT_GT(dib->Paint(canvas.dc.get(), &dest, &src), 0);
    EXPECT_EQ(canvas.At(10, 10), kGreen);
    EXPECT_EQ(canvas.At(11, 10), kBlue);
    EXPECT_EQ(canvas.At(12, 10), RGB(9, 9, 9));
    EXPECT_EQ(canvas.At(10, 11), RGB(9, 9, 9));
    // Twice the size, so each source pixel covers 2 by 2: red reaches (1, 1), green starts at x =
    // 2, and (7, 3) comes from the black bottom row.
    const RECT all{0, 0, 4, 2}, big{0, 0, 8, 4};
    EXPECT_GT(dib->Paint(canvas.dc.get(), &big, &all), 0);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(1, 1), kRed);
    EXPECT_EQ(canvas.At(2, 0), kGreen);
    EXPECT_EQ(canvas.At(7, 3), RGB(0, 0, 0));
    CDib empty;
    EXPECT_EQ(empty.Paint(canvas.dc.get(), &dest, &src), 0);
}

TEST(CDib, CopyFromBitmapAndCreateBitmap) {
    CDib empty;
    // Copying an empty bitmap gives an empty object, not null.
    const std::unique_ptr<CDib> emptyCopy = empty.Copy();
    ASSERT_TRUE(emptyCopy);
    EXPECT_TRUE(emptyCopy->IsEmpty());
    // The -1 shows that a failed GetSize leaves the caller's variable alone.
    int w = -1;
    EXPECT_FALSE(emptyCopy->GetSize(&w, nullptr));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(empty.CreateBitmap(nullptr), nullptr);

    Canvas canvas(6, 3, kBlue);
    SetPixel(canvas.dc.get(), 0, 0, kRed);
    SelectObject(canvas.dc.get(), canvas.old);  // FromBitmap needs the bitmap unselected
    CDib dib;
    ASSERT_TRUE(dib.FromBitmap(canvas.bitmap.get(), nullptr));
    // Selected again so that the destructor of Canvas finds the state it expects, with `old` once
    // more the bitmap to put back.
    canvas.old = SelectObject(canvas.dc.get(), canvas.bitmap.get());
    int h = 0;
    ASSERT_TRUE(dib.GetSize(&w, &h));
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 3);
    const auto* p = static_cast<const uint8_t*>(dib.Lock());
    // Only the top-left pixel is red, so a picture read upside down or mirrored would give blue
    // here.
    EXPECT_EQ(GetDibPixelColor(std::span(p, dib.GetByteSize()), 0, 0), int32_t(kRed));
    EXPECT_EQ(GetDibPixelColor(std::span(p, dib.GetByteSize()), 5, 2), int32_t(kBlue));
    dib.Unlock();
    const std::unique_ptr<CDib> copy = dib.Copy();
    ASSERT_FALSE(copy->IsEmpty());
    EXPECT_EQ(copy->GetByteSize(), dib.GetByteSize());
    EXPECT_EQ(std::memcmp(copy->Lock(), dib.Lock(), dib.GetByteSize()), 0);
    copy->Unlock(), dib.Unlock();

    UniqueBitmap ddb(dib.CreateBitmap(nullptr));
    ASSERT_TRUE(ddb);
    BITMAP bm{};
    GetObject(ddb.get(), sizeof bm, &bm);
    EXPECT_GT(bm.bmBitsPixel * bm.bmPlanes, 1);  // a colour bitmap, not a monochrome one
    EXPECT_EQ(bm.bmWidth, 6);
}

TEST(LoadPicture, FilesRotationAndPixelColours) {
    std::vector<uint32_t> px(100 * 50, kBlue);
    px[0] = kRed;
    // The same bytes under two names, one without an extension. Both load unturned, but only the
    // one with the extension can be turned.
    const std::string bmp = TempPath("wide.bmp"), raw = TempPath("wide");
    WriteFile(bmp, BitmapFile(100, 50, 24, {}, px));
    WriteFile(raw, BitmapFile(100, 50, 24, {}, px));
    const std::unique_ptr<CDib> turned = LoadPicture(bmp.c_str(), 90, RGB(1, 2, 3));
    ASSERT_TRUE(turned);
    int w = 0, h = 0;
    turned->GetSize(&w, &h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 100);
    // At 45 degrees the picture no longer fills its enclosing box, so the box's corner shows the
    // background colour passed in.
    const std::unique_ptr<CDib> diagonal = LoadPicture(bmp.c_str(), 45, RGB(1, 2, 3));
    ASSERT_TRUE(diagonal);
    const auto* p = static_cast<const uint8_t*>(diagonal->Lock());
    EXPECT_EQ(GetDibPixelColor(std::span(p, diagonal->GetByteSize()), 0, 0), int32_t(RGB(1, 2, 3)));
    diagonal->Unlock();
    EXPECT_EQ(GetPictureColor(bmp.c_str(), 0, 0), 0x0000FF);
    EXPECT_EQ(GetPictureColor(raw.c_str(), 1, 0), int(kBlue));
    const std::unique_ptr<CDib> plain = LoadPicture(raw.c_str(), 0, 0);
    EXPECT_TRUE(plain);
    EXPECT_EQ(LoadPicture(raw.c_str(), 30, 0), nullptr);
    EXPECT_EQ(LoadPicture(TempPath("missing.png").c_str(), 0, 0), nullptr);
    // -1 cannot be mistaken for a colour, since a COLORREF made by RGB has a zero top byte.
    EXPECT_EQ(GetPictureColor(TempPath("missing.png").c_str(), 0, 0), -1);
    DeleteFileA(bmp.c_str());
    DeleteFileA(raw.c_str());
}

// Covers pixels 10 to 29 both ways, so in a 40 by 40 picture the middle (20, 20) is red and the
// corners are not.
void DrawRedSquare(HDC dc) {
    UniqueBrush red(CreateSolidBrush(kRed));
    RECT rc{10, 10, 30, 30};
    FillRect(dc, &rc, red.get());
}

TEST(LoadPicture, MetafilesArePlayedOnWhite) {
    const std::string emf = TempPath("pic.emf");
    {
        WindowDC screen(nullptr);
        // 40 by 40 pixels, given in 0.01 mm for the reference device.
        const int mmW = GetDeviceCaps(screen.get(), HORZSIZE) * 100, pxW = GetDeviceCaps(screen.get(), HORZRES);
        const int mmH = GetDeviceCaps(screen.get(), VERTSIZE) * 100, pxH = GetDeviceCaps(screen.get(), VERTRES);
        // Pixels to hundredths of a millimetre: on a screen 520 mm and 1920 pixels wide, 40 *
        // 52000 / 1920 gives 1083, or 10.83 mm.
        RECT frame{0, 0, 40 * mmW / pxW, 40 * mmH / pxH};
        HDC dc = CreateEnhMetaFileA(screen.get(), emf.c_str(), &frame, nullptr);
        ASSERT_TRUE(dc);
        DrawRedSquare(dc);
        MoveToEx(dc, 39, 39, nullptr);
        LineTo(dc, 40, 40);
        // Closing completes the file on disk. Deleting the handle it returns frees only the
        // handle, so the file is still there to load.
        DeleteEnhMetaFile(CloseEnhMetaFile(dc));
    }
    const std::unique_ptr<CDib> e = LoadPicture(emf.c_str(), 0, 0);
    ASSERT_TRUE(e);
    int w = 0, h = 0;
    e->GetSize(&w, &h);
    EXPECT_GE(w, 20);
    EXPECT_GE(h, 20);
    EXPECT_EQ(GetPictureColor(emf.c_str(), w / 2, h / 2), int(kRed));
    EXPECT_EQ(GetPictureColor(emf.c_str(), w - 1, 0), int(RGB(255, 255, 255)));

    // A placeable Windows metafile: 22-byte header with its box (0, 0)-(720, 360) at 1440 per inch,
    // i.e. half an inch by a quarter: 48 by 24 pixels at 96 per inch.
    const std::string wmf = TempPath("pic.wmf");
    HDC mdc = CreateMetaFileA(nullptr);
    ASSERT_TRUE(mdc);
    // The window extent equals the box in the file header, so the filled rectangle covers the
    // whole picture.
    SetMapMode(mdc, MM_ANISOTROPIC);
    SetWindowExtEx(mdc, 720, 360, nullptr);
    UniqueBrush red(CreateSolidBrush(kRed));
    RECT all{0, 0, 720, 360};
    FillRect(mdc, &all, red.get());
    HMETAFILE hmf = CloseMetaFile(mdc);
    // The first call only asks for the size, the second fetches the bytes.
    Bytes body(GetMetaFileBitsEx(hmf, 0, nullptr));
    GetMetaFileBitsEx(hmf, UINT(body.size()), body.data());
    DeleteMetaFile(hmf);
    Bytes file = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0xD0, 0x02, 0x68, 0x01, 0xA0, 0x05, 0, 0, 0, 0, 0, 0};
    // The header's checksum is the exclusive or of its first ten 16-bit words, stored low byte
    // first in the last two bytes.
    uint16_t sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= uint16_t(file[i] | file[i + 1] << 8);
    file[20] = uint8_t(sum), file[21] = uint8_t(sum >> 8);
    file.insert(file.end(), body.begin(), body.end());
    WriteFile(wmf, file);
    const std::unique_ptr<CDib> m = LoadPicture(wmf.c_str(), 0, 0);
    ASSERT_TRUE(m);
    m->GetSize(&w, &h);
    EXPECT_NEAR(w, 48, 1);
    EXPECT_NEAR(h, 24, 1);
    EXPECT_EQ(GetPictureColor(wmf.c_str(), w / 2, h / 2), int(kRed));
    // Replaces the good file with three bytes, too few for any metafile header.
    WriteFile(wmf, Bytes{1, 2, 3});
    EXPECT_EQ(LoadPicture(wmf.c_str(), 0, 0), nullptr);
    DeleteFileA(emf.c_str());
    DeleteFileA(wmf.c_str());
}

// The bytes of a 32 by 32 icon image (32 bits): red, its left half transparent in the mask.
Bytes IconImage() {
    // 4096 bytes of colour are followed by 32 mask rows of 4 bytes. The header's height is 64
    // because an icon counts both parts.
    Bytes img(40 + 32 * 32 * 4 + 32 * 4, 0);
    BITMAPINFOHEADER h{40, 32, 64, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(img.data(), &h, 40);
    for (int i = 0; i < 32 * 32; ++i) img[40 + 4 * i + 2] = 255, img[40 + 4 * i + 3] = 255;
    // All rows are alike, so the bottom-up order does not matter. Two mask bytes cover the 16 left
    // pixels; their colour must be black, because a set mask bit over another colour would invert
    // the screen.
    for (int y = 0; y < 32; ++y) {
        uint8_t* mask = &img[40 + 4096 + 4 * y];
        mask[0] = mask[1] = 0xFF;  // transparent where set
        if (true) {
            for (int x = 0; x < 16; ++x) std::memset(&img[40 + 4 * (y * 32 + x)], 0, 4);  // black under the mask
        }
    }
    return img;
}

Bytes IconFile(uint16_t type, uint16_t hotX, uint16_t hotY) {
    const Bytes img = IconImage();
    // Type 1 is an icon and 2 a cursor, where the last two fields are the hot spot. Only low bytes
    // are stored, so the arguments must stay below 256.
    Bytes f = {0, 0, uint8_t(type), 0, 1, 0, 32, 32, 0, 0, uint8_t(hotX), 0, uint8_t(hotY), 0};
    // The image starts after the 6-byte header and one 16-byte entry.
    const uint32_t size = uint32_t(img.size()), offset = 22;
    f.insert(f.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
    f.insert(f.end(), reinterpret_cast<const uint8_t*>(&offset), reinterpret_cast<const uint8_t*>(&offset) + 4);
    f.insert(f.end(), img.begin(), img.end());
    return f;
}

int32_t DibPixel(const CDib& dib, int x, int y) {
    const auto* p = static_cast<const uint8_t*>(dib.Lock());
    const int32_t c = GetDibPixelColor(std::span(p, dib.GetByteSize()), x, y);
    dib.Unlock();
    return c;
}

TEST(IconToDib, TransparentPixelsTakeTheBackground) {
    Bytes file = IconFile(1, 0, 0);
    UniqueIcon icon(CAniFileReader::MakeFrameIcon(file));
    ASSERT_TRUE(icon);
    // The background differs slightly from black, so it cannot be confused with the black stored
    // under the mask.
    const std::unique_ptr<CDib> dib = IconToDib(icon.get(), 0x020000, 0);
    ASSERT_TRUE(dib);
    int w = 0, h = 0;
    dib->GetSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(DibPixel(*dib, 2, 2), 0x020000);
    EXPECT_EQ(DibPixel(*dib, 20, 2), int32_t(kRed));
    // Turned a quarter clockwise, the transparent left half becomes the top half.
    const std::unique_ptr<CDib> turned = IconToDib(icon.get(), 0x020000, 90);
    ASSERT_TRUE(turned);
    EXPECT_EQ(DibPixel(*turned, 2, 2), 0x020000);
    EXPECT_EQ(DibPixel(*turned, 2, 20), int32_t(kRed));
    EXPECT_EQ(IconToDib(nullptr, 0, 0), nullptr);
}

TEST(RotateDib, CopiesAtZeroAndTurnsOtherwise) {
    // Turned clockwise, (x, y) goes to (1 - y, x): red moves from (0, 0) to (1, 0), and blue from
    // (3, 1) to (0, 3).
    auto dib = ReadDib(BitmapFile(4, 2, 24, {}, {kRed, 0, 0, 0, 0, 0, 0, kBlue}));
    ASSERT_TRUE(dib);
    const std::unique_ptr<CDib> same = RotateDib(nullptr, dib.get(), 0, 0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->GetByteSize(), dib->GetByteSize());
    const std::unique_ptr<CDib> turned = RotateDib(nullptr, dib.get(), 0, 90);
    ASSERT_TRUE(turned);
    int w = 0, h = 0;
    turned->GetSize(&w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(DibPixel(*turned, 1, 0), int32_t(kRed));
    EXPECT_EQ(DibPixel(*turned, 0, 3), int32_t(kBlue));
    EXPECT_EQ(RotateDib(nullptr, nullptr, 0, 90), nullptr);
    CDib empty;
    EXPECT_EQ(RotateDib(nullptr, &empty, 0, 90), nullptr);
}

TEST(CAniFileReader, IconAndCursorFramesBecomeHandles) {
    Bytes anih;
    // Announces two frames but three steps, each lasting 6 units of 1/60 second, which is the 100
    // ms expected below.
    for (uint32_t v : {36u, 2u, 3u, 32u, 32u, 0u, 1u, 6u, 1u}) Put32(anih, v);
    const Bytes icon = IconFile(1, 0, 0), cursor = IconFile(2, 5, 7);
    // The file is built from the inside out: frames into the list, the list and the header into
    // the body, the body into the RIFF chunk.
    Bytes fram = {'f', 'r', 'a', 'm'};
    for (const Bytes* f : {&icon, &cursor}) {
        const Bytes c = Chunk("icon", *f);
        fram.insert(fram.end(), c.begin(), c.end());
    }
    Bytes body = {'A', 'C', 'O', 'N'};
    for (const Bytes& c : {Chunk("anih", anih), Chunk("LIST", fram)}) body.insert(body.end(), c.begin(), c.end());
    const Bytes file = Chunk("RIFF", body);

    CAniFileReader reader;
    ASSERT_TRUE(reader.Parse(file.data(), DWORD(file.size())));
    EXPECT_EQ(reader.GetStepCount(), 3);
    EXPECT_EQ(reader.GetStepDuration(0), 100u);
    ASSERT_TRUE(reader.GetStepIcon(0));
    ASSERT_TRUE(reader.GetStepIcon(1));
    EXPECT_EQ(reader.GetStepIcon(2), nullptr);  // the third step has no third frame
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(reader.GetStepIcon(1), &info));
    // GetIconInfo hands out new bitmaps that the caller must delete.
    UniqueBitmap c(info.hbmColor), m(info.hbmMask);
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 5u);
    EXPECT_EQ(info.yHotspot, 7u);
    EXPECT_EQ(reader.GetFile().frames[1], cursor);  // the frame's bytes are as read

    const std::string path = TempPath("frames.ani");
    WriteFile(path, file);
    ASSERT_TRUE(reader.Load(path.c_str(), FALSE));
    ASSERT_TRUE(reader.GetStepPicture(0));
    EXPECT_EQ(reader.GetStepPicture(2), nullptr);
    int w = 0, h = 0;
    reader.GetStepPicture(0)->GetSize(&w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(DibPixel(*reader.GetStepPicture(0), 2, 2), 0x020000);  // ICON_KEY where the icon is transparent
    // A RIFF file of another form must be refused.
    WriteFile(path, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_FALSE(reader.Load(path.c_str(), TRUE));
    EXPECT_TRUE(reader.Load(TempPath("missing.ani").c_str(), TRUE));  // not found: empty, still loaded
    // The steps of the animation loaded before must be gone.
    EXPECT_EQ(reader.GetStepCount(), 0);
    DeleteFileA(path.c_str());
}

}  // namespace
