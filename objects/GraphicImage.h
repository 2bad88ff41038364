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

    // At a screen's opening (window's thread, before its workers start): a picture that could not be had
    // for want of memory when the media were read is loaded again, in its display rectangle.
    void LoadAgainIfMissing(HWND wnd);

private:
    // Loads m_strPicture at angle 0 into m_pPicture and keeps its bytes for turning.
    void LoadUnturned();
    // With a key colour taken from the picture: its top-left pixel.
    void TakeKeyFromPicture();

    // The picture at angle 0 as loaded, kept so that a turn rotates it instead of reading and decoding the
    // file again. Set while the screen is loaded or opens, before any worker runs; workers read it without
    // the lock.
    std::vector<uint8_t> m_unturned;
    bool m_unturnedAlpha = false;  // m_unturned kept the picture's own alpha; set and read as m_unturned is
};
