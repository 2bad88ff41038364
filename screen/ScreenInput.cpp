/*
 * Finds the button under a point and loads cursor files, answering null when nothing fits.
 */
#include "screen/ScreenInput.h"

#include "document/FieldInfo.h"
#include "document/MediaPaths.h"
#include "objects/ControlButton.h"
#include "objects/ViewObject.h"

CControlButton* AsButton(CGraphicObject* object) {
    // The kind is read from the file: an object of another class may claim it.
    if (!object || object->m_nKind != ObjectKind::Button) return nullptr;
    return dynamic_cast<CControlButton*>(object);
}

CControlButton* ButtonAt(const CViewObject& screen, POINT pt) {
    // Walks the list backwards: objects drawn together are painted in list order, so the last hit
    // is the one on top.
    for (auto it = screen.m_listObjects.rbegin(); it != screen.m_listObjects.rend(); ++it) {
        CControlButton* button = AsButton(it->get());
        if (button && button->HitTest(&pt) == 1) return button;
    }
    return nullptr;
}

UniqueCursor LoadCursorFile(const std::string& file) {
    if (!IsMediaFile(file, MediaKind::Cursor)) return UniqueCursor();
    // Loaded without LR_SHARED, so the handle belongs to the caller and is destroyed with the
    // wrapper.
    return UniqueCursor(static_cast<HCURSOR>(
        LoadImageA(nullptr, file.c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
}
