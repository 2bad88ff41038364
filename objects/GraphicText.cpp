/*
 * Fills a text block's drawn string and takes its bounds from its two corner points, without a GDI
 * region. Both RebuildRegion and LoadTexts end in LoadTextContent, so the string follows the
 * stored name at creation and again once the Texts folder is known.
 */
#include "objects/GraphicText.h"

#include "document/MediaTable.h"
#include "document/TextFile.h"

void CGraphicText::RecalcBounds() { BoundsFromCornerPoints(); }

int CGraphicText::HitTest(const POINT* pt) { return BoundsHitTest(pt); }

void CGraphicText::MoveBy(HWND wnd, int dx, int dy) { BoundsMove(wnd, dx, dy); }

void CGraphicText::RebuildRegion(int) {
    m_pRgn.reset();
    LoadTextContent();
    // Needs the points still absolute; the next call subtracts the corner stored here.
    RecalcBounds();
    MakePointsRelative();
}

void CGraphicText::LoadTexts(const std::string&, const std::string& textsFolder) {
    if (!m_bTextFromFile) return;
    ResolveObjectMedia(*this, TEXTS_FOLDER, textsFolder);
    LoadTextContent();
}

void CGraphicText::LoadTextContent() {
    if (m_bTextFromFile && IsMediaFile(m_strText, MediaKind::Text)) {
        // A file that exists but cannot be opened keeps the content it had (nothing is reported).
        ReadTextFile(m_strText, MAX_TEXT_FILE_CHARS, m_strTextContent);
        return;
    }
    m_strTextContent = m_strText;
}
