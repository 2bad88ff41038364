// CDib: one packed device-independent bitmap in a movable global block, with the logical palette made
// from its colour table; the in-memory form of every picture. Also the picture functions that make
// CDibs from files, icons and other CDibs.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/Handles.h"

class CDib {
public:
    CDib() = default;
    ~CDib() = default;
    CDib(const CDib&) = delete;
    CDib& operator=(const CDib&) = delete;

    // Takes ownership of a packed bitmap block and makes its palette. FALSE (the block freed, the
    // holder empty) when the block is not a consistent packed bitmap.
    BOOL Attach(HGLOBAL hDib);
    // Reads a bitmap file from an open file: "BM", then everything after the 14-byte file header.
    BOOL ReadFromFile(HANDLE file);
    // A packed bitmap with the 40-byte header (1, 4, 8 or 24 bits) from a device-dependent bitmap.
    BOOL FromBitmap(HBITMAP bitmap, HPALETTE palette);
    // A byte-for-byte duplicate; a copy of an empty holder is an empty holder; null when memory fails.
    std::unique_ptr<CDib> Copy() const;
    // A device-dependent bitmap for the window (the screen when null), caller owns; null when empty.
    HBITMAP CreateBitmap(HWND wnd) const;
    // Draws the source rectangle into the destination one, unstretched when both have the same size.
    // Returns the scan lines drawn, 0 when empty.
    int Paint(HDC dc, const RECT* dest, const RECT* src) const;
    BOOL GetSize(int* width, int* height) const;
    void* Lock() const { return m_hDib ? GlobalLock(m_hDib.get()) : nullptr; }
    void Unlock() const {
        if (m_hDib) GlobalUnlock(m_hDib.get());
    }

    bool IsEmpty() const noexcept { return !m_hDib; }
    // The picture kept its own alpha: 32 bits of blue, green, red and alpha (not premultiplied), some pixel
    // not opaque. Said by whoever fills the holder (the loaders); copies keep it; Attach forgets it.
    bool HasOwnAlpha() const noexcept { return m_bOwnAlpha; }
    void SetOwnAlpha(bool alpha) noexcept { m_bOwnAlpha = alpha && m_hDib; }
    // Tells this picture's content from every other one the process has held (also one at the same address
    // after this one is freed): a new number at construction and at every Attach. Images made from a picture
    // are kept under this number.
    unsigned GetSerial() const noexcept { return m_nSerial; }
    HGLOBAL GetHandle() const noexcept { return m_hDib.get(); }
    HPALETTE GetPalette() const noexcept { return m_pPalette.get(); }
    DWORD GetColorCount() const noexcept { return m_nColors; }
    // Bytes of the packed bitmap (the block's size).
    SIZE_T GetByteSize() const { return m_hDib ? GlobalSize(m_hDib.get()) : 0; }

private:
    BOOL CreatePalette();
    // Entries of the colour table of a packed bitmap (0 for one without a table).
    static DWORD NumColors(const BYTE* dib);
    // Colours the picture can show: the table's, or 2^16 / 2^24 for the direct formats.
    static DWORD ColorCount(const BYTE* dib);
    static DWORD PaletteSize(const BYTE* dib, DWORD colors);
    static BYTE* FindBits(BYTE* dib, DWORD colors);

    UniqueGlobal m_hDib;
    UniquePalette m_pPalette;
    DWORD m_nColors = 0;
    bool m_bOwnAlpha = false;
    unsigned m_nSerial = NextSerial();

    static unsigned NextSerial();
};

// A movable block holding a copy of `bytes`; null when memory fails.
HGLOBAL GlobalFromBytes(std::span<const uint8_t> bytes);

// Picture files of every supported format (BMP, GIF, JPEG, PNG, ICO, TIFF, TGA, PCX, WMF, EMF) as a
// new CDib, turned clockwise by `angle` degrees with `background` where the turned
// picture does not reach; null on any failure (memory that cannot be obtained among them). A name without a listed extension is read as a bitmap
// file at angle 0 and fails at any other angle.
// With `keepAlpha`, a picture with its own alpha keeps it (CDib::HasOwnAlpha); any other is as without.
// With `noMemory`, it tells whether a failure was for want of memory, after which the same file may load later.
std::unique_ptr<CDib> LoadPicture(const char* file, int angle, COLORREF background, bool keepAlpha = false,
                                  bool* noMemory = nullptr);
// The packed bytes of a picture (its whole block), for keeping it decoded; empty when memory fails.
std::vector<uint8_t> PictureBytes(const CDib& picture);
// The picture LoadPicture makes from a file of `file`'s type at `angle`, made from that file's picture at
// angle 0 (`unturned`, as PictureBytes gives it) without reading or decoding the file again: the same bytes.
// `alpha`: the unturned picture kept its own alpha, which the turned one keeps.
std::unique_ptr<CDib> TurnLoadedPicture(std::span<const uint8_t> unturned, const char* file, int angle,
                                        COLORREF background, bool alpha = false);
// A picture with its own alpha from an icon or cursor file image (as an animated cursor's frame holds it): the
// image Windows shows of it at the system's icon size, when that image has alpha; null otherwise.
std::unique_ptr<CDib> IconFileAlphaPicture(std::span<const uint8_t> iconFile);
// An icon drawn at its default size on `background`, optionally turned; null on failure.
std::unique_ptr<CDib> IconToDib(HICON icon, COLORREF background, int angle);
// A turned copy of `source` (a plain copy at angle 0); the source is not changed; null on failure. A source
// with its own alpha gives a turned picture with it, transparent where the source does not reach.
std::unique_ptr<CDib> RotateDib(HWND wnd, const CDib* source, COLORREF background, int angle);
// The colour of pixel (x, y) from the top-left of a picture file, as 0x00BBGGRR, or -1.
int GetPictureColor(const char* file, int x, int y);
