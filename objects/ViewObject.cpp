/*
 * Keeps one screen's objects in a single list whose order serves both drawing and keyboard
 * movement between buttons. The constructor builds the objects from the stored record,
 * ResolveMedia then loads what they and the screen need, and RecordHomePlaces notes where the
 * movable pictures start. The lookups hand out borrowed pointers, since the list keeps ownership.
 * They and the other list operations meant for a live screen first check that the caller holds the
 * object lock, while the loading passes and ReleasePaintCaches make no such check.
 */
#include "objects/ViewObject.h"

#include "document/FieldInfo.h"
#include "document/MediaTable.h"
#include "objects/ControlButton.h"
#include "objects/Coordinates.h"
#include "render/Dib.h"

CViewObject::CViewObject(const CViewObjectRecord& record) : CViewObjectFields(record) {
    // The clamp works on this screen's own copy of the fields, so the record passed in stays as it
    // was read.
    ClampFileCoordinates(static_cast<CViewObjectFields&>(*this));
    m_listObjects.reserve(record.m_listObjects.size());
    // Objects are appended in record order, which becomes the drawing order that the index-based
    // methods rely on.
    for (const CGraphicObjectRecord& object : record.m_listObjects) m_listObjects.push_back(CreateGraphicObject(object));
}

CViewObject::~CViewObject() = default;

void CViewObject::ResolveMedia(const std::string& projectFolder) {
    m_strFolder = projectFolder;
    const std::string pictures = MediaFolder(projectFolder, PICTURES_FOLDER);
    const std::string texts = MediaFolder(projectFolder, TEXTS_FOLDER);
    const std::string sounds = MediaFolder(projectFolder, SOUNDS_FOLDER);
    const std::string cursors = MediaFolder(projectFolder, CURSORS_FOLDER);

    for (auto& object : m_listObjects) {
        object->LoadPictures(projectFolder, pictures);
        object->LoadTexts(projectFolder, texts);
        object->LoadSounds(projectFolder, sounds);
        object->LoadCursors(projectFolder, cursors);
    }

    // The table holds member pointers, so one loop handles each listed name. It has to run before
    // the background is loaded, because that load reads m_strBackground.
    for (const ScreenMediaField& f : ScreenMediaFields())
        ResolveMediaName(this->*f.name, MediaFolder(projectFolder, f.folder), f.kind);

    // A background that exists but cannot be decoded keeps its name and simply has no picture.
    m_pBackground = LoadPictureFile(m_strBackground, 0, 0);
    // Without a decoded picture the stored rectangle stays. A 640 by 480 picture gives 0, 0, 640,
    // 480, which also drops the stored left and top.
    if (m_pBackground && m_bSizeFromPicture) {
        SIZE size = PictureSize(m_pBackground.get());
        m_rcWindow = Rect{0, 0, int32_t(size.cx), int32_t(size.cy)};
    }
}

// Call this before anything moves or re-orders the objects: it takes the present bounds and list
// index as home. Objects of other types are skipped and their home fields left alone.
void CViewObject::RecordHomePlaces() {
    for (size_t i = 0; i < m_listObjects.size(); ++i) {
        CGraphicObject& object = *m_listObjects[i];
        if (object.m_nType != TypeCode::Picture && object.m_nType != TypeCode::AniIcon) continue;
        object.m_rcHome = ToRECT(object.m_rcBounds);
        object.m_ptHome = POINT{object.m_rcBounds.left, object.m_rcBounds.top};
        object.m_nHomeIndex = int(i);
        object.m_bAtHome = TRUE;
    }
}

int CViewObject::IndexOf(const CGraphicObject* object) const {
    AssertObjectAccess("IndexOf");
    for (size_t i = 0; i < m_listObjects.size(); ++i)
        if (m_listObjects[i].get() == object) return int(i);
    return -1;
}

void CViewObject::ReleasePaintCaches() {
    for (auto& object : m_listObjects) object->ReleasePaintCache();
}

CGraphicObject* CViewObject::FirstButton() const {
    AssertObjectAccess("FirstButton");
    for (const auto& object : m_listObjects)
        if (object->m_nKind == ObjectKind::Button) return object.get();
    return nullptr;
}

CGraphicObject* CViewObject::NextButton(const CGraphicObject* button) const {
    AssertObjectAccess("NextButton");
    const int n = int(m_listObjects.size());
    const int start = IndexOf(button);
    // A button that is not in the list leads to the first one. An empty list also leaves here, so
    // the modulo below never divides by 0.
    if (start < 0) return FirstButton();
    // Running up to n tries the starting button last, so a lone button is its own successor. With
    // n = 5 and start = 3 the order is 4, 0, 1, 2, 3.
    for (int step = 1; step <= n; ++step) {
        CGraphicObject* object = m_listObjects[size_t((start + step) % n)].get();
        if (object->m_nKind == ObjectKind::Button) return object;
    }
    return nullptr;
}

CGraphicObject* CViewObject::PrevButton(const CGraphicObject* button) const {
    AssertObjectAccess("PrevButton");
    const int n = int(m_listObjects.size());
    const int start = IndexOf(button);
    if (start < 0) return FirstButton();
    for (int step = 1; step <= n; ++step) {
        // Adding n keeps the index from going negative: n = 5, start = 1, step = 3 gives (1 - 3 +
        // 5) % 5 = 3. At step n the term step % n is 0, which lands on the start again.
        CGraphicObject* object = m_listObjects[size_t((start - step % n + n) % n)].get();
        if (object->m_nKind == ObjectKind::Button) return object;
    }
    return nullptr;
}

CControlButton* CViewObject::ButtonAt(POINT pt) const {
    AssertObjectAccess("ButtonAt");
    // Later objects are drawn over earlier ones, so where buttons overlap the first hit from the
    // back is the one on top.
    for (auto it = m_listObjects.rbegin(); it != m_listObjects.rend(); ++it) {
        CControlButton* button = AsButton(it->get());
        if (button && button->HitTest(&pt) == 1) return button;
    }
    return nullptr;
}

CGraphicObject* CViewObject::FindObjectByID(int id) const {
    AssertObjectAccess("FindObjectByID");
    for (const auto& object : m_listObjects)
        if (object->m_nID == id) return object.get();
    return nullptr;
}

void CViewObject::HidePopups() {
    AssertObjectAccess("HidePopups");
    for (auto& object : m_listObjects)
        if (object->m_nKind == ObjectKind::Popup) object->m_bVisible = FALSE;
}

UniqueRgn CViewObject::BuildWindowRegion(const RECT& client) const {
    AssertObjectAccess("BuildWindowRegion");
    UniqueRgn result;
    for (const auto& object : m_listObjects) {
        if (object->m_nKind != ObjectKind::Region) continue;
        // Once a region exists, each further part is applied to the result so far, so the list
        // order of the parts can change the final shape.
        if (result) {
            object->AddToRegion(result.get());
        } else if (object->m_nRegionMode == 1) {
            // A first part in mode 1 supplies the starting shape itself, and `client` is not used.
            object->CopyRegionTo(result);
        } else {
            // A first part that cuts out starts from the whole client area.
            result.reset(CreateRectRgnIndirect(&client));
            object->AddToRegion(result.get());
        }
    }
    return result;
}

std::optional<SIZE> CViewObject::ClientSize() const {
    if (m_bSizeFromPicture) {
        if (!m_pBackground) return std::nullopt;
        return PictureSize(m_pBackground.get());
    }
    // The stored rectangle need not start at 0, hence the differences: left 10 and right 650 give
    // a width of 640.
    return SIZE{m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top};
}

HPALETTE CViewObject::Palette() const { return m_pBackground ? m_pBackground->GetPalette() : nullptr; }
