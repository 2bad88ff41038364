// What the screen benchmarks pick on a demo screen.
#pragma once
#include "document/FieldInfo.h"
#include "objects/GraphicImage.h"
#include "objects/ViewObject.h"

namespace bench {

// The first visible picture object with a picture: the one a benchmark moves and turns as a path would.
inline CGraphicObject* MovablePicture(const CViewObject& screen) {
    for (const auto& object : screen.m_listObjects)
        if (object->m_nKind == ObjectKind::Drawn && object->m_bVisible && object->m_pPicture &&
            dynamic_cast<CGraphicImage*>(object.get()))
            return object.get();
    return nullptr;
}

}  // namespace bench
