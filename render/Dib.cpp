/*
 * Keeps one packed bitmap (header, colour table, pixel rows) in a movable global memory block and
 * converts it to and from files, GDI bitmaps and the screen. Reading a file, converting a bitmap
 * and copying all build a block first and hand it to Attach, which owns it from then on, checks it
 * and derives the colour count and palette. The drawing and size methods lock that block for the
 * length of the call and find their way through it from the size in the header's first four bytes,
 * which tells the old 12-byte core header from the later ones. An object without a block is a
 * valid empty picture, and those methods then return zero, null or FALSE.
 */
#include "render/Dib.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "render/Effects.h"
#include "render/PackedDib.h"

namespace {

// A locked block, unlocked at the end of the scope.
class GlobalLockScope {
public:
    // A null handle or a failed lock leaves get() null, so callers test get() before touching the
    // bytes.
    explicit GlobalLockScope(HGLOBAL h) : h_(h), p_(h ? static_cast<BYTE*>(GlobalLock(h)) : nullptr) {}
    ~GlobalLockScope() {
        if (p_) GlobalUnlock(h_);
    }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;
    BYTE* get() const { return p_; }

private:
    HGLOBAL h_;
    BYTE* p_;
};

bool IsConsistent(HGLOBAL h) {
    GlobalLockScope lock(h);
    // The span covers the whole block as GlobalSize reports it, which may be more than was asked
    // for at allocation.
    return lock.get() && InspectPackedDib(std::span<const uint8_t>(lock.get(), GlobalSize(h))).has_value();
}

}  // namespace

HGLOBAL GlobalFromBytes(std::span<const uint8_t> bytes) {
    // At least one byte is requested, because a movable block of size zero is created in the
    // discarded state and cannot be locked.
    UniqueGlobal h(GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1));
    if (!h) return nullptr;
    {
        // The inner scope ends the lock before the handle is released to the caller, who then has
        // to free it.
        GlobalLockScope lock(h.get());
        if (!lock.get()) return nullptr;
        std::memcpy(lock.get(), bytes.data(), bytes.size());
    }
    return h.release();
}

namespace {
WORD BitCount(const BYTE* dib) {
    // The two header layouts keep the bit count at different offsets, 10 in the core header and 14
    // in the others, so the size field has to be read first.
    if (*reinterpret_cast<const DWORD*>(dib) == sizeof(BITMAPCOREHEADER))
        return reinterpret_cast<const BITMAPCOREHEADER*>(dib)->bcBitCount;
    return reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biBitCount;
}
}  // namespace

// Counts the entries in the colour table. A non-zero biClrUsed wins at every depth: an 8-bit
// picture that declares 16 has 16 entries, one that declares 0 has 256. A 24-bit picture may also
// carry a table, and FindBits needs its length to step over it.
DWORD CDib::NumColors(const BYTE* dib) {
    if (*reinterpret_cast<const DWORD*>(dib) != sizeof(BITMAPCOREHEADER)) {
        if (const DWORD used = reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biClrUsed) return used;
    }
    switch (BitCount(dib)) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// Gives the number of colours the picture can show, not a table length: without a table, 16 bits
// give 65536 and 24 or 32 bits give 16777216. Do not pass this result to FindBits or PaletteSize.
DWORD CDib::ColorCount(const BYTE* dib) {
    if (const DWORD colors = NumColors(dib)) return colors;
    const WORD bits = BitCount(dib);
    return bits == 16 ? 65536 : (bits == 24 || bits == 32) ? 16777216 : 0;
}

DWORD CDib::PaletteSize(const BYTE* dib, DWORD colors) {
    const bool core = *reinterpret_cast<const DWORD*>(dib) == sizeof(BITMAPCOREHEADER);
    // Core tables use three bytes an entry and later ones four, so 256 colours take 768 or 1024
    // bytes.
    return colors * (core ? sizeof(RGBTRIPLE) : sizeof(RGBQUAD));
}

// `colors` must be the NumColors result for the same block. With a 40-byte header, 256 colours put
// the rows at 40 + 1024 = 1064; a 16-bit picture with masks and no table has them at 40 + 12 = 52.
// Longer headers hold the masks within their own size.
BYTE* CDib::FindBits(BYTE* dib, DWORD colors) {
    const DWORD size = *reinterpret_cast<const DWORD*>(dib);
    // A 40-byte header with bit-fields is followed by its three masks before the rows.
    const DWORD masks = (size == sizeof(BITMAPINFOHEADER) &&
                         reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biCompression == BI_BITFIELDS)
                            ? 3 * sizeof(DWORD)
                            : 0;
    return dib + size + masks + PaletteSize(dib, colors);
}

BOOL CDib::CreatePalette() {
    GlobalLockScope lock(m_hDib.get());
    if (!lock.get()) return FALSE;
    // palNumEntries is a WORD, so the count is cut to 16 bits; 65536 becomes 0 and makes no
    // palette.
    const DWORD colors = NumColors(lock.get()) & 0xFFFF;
    if (colors == 0) return FALSE;
    std::vector<BYTE> buffer;
    try {
        buffer.resize(sizeof(LOGPALETTE) + colors * sizeof(PALETTEENTRY));
    } catch (const std::bad_alloc&) {
        return FALSE;  // shown with the system's colours
    }
    auto* pal = reinterpret_cast<LOGPALETTE*>(buffer.data());
    pal->palVersion = 0x300;
    pal->palNumEntries = WORD(colors);
    const BYTE* table = lock.get() + *reinterpret_cast<const DWORD*>(lock.get());
    const DWORD entry = *reinterpret_cast<const DWORD*>(lock.get()) == sizeof(BITMAPCOREHEADER) ? 3 : 4;
    for (DWORD i = 0; i < colors; ++i) {
        // The table stores blue, green, red, while a palette entry wants red first.
        pal->palPalEntry[i].peRed = table[i * entry + 2];
        pal->palPalEntry[i].peGreen = table[i * entry + 1];
        pal->palPalEntry[i].peBlue = table[i * entry];
        pal->palPalEntry[i].peFlags = 0;
    }
    m_pPalette.reset(::CreatePalette(pal));
    return m_pPalette ? TRUE : FALSE;
}

// The counter is shared by all objects and atomic, so threads attaching at the same time get
// different numbers. The first one handed out is 1.
unsigned CDib::NextSerial() {
    static std::atomic<unsigned> last{0};
    return ++last;
}

// Takes ownership of `hDib` whatever the outcome: a refused block is dropped here, so the caller
// must not use or free it after FALSE. The own-alpha mark is cleared too, so it has to be set
// after this call, as Copy does.
BOOL CDib::Attach(HGLOBAL hDib) {
    m_nSerial = NextSerial();
    m_bOwnAlpha = false;
    m_pPalette.reset();
    m_hDib.reset(hDib);
    m_nColors = 0;
    // Only consistent blocks are kept: GDI would read past the end of any other.
    if (!m_hDib || !IsConsistent(m_hDib.get())) {
        m_hDib.reset();
        return FALSE;
    }
    {
        GlobalLockScope lock(m_hDib.get());
        if (lock.get()) m_nColors = ColorCount(lock.get());
    }
    CreatePalette();  // no colour table simply means no palette
    return TRUE;
}

// Expects the file positioned at its start, since the length still to read is worked out from the
// whole file size. The old picture is dropped first, so a failure leaves the object empty.
BOOL CDib::ReadFromFile(HANDLE file) {
    m_hDib.reset();
    m_pPalette.reset();
    m_nColors = 0;
    ULONGLONG length = 0;
    // The 1 GiB limit also keeps the length within a DWORD for the casts below.
    if (!FileSizeOf(file, length) || length > (1ull << 30)) return FALSE;
    BITMAPFILEHEADER header{};
    DWORD read = 0;
    // 0x4D42 is the letters BM read as a little-endian word. A file shorter than this header fails
    // here, before the subtraction below could wrap.
    if (!ReadFile(file, &header, sizeof header, &read, nullptr) || read != sizeof header || header.bfType != 0x4D42)
        return FALSE;
    const DWORD rest = DWORD(length) - sizeof header;
    // The block is as long as the whole file although the 14-byte file header is not stored in it,
    // so 14 zeroed bytes remain after the data.
    UniqueGlobal block(GlobalAlloc(GHND, SIZE_T(length)));
    if (!block) return FALSE;
    {
        GlobalLockScope lock(block.get());
        if (!lock.get() || !ReadFile(file, lock.get(), rest, &read, nullptr) || read != rest) return FALSE;
    }
    return Attach(block.release());
}

BOOL CDib::FromBitmap(HBITMAP bitmap, HPALETTE palette) {
    m_hDib.reset();
    m_pPalette.reset();
    m_nColors = 0;
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return FALSE;
    if (!palette) palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    WORD bits = WORD(bm.bmPlanes * bm.bmBitsPixel);
    // Rounds up to a depth with a colour table, or else to 24: a 16-bit or 32-bit bitmap becomes
    // 24-bit, which needs no masks and drops any fourth byte.
    bits = bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = bm.bmWidth;
    bi.biHeight = bm.bmHeight;
    bi.biPlanes = 1;
    bi.biBitCount = bits;
    if (!PictureSizeAllowed(bi.biWidth, bi.biHeight, bits)) return FALSE;
    const DWORD tableBytes = (bits <= 8 ? (1u << bits) : 0) * sizeof(RGBQUAD);

    WindowDC screen(nullptr);
    if (!screen) return FALSE;
    // For depths up to 8 bits GetDIBits fills the colour table from the palette selected in the
    // DC, so it must be in place before both calls below.
    HPALETTE old = SelectPalette(screen.get(), palette, FALSE);
    RealizePalette(screen.get());
    // Has to run before the screen DC is given back; that is why failures below only leave `ok`
    // FALSE instead of returning.
    auto restore = [&] {
        SelectPalette(screen.get(), old, FALSE);
        RealizePalette(screen.get());
    };
    UniqueGlobal block(GlobalAlloc(GHND, sizeof bi + tableBytes));
    BOOL ok = FALSE;
    if (block) {
        {
            GlobalLockScope lock(block.get());
            std::memcpy(lock.get(), &bi, sizeof bi);
            // With no pixel buffer this call only fills in the header, including the image size
            // used to grow the block.
            GetDIBits(screen.get(), bitmap, 0, bm.bmHeight, nullptr, reinterpret_cast<BITMAPINFO*>(lock.get()),
                      DIB_RGB_COLORS);
            bi = *reinterpret_cast<BITMAPINFOHEADER*>(lock.get());
        }
        // Some drivers leave the size at 0. Rows are padded to 4 bytes: 10 pixels at 24 bits are
        // 240 bits, (240 + 31) / 32 = 8 units, so 32 bytes a row.
        if (bi.biSizeImage == 0) bi.biSizeImage = ((bits * DWORD(bm.bmWidth) + 31) / 32) * 4 * DWORD(bm.bmHeight);
        // The lock has ended by now, so the block is free to move. On failure the old block stays
        // valid and `block` still frees it.
        HGLOBAL grown = GlobalReAlloc(block.get(), sizeof bi + tableBytes + bi.biSizeImage, GMEM_MOVEABLE);
        if (grown) {
            // The old handle is given up without being freed, because the reallocation has already
            // consumed it and may have returned the same value.
            block.release();
            block.reset(grown);
            GlobalLockScope lock(block.get());
            ok = lock.get() && GetDIBits(screen.get(), bitmap, 0, bm.bmHeight, lock.get() + sizeof bi + tableBytes,
                                         reinterpret_cast<BITMAPINFO*>(lock.get()), DIB_RGB_COLORS) != 0;
        }
    }
    restore();
    if (!ok) return FALSE;
    return Attach(block.release());
}

// Null means the object itself could not be allocated. If the block is missing or cannot be locked
// or duplicated, the result is an empty picture, so callers must allow for both.
std::unique_ptr<CDib> CDib::Copy() const {
    std::unique_ptr<CDib> copy(new (std::nothrow) CDib());
    if (!copy) return nullptr;
    if (!m_hDib) return copy;
    GlobalLockScope lock(m_hDib.get());
    if (!lock.get()) return copy;
    // Attach builds the copy's own palette and gives it a new serial, so the two objects share
    // nothing.
    copy->Attach(GlobalFromBytes(std::span<const uint8_t>(lock.get(), GlobalSize(m_hDib.get()))));
    copy->SetOwnAlpha(m_bOwnAlpha);
    return copy;
}

HBITMAP CDib::CreateBitmap(HWND wnd) const {
    if (!m_hDib) return nullptr;
    GlobalLockScope lock(m_hDib.get());
    if (!lock.get()) return nullptr;
    // A window's DC, or the screen's: a bitmap made for a fresh memory DC would be monochrome.
    WindowDC dc(wnd);
    if (!dc) return nullptr;
    // The palette is selected and realized before the conversion, since the pixels are matched to
    // the DC's colours as the bitmap is created. The caller owns the returned bitmap.
    SelectPaletteScope pal(dc.get(), m_pPalette.get(), FALSE);
    RealizePalette(dc.get());
    BYTE* dib = lock.get();
    const DWORD colors = NumColors(dib);
    return CreateDIBitmap(dc.get(), reinterpret_cast<BITMAPINFOHEADER*>(dib), CBM_INIT, FindBits(dib, colors),
                          reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
}

// Returns the GDI call's count of scan lines, or 0 when there is nothing to draw or the lock
// fails.
int CDib::Paint(HDC dc, const RECT* dest, const RECT* src) const {
    if (!m_hDib || !dc || !dest || !src) return 0;
    GlobalLockScope lock(m_hDib.get());
    if (!lock.get()) return 0;
    BYTE* dib = lock.get();
    const DWORD colors = NumColors(dib);
    BYTE* bits = FindBits(dib, colors);
    const bool core = *reinterpret_cast<DWORD*>(dib) == sizeof(BITMAPCOREHEADER);
    const LONG height = core ? reinterpret_cast<BITMAPCOREHEADER*>(dib)->bcHeight
                             : std::abs(reinterpret_cast<BITMAPINFOHEADER*>(dib)->biHeight);

    UniquePalette halftone;
    HPALETTE selected = m_pPalette.get();
    if (!selected && DrawingDepth(dc) == 8) {
        halftone.reset(CreateHalftonePalette(dc));
        selected = halftone.get();
    }
    // TRUE selects it as a background palette, so drawing does not take the system palette from
    // the foreground window.
    HPALETTE old = selected ? SelectPalette(dc, selected, TRUE) : nullptr;
    if (halftone) RealizePalette(dc);
    SetStretchBltMode(dc, COLORONCOLOR);
    const int dw = dest->right - dest->left, dh = dest->bottom - dest->top;
    const int sw = src->right - src->left, sh = src->bottom - src->top;
    int lines;
    if (dw == sw && dh == sh) {
        // This call counts the source row from the bottom of the picture: with a height of 100 and
        // a source bottom of 30, it starts at 70.
        lines = SetDIBitsToDevice(dc, dest->left, dest->top, dw, dh, src->left, height - src->bottom, 0,
                                  UINT(height & 0xFFFF), bits, reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS);
    } else {
        lines = StretchDIBits(dc, dest->left, dest->top, dw, dh, src->left, src->top, sw, sh, bits,
                              reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY);
    }
    // Must come before the function ends, because the halftone palette is destroyed there and a
    // selected palette must not be deleted.
    if (old) SelectPalette(dc, old, TRUE);
    return lines;
}

// Either pointer may be null when only one dimension is wanted. On FALSE neither is written.
BOOL CDib::GetSize(int* width, int* height) const {
    if (!m_hDib) return FALSE;
    GlobalLockScope lock(m_hDib.get());
    if (!lock.get()) return FALSE;
    const BYTE* dib = lock.get();
    if (*reinterpret_cast<const DWORD*>(dib) == sizeof(BITMAPCOREHEADER)) {
        const auto* h = reinterpret_cast<const BITMAPCOREHEADER*>(dib);
        if (width) *width = h->bcWidth;
        if (height) *height = h->bcHeight;
    } else {
        const auto* h = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
        if (width) *width = h->biWidth;
        if (height) *height = std::abs(h->biHeight);  // top-down rows have a negative height
    }
    return TRUE;
}
