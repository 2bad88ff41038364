/*
 * Keeps a button's three looks and its bounds in step with its files and current state. The
 * picture loops reach the numbered members through State, and RebuildRegion and SetState both
 * refresh the text, then the bounds. Points stay relative between calls, but RecalcBounds works on
 * absolute ones, so RebuildRegion must be entered with absolute points, while SetState converts
 * them itself.
 */
#include "objects/ControlButton.h"

#include "document/FieldInfo.h"

#include <cstdlib>

#include "document/MediaTable.h"

// The result holds references, so resetting a picture, clearing a file name or setting a key
// through it changes the button itself. A state other than 2 or 3 gets the first look.
CControlButton::StatePicture CControlButton::State(int state) {
    switch (state) {
        case 2: return {m_strPicture2, m_pPicture2, m_bTransparent2, m_bKeyFromPicture2, m_crTransparent2};
        case 3: return {m_strPicture3, m_pPicture3, m_bTransparent3, m_bKeyFromPicture3, m_crTransparent3};
        default: return {m_strPicture, m_pPicture, m_bTransparent, m_bKeyFromPicture, m_crTransparent};
    }
}

void CControlButton::RecalcBounds() {
    POINT a, b;
    if (CornerPoints(a, b) && m_bSizeFromPicture && m_pPicture) {
        SIZE size = PictureSize(m_pPicture.get());
        // With the first corner at (10, 20) and a 100 by 40 picture, the last point becomes (110,
        // 60), wherever it was before.
        b = {a.x + std::abs(size.cx), a.y + std::abs(size.cy)};
        m_pPoints.SetPoint(PointCount() - 1, {b.x, b.y});
    }
    BoundsFromCornerPoints();
}

void CControlButton::RebuildRegion(int) {
    m_pRgn.reset();
    LoadTextContent();
    for (int state = 1; state <= 3; ++state) {
        StatePicture s = State(state);
        s.picture.reset();
        if (IsMediaFile(s.file, MediaKind::Picture)) {
            s.picture = LoadPictureFile(s.file, 0, 0, s.transparent != 0);
            // A name whose picture fails to load is dropped, so the state counts as having no
            // picture.
            if (!s.picture) s.file.clear();
        }
    }
    RecalcBounds();
    MakePointsRelative();
}

void CControlButton::LoadPictures(const std::string&, const std::string& picturesFolder) {
    ResolveObjectMedia(*this, PICTURES_FOLDER, picturesFolder);
    for (int state = 1; state <= 3; ++state) {
        StatePicture s = State(state);
        s.picture.reset();
        if (s.file.empty()) continue;
        // A state that asks for see-through parts keeps its picture's own alpha.
        s.picture = LoadPictureFile(s.file, 0, 0, s.transparent != 0);
        if (!s.picture)
            s.file.clear();
        else if (s.transparent && s.keyFromPicture)
            s.key = PictureColorAt(s.file, 0, 0);
    }
}

void CControlButton::LoadSounds(const std::string&, const std::string& soundsFolder) {
    ResolveObjectMedia(*this, SOUNDS_FOLDER, soundsFolder);
}

void CControlButton::LoadCursors(const std::string&, const std::string& cursorsFolder) {
    ResolveObjectMedia(*this, CURSORS_FOLDER, cursorsFolder);
}

void CControlButton::SetState(HWND wnd, int state, BOOL force) {
    if (state == m_nState && !force) return;
    // The old bounds are invalidated before RecalcBounds can change them; otherwise a shrinking
    // button would leave its former edges on screen.
    InvalidateNoErase(wnd, ToRECT(m_rcBounds));
    m_nState = state;
    MakePointsAbsolute();
    m_pRgn.reset();
    LoadTextContent();
    RecalcBounds();
    MakePointsRelative();
    InvalidateNoErase(wnd, ToRECT(m_rcBounds));
}

CControlButton* AsButton(CGraphicObject* object) {
    // The kind is read from the file: an object of another class may claim it.
    if (!object || object->m_nKind != ObjectKind::Button) return nullptr;
    return dynamic_cast<CControlButton*>(object);
}
