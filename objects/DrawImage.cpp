// A picture object draws its picture unscaled from the top-left corner of its display rectangle, cropped to
// it; the rest of the rectangle stays in the cut-out colour, which a key of CUTOUT_KEY makes invisible.
#include "objects/DrawLayers.h"
#include "objects/GraphicImage.h"

void CGraphicImage::Draw(HDC dc) {
    const Rect& b = m_rcBounds;
    if (!ClipBoxMeets(dc, b)) return;
    const int w = b.right - b.left, h = b.bottom - b.top;

    const RECT rc = CornerRect(m_pPoints);
    CLayerKey key;
    key << (m_pPicture ? m_pPicture->GetSerial() : 0u) << rc;
    const CEffectBitmap* image = m_paintCache.image.Use(dc, w, h, std::move(key), [&](CDrawLayer& layer) {
        layer.Fill(CUTOUT_KEY);
        if (m_pPicture) m_pPicture->Paint(layer.dc(), &rc, &rc);
    });
    if (image)
        PutPictureLayer(dc, *image, b.left, b.top, m_pPicture.get(), rc, m_nAlpha, m_bTransparent, m_bKeyThenBlend,
                        m_crTransparent);

    if (m_bBorder) DrawBoundsBorder(dc, b, m_nPenStyle, m_crBorder);
}
