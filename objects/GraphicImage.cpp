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
    if (!m_pPicture) return;
    // The key colour from the picture's top-left pixel: read from the kept bytes, not from the file again.
    if (m_bTransparent && m_bKeyFromPicture)
        m_crTransparent = COLORREF(m_unturned.empty() ? GetPictureColor(m_strPicture.c_str(), 0, 0)
                                                      : GetDibPixelColor(m_unturned, 0, 0));
}

void CGraphicImage::SetAngle(HWND wnd, int angle, int) {
    m_nAngle = angle;
    if (m_nAngle == m_nAppliedAngle) return;
    ApplyAngle(wnd, angle, MakeAnglePicture(angle, 0));
}

void CGraphicImage::LoadUnturned() {
    m_pPicture = LoadPictureFile(m_strPicture, 0, 0, m_bTransparent != 0);  // see-through: its own alpha
    if (!m_pPicture) {
        m_strPicture.clear();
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
    RECT before = InflatedBoundingRect(1);
    std::swap(m_pPicture, picture);
    if (m_pPicture) {
        // The top-left corner stays; the object takes the turned picture's bounding box.
        SIZE size = PictureSize(m_pPicture.get());
        SetCornerPoints(m_rcBounds.left, m_rcBounds.top, size.cx, size.cy);
        RecalcBounds();
        MakePointsRelative();
    }
    if (wnd) {
        RECT after = InflatedBoundingRect(1), both;
        UnionRect(&both, &before, &after);
        InvalidateNoErase(wnd, both);
    }
    m_nAppliedAngle = m_nAngle;
    return picture;
}
