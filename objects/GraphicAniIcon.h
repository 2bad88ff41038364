// An animated cursor file (.ani) shown as an object: its frames become pictures drawn with ICON_KEY
// transparent; animation threads step it through its sequence and motion paths may turn it. Unlike
// every other object it keeps its two points absolute (client coordinates).
#pragma once
#include "objects/Shapes.h"
#include "render/AniFileReader.h"

class CGraphicAniIcon : public CGraphicRectangle {
public:
    using CGraphicRectangle::CGraphicRectangle;
    ~CGraphicAniIcon() override;

    void RecalcBounds() override;  // corner points
    // The step's picture (or, without one, its icon) with ICON_KEY transparent; no opacity, no border.
    void Draw(HDC dc) override;
    void GetBoundingRect(RECT* rc) const override;
    int HitTest(const POINT* pt) override;
    void MoveBy(HWND wnd, int dx, int dy) override;
    void RebuildRegion(int flag) override;
    void LoadPictures(const std::string& projectFolder, const std::string& picturesFolder) override;
    void LoadSounds(const std::string& projectFolder, const std::string& soundsFolder) override;
    void SetAngle(HWND wnd, int angle, int force) override;
    std::unique_ptr<CDib> MakeAnglePicture(int angle, int step) const override;
    std::unique_ptr<CDib> ApplyAngle(HWND wnd, int angle, std::unique_ptr<CDib> picture) override;

    // Reads the file's frames; the sequence starts again at step 0.
    BOOL LoadAniFile(const std::string& name);
    // Reads the frames again when the screen opens; a file that fails leaves a 32 by 32 box.
    void ResetFrames(HWND wnd);

    CAniFileReader m_reader;
    int m_nStep = 0;

private:
    // The current step's icon as a picture on ICON_KEY (its picture with its own alpha when it has one), or null.
    std::unique_ptr<CDib> StepIconPicture() const;
};
