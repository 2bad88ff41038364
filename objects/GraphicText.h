// A block of text inside a rectangle; the text is stored in the object or read from a file of the
// project's Texts folder. Hit-tests and moves on its bounds; keeps no region.
#pragma once
#include "objects/Shapes.h"

class CGraphicText : public CGraphicRectangle {
public:
    // The longest text a file gives; the rest of the file is not read.
    static constexpr size_t MAX_TEXT_FILE_CHARS = 3999;

    using CGraphicRectangle::CGraphicRectangle;
    void RecalcBounds() override;  // corner points
    void Draw(HDC dc) override;
    int HitTest(const POINT* pt) override;
    void MoveBy(HWND wnd, int dx, int dy) override;
    void RebuildRegion(int flag) override;
    void LoadTexts(const std::string& projectFolder, const std::string& textsFolder) override;

    // Rebuilds m_strTextContent: the file's text when m_bTextFromFile names an existing text file,
    // otherwise m_strText itself (so the file name shows while the file cannot be found).
    void LoadTextContent();

    std::string m_strTextContent;  // the text actually drawn
};
