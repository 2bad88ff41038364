// A picture file shown at its natural size inside a display rectangle; animation threads may turn it,
// and it then takes the turned picture's size. Hit-tests and moves on its bounds; keeps no region.
#pragma once
#include "objects/Shapes.h"

class CGraphicImage : public CGraphicRectangle {
public:
    using CGraphicRectangle::CGraphicRectangle;
    void RecalcBounds() override;  // corner points
    void Draw(HDC dc) override;
    int HitTest(const POINT* pt) override;
    void MoveBy(HWND wnd, int dx, int dy) override;
    void RebuildRegion(int flag) override;
    void LoadPictures(const std::string& projectFolder, const std::string& picturesFolder) override;
    void SetAngle(HWND wnd, int angle, int flag) override;
    std::unique_ptr<CDib> MakeAnglePicture(int angle, int step) const override;
    std::unique_ptr<CDib> ApplyAngle(HWND wnd, int angle, std::unique_ptr<CDib> picture) override;
};
