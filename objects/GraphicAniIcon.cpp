#include "objects/GraphicAniIcon.h"

#include <algorithm>

#include "document/MediaTable.h"
#include "objects/DrawLayers.h"
#include "render/Effects.h"

CGraphicAniIcon::~CGraphicAniIcon() { m_reader.Reset(); }

void CGraphicAniIcon::RecalcBounds() { BoundsFromCornerPoints(); }

void CGraphicAniIcon::Draw(HDC dc) {
    const Rect& b = m_rcBounds;
    if (!ClipBoxMeets(dc, b)) return;

    const int w = b.right - b.left, h = b.bottom - b.top;
    if (m_pPicture) {
        // The points are absolute: the box moved to the image's origin, the picture unscaled from its corner.
        RECT box = CornerRect(m_pPoints);
        OffsetRect(&box, -box.left, -box.top);
        CLayerKey key;
        key << m_pPicture->GetSerial() << box;
        const CEffectBitmap* image = m_paintCache.image.Use(dc, w, h, std::move(key), [&](CDrawLayer& layer) {
            // Whatever the picture does not cover stays CUTOUT_KEY, which the ICON_KEY copy keeps.
            layer.Fill(CUTOUT_KEY);
            m_pPicture->Paint(layer.dc(), &box, &box);
        });
        if (!image) return;
        // A frame with its own alpha, where the icon asks for see-through parts: by that alpha.
        if (m_bTransparent && m_pPicture->HasOwnAlpha())
            PutPictureLayer(dc, *image, b.left, b.top, m_pPicture.get(), box, 255, TRUE, FALSE, ICON_KEY);
        else
            image->DrawTransparent(dc, b.left, b.top, nullptr, ICON_KEY);
        return;
    }
    // The step's icon itself (its picture could not be made): drawn afresh, as an icon handle tells nothing
    // of the frame it holds once the file is read again.
    CDrawLayer image(dc, w, h);
    if (!image) return;
    image.Fill(CUTOUT_KEY);
    if (HICON icon = m_reader.GetStepIcon(m_nStep))
        DrawIconEx(image.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
    image.Release().DrawTransparent(dc, b.left, b.top, nullptr, ICON_KEY);
}

void CGraphicAniIcon::GetBoundingRect(RECT* rc) const {
    RECT r{0, 0, 0, 0};
    for (int i = 0, n = PointCount(); i < n; ++i) {
        POINT p = PointAt(i);
        if (i == 0) {
            r = {p.x, p.y, p.x, p.y};
            continue;
        }
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    *rc = r;
}

int CGraphicAniIcon::HitTest(const POINT* pt) { return BoundsHitTest(pt); }

void CGraphicAniIcon::MoveBy(HWND wnd, int dx, int dy) {
    RECT before = InflatedBoundingRect(1);
    m_rcBounds.left += dx;
    m_rcBounds.right += dx;
    m_rcBounds.top += dy;
    m_rcBounds.bottom += dy;
    OffsetPoints(dx, dy);
    if (wnd) {
        RECT after = InflatedBoundingRect(1), both;
        UnionRect(&both, &before, &after);
        InvalidateNoErase(wnd, both);
    }
}

std::unique_ptr<CDib> CGraphicAniIcon::StepIconPicture() const {
    // A frame with its own alpha (kept for an icon with see-through parts) shows by it from the first step on.
    if (const CDib* own = m_reader.GetStepPicture(m_nStep); own && own->HasOwnAlpha()) return own->Copy();
    HICON icon = m_reader.GetStepIcon(m_nStep);
    return icon ? IconToDib(icon, ICON_KEY, 0) : nullptr;
}

void CGraphicAniIcon::RebuildRegion(int flag) {
    if (flag) MakePointsRelative();  // undoes the loader's addition: the points stay absolute
    m_pRgn.reset();
    m_pPicture.reset();
    // A name that does not lead to a file yet stays; the media pass joins it with the Pictures folder.
    if (!IsMediaFile(m_strAniFile, MediaKind::AnimatedCursor)) return;
    if (!LoadAniFile(m_strAniFile)) {
        m_strAniFile.clear();
        return;
    }
    m_pPicture = StepIconPicture();
    RecalcBounds();
}

void CGraphicAniIcon::LoadPictures(const std::string&, const std::string& picturesFolder) {
    ResolveObjectMedia(*this, PICTURES_FOLDER, picturesFolder);
    m_pPicture.reset();
    if (!m_strAniFile.empty() && !LoadAniFile(m_strAniFile)) m_strAniFile.clear();
    m_pPicture = StepIconPicture();
}

void CGraphicAniIcon::LoadSounds(const std::string&, const std::string& soundsFolder) {
    ResolveObjectMedia(*this, SOUNDS_FOLDER, soundsFolder);
}

void CGraphicAniIcon::SetAngle(HWND wnd, int angle, int force) {
    m_nAngle = angle;
    if (angle == m_nAppliedAngle && !force) return;
    ApplyAngle(wnd, angle, MakeAnglePicture(angle, m_nStep));
}

std::unique_ptr<CDib> CGraphicAniIcon::MakeAnglePicture(int angle, int step) const {
    const CDib* picture = m_reader.GetStepPicture(step);
    return picture ? RotateDib(nullptr, picture, ICON_KEY, angle) : nullptr;
}

std::unique_ptr<CDib> CGraphicAniIcon::ApplyAngle(HWND wnd, int angle, std::unique_ptr<CDib> picture) {
    m_nAngle = angle;
    RECT before{};
    if (wnd) before = InflatedBoundingRect(1);
    // Back at 0 after a turn the box takes the unturned size again: the turned box would keep a margin of
    // CUTOUT_KEY, which the ICON_KEY copy draws as a dark frame.
    const bool resize = picture && (angle != 0 || m_nAppliedAngle != 0);
    if (resize) {
        // The box takes the turned picture's size; its top-left corner stays. The new corners need memory:
        // made before the picture changes, so that a failure leaves the icon as it was.
        SIZE size = PictureSize(picture.get());
        SetCornerPoints(m_rcBounds.left, m_rcBounds.top, size.cx, size.cy);
    }
    std::swap(m_pPicture, picture);
    if (resize) {
        m_pRgn.reset();
        RecalcBounds();
    }
    m_nAppliedAngle = m_nAngle;
    if (wnd) {
        RECT after = InflatedBoundingRect(1), both;
        UnionRect(&both, &before, &after);
        InvalidateNoErase(wnd, both);
    }
    return picture;
}

BOOL CGraphicAniIcon::LoadAniFile(const std::string& name) {
    // Frames keep their own alpha only for an icon that asks for see-through parts.
    BOOL ok = m_reader.Load(name.c_str(), FALSE, m_bTransparent ? TRUE : FALSE);
    m_nStep = 0;
    return ok;
}

void CGraphicAniIcon::ResetFrames(HWND wnd) {
    InvalidateNoErase(wnd, ToRECT(m_rcBounds));
    if (!LoadAniFile(m_strAniFile)) SetCornerPoints(m_rcBounds.left, m_rcBounds.top, 32, 32);
    m_pRgn.reset();
    m_pPicture = StepIconPicture();
    RecalcBounds();
    InvalidateNoErase(wnd, ToRECT(m_rcBounds));
}
