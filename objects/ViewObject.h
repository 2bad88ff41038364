// One screen at run time: the stored description of its window, its objects in drawing order (owned)
// and its loaded background picture.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "document/Records.h"
#include "objects/GraphicObject.h"

class CViewObject : public CViewObjectFields {
public:
    // Builds the runtime objects from the records, each given its region and bounds as the loader does.
    explicit CViewObject(const CViewObjectRecord& record);
    ~CViewObject();
    CViewObject(const CViewObject&) = delete;
    CViewObject& operator=(const CViewObject&) = delete;

    // The media pass, once per screen after the whole project is read: every object's passes (pictures,
    // texts, sounds, cursors), then the screen's sounds, background picture and cursor.
    void ResolveMedia(const std::string& projectFolder);

    // Notes where each picture and animated icon stands, so that motion paths can bring them back.
    void RecordHomePlaces();

    // Frees what every object keeps between paints; the next paint makes it again.
    void ReleasePaintCaches();

    // Keyboard order of the buttons (kind 3): list order, wrapping round at either end.
    CGraphicObject* FirstButton() const;
    CGraphicObject* NextButton(const CGraphicObject* button) const;
    CGraphicObject* PrevButton(const CGraphicObject* button) const;

    std::vector<std::unique_ptr<CGraphicObject>> m_listObjects;  // drawing order
    std::unique_ptr<CDib> m_pBackground;
    std::string m_strFolder;  // the project folder, set by the media pass

private:
    int IndexOf(const CGraphicObject* object) const;
};
