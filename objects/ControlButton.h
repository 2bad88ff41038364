// The clickable object: a text object with three appearance states (1 normal, 2 highlighted,
// 3 pressed), each with its own picture, border, transparency, key colour, opacity and text colour.
// Hit-tests and moves on its bounds; keeps no region.
#pragma once
#include "objects/GraphicText.h"

class CControlButton : public CGraphicText {
public:
    using CGraphicText::CGraphicText;
    // With m_bSizeFromPicture and a state-1 picture, the last point moves so that the bounds take the
    // picture's size from the point before it.
    void RecalcBounds() override;
    void Draw(HDC dc) override;
    void RebuildRegion(int flag) override;
    void LoadPictures(const std::string& projectFolder, const std::string& picturesFolder) override;
    void LoadSounds(const std::string& projectFolder, const std::string& soundsFolder) override;
    void LoadCursors(const std::string& projectFolder, const std::string& cursorsFolder) override;

    // Changes the state and invalidates the old and new bounds; an unchanged state costs nothing
    // unless `force` is set.
    void SetState(HWND wnd, int state, BOOL force);

    int m_nState = 1;

private:
    struct StatePicture {
        std::string& file;
        std::unique_ptr<CDib>& picture;
        int32_t transparent;
        int32_t keyFromPicture;
        uint32_t& key;
    };
    StatePicture State(int state);
};

// `object` as a button when it is one (kind 3 and of the button class), else null.
CControlButton* AsButton(CGraphicObject* object);
