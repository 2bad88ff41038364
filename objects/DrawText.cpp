// Texts draw their letters as a window onto their fill: the letters are painted in CUTOUT_KEY on a copy of
// the screen, the fill is put over the whole box, and the copy is keyed back so that the fill stays only
// inside the letters.
#include "objects/DrawText.h"

#include "document/FieldInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "objects/DrawLayers.h"
#include "objects/GraphicText.h"

LOGFONTA TextLogFont(const CGraphicObjectRecord& o) {
    LOGFONTA lf{};
    // Points at 96 dots per inch; a size no font can have is held at the ends of the range instead of
    // overflowing the conversion.
    const double height = std::trunc(double(o.m_nFontSize) * 100 * 0.013333333333333334 + 0.5);
    lf.lfHeight = -LONG(std::clamp(height, double(-LONG_MAX), double(LONG_MAX)));
    lf.lfWidth = 0;
    lf.lfEscapement = LONG(int64_t(o.m_nFontAngle) * 10);
    lf.lfOrientation = 0;
    lf.lfWeight = (o.m_dwFontStyle & 0x100) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (o.m_dwFontStyle & 0x200) ? TRUE : FALSE;
    lf.lfUnderline = BYTE(o.m_bUnderline & 0xFF);
    lf.lfStrikeOut = BYTE(o.m_bStrikeOut & 0xFF);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = CLIP_TT_ALWAYS;
    // Unsmoothed: the letters are cut out of the screen where they are exactly in the cut-out colour, and a
    // smoothed letter's edges and thin stems would be blends of it (a dark fringe, stems gone), as every
    // system since XP smooths by default. These are the letters Windows 95 drew.
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lf.lfPitchAndFamily = 4;
    strncpy(lf.lfFaceName, o.m_strFontName.c_str(), LF_FACESIZE - 1);
    return lf;
}

RECT TextPlacement(const CGraphicObjectRecord& o) {
    RECT rc = CornerRect(o.m_pPoints);
    const int64_t w = rc.right - rc.left, h = rc.bottom - rc.top;
    OffsetRect(&rc, int(w * o.m_ptTextOffset.x / 100), int(h * o.m_ptTextOffset.y / 100));
    return rc;
}

void DrawObjectText(HDC dc, const CGraphicObjectRecord& o, const std::string& text, COLORREF color,
                    CKeptFont* kept) {
    LOGFONTA lf = TextLogFont(o);
    UniqueFont font;
    if (!kept) font.reset(CreateFontIndirectA(&lf));
    SelectObjectScope useFont(dc, kept ? kept->Use(lf) : font.get());
    CTextStyleScope style(dc);
    SetTextColor(dc, color);
    if (o.m_bTextTransparent) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, o.m_crTextBack);
    }
    RECT rc = TextPlacement(o);
    // The format comes from the project file; with DT_MODIFYSTRING the system may write up to four more
    // characters than the text has, so it gets a buffer of its own with room for them.
    std::string buffer(text);
    buffer.append(5, '\0');
    DrawTextA(dc, buffer.data(), int(text.size()), &rc, UINT(o.m_nTextFormat) | DT_NOCLIP);
}

void CGraphicText::Draw(HDC dc) {
    const Rect& b = m_rcBounds;
    if (!ClipBoxMeets(dc, b)) return;
    const int w = b.right - b.left, h = b.bottom - b.top;

    // The screen (or the text background) with every letter pixel in the cut-out colour.
    CDrawLayer glyphs(dc, w, h, true);
    if (glyphs) {
        glyphs.CopyFrom(dc, b.left, b.top);
        if (!m_bTextTransparent) glyphs.Fill(m_crTextBack);
        DrawObjectText(glyphs.dc(), *this, m_strTextContent, CUTOUT_KEY, &m_paintCache.font);
    }

    const bool gradient = m_nKind == ObjectKind::Drawn || m_nKind == ObjectKind::Popup;
    CLayerKey key;
    key << gradient;
    if (gradient) key << GradientOf(*this);
    const CEffectBitmap* fill = m_paintCache.image.Use(dc, w, h, std::move(key), [&](CDrawLayer& layer) {
        layer.Fill(CUTOUT_KEY);
        if (gradient) FillGradient(layer.dc(), w, h, GradientOf(*this));
    });
    // An opaque fill at full opacity is a plain copy: the fill's copy and the keyed one become one.
    const bool plainFill = !m_bTransparent && m_nGradientAlpha == 255;
    if (!(fill && glyphs && plainFill && CopyThroughCutout(dc, b.left, b.top, glyphs, *fill))) {
        if (fill)
            PutLayer(dc, *fill, b.left, b.top, m_nGradientAlpha, m_bTransparent, m_bKeyThenBlend, m_crTransparent);
        if (glyphs) glyphs.Release().DrawTransparent(dc, b.left, b.top, nullptr, CUTOUT_KEY);
    }

    if (m_bBorder) DrawBoundsBorder(dc, b, m_nPenStyle, m_crBorder);
}
