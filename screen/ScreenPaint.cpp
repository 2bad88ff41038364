/*
 * Paints a screen from the bottom up: background, plain objects, then pop-ups. The background is
 * copied from a bitmap rebuilt when one of its inputs changes; if that fails, the gradient and
 * picture are drawn straight into the target. The composed picture draws nothing itself: it keeps
 * a DC and bitmap of the client's size and tells its user when the pixels must all be drawn.
 */
#include "screen/ScreenPaint.h"

#include "objects/ViewObject.h"
#include "objects/GraphicObject.h"
#include "render/Dib.h"
#include "render/Effects.h"
#include "render/ScratchDC.h"

void DrawKinds(const CViewObject& screen, unsigned kinds, HDC dc) {
    screen.AssertObjectAccess("DrawKinds");
    // Kind 3 gives bit 0x04, which is in mask 0x26; a kind outside 1 to 6 gives 0 and is skipped.
    for (const auto& object : screen.m_listObjects)
        if ((KindBit(object->m_nKind) & kinds) && object->m_bVisible) object->Draw(dc);
}

namespace {

// A field added to GradientParams that alters the drawing must be compared here too, or the kept
// bitmap would go stale.
bool SameGradient(const GradientParams& a, const GradientParams& b) {
    return a.m_crGradientFrom == b.m_crGradientFrom && a.m_crGradientTo == b.m_crGradientTo &&
           a.m_nGradientType == b.m_nGradientType && a.m_nGradientCenterX == b.m_nGradientCenterX &&
           a.m_nGradientCenterY == b.m_nGradientCenterY && a.m_nGradientRange == b.m_nGradientRange &&
           a.m_nGradientAngle == b.m_nGradientAngle && a.m_nGradientSteps == b.m_nGradientSteps;
}

}  // namespace

bool CScreenBackground::Paint(const CViewObject& screen, HDC dc, const RECT& clip, HWND wnd) {
    RECT client{};
    if (!GetClientRect(wnd, &client) || client.right <= 0 || client.bottom <= 0) return false;
    const GradientParams gradient = GradientOf(screen);
    const bool sizeFromPicture = screen.m_bSizeFromPicture != 0;
    // Serves only as an identity to compare with the picture last drawn; it is never dereferenced.
    const void* picture = screen.m_pBackground.get();
    const int bitsPixel = DrawingDepth(dc);
    CScratchDC mem(dc);
    if (!mem) return false;
    if (!m_bitmap || !EqualRect(&client, &m_client) || !SameGradient(gradient, m_gradient) ||
        sizeFromPicture != m_sizeFromPicture || picture != m_picture || bitsPixel != m_bitsPixel) {
        m_bitmap.reset(CreateLayerBitmap(dc, client.right, client.bottom));
        // The member is null after a failure, so the next paint tries to build the bitmap again.
        if (!m_bitmap) return false;
        SelectObjectScope use(mem.get(), m_bitmap.get());
        FillScreenGradient(screen, mem.get(), wnd);
        if (screen.m_pBackground) screen.m_pBackground->Paint(mem.get(), &client, &client);
        m_client = client;
        m_gradient = gradient;
        m_sizeFromPicture = sizeFromPicture;
        m_picture = picture;
        m_bitsPixel = bitsPixel;
    }
    SelectObjectScope use(mem.get(), m_bitmap.get());
    // The bitmap spans the client area from (0, 0), so source and target share coordinates: a clip
    // at (100, 50) is read from (100, 50).
    return BitBlt(dc, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, mem.get(), clip.left,
                  clip.top, SRCCOPY) != FALSE;
}

HDC CComposedPicture::Use(HDC dc, const RECT& client, bool& fresh) {
    fresh = false;
    if (m_dc && EqualRect(&client, &m_client)) return m_dc.get();
    Reset();
    m_dc.reset(CreateCompatibleDC(dc));
    if (m_dc) m_bitmap.reset(CreateCompatibleBitmap(dc, client.right, client.bottom));
    // Covers both failures: Reset emptied `m_bitmap`, so it is still null when the DC could not be
    // made.
    if (!m_bitmap) {
        m_dc.reset();
        return nullptr;
    }
    // The DC's first bitmap is remembered because Reset must select it back before deleting ours.
    m_oldBitmap = SelectObject(m_dc.get(), m_bitmap.get());
    m_client = client;
    fresh = true;
    return m_dc.get();
}

void CComposedPicture::Reset() {
    // The bitmap leaves its DC before either is deleted.
    if (m_dc && m_oldBitmap) SelectObject(m_dc.get(), m_oldBitmap);
    m_oldBitmap = nullptr;
    m_dc.reset();
    m_bitmap.reset();
    m_client = RECT{};
}

void PaintScreen(const CViewObject& screen, HDC dc, const RECT& clip, HWND wnd, CScreenBackground* background) {
    if (!background || !background->Paint(screen, dc, clip, wnd)) {
        FillScreenGradient(screen, dc, wnd);
        if (screen.m_pBackground) screen.m_pBackground->Paint(dc, &clip, &clip);
    }
    DrawKinds(screen, DRAW_PLAIN_BUTTONS_ICONS, dc);
    // A second pass keeps pop-ups above the other objects wherever they stand in the list.
    DrawKinds(screen, DRAW_POPUPS, dc);
}
