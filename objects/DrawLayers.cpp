/*
 * Carries an object's drawing from an off-screen image to the target. A caller makes a CDrawLayer,
 * paints into its context and then takes the image out, and PutLayer or PutPictureLayer copies it
 * with the object's opacity and transparency. CopyThroughCutout is the shortcut for two images
 * whose pixels can be reached directly; when it returns false the caller makes the separate
 * copies.
 */
#include "objects/DrawLayers.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "render/PictureAlpha.h"

bool ClipBoxMeets(HDC dc, const Rect& bounds) {
    RECT clip, object{bounds.left, bounds.top, bounds.right, bounds.bottom}, common;
    if (GetClipBox(dc, &clip) == ERROR) return false;
    // Rectangles that only touch do not meet: a clip box ending at x = 100 misses bounds that
    // start at 100. Empty bounds meet nothing.
    return IntersectRect(&common, &clip, &object) != FALSE;
}

RECT CornerRect(const CQuickListPoint& points) {
    const int32_t n = points.PointCount();
    if (n < 2) return RECT{0, 0, 0, 0};
    Point a = points.GetPoint(n - 2), b = points.GetPoint(n - 1);
    // The two points may be any pair of opposite corners: (50, 10) and (20, 40) give left 20, top
    // 10, right 50, bottom 40.
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

void KeyPoints(CLayerKey& key, const CQuickListPoint& points) {
    const int32_t n = points.PointCount();
    // The count goes in first, so lists of different lengths stay distinct whatever is added to
    // the key after them.
    key << n;
    for (int32_t i = 0; i < n; ++i) key << points.GetPoint(i);
}

// The selection is made last and is what the bool test reads, so a failure at any earlier step
// leaves a false layer.
CDrawLayer::CDrawLayer(HDC target, int width, int height, bool oneStep) : m_width(width), m_height(height) {
    if (width <= 0 || height <= 0) return;
    // A lent section is what CreateLayerBitmap makes for a 32-bit memory target.
    if (oneStep && GetObjectType(target) == OBJ_MEMDC && DrawingDepth(target) == 32) {
        if (HBITMAP section = TakeScratchSection(width, height)) m_image.Adopt(section);
        m_lent = true;
    }
    if (!m_image.GetSafeHandle() && !m_image.CreateCompatibleBitmap(target, width, height)) return;
    m_dc.emplace(target);
    if (!*m_dc) return;
    m_selected.emplace(m_dc->get(), m_image.GetSafeHandle());
}

CDrawLayer::~CDrawLayer() {
    // The section must be out of the context before it goes back to the shelf, since the next
    // borrower has to select it into another one.
    m_selected.reset();
    if (m_lent && m_image.GetSafeHandle()) GiveBackScratchSection(m_image.Disown(), m_width, m_height);
}

void CDrawLayer::Fill(COLORREF color) {
    UniqueBrush brush(CreateSolidBrush(color));
    RECT all{0, 0, m_width, m_height};
    if (brush) FillRect(dc(), &all, brush.get());
}

void CDrawLayer::CopyFrom(HDC source, int x, int y) {
    BitBlt(dc(), 0, 0, m_width, m_height, source, x, y, SRCCOPY);
}

const CEffectBitmap& CDrawLayer::Release() {
    // From here the layer tests false, but it still owns the image, so the returned reference is
    // good only while the layer lives.
    m_selected.reset();
    return m_image;
}

CEffectBitmap CDrawLayer::Take() {
    m_lent = false;  // kept by the taker
    // The selection is undone while its context still exists, and only then is the context let go.
    m_selected.reset();
    m_dc.reset();
    return std::move(m_image);
}

void PutLayer(HDC target, const CEffectBitmap& image, int x, int y, int opacity, BOOL transparent,
              BOOL keyThenBlend, COLORREF key) {
    if (!transparent) {
        image.DrawBlended(target, opacity, x, y, nullptr);
    } else if (keyThenBlend) {
        // The keyed copy is made at full opacity; the blended one then goes over all of it.
        image.DrawTransparent(target, x, y, nullptr, key);
        image.DrawBlended(target, opacity, x, y, nullptr);
    } else {
        image.DrawTransparentBlended(target, opacity, key, x, y, nullptr);
    }
}

void PutPictureLayer(HDC target, const CEffectBitmap& image, int x, int y, const CDib* picture, const RECT& clip,
                     int opacity, BOOL transparent, BOOL keyThenBlend, COLORREF key) {
    if (transparent && picture && picture->HasOwnAlpha()) {
        const SIZE size = image.GetBitmapSize();
        std::vector<int16_t> alpha;
        if (const auto* bytes = static_cast<const uint8_t*>(picture->Lock())) {
            try {
                alpha = ImageAlpha(std::span<const uint8_t>(bytes, picture->GetByteSize()), size.cx, size.cy,
                                   clip.left, clip.top, clip.right, clip.bottom);
            } catch (const std::bad_alloc&) {
                alpha.clear();  // drawn without the picture's alpha, as before it was kept
            }
            // The exception is caught inside the lock, so the picture is unlocked even when memory
            // runs out.
            picture->Unlock();
        }
        // No alpha, whether from a failed lock or lack of memory, means falling through to the key
        // colour alone.
        if (!alpha.empty()) {
            image.DrawOwnAlpha(target, x, y, alpha.data(), opacity, keyThenBlend, key);
            return;
        }
    }
    PutLayer(target, image, x, y, opacity, transparent, keyThenBlend, key);
}

namespace {

// The pixels of a 32-bit section of w by h, or null.
uint32_t* SectionPixels(HBITMAP bitmap, int w, int h) {
    DIBSECTION ds{};
    // GetObject fills a whole DIBSECTION only for a section; for an ordinary bitmap it returns a
    // smaller size, and the caller falls back.
    if (!bitmap || GetObject(bitmap, sizeof ds, &ds) != int(sizeof ds)) return nullptr;
    if (!ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32 || ds.dsBmih.biCompression != BI_RGB) return nullptr;
    // Equal sizes and row order let one index address the same pixel in both images; 32-bit rows
    // have no padding between them.
    if (ds.dsBm.bmWidth != w || ds.dsBm.bmHeight != h || ds.dsBmih.biHeight != h) return nullptr;  // bottom-up
    return static_cast<uint32_t*>(ds.dsBm.bmBits);
}

}  // namespace

bool CopyThroughCutout(HDC target, int x, int y, CDrawLayer& glyphs, const CEffectBitmap& under) {
    const int w = glyphs.Width(), h = glyphs.Height();
    if (!glyphs) return false;
    uint32_t* layer = SectionPixels(glyphs.Image(), w, h);
    const uint32_t* below = SectionPixels(under.GetSafeHandle(), w, h);
    if (!layer || !below) return false;
    GdiFlush();  // the layer's drawing has landed in its pixels
    // A COLORREF has red in its low byte, a 32-bit pixel has blue there: RGB(0x11, 0x22, 0x33) is
    // 0x00332211 as the one and 0x00112233 as the other.
    const uint32_t key = (uint32_t(GetRValue(CUTOUT_KEY)) << 16) | (uint32_t(GetGValue(CUTOUT_KEY)) << 8) |
                         GetBValue(CUTOUT_KEY);
    const size_t n = size_t(w) * size_t(h);
    // This check runs over the whole layer before the first write, so a refusal leaves it intact
    // for the caller's separate keyed copy.
    for (size_t i = 0; i < n; ++i)
        if ((layer[i] & 0xFFFFFF) == key && layer[i] != key) return false;
    // The keyed copy's mask is white (0x00FFFFFF) where the layer holds the key: there the result takes the
    // colour bits of `under` and keeps the layer's others, which are none.
    for (size_t i = 0; i < n; ++i)
        if (layer[i] == key) layer[i] = below[i] & 0xFFFFFF;
    return BitBlt(target, x, y, w, h, glyphs.dc(), 0, 0, SRCCOPY) != FALSE;
}

// A pen width of 0 gives one pixel under any mapping, which also lets dashed and dotted styles
// work.
COutlineScope::COutlineScope(HDC dc, int penStyle, COLORREF color)
    : m_pen(CreatePen(penStyle, 0, color)),
      m_penSelection(dc, m_pen.get()),
      m_brushSelection(dc, m_pen ? GetStockObject(NULL_BRUSH) : nullptr) {}

void DrawBoundsBorder(HDC dc, const Rect& bounds, int penStyle, COLORREF color) {
    COutlineScope outline(dc, penStyle, color);
    // Rectangle leaves out the right and bottom coordinates, so bounds from 0 to 100 get their
    // last border column at 99.
    if (outline) Rectangle(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
}
