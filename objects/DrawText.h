// The font and the text placement that texts and buttons share, and the drawing of their letters.
#pragma once
#include <windows.h>

#include <string>

#include "document/Records.h"

class CKeptFont;

// The font an object's text is drawn with: the point size as a character height at 96 dots per inch
// (11 points give -15), the line angle in tenths of a degree, bold and italic from m_dwFontStyle.
LOGFONTA TextLogFont(const CGraphicObjectRecord& object);

// The text rectangle (relative to the object's bounds) moved by the offset, which is a percentage of the
// rectangle's width and height, truncated toward zero.
RECT TextPlacement(const CGraphicObjectRecord& object);

// Draws `text` on `dc` in the object's font and placement, letters in `color`, the background transparent or
// the object's text background colour. The context's font and text colours are put back afterwards. With
// `kept`, the font comes from it (made again only when the object's font changes).
void DrawObjectText(HDC dc, const CGraphicObjectRecord& object, const std::string& text, COLORREF color,
                    CKeptFont* kept = nullptr);
