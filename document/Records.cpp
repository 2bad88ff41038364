#include "document/Records.h"

CGraphicObjectRecord MakeGraphicObjectRecord(ArchiveClass cls) {
    CGraphicObjectRecord r;
    r.m_classId = cls;
    switch (cls) {
    case ArchiveClass::GraphicRoundRect:
        r.m_nType = 2;
        break;
    case ArchiveClass::GraphicImage:
        r.m_nKind = 2;
        r.m_nType = 7;
        r.m_nAlpha = 64;
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {200, 200}});
        break;
    case ArchiveClass::GraphicText:
        r.m_nKind = 2;
        r.m_nType = 8;
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {200, 200}});
        break;
    case ArchiveClass::ControlButton:
        r.m_nKind = 3;
        r.m_nType = 9;
        r.m_bBorder = 1;
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {200, 200}});
        break;
    case ArchiveClass::GraphicAniIcon:
        r.m_nKind = 6;
        r.m_nType = 11;
        r.m_bBorder = 0;
        r.m_nAlpha = 64;
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {32, 32}});
        break;
    default:
        break;
    }
    return r;
}
