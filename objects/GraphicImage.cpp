#include "objects/GraphicImage.h"

#include "document/MediaTable.h"
#include "render/PackedDib.h"

void CGraphicImage::RecalcBounds() { BoundsFromCornerPoints(); }

int CGraphicImage::HitTest(const POINT* pt) { return BoundsHitTest(pt); }

void CGraphicImage::MoveBy(HWND wnd, int dx, int dy) { BoundsMove(wnd, dx, dy); }

void CGraphicImage::RebuildRegion(int) {
    m_pRgn.reset();
    m_pPicture.reset();
    m_unturned.clear();
    if (IsMediaFile(m_strPicture, MediaKind::Picture)) LoadUnturned();
    RecalcBounds();
    MakePointsRelative();
}

void CGraphicImage::LoadPictures(const std::string&, const std::string& picturesFolder) {
    ResolveObjectMedia(*this, PICTURES_FOLDER, picturesFolder);
    m_pPicture.reset();
    m_unturned.clear();
    if (m_strPicture.empty()) return;
    LoadUnturned();
    TakeKeyFromPicture();
}

void CGraphicImage::LoadAgainIfMissing(HWND wnd) {
    // A name kept without its picture was kept for want of memory. A turned object always has its picture:
    // a turn that fails keeps the one it had.
    if (m_pPicture || m_strPicture.empty() || m_nAppliedAngle != 0) return;
    m_unturned.clear();
    LoadUnturned();
    if (!m_pPicture) return;
    TakeKeyFromPicture();
    Invalidate(wnd);
}

void CGraphicImage::TakeKeyFromPicture() {
    if (!m_pPicture || !m_bTransparent || !m_bKeyFromPicture) return;
    // The key colour from the picture's top-left pixel: read from the kept bytes, not from the file again.
    m_crTransparent = COLORREF(m_unturned.empty() ? GetPictureColor(m_strPicture.c_str(), 0, 0)
                                                  : GetDibPixelColor(m_unturned, 0, 0));
}

void CGraphicImage::SetAngle(HWND wnd, int angle, int) {
    m_nAngle = angle;
    if (m_nAngle == m_nAppliedAngle) return;
    ApplyAngle(wnd, angle, MakeAnglePicture(angle, 0));
}

void CGraphicImage::LoadUnturned() {
    bool noMemory = false;
    m_pPicture = LoadPictureFile(m_strPicture, 0, 0, m_bTransparent != 0, &noMemory);  // see-through: its own alpha
    if (!m_pPicture) {
        // A file that cannot be decoded is dropped; one that could not be had for want of memory keeps its
        // name, so that a later turn or opening tries again.
        if (!noMemory) m_strPicture.clear();
        return;
    }
    // Without memory for the kept bytes, turns read the file again.
    m_unturned = PictureBytes(*m_pPicture);
    m_unturnedAlpha = m_pPicture->HasOwnAlpha();
}

std::unique_ptr<CDib> CGraphicImage::MakeAnglePicture(int angle, int) const {
    if (m_strPicture.empty()) return nullptr;
    if (m_unturned.empty()) return LoadPictureFile(m_strPicture, angle, m_crTransparent, m_bTransparent != 0);
    return TurnLoadedPicture(m_unturned, m_strPicture.c_str(), angle, m_crTransparent, m_unturnedAlpha);
}

std::unique_ptr<CDib> CGraphicImage::ApplyAngle(HWND wnd, int angle, std::unique_ptr<CDib> picture) {
    m_nAngle = angle;
    // No picture for the angle (memory): the object keeps the one it has, and the angle is not applied, so
    // that the next turn tries again.
    if (!picture) return nullptr;
    RECT before = InflatedBoundingRect(1);
    // The top-left corner stays; the object takes the turned picture's bounding box. The new corners need
    // memory: made before anything changes, so that a failure leaves the object as it was.
    const SIZE size = PictureSize(picture.get());
    SetCornerPoints(m_rcBounds.left, m_rcBounds.top, size.cx, size.cy);
    std::swap(m_pPicture, picture);
    RecalcBounds();
    MakePointsRelative();
    m_nAppliedAngle = m_nAngle;
    if (wnd) {
        RECT after = InflatedBoundingRect(1), both;
        UnionRect(&both, &before, &after);
        InvalidateNoErase(wnd, both);
    }
    return picture;
}
