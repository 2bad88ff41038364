#include "screen/ScreenPaint.h"

#include "document/ViewObject.h"
#include "objects/GraphicObject.h"
#include "render/Dib.h"
#include "render/Effects.h"

void DrawKinds(const CViewObject& screen, unsigned kinds, HDC dc) {
    for (const auto& object : screen.m_listObjects)
        if ((KindBit(object->m_nKind) & kinds) && object->m_bVisible) object->Draw(dc);
}

void PaintScreen(const CViewObject& screen, HDC dc, const RECT& clip, HWND wnd) {
    FillScreenGradient(screen, dc, wnd);
    if (screen.m_pBackground) screen.m_pBackground->Paint(dc, &clip, &clip);
    DrawKinds(screen, DRAW_PLAIN_BUTTONS_ICONS, dc);
    DrawKinds(screen, DRAW_POPUPS, dc);
}

std::optional<SIZE> ScreenClientSize(const CViewObject& screen) {
    if (screen.m_bSizeFromPicture) {
        if (!screen.m_pBackground) return std::nullopt;
        return PictureSize(screen.m_pBackground.get());
    }
    return SIZE{screen.m_rcWindow.right - screen.m_rcWindow.left, screen.m_rcWindow.bottom - screen.m_rcWindow.top};
}

UniqueRgn BuildWindowRegion(const CViewObject& screen, const RECT& client) {
    UniqueRgn result;
    for (const auto& object : screen.m_listObjects) {
        if (object->m_nKind != 1) continue;
        if (result) {
            object->AddToRegion(result.get());
        } else if (object->m_nRegionMode == 1) {
            object->CopyRegionTo(result);
        } else {
            // A first part that cuts out starts from the whole client area.
            result.reset(CreateRectRgnIndirect(&client));
            object->AddToRegion(result.get());
        }
    }
    return result;
}

void HidePopups(CViewObject& screen) {
    for (auto& object : screen.m_listObjects)
        if (object->m_nKind == 4) object->m_bVisible = FALSE;
}

CGraphicObject* FindObjectByID(const CViewObject& screen, int id) {
    for (const auto& object : screen.m_listObjects)
        if (object->m_nID == id) return object.get();
    return nullptr;
}

HPALETTE ScreenPalette(const CViewObject& screen) {
    return screen.m_pBackground ? screen.m_pBackground->GetPalette() : nullptr;
}
