// Drawing effects: every visible object is drawn into an off-screen image of its own size, then copied onto the
// target with a constant opacity, optionally with one colour left transparent; backgrounds and fills are
// gradients of nested colour bands (render/Gradient.h). GDI objects live for one call, except the images and
// masks that their owners keep.
#pragma once
#include <windows.h>

#include <cstdint>

#include "base/Handles.h"
#include "render/Gradient.h"

// Off-screen images are first filled with this colour; areas painted with it are made transparent again.
constexpr COLORREF CUTOUT_KEY = 0x010000;
// Background of pictures made from icons: their transparent pixels and uncovered corners.
constexpr COLORREF ICON_KEY = 0x020000;

// MSIMG32.DLL, loaded at start-up on systems that have it; null otherwise. AlphaBlend is looked up in it.
extern HMODULE g_hMsimg32;
// Loads g_hMsimg32 on the systems that have the library (98, Me and every version from 5 on); frees it.
void LoadMsimg32();
void FreeMsimg32();

// Bits per pixel of what `dc` draws into: the selected bitmap's for a memory context (no trip to the display
// driver, which some systems make slow), otherwise the device's.
int DrawingDepth(HDC dc);

// An off-screen image of w by h in the format of `like`'s drawing surface, as CreateCompatibleBitmap makes it.
// On a 32-bit surface it is a 32-bit DIB section: the same pixels from every drawing operation, and selecting
// it into a context costs no display-driver query (Wine checks a device bitmap's depth against the display's
// at every selection).
HBITMAP CreateLayerBitmap(HDC like, int width, int height);

// One GDI bitmap holding an image, deleted with the object. The Draw operations select it into a memory
// context of their own, so it must not be selected into another context when they are called, and its pixels
// must not change after the first keyed copy: the mask of the key colour made then is kept for later copies.
// `size` is the width and height to copy, or null for the bitmap's own size.
class CEffectBitmap {
public:
    CEffectBitmap() = default;
    CEffectBitmap(CEffectBitmap&&) = default;
    CEffectBitmap& operator=(CEffectBitmap&&) = default;
    CEffectBitmap(const CEffectBitmap&) = delete;
    CEffectBitmap& operator=(const CEffectBitmap&) = delete;

    // A bitmap in the format of `dc`'s drawing surface (CreateLayerBitmap); false when it cannot be made.
    BOOL CreateCompatibleBitmap(HDC dc, int width, int height);
    HBITMAP GetSafeHandle() const { return m_bitmap.get(); }
    // Holds `bitmap` (unselected) from now on, as if made here; gives the held bitmap up (null when none).
    void Adopt(HBITMAP bitmap) {
        m_mask.reset();
        m_bitmap.reset(bitmap);
    }
    HBITMAP Disown() {
        m_mask.reset();
        return m_bitmap.release();
    }
    operator HBITMAP() const { return m_bitmap.get(); }

    // Width and height of the held bitmap; (0, 0) when there is none.
    SIZE GetBitmapSize() const;

    // Copies the image to (x, y) so that pixels of `key` leave the target unchanged (mask technique).
    void DrawTransparent(HDC target, int x, int y, const SIZE* size, COLORREF key) const;
    // Copies the image to (x, y) with a constant opacity (255 = plain copy).
    void DrawBlended(HDC target, int opacity, int x, int y, const SIZE* size) const;
    // Both: key pixels leave the target unchanged, the others are blended with the opacity.
    void DrawTransparentBlended(HDC target, int opacity, COLORREF key, int x, int y, const SIZE* size) const;
    // The whole image at (x, y) by a picture's own alpha: `alpha` holds one entry per pixel, rows top first
    // (BlendOwnAlpha in render/Blend.h says what each does, and how `opacity`, `keyThenBlend` and `key` act).
    // Our own arithmetic on every system, never AlphaBlend: the same pixels on Windows 95 as on XP.
    void DrawOwnAlpha(HDC target, int x, int y, const int16_t* alpha, int opacity, BOOL keyThenBlend,
                      COLORREF key) const;

private:
    void DrawMasked(HDC target, int x, int y, const SIZE* size, COLORREF key, const int* opacity) const;
    // The monochrome mask of `key` over w by h of the image selected in `image` (key pixels 1), made once per key.
    HBITMAP KeyMask(HDC image, int w, int h, COLORREF key) const;

    UniqueBitmap m_bitmap;
    mutable UniqueBitmap m_mask;
    mutable COLORREF m_maskKey = 0;
    mutable SIZE m_maskSize{0, 0};
};

// The blend function the copies hand to the system: source-over, flags 0, constant alpha, no per-pixel alpha.
BLENDFUNCTION ConstantBlend(int opacity);

// Constant-opacity copy of width x height from (srcX, srcY) of `src` to (x, y) of `dst`. Opacity 255 is a
// plain BitBlt. On Windows 95 / NT 4.0 (and when the version is unknown) a software blend on 32-bit sections;
// elsewhere AlphaBlend from g_hMsimg32, and nothing is drawn when it is not there. False when nothing was drawn.
BOOL AlphaCopy(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, BLENDFUNCTION blend);

// Fills (0, 0, width, height) of `dc` with an object's gradient; `dc` is an off-screen image of that size.
void FillGradient(HDC dc, int width, int height, const GradientParams& gradient);

// Paints a screen's background over the client rectangle. Nothing when the screen takes its size (and
// background) from its picture.
void FillScreenGradient(HDC dc, const RECT& client, const GradientParams& gradient, BOOL sizeFromPicture);
void FillScreenGradient(HDC dc, HWND wnd, const GradientParams& gradient, BOOL sizeFromPicture);

// The eight gradient fields of an object or a screen record.
template <typename T>
GradientParams GradientOf(const T& o) {
    GradientParams g;
    g.m_crGradientFrom = static_cast<uint32_t>(o.m_crGradientFrom);
    g.m_crGradientTo = static_cast<uint32_t>(o.m_crGradientTo);
    g.m_nGradientType = o.m_nGradientType;
    g.m_nGradientCenterX = o.m_nGradientCenterX;
    g.m_nGradientCenterY = o.m_nGradientCenterY;
    g.m_nGradientRange = o.m_nGradientRange;
    g.m_nGradientAngle = o.m_nGradientAngle;
    g.m_nGradientSteps = o.m_nGradientSteps;
    return g;
}

// The screen form: background of `screen` (any record with the gradient fields and m_bSizeFromPicture) over
// the client area of `wnd`.
template <typename Screen>
void FillScreenGradient(const Screen& screen, HDC dc, HWND wnd) {
    FillScreenGradient(dc, wnd, GradientOf(screen), screen.m_bSizeFromPicture ? TRUE : FALSE);
}
