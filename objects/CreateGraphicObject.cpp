// The runtime object for a record, given its region and bounds the way the project loader does it.
#include <utility>

#include "objects/ControlButton.h"
#include "objects/GraphicAniIcon.h"
#include "objects/GraphicImage.h"
#include "objects/GraphicSpline.h"
#include "objects/GraphicText.h"
#include "objects/Shapes.h"

namespace {

std::unique_ptr<CGraphicObject> MakeObject(const CGraphicObjectRecord& r) {
    switch (r.m_classId) {
        case ArchiveClass::GraphicRectangle: return std::make_unique<CGraphicRectangle>(r);
        case ArchiveClass::GraphicRoundRect: return std::make_unique<CGraphicRoundRect>(r);
        case ArchiveClass::GraphicEllipse: return std::make_unique<CGraphicEllipse>(r);
        case ArchiveClass::GraphicCircle: return std::make_unique<CGraphicCircle>(r);
        case ArchiveClass::GraphicCircleBy3P: return std::make_unique<CGraphicCircleBy3P>(r);
        case ArchiveClass::GraphicPolygon: return std::make_unique<CGraphicPolygon>(r);
        case ArchiveClass::GraphicImage: return std::make_unique<CGraphicImage>(r);
        case ArchiveClass::GraphicText: return std::make_unique<CGraphicText>(r);
        case ArchiveClass::ControlButton: return std::make_unique<CControlButton>(r);
        case ArchiveClass::GraphicSpline: return std::make_unique<CGraphicSpline>(r);
        case ArchiveClass::GraphicAniIcon: return std::make_unique<CGraphicAniIcon>(r);
        default: return std::make_unique<CGraphicObject>(r);
    }
}

}  // namespace

std::unique_ptr<CGraphicObject> CreateGraphicObject(const CGraphicObjectRecord& record) {
    std::unique_ptr<CGraphicObject> object = MakeObject(record);
    object->MakePointsAbsolute();

    // In the file the first rebuild runs in the middle of the record: the animation file name and the
    // spline's nodes are read only after it, so it sees them empty.
    std::string aniFile = std::exchange(object->m_strAniFile, std::string());
    auto* spline = dynamic_cast<CGraphicSpline*>(object.get());
    std::vector<CNodeSpline> nodes;
    if (spline) nodes = std::exchange(spline->m_pNodes, {});

    object->RebuildRegion(1);

    object->m_strAniFile = std::move(aniFile);
    if (spline) {
        spline->m_pNodes = std::move(nodes);
        spline->RebuildRegion(0);
    }
    return object;
}
