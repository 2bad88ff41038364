/*
 * Builds a default graphic record by laying a few class-specific values over the struct's member
 * initialisers, which stand wherever a case sets nothing.
 */
#include "document/Records.h"

#include "document/FieldInfo.h"

CGraphicObjectRecord MakeGraphicObjectRecord(ArchiveClass cls) {
    CGraphicObjectRecord r;
    r.m_classId = cls;
    switch (cls) {
    case ArchiveClass::GraphicRoundRect:
        r.m_nType = TypeCode::RoundRect;
        break;
    case ArchiveClass::GraphicImage:
        r.m_nKind = ObjectKind::Drawn;
        r.m_nType = TypeCode::Picture;
        r.m_nAlpha = 64;
        // Two corners make m_nCount 4, but the list keeps its 32 slots, the other 28 zero; unused
        // slots are stored in the file too.
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {200, 200}});
        break;
    case ArchiveClass::GraphicText:
        r.m_nKind = ObjectKind::Drawn;
        r.m_nType = TypeCode::Text;
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {200, 200}});
        break;
    case ArchiveClass::ControlButton:
        r.m_nKind = ObjectKind::Button;
        r.m_nType = TypeCode::Button;
        r.m_bBorder = 1;
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {200, 200}});
        break;
    case ArchiveClass::GraphicAniIcon:
        r.m_nKind = ObjectKind::AniIcon;
        r.m_nType = TypeCode::AniIcon;
        r.m_bBorder = 0;
        r.m_nAlpha = 64;
        r.m_pPoints = CQuickListPoint::WithPoints({{0, 0}, {32, 32}});
        break;
    // Any other value, even a non-graphic class such as NodeSpline, is accepted and differs from
    // the base defaults only in m_classId.
    default:
        break;
    }
    return r;
}
