#include "render/Effects.h"

#include <cstdint>
#include <utility>

#include "base/RunningSystem.h"
#include "render/Blend.h"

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

void DrawFigure(HDC dc, const GradientFigure& f) {
    UniqueBrush brush(CreateSolidBrush(f.color));
    if (!brush) return;
    SelectObjectScope selBrush(dc, brush.get());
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

// Figures are drawn with the stock null pen; the previous pen and brush come back at the end.
void DrawFigures(HDC dc, const std::function<void(const GradientSink&)>& trace) {
    SelectObjectScope selPen(dc, GetStockObject(NULL_PEN));
    SelectObjectScope selBrush(dc, GetStockObject(NULL_BRUSH));
    trace([dc](const GradientFigure& f) { DrawFigure(dc, f); });
}

}  // namespace

BOOL CEffectBitmap::CreateCompatibleBitmap(HDC dc, int width, int height) {
    m_bitmap.reset(::CreateCompatibleBitmap(dc, width, height));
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

void CEffectBitmap::DrawMasked(HDC target, int x, int y, const SIZE* size, COLORREF key, const int* opacity) const {
    const SIZE sz = SizeToCopy(*this, size);
    const int w = sz.cx, h = sz.cy;
    UniqueDC image(CreateCompatibleDC(target));
    if (!image) return;
    BitmapSelection selImage(image.get(), m_bitmap.get());
    if (!selImage) return;

    // Mask (key -> white) and a work copy of the target. The image itself is only read.
    UniqueBitmap mask(CreateBitmap(w, h, 1, 1, nullptr));
    UniqueBitmap work(::CreateCompatibleBitmap(target, w, h));
    UniqueDC maskDC(CreateCompatibleDC(target)), workDC(CreateCompatibleDC(target));
    if (!mask || !work || !maskDC || !workDC) return;
    BitmapSelection selMask(maskDC.get(), mask.get()), selWork(workDC.get(), work.get());
    if (!selMask || !selWork) return;
    // Monochrome-to-colour copies paint 0 bits in the target context's text colour and 1 bits in its
    // background colour: black and white here, so the mask becomes all ones where the key was.
    SetTextColor(workDC.get(), RGB(0, 0, 0));
    SetBkColor(workDC.get(), RGB(255, 255, 255));

    const COLORREF oldBk = SetBkColor(image.get(), key);
    BitBlt(maskDC.get(), 0, 0, w, h, image.get(), 0, 0, SRCCOPY);
    SetBkColor(image.get(), oldBk);

    // ((target ^ image) & mask) ^ image: the target where the key was, the image elsewhere; bit for bit
    // what (target & mask) | (image & ~mask) gives, without an inverse mask or a change to the image.
    BitBlt(workDC.get(), 0, 0, w, h, target, x, y, SRCCOPY);
    BitBlt(workDC.get(), 0, 0, w, h, image.get(), 0, 0, SRCINVERT);
    BitBlt(workDC.get(), 0, 0, w, h, maskDC.get(), 0, 0, SRCAND);
    BitBlt(workDC.get(), 0, 0, w, h, image.get(), 0, 0, SRCINVERT);

    if (opacity)
        AlphaCopy(target, x, y, w, h, workDC.get(), 0, 0, ConstantBlend(*opacity));  // key pixels blend with themselves
    else
        BitBlt(target, x, y, w, h, workDC.get(), 0, 0, SRCCOPY);
}

void CEffectBitmap::DrawBlended(HDC target, int opacity, int x, int y, const SIZE* size) const {
    const SIZE sz = SizeToCopy(*this, size);
    UniqueDC image(CreateCompatibleDC(target));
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
    if (!g_hMsimg32) return FALSE;
    FARPROC proc = GetProcAddress(g_hMsimg32, "AlphaBlend");
    if (!proc) return FALSE;
    auto alphaBlend = reinterpret_cast<AlphaBlendFn>(reinterpret_cast<void*>(proc));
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
