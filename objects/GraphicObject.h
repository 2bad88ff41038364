// The root of every drawable object on a screen: the stored fields (from its record), its region, its
// pictures and the virtual operations through which screens paint, hit-test, shape windows, resolve
// media and animate objects.
//
// Points are kept relative to the top-left corner of m_rcBounds between operations (the animated icon
// keeps them absolute); operations that need client coordinates add that corner and take the new one off
// again before they return. Hit tests return 1 for a hit and -1 for a miss.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "base/Handles.h"
#include "document/Records.h"
#include "objects/PaintCache.h"
#include "render/Dib.h"

inline RECT ToRECT(const Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
inline Rect ToRect(const RECT& r) { return Rect{int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom)}; }

// One appearance state of an object (1 normal, 2 highlighted, 3 pressed), as the button draws it.
struct CAppearance {
    std::string m_strPicture;
    BOOL m_bBorder = FALSE;
    BOOL m_bTransparent = FALSE;
    BOOL m_bKeyFromPicture = FALSE;
    BOOL m_bKeyThenBlend = FALSE;
    COLORREF m_crTransparent = 0;
    COLORREF m_crBorder = 0;
    int m_nAlpha = 0;
    BOOL m_bSizeFromPicture = FALSE;
    CDib* m_pPicture = nullptr;  // borrowed from the object
};

class CGraphicObject : public CGraphicObjectRecord {
public:
    explicit CGraphicObject(const CGraphicObjectRecord& record);
    virtual ~CGraphicObject();
    CGraphicObject(const CGraphicObject&) = delete;
    CGraphicObject& operator=(const CGraphicObject&) = delete;

    // Virtual operations, in slot order.
    virtual void RecalcBounds();
    virtual void Draw(HDC dc);
    virtual void GetBoundingRect(RECT* rc) const;
    virtual void Invalidate(HWND wnd);
    virtual int HitTest(const POINT* pt);
    virtual void MoveBy(HWND wnd, int dx, int dy);
    // Precondition: the points are absolute. `flag` is 1 from the loader, 0 for the spline's second call.
    virtual void RebuildRegion(int flag);
    virtual void LoadPictures(const std::string& projectFolder, const std::string& picturesFolder);
    virtual void LoadTexts(const std::string& projectFolder, const std::string& textsFolder);
    virtual void LoadSounds(const std::string& projectFolder, const std::string& soundsFolder);
    virtual void LoadCursors(const std::string& projectFolder, const std::string& cursorsFolder);
    virtual void MakePointsAbsolute();
    virtual void SetAngle(HWND wnd, int angle, int flag);

    // Turning in two halves, for animation workers: the picture of `angle` (at `step` for animated icons)
    // made from the object's unchanging sources without touching the object, so that it can be made outside
    // the animation lock; then put in place under the lock, cheaply. Put in place returns the replaced
    // picture, to be freed outside the lock. Objects that keep no turned picture make none.
    virtual std::unique_ptr<CDib> MakeAnglePicture(int angle, int step) const { return nullptr; }
    virtual std::unique_ptr<CDib> ApplyAngle(HWND wnd, int angle, std::unique_ptr<CDib> picture);

    // Combines this object's region into `rgn`: union when m_nRegionMode is 1, otherwise cut out of it.
    void AddToRegion(HRGN rgn) const;
    // Makes `rgn` an exact copy of this object's region, creating it (2 by 2) when it holds none yet.
    void CopyRegionTo(UniqueRgn& rgn) const;
    // Fills `appearance` for state 1, 2 or 3; any other state leaves it as it was.
    void GetAppearance(CAppearance& appearance, int state) const;

    // Frees the images and font kept between paints (objects/PaintCache.h says who guards them).
    void ReleasePaintCache() { m_paintCache.Reset(); }

    UniqueRgn m_pRgn;  // in client coordinates; null for pictures, texts, buttons and animated icons
    std::unique_ptr<CDib> m_pPicture;
    std::unique_ptr<CDib> m_pPicture2;
    std::unique_ptr<CDib> m_pPicture3;
    int m_nAngle = 0;         // last angle asked for through SetAngle
    int m_nAppliedAngle = 0;  // angle the current picture was made at

    // Home place of a movable object (pictures and animated icons), recorded when the screens are
    // prepared; motion paths carry objects away from it and back.
    RECT m_rcHome{};
    POINT m_ptHome{};
    int m_nHomeIndex = 0;
    BOOL m_bAtHome = FALSE;

    CPaintCache m_paintCache;  // read and made by Draw only

protected:
    int PointCount() const { return m_pPoints.PointCount(); }
    POINT PointAt(int i) const;
    void OffsetPoints(int dx, int dy);
    // Takes the top-left corner of m_rcBounds off every point.
    void MakePointsRelative();
    // The point before the last and the last point: the two corners of rectangle-like figures.
    // False (both (0, 0)) with fewer than two points.
    bool CornerPoints(POINT& a, POINT& b) const;
    // Replaces the points by the two corners (left, top) and (left + w, top + h).
    void SetCornerPoints(int left, int top, int w, int h);

    // Takes ownership of a new region; a failed creation leaves an empty region, so that every object
    // that keeps a region always has one.
    void AttachRegion(HRGN rgn);

    // RecalcBounds variants.
    void BoundsFromRegion(int grow);  // region box (+1 for figures drawn without right and bottom edge)
    void BoundsFromCornerPoints();

    // MoveBy variants.
    void RegionMove(HWND wnd, int dx, int dy, bool boundsFromRegion);  // base and rectangle move
    void TwoStepMove(HWND wnd, int dx, int dy);
    void BoundsMove(HWND wnd, int dx, int dy);

    int RegionHitTest(const POINT* pt) const;
    int BoundsHitTest(const POINT* pt) const;

    // The bounding rectangle enlarged by `margin`, for invalidation.
    RECT InflatedBoundingRect(int margin) const;
};

// Pictures as the objects and screens load them: a new picture, or null for an empty name or a file that
// cannot be decoded; the size of a picture ((0, 0) for none); the colour of a file's pixel, or -1.
std::unique_ptr<CDib> LoadPictureFile(const std::string& name, int angle, COLORREF background, bool keepAlpha = false,
                                      bool* noMemory = nullptr);
SIZE PictureSize(const CDib* picture);
COLORREF PictureColorAt(const std::string& name, int x, int y);

// Invalidates `rc` in the window without erasing, and notes it as changed content (see NoteContentChange);
// nothing without a window. Inside an InvalidationBatch of the calling thread for that window, the area is
// noted at once and invalidated when the batch ends.
void InvalidateNoErase(HWND wnd, const RECT& rc);

// Gathers the invalidations the calling thread makes in `wnd` while it lives and makes them as one, of their
// box, when it ends: a path's step hides, turns, moves and shows objects, and each invalidation is a trip to
// the system. A paint draws the box of what it is asked for anyway, so the box repaints nothing more.
class InvalidationBatch {
public:
    explicit InvalidationBatch(HWND wnd);
    ~InvalidationBatch();
    InvalidationBatch(const InvalidationBatch&) = delete;
    InvalidationBatch& operator=(const InvalidationBatch&) = delete;

private:
    HWND m_hWnd;
};

// What a window shows changed in `rc`: a window that keeps its composed picture draws that area again at its
// next paint, while a paint the system asks for (a part uncovered) copies the kept picture. Every change of
// what is drawn is noted here before the window is invalidated; any thread may call it.
void NoteContentChange(HWND wnd, const RECT& rc);
void NoteWholeContentChange(HWND wnd);
// The box of the changes noted for the window since the last call, taken away; false when there were none.
bool TakeContentChanges(HWND wnd, RECT& box);
// Drops what was noted for a window that ends.
void ForgetContentChanges(HWND wnd);

// Makes the runtime object of a record's class and gives it its region and bounds as the loader does
// after reading the object: points made absolute, RebuildRegion(1) in the state the file had at that
// moment, and the spline's second RebuildRegion(0) once its nodes are in place.
std::unique_ptr<CGraphicObject> CreateGraphicObject(const CGraphicObjectRecord& record);
