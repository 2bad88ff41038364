// One screen at run time: the stored description of its window, its objects in drawing order (owned)
// and its loaded background picture.
#pragma once
#include <windows.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/Records.h"
#include "base/Handles.h"
#include "objects/GraphicObject.h"

class CControlButton;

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

    // The lock of the objects. While the screen shows (see CLiveScreen), animation workers move, turn,
    // hide and re-order its objects under it, and every reader holds it; the operations below that walk or
    // change the objects assert so while the screen is live (a failed check is reported to the lock-check
    // handler of base/Handles.h, which the tests turn into a failure).
    CriticalSection& ObjectLock() const { return m_csObjects; }
    void AssertObjectAccess(const char* what) const {
        if (m_nLive.load() > 0) m_csObjects.AssertHeld(what);
    }
    // A window starts or stops showing the screen (two windows may show it while one follows the other).
    void MarkLive(bool live) { m_nLive += live ? 1 : -1; }

    // Keyboard order of the buttons (kind 3): list order, wrapping round at either end.
    CGraphicObject* FirstButton() const;
    CGraphicObject* NextButton(const CGraphicObject* button) const;
    CGraphicObject* PrevButton(const CGraphicObject* button) const;
    // The topmost button under `pt` (client coordinates): objects of kind 3 tried from the last drawn to
    // the first; whether a button is visible does not matter. Null when there is none.
    CControlButton* ButtonAt(POINT pt) const;
    // The first object whose m_nID is `id`, or null.
    CGraphicObject* FindObjectByID(int id) const;
    // Clears m_bVisible of every pop-up object (kind 4).
    void HidePopups();
    // The window region of a shaped screen, in client coordinates, from its region parts (kind 1) in list
    // order; null when the screen has no region part. `client` is the rectangle a first cut-out part is
    // cut from.
    UniqueRgn BuildWindowRegion(const RECT& client) const;
    // The client size the screen asks for: its background picture's size when it takes its size from the
    // picture (nothing when it has no picture: the size stays as it is), otherwise its m_rcWindow's size.
    std::optional<SIZE> ClientSize() const;
    // The background picture's palette, or null.
    HPALETTE Palette() const;
    // The index of `object` in the drawing order, or -1.
    int IndexOf(const CGraphicObject* object) const;

    std::vector<std::unique_ptr<CGraphicObject>> m_listObjects;  // drawing order
    std::unique_ptr<CDib> m_pBackground;
    std::string m_strFolder;  // the project folder, set by the media pass

private:
    mutable CriticalSection m_csObjects;
    std::atomic<int> m_nLive{0};
};
