// Picture loading and rotation into CDibs: the portable decoders and rotation do the work; GDI plays
// metafiles and draws icons.
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "render/Dib.h"
#include "render/PictureLoader.h"

namespace {

// Size of a placeable metafile's picture when the file gives none: our displays' 96 dots per inch.
constexpr int kMetafileDpi = 96;

// Runs one load or turn: memory that cannot be obtained on the way gives no picture (the object is shown
// without it), never the end of the program.
template <class Make>
auto UnlessMemoryFails(Make&& make) -> decltype(make()) {
    try {
        return make();
    } catch (const std::bad_alloc&) {
        return {};
    }
}

std::vector<uint8_t> CopyPictureBytes(const CDib& picture);

std::unique_ptr<CDib> DibFromPacked(const PackedDib& packed, bool alpha = false) {
    if (packed.empty()) return nullptr;
    std::unique_ptr<CDib> dib(new (std::nothrow) CDib());
    if (!dib) return nullptr;
    if (!dib->Attach(GlobalFromBytes(packed.bytes()))) return nullptr;
    dib->SetOwnAlpha(alpha);
    return dib;
}

std::unique_ptr<CDib> Rotated(const CDib& source, HWND wnd, COLORREF background, int angle) {
    std::vector<uint8_t> bytes = CopyPictureBytes(source);
    const auto layout = InspectPackedDib(bytes);
    if (!layout) return nullptr;
    if (layout->compression == BI_RLE8 || layout->compression == BI_RLE4) {
        // Compressed rows are unpacked by GDI first.
        UniqueBitmap ddb(source.CreateBitmap(wnd));
        CDib plain;
        if (!ddb || !plain.FromBitmap(ddb.get(), nullptr)) return nullptr;
        bytes = CopyPictureBytes(plain);
    }
    const PictureResult r = source.HasOwnAlpha() ? RotateWithOwnAlpha(bytes, angle, background)
                                                 : RotatePackedDib(bytes, angle, background);
    return r ? DibFromPacked(r.dib, r.alpha) : nullptr;
}

// An enhanced metafile from a file's bytes: EMF as it stands, Windows metafiles (placeable or not)
// converted by the system.
HENHMETAFILE MetafileFromBytes(const std::vector<uint8_t>& b) {
    if (b.size() >= 44 && b[0] == 1 && b[1] == 0 && b[2] == 0 && b[3] == 0 && std::memcmp(&b[40], " EMF", 4) == 0)
        return SetEnhMetaFileBits(UINT(b.size()), b.data());
    const bool placeable = b.size() >= 22 && b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A;
    if (!placeable) return b.size() >= 18 ? SetWinMetaFileBits(UINT(b.size()), b.data(), nullptr, nullptr) : nullptr;
    const auto s16 = [&](size_t at) { return int16_t(b[at] | (b[at + 1] << 8)); };
    const int inch = uint16_t(s16(14)) ? uint16_t(s16(14)) : 1440;
    const int w = std::abs(s16(10) - s16(6)), h = std::abs(s16(12) - s16(8));
    METAFILEPICT mfp{MM_ANISOTROPIC, LONG(int64_t(w) * 2540 / inch), LONG(int64_t(h) * 2540 / inch), nullptr};
    return SetWinMetaFileBits(UINT(b.size() - 22), b.data() + 22, nullptr, &mfp);
}

// Plays a metafile on white into a 24-bit picture of its own size.
PictureResult DecodeMetafile(const std::vector<uint8_t>& bytes) {
    struct EmfCloser {
        void operator()(HENHMETAFILE h) const { DeleteEnhMetaFile(h); }
    };
    std::unique_ptr<std::remove_pointer_t<HENHMETAFILE>, EmfCloser> emf(MetafileFromBytes(bytes));
    if (!emf) return PictureResult::Fail("not a metafile");
    ENHMETAHEADER header{};
    if (!GetEnhMetaFileHeader(emf.get(), sizeof header, &header)) return PictureResult::Fail("metafile header unreadable");
    int64_t w = int64_t(header.rclBounds.right) - header.rclBounds.left + 1;
    int64_t h = int64_t(header.rclBounds.bottom) - header.rclBounds.top + 1;
    if (w <= 1 || h <= 1) {  // no bounds recorded: the frame (0.01 mm) at our resolution
        w = (int64_t(header.rclFrame.right) - header.rclFrame.left) * kMetafileDpi / 2540;
        h = (int64_t(header.rclFrame.bottom) - header.rclFrame.top) * kMetafileDpi / 2540;
    }
    PictureResult r;
    if (!PictureSizeAllowed(w, h, 24, &r.error)) return r;
    r.dib = PackedDib::Create(int32_t(w), int32_t(h), 24, 0, &r.error);
    if (!r) return r;
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), LONG(w), LONG(h), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    UniqueBitmap section(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    UniqueDC dc(CreateCompatibleDC(nullptr));
    if (!section || !dc || !bits) return PictureResult::Fail("out of memory");
    {
        SelectObjectScope select(dc.get(), section.get());
        RECT rc{0, 0, LONG(w), LONG(h)};
        FillRect(dc.get(), &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PlayEnhMetaFile(dc.get(), emf.get(), &rc);
        GdiFlush();
    }
    // The section has exactly the packed bitmap's row layout.
    std::memcpy(r.dib.row(r.dib.height() - 1), bits, r.dib.stride() * size_t(h));
    return r;
}

// `noMemory` is set when the picture could not be had for want of memory (not for a file that cannot be
// read or decoded).
std::unique_ptr<CDib> LoadPictureFrom(const char* file, int angle, COLORREF background, bool keepAlpha,
                                      bool& noMemory) {
    if (!file) return nullptr;
    const int type = GetPictureType(file);
    if (type == PICTURE_NONE) {
        if (angle != 0) return nullptr;
        UniqueFile h(CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!h) return nullptr;
        auto dib = std::make_unique<CDib>();
        if (!dib->ReadFromFile(h.get())) return nullptr;
        return dib;
    }
    PictureResult r;
    if (type == PICTURE_METAFILE) {
        std::vector<uint8_t> bytes;
        if (ReadWholeFile(file, bytes, &r.error)) {
            r = DecodeMetafile(bytes);
            if (r && angle != 0) r = RotatePackedDib(r.dib.bytes(), angle, background);
        }
    } else {
        r = LoadPackedPicture(file, angle, background, keepAlpha);
    }
    if (!r) {
        noMemory = r.error == kNoMemoryForPicture;
        return nullptr;
    }
    std::unique_ptr<CDib> dib = DibFromPacked(r.dib, r.alpha);
    noMemory = !dib;  // a decoded picture fails only for want of memory
    return dib;
}

std::vector<uint8_t> CopyPictureBytes(const CDib& picture) {
    std::vector<uint8_t> bytes;
    if (const auto* p = static_cast<const uint8_t*>(picture.Lock())) {
        try {
            bytes.assign(p, p + picture.GetByteSize());
        } catch (const std::bad_alloc&) {
            bytes.clear();  // nothing kept; the block is unlocked all the same
        }
        picture.Unlock();
    }
    return bytes;
}

std::unique_ptr<CDib> TurnPicture(std::span<const uint8_t> unturned, const char* file, int angle,
                                  COLORREF background, bool alpha) {
    if (!file || unturned.empty()) return nullptr;
    const PictureResult r = TurnDecodedPicture(unturned, GetPictureType(file), angle, background, alpha);
    return r ? DibFromPacked(r.dib, r.alpha) : nullptr;
}

std::unique_ptr<CDib> DrawIconPicture(HICON icon, COLORREF background, int angle) {
    if (!icon) return nullptr;
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return nullptr;
    UniqueBitmap colour(info.hbmColor), mask(info.hbmMask);
    BITMAP bm{};
    // A black-and-white icon has no colour bitmap: its mask holds both halves.
    if (colour) {
        if (!GetObject(colour.get(), sizeof bm, &bm)) return nullptr;
    } else {
        if (!mask || !GetObject(mask.get(), sizeof bm, &bm)) return nullptr;
        bm.bmHeight /= 2;
    }
    WindowDC screen(nullptr);
    UniqueDC dc(CreateCompatibleDC(screen.get()));
    if (!screen || !dc) return nullptr;
    UniqueBitmap drawn(colour ? ::CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr)
                              : CreateCompatibleBitmap(screen.get(), bm.bmWidth, bm.bmHeight));
    if (!drawn) return nullptr;
    {
        SelectObjectScope select(dc.get(), drawn.get());
        // The whole bitmap takes the background, so icons larger than the default size leave nothing unset.
        RECT rc{0, 0, bm.bmWidth, bm.bmHeight};
        UniqueBrush brush(CreateSolidBrush(background));
        FillRect(dc.get(), &rc, brush.get());
        DrawIcon(dc.get(), 0, 0, icon);
    }
    dc.reset();
    auto dib = std::make_unique<CDib>();
    if (!dib->FromBitmap(drawn.get(), nullptr)) return nullptr;
    if (angle == 0) return dib;
    return Rotated(*dib, nullptr, background, angle);
}

std::unique_ptr<CDib> TurnCopy(HWND wnd, const CDib* source, COLORREF background, int angle) {
    if (!source) return nullptr;
    if (angle == 0) return source->Copy();
    if (source->IsEmpty()) return nullptr;
    return Rotated(*source, wnd, background, angle);
}

}  // namespace

std::unique_ptr<CDib> LoadPicture(const char* file, int angle, COLORREF background, bool keepAlpha,
                                  bool* noMemory) {
    bool memory = false;
    std::unique_ptr<CDib> dib;
    try {
        dib = LoadPictureFrom(file, angle, background, keepAlpha, memory);
    } catch (const std::bad_alloc&) {
        memory = true;
    }
    if (noMemory) *noMemory = !dib && memory;
    return dib;
}

std::vector<uint8_t> PictureBytes(const CDib& picture) { return CopyPictureBytes(picture); }

std::unique_ptr<CDib> TurnLoadedPicture(std::span<const uint8_t> unturned, const char* file, int angle,
                                        COLORREF background, bool alpha) {
    return UnlessMemoryFails([&] { return TurnPicture(unturned, file, angle, background, alpha); });
}

std::unique_ptr<CDib> IconFileAlphaPicture(std::span<const uint8_t> iconFile) {
    return UnlessMemoryFails([&]() -> std::unique_ptr<CDib> {
        const PictureResult r = DecodeIco(iconFile, true);
        return r && r.alpha ? DibFromPacked(r.dib, true) : nullptr;
    });
}

std::unique_ptr<CDib> IconToDib(HICON icon, COLORREF background, int angle) {
    return UnlessMemoryFails([&] { return DrawIconPicture(icon, background, angle); });
}

std::unique_ptr<CDib> RotateDib(HWND wnd, const CDib* source, COLORREF background, int angle) {
    return UnlessMemoryFails([&] { return TurnCopy(wnd, source, background, angle); });
}

int GetPictureColor(const char* file, int x, int y) {
    const std::unique_ptr<CDib> dib = LoadPicture(file, 0, 0);
    if (!dib) return -1;
    const auto* p = static_cast<const uint8_t*>(dib->Lock());
    if (!p) return -1;
    const int colour = GetDibPixelColor(std::span<const uint8_t>(p, dib->GetByteSize()), x, y);
    dib->Unlock();
    return colour;
}
