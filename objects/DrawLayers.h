// The steps every visible object shares when it draws itself: the clip test, off-screen images of the
// object's size (each in a memory context of its own, lent from the shelf of render/ScratchDC.h), putting an
// image on the target with the object's opacity and key colour, and the one-pixel border. Every GDI object
// here lives for one drawing, except the images objects keep (objects/PaintCache.h).
#pragma once
#include <windows.h>

#include <optional>

#include "base/Handles.h"
#include "document/Records.h"
#include "objects/PaintCache.h"
#include "render/Dib.h"
#include "render/Effects.h"
#include "render/ScratchDC.h"

// True when the clip box of `dc` meets `bounds`. Objects outside it draw nothing and make no GDI objects,
// which keeps the small repaints of animations cheap.
bool ClipBoxMeets(HDC dc, const Rect& bounds);

// The rectangle spanned by the last point and the point before it, normalised; empty with fewer than two
// points. Corner-defined objects draw and lay out their content in it.
RECT CornerRect(const CQuickListPoint& points);

// An off-screen image of w by h compatible with `target`, selected into a memory context of its own until
// Release(). A false layer (no image or no context) makes the step that needs it draw nothing.
class CDrawLayer {
public:
    // `oneStep`: the image lives only for this drawing step (it is neither kept nor taken); on a 32-bit memory
    // target it is then a section lent from the shelf of render/ScratchDC.h, cleared to 0 like a new one.
    CDrawLayer(HDC target, int width, int height, bool oneStep = false);
    ~CDrawLayer();
    CDrawLayer(const CDrawLayer&) = delete;
    CDrawLayer& operator=(const CDrawLayer&) = delete;

    explicit operator bool() const { return m_selected.has_value(); }
    HDC dc() const { return m_dc ? m_dc->get() : nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The layer's image (selected in dc() until Release or Take).
    HBITMAP Image() const { return m_image.GetSafeHandle(); }

    // The whole image in one colour.
    void Fill(COLORREF color);
    // The pixels of `source` at (x, y), the layer's size.
    void CopyFrom(HDC source, int x, int y);

    // Takes the image out of the layer's context (the effect copies select it into a context of their own,
    // and a bitmap can be selected into one context only) and hands it over for copying.
    const CEffectBitmap& Release();
    // Takes the image out of the layer for keeping; the layer is empty afterwards.
    CEffectBitmap Take();

private:
    int m_width, m_height;
    bool m_lent = false;  // m_image is a section from the shelf, given back at the end
    CEffectBitmap m_image;
    std::optional<CScratchDC> m_dc;
    std::optional<SelectObjectScope> m_selected;
};

template <typename Paint>
const CEffectBitmap* CKeptLayer::Use(HDC target, int width, int height, CLayerKey key, Paint&& paint) {
    key << width << height << DrawingDepth(target);
    if (m_image.GetSafeHandle() && key.Bytes() == m_key) return &m_image;
    Reset();
    CDrawLayer layer(target, width, height);
    if (!layer) return nullptr;
    paint(layer);
    m_image = layer.Take();
    m_key = key.Bytes();
    return &m_image;
}

// Puts `image` on `target` at (x, y) as every object does: a blended copy; with a key colour either a
// keyed copy followed by a blended one, or one keyed and blended copy.
void PutLayer(HDC target, const CEffectBitmap& image, int x, int y, int opacity, BOOL transparent,
              BOOL keyThenBlend, COLORREF key);

// PutLayer for an image made by painting `picture` unscaled into the image within `clip` (a picture object's or
// a button's): where the object asks for see-through parts and the picture has its own alpha, the picture's
// pixels go on by that alpha and the rest of the image by the key colour, then all at the opacity
// (CEffectBitmap::DrawOwnAlpha); otherwise exactly PutLayer.
void PutPictureLayer(HDC target, const CEffectBitmap& image, int x, int y, const CDib* picture, const RECT& clip,
                     int opacity, BOOL transparent, BOOL keyThenBlend, COLORREF key);

// The box of `glyphs` at (x, y) of `target` as a plain copy of `under` there followed by a keyed copy of
// `glyphs` (CUTOUT_KEY) gives it: `under` where the glyph layer holds the key, the glyph layer elsewhere. When
// both are 32-bit sections of the layer's size, the two are combined in the layer's own pixels and copied in
// one go, which spares the mask and four copies; false, with nothing drawn and the layer unchanged, when they
// are not, or when a layer pixel has the key's colour with other bits set (whether the keyed copy counts it as
// the key is the system's business).
bool CopyThroughCutout(HDC target, int x, int y, CDrawLayer& glyphs, const CEffectBitmap& under);

// Selects a one-pixel pen of `penStyle` and `color` and the stock null brush into `dc` for the scope, so
// that figures draw only their outline. Nothing is selected when the pen cannot be made.
class COutlineScope {
public:
    COutlineScope(HDC dc, int penStyle, COLORREF color);
    explicit operator bool() const { return static_cast<bool>(m_pen); }

private:
    UniquePen m_pen;  // declared first: deleted after the selections below are undone
    SelectObjectScope m_penSelection;
    SelectObjectScope m_brushSelection;
};

// Adds every point of `points` to `key`.
void KeyPoints(CLayerKey& key, const CQuickListPoint& points);

// The rectangle border that pictures, texts and buttons draw around their bounds.
void DrawBoundsBorder(HDC dc, const Rect& bounds, int penStyle, COLORREF color);

// Text colour, background colour and background mode of a context, put back at the end of the scope.
class CTextStyleScope {
public:
    explicit CTextStyleScope(HDC dc)
        : m_dc(dc), m_text(GetTextColor(dc)), m_back(GetBkColor(dc)), m_mode(GetBkMode(dc)) {}
    ~CTextStyleScope() {
        SetTextColor(m_dc, m_text);
        SetBkColor(m_dc, m_back);
        SetBkMode(m_dc, m_mode);
    }
    CTextStyleScope(const CTextStyleScope&) = delete;
    CTextStyleScope& operator=(const CTextStyleScope&) = delete;

private:
    HDC m_dc;
    COLORREF m_text, m_back;
    int m_mode;
};
