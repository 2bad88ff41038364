// A button draws three layers in the look of its state: the state's picture, its text in the state's text
// colour (the letters cut out of a copy of what lies below, as texts do), and the state's border. Unlike a
// text, it has no fill behind its letters: its face is the state's picture.
#include "objects/ControlButton.h"
#include "document/FieldInfo.h"
#include "objects/DrawLayers.h"
#include "objects/DrawText.h"

namespace {

// Kind 3 (a real button) has a text colour per state; other kinds always use the first.
COLORREF ButtonTextColour(const CControlButton& button) {
    if (button.m_nKind == ObjectKind::Button) {
        if (button.m_nState == 2) return button.m_crText2;
        if (button.m_nState == 3) return button.m_crText3;
    }
    return button.m_crText;
}

void DrawPictureLayer(CControlButton& button, HDC dc, const CAppearance& look) {
    const Rect& b = button.m_rcBounds;
    if (!ClipBoxMeets(dc, b)) return;
    const RECT rc = CornerRect(button.m_pPoints);
    CLayerKey key;
    key << look.m_pPicture->GetSerial() << rc;
    const CEffectBitmap* picture = button.m_paintCache.image.Use(
        dc, b.right - b.left, b.bottom - b.top, std::move(key), [&](CDrawLayer& layer) {
            layer.Fill(CUTOUT_KEY);
            look.m_pPicture->Paint(layer.dc(), &rc, &rc);
        });
    if (picture)
        PutPictureLayer(dc, *picture, b.left, b.top, look.m_pPicture, rc, look.m_nAlpha, look.m_bTransparent,
                        look.m_bKeyThenBlend, look.m_crTransparent);
}

void DrawTextLayer(CControlButton& button, HDC dc) {
    const Rect& b = button.m_rcBounds;
    const int w = b.right - b.left, h = b.bottom - b.top;

    // What the screen now shows below the button (its picture included), letters in the cut-out colour.
    CDrawLayer glyphs(dc, w, h, true);
    if (glyphs) {
        glyphs.CopyFrom(dc, b.left, b.top);
        if (!button.m_bTextTransparent) glyphs.Fill(button.m_crTextBack);
        DrawObjectText(glyphs.dc(), button, button.m_strTextContent, CUTOUT_KEY, &button.m_paintCache.font);
    }

    // The letters in their colour on the cut-out colour: everything DrawObjectText reads is in the key.
    const bool letters = button.m_nKind == ObjectKind::Button || button.m_nKind == ObjectKind::Popup;
    const COLORREF colour = ButtonTextColour(button);
    CLayerKey key;
    key << letters;
    if (letters)
        key << TextLogFont(button) << TextPlacement(button) << button.m_nTextFormat << button.m_bTextTransparent
            << button.m_crTextBack << colour << button.m_strTextContent;
    const CEffectBitmap* text = button.m_paintCache.letters.Use(dc, w, h, std::move(key), [&](CDrawLayer& layer) {
        layer.Fill(CUTOUT_KEY);
        if (letters)
            DrawObjectText(layer.dc(), button, button.m_strTextContent, colour, &button.m_paintCache.font);
    });
    // At full opacity the letters' copy is a plain one: the two copies become one.
    if (text && glyphs && button.m_nTextAlpha == 255 && CopyThroughCutout(dc, b.left, b.top, glyphs, *text)) return;
    if (text) text->DrawBlended(dc, button.m_nTextAlpha, b.left, b.top, nullptr);

    if (glyphs) glyphs.Release().DrawTransparent(dc, b.left, b.top, nullptr, CUTOUT_KEY);
}

}  // namespace

void CControlButton::Draw(HDC dc) {
    // A state other than 1, 2 or 3 has no look of its own: no picture and no border, only the text.
    CAppearance look;
    GetAppearance(look, m_nState);

    if (look.m_pPicture) DrawPictureLayer(*this, dc, look);
    if (!ClipBoxMeets(dc, m_rcBounds)) return;
    if (!m_strTextContent.empty()) DrawTextLayer(*this, dc);
    if (look.m_bBorder) DrawBoundsBorder(dc, m_rcBounds, m_nPenStyle, look.m_crBorder);
}
