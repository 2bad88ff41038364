#include "render/Effects.h"

#include <cstdint>
#include <utility>

#include "base/RunningSystem.h"
#include "render/Blend.h"
#include "render/ScratchDC.h"
#include "base/SystemCalls.h"

HMODULE g_hMsimg32 = nullptr;

void LoadMsimg32() {
    if (!g_hMsimg32 && SystemHasMsimg32(RunningSystemVersion())) g_hMsimg32 = LoadLibraryA("MSIMG32.DLL");
}

void FreeMsimg32() {
    if (g_hMsimg32) FreeLibrary(std::exchange(g_hMsimg32, nullptr));
}

namespace {

using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);

// A bitmap selected into a context for one scope; false when the selection failed (e.g. the bitmap is
// still selected elsewhere), in which case nothing must be drawn from it.
class BitmapSelection {
public:
    BitmapSelection(HDC dc, HBITMAP bmp) noexcept : dc_(dc), old_(dc && bmp ? SelectObject(dc, bmp) : nullptr) {}
    ~BitmapSelection() {
        if (old_) SelectObject(dc_, old_);
    }
    BitmapSelection(const BitmapSelection&) = delete;
    BitmapSelection& operator=(const BitmapSelection&) = delete;
    explicit operator bool() const noexcept { return old_ != nullptr && old_ != HGDI_ERROR; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

SIZE SizeToCopy(const CEffectBitmap& image, const SIZE* size) { return size ? *size : image.GetBitmapSize(); }

BOOL SoftwareAlphaCopy(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, BYTE opacity) {
    if (width <= 0 || height <= 0) return FALSE;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* srcBits = nullptr;
    void* dstBits = nullptr;
    UniqueBitmap srcSection(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &srcBits, nullptr, 0));
    UniqueBitmap dstSection(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &dstBits, nullptr, 0));
    UniqueDC mem(CreateCompatibleDC(nullptr));
    if (!srcSection || !dstSection || !srcBits || !dstBits || !mem) return FALSE;
    {
        BitmapSelection sel(mem.get(), srcSection.get());
        if (!sel) return FALSE;
        BitBlt(mem.get(), 0, 0, width, height, src, srcX, srcY, SRCCOPY);
    }
    {
        BitmapSelection sel(mem.get(), dstSection.get());
        if (!sel) return FALSE;
        BitBlt(mem.get(), 0, 0, width, height, dst, x, y, SRCCOPY);
    }
    GdiFlush();  // the blits must have landed in the sections before their bits are read
    BlendPixels32(static_cast<uint8_t*>(srcBits), static_cast<const uint8_t*>(dstBits),
                  static_cast<size_t>(width) * static_cast<size_t>(height), opacity);
    BitmapSelection sel(mem.get(), srcSection.get());
    if (!sel) return FALSE;
    return BitBlt(dst, x, y, width, height, mem.get(), 0, 0, SRCCOPY);
}

// A top-down 32-bit section of w by h and its pixels.
UniqueBitmap TopDownSection(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // row y starts at y * width, as the alpha's rows do
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    UniqueBitmap section(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
    if (!*bits) section.reset();
    return section;
}

// `key` as the pixels of an image drawn for `target` hold it, read back as 32 bits: itself on a surface of 24
// bits or more, the nearest colour the surface has on a shallower one (as a keyed copy matches it there).
COLORREF KeyAsDrawn(HDC target, COLORREF key) {
    if (DrawingDepth(target) >= 24) return key;
    UniqueBitmap one(CreateLayerBitmap(target, 1, 1));
    void* bits = nullptr;
    UniqueBitmap read = TopDownSection(1, 1, &bits);
    CScratchDC dc(target), back(target);
    UniqueBrush brush(CreateSolidBrush(key));
    if (!one || !read || !dc || !back || !brush) return key;
    SelectObjectScope selOne(dc.get(), one.get()), selRead(back.get(), read.get());
    RECT all{0, 0, 1, 1};
    FillRect(dc.get(), &all, brush.get());
    BitBlt(back.get(), 0, 0, 1, 1, dc.get(), 0, 0, SRCCOPY);
    GdiFlush();
    const uint32_t p = *static_cast<const uint32_t*>(bits);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

void DrawShape(HDC dc, const GradientFigure& f) {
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

// The figure filled by a brush made for its colour.
void DrawFigure(HDC dc, const GradientFigure& f) {
    UniqueBrush brush(CreateSolidBrush(f.color));
    if (!brush) return;
    SelectObjectScope selBrush(dc, brush.get());
    DrawShape(dc, f);
}

using SetDCBrushColorFn = COLORREF(WINAPI*)(HDC, COLORREF);
constexpr int kDCBrush = 18;  // DC_BRUSH: the stock brush whose colour the context holds (2000 and later)

// SetDCBrushColor where the system has it (2000 and later); null before.
SetDCBrushColorFn DCBrushColorCall() {
    static const auto call = ProcOf<SetDCBrushColorFn>(GetModuleHandleA("GDI32.DLL"), "SetDCBrushColor");
    return call;
}

// Figures are drawn with the stock null pen; the previous pen and brush come back at the end. On a surface of
// 24 bits or more, where every colour is drawn as it is whichever solid brush carries it, the context's own
// brush takes each figure's colour in turn: a gradient's dozens of bands then cost no brush made, selected
// and deleted each. Elsewhere (and for a colour with flag bits) each figure has a brush of its own, as a
// palette or a 16-bit surface may render the two kinds of brush differently.
void DrawFigures(HDC dc, const std::function<void(const GradientSink&)>& trace) {
    SelectObjectScope selPen(dc, GetStockObject(NULL_PEN));
    const SetDCBrushColorFn setColor = DrawingDepth(dc) >= 24 ? DCBrushColorCall() : nullptr;
    HGDIOBJ dcBrush = setColor ? GetStockObject(kDCBrush) : nullptr;
    if (!dcBrush) {
        SelectObjectScope selBrush(dc, GetStockObject(NULL_BRUSH));
        trace([dc](const GradientFigure& f) { DrawFigure(dc, f); });
        return;
    }
    SelectObjectScope selBrush(dc, dcBrush);
    const COLORREF first = setColor(dc, RGB(255, 255, 255));
    trace([dc, setColor](const GradientFigure& f) {
        if (f.color >> 24) {
            DrawFigure(dc, f);
            return;
        }
        setColor(dc, f.color);
        DrawShape(dc, f);
    });
    if (first != CLR_INVALID) setColor(dc, first);
}

}  // namespace

int DrawingDepth(HDC dc) {
    if (!dc) return 0;
    if (GetObjectType(dc) == OBJ_MEMDC) {
        BITMAP bm{};
        HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
        if (bitmap && GetObject(bitmap, sizeof bm, &bm)) return bm.bmBitsPixel * bm.bmPlanes;
    }
    return GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
}

HBITMAP CreateLayerBitmap(HDC like, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (GetObjectType(like) == OBJ_MEMDC && DrawingDepth(like) == 32) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        if (HBITMAP section = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0)) return section;
    }
    return ::CreateCompatibleBitmap(like, width, height);
}

BOOL CEffectBitmap::CreateCompatibleBitmap(HDC dc, int width, int height) {
    m_mask.reset();
    m_bitmap.reset(CreateLayerBitmap(dc, width, height));
    return m_bitmap ? TRUE : FALSE;
}

SIZE CEffectBitmap::GetBitmapSize() const {
    BITMAP bm{};
    if (!m_bitmap || !GetObject(m_bitmap.get(), sizeof(bm), &bm)) return SIZE{0, 0};
    return SIZE{bm.bmWidth, bm.bmHeight};
}

void CEffectBitmap::DrawTransparent(HDC target, int x, int y, const SIZE* size, COLORREF key) const {
    DrawMasked(target, x, y, size, key, nullptr);
}

void CEffectBitmap::DrawTransparentBlended(HDC target, int opacity, COLORREF key, int x, int y,
                                           const SIZE* size) const {
    DrawMasked(target, x, y, size, key, &opacity);
}

HBITMAP CEffectBitmap::KeyMask(HDC image, int w, int h, COLORREF key) const {
    if (m_mask && m_maskKey == key && m_maskSize.cx == w && m_maskSize.cy == h) return m_mask.get();
    m_mask.reset(CreateBitmap(w, h, 1, 1, nullptr));
    CScratchDC maskDC(image);
    if (!m_mask || !maskDC) {
        m_mask.reset();
        return nullptr;
    }
    BitmapSelection selMask(maskDC.get(), m_mask.get());
    if (!selMask) {
        m_mask.reset();
        return nullptr;
    }
    const COLORREF oldBk = SetBkColor(image, key);
    BitBlt(maskDC.get(), 0, 0, w, h, image, 0, 0, SRCCOPY);
    SetBkColor(image, oldBk);
    m_maskKey = key;
    m_maskSize = SIZE{w, h};
    return m_mask.get();
}

void CEffectBitmap::DrawMasked(HDC target, int x, int y, const SIZE* size, COLORREF key, const int* opacity) const {
    const SIZE sz = SizeToCopy(*this, size);
    const int w = sz.cx, h = sz.cy;
    CScratchDC image(target);
    if (!image) return;
    BitmapSelection selImage(image.get(), m_bitmap.get());
    if (!selImage) return;

    HBITMAP mask = KeyMask(image.get(), w, h, key);
    CScratchDC maskDC(target);
    if (!mask || !maskDC) return;
    BitmapSelection selMask(maskDC.get(), mask);
    if (!selMask) return;

    // ((target ^ image) & mask) ^ image: the target where the key was, the image elsewhere; bit for bit
    // what (target & mask) | (image & ~mask) gives, without an inverse mask or a change to the image.
    // Monochrome-to-colour copies paint 0 bits in the receiving context's text colour and 1 bits in its
    // background colour: black and white, so the mask keeps every bit where the key was and none elsewhere.
    auto combine = [&](HDC dst, int dx, int dy) {
        const COLORREF oldText = SetTextColor(dst, RGB(0, 0, 0)), oldBk = SetBkColor(dst, RGB(255, 255, 255));
        BitBlt(dst, dx, dy, w, h, image.get(), 0, 0, SRCINVERT);
        BitBlt(dst, dx, dy, w, h, maskDC.get(), 0, 0, SRCAND);
        BitBlt(dst, dx, dy, w, h, image.get(), 0, 0, SRCINVERT);
        SetTextColor(dst, oldText);
        SetBkColor(dst, oldBk);
    };
    // Fully opaque, the blend would be a plain copy of the combination: it is made in place.
    if (!opacity || static_cast<BYTE>(*opacity) == 255) {
        combine(target, x, y);  // in place: the same three operations on the same pixels
        return;
    }
    // Blended: the combination is made on a copy of the target, then blended onto it.
    UniqueBitmap work(CreateLayerBitmap(target, w, h));
    CScratchDC workDC(target);
    if (!work || !workDC) return;
    BitmapSelection selWork(workDC.get(), work.get());
    if (!selWork) return;
    BitBlt(workDC.get(), 0, 0, w, h, target, x, y, SRCCOPY);
    combine(workDC.get(), 0, 0);
    AlphaCopy(target, x, y, w, h, workDC.get(), 0, 0, ConstantBlend(*opacity));  // key pixels blend with themselves
}

void CEffectBitmap::DrawOwnAlpha(HDC target, int x, int y, const int16_t* alpha, int opacity, BOOL keyThenBlend,
                                 COLORREF key) const {
    const SIZE sz = GetBitmapSize();
    const int w = sz.cx, h = sz.cy;
    if (w <= 0 || h <= 0 || !alpha) return;
    void *imageBits = nullptr, *targetBits = nullptr;
    UniqueBitmap imageCopy = TopDownSection(w, h, &imageBits), targetCopy = TopDownSection(w, h, &targetBits);
    CScratchDC image(target), work(target);
    if (!imageCopy || !targetCopy || !image || !work) return;
    {
        BitmapSelection selImage(image.get(), m_bitmap.get());
        BitmapSelection selWork(work.get(), imageCopy.get());
        if (!selImage || !selWork) return;
        BitBlt(work.get(), 0, 0, w, h, image.get(), 0, 0, SRCCOPY);
    }
    BitmapSelection selWork(work.get(), targetCopy.get());
    if (!selWork) return;
    BitBlt(work.get(), 0, 0, w, h, target, x, y, SRCCOPY);
    GdiFlush();  // the copies must have landed in the sections before their bits are read
    BlendOwnAlpha(static_cast<uint8_t*>(targetBits), static_cast<const uint8_t*>(imageBits), alpha,
                  size_t(w) * size_t(h), static_cast<uint8_t>(opacity), keyThenBlend != FALSE,
                  KeyAsDrawn(target, key));
    BitBlt(target, x, y, w, h, work.get(), 0, 0, SRCCOPY);
}

void CEffectBitmap::DrawBlended(HDC target, int opacity, int x, int y, const SIZE* size) const {
    const SIZE sz = SizeToCopy(*this, size);
    CScratchDC image(target);
    if (!image) return;
    BitmapSelection selImage(image.get(), m_bitmap.get());
    if (!selImage) return;
    AlphaCopy(target, x, y, sz.cx, sz.cy, image.get(), 0, 0, ConstantBlend(opacity));
}

BLENDFUNCTION ConstantBlend(int opacity) {
    BLENDFUNCTION blend{};
    blend.BlendOp = AC_SRC_OVER;
    blend.BlendFlags = 0;
    blend.SourceConstantAlpha = static_cast<BYTE>(opacity);
    blend.AlphaFormat = 0;
    return blend;
}

BOOL AlphaCopy(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, BLENDFUNCTION blend) {
    if (blend.SourceConstantAlpha == 255) return BitBlt(dst, x, y, width, height, src, srcX, srcY, SRCCOPY);
    // Windows 95 and NT 4.0 have no usable AlphaBlend; an unknown version is treated the same way.
    const SystemVersion& v = RunningSystemVersion();
    if (v.major == 0 || (v.major == 4 && v.minor == 0))
        return SoftwareAlphaCopy(dst, x, y, width, height, src, srcX, srcY, blend.SourceConstantAlpha);
    const auto alphaBlend = ProcOf<AlphaBlendFn>(g_hMsimg32, "AlphaBlend");
    if (!alphaBlend) return FALSE;
    return alphaBlend(dst, x, y, width, height, src, srcX, srcY, width, height, blend);
}

void FillGradient(HDC dc, int width, int height, const GradientParams& gradient) {
    DrawFigures(dc, [&](const GradientSink& sink) { TraceObjectGradient(gradient, width, height, sink); });
}

void FillScreenGradient(HDC dc, const RECT& client, const GradientParams& gradient, BOOL sizeFromPicture) {
    if (sizeFromPicture) return;  // the background picture is the background
    const GradientRect r{client.left, client.top, client.right, client.bottom};
    DrawFigures(dc, [&](const GradientSink& sink) { TraceScreenGradient(gradient, r, sink); });
}

void FillScreenGradient(HDC dc, HWND wnd, const GradientParams& gradient, BOOL sizeFromPicture) {
    RECT client{};
    if (!GetClientRect(wnd, &client)) return;
    FillScreenGradient(dc, client, gradient, sizeFromPicture);
}
