#include "objects/GraphicObject.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "base/Handles.h"
#include "objects/Coordinates.h"
#include "objects/ObjectBox.h"

namespace {

// The changes noted per window; few windows live at once (a screen and the one it replaces), so a short list.
// Guarded by its own lock, taken for a few instructions and never while another lock is sought, so workers
// holding the animation lock may note changes.
struct ContentChanges {
    CriticalSection lock;
    std::vector<std::pair<HWND, RECT>> boxes;
    // The open batches: the thread, its window and the box invalidated so far (empty: nothing yet).
    struct Batch {
        DWORD thread;
        HWND wnd;
        RECT box;
    };
    std::vector<Batch> batches;
};

ContentChanges g_changes;  // made at start-up, before any thread but the first runs

ContentChanges& Changes() { return g_changes; }

// With the lock held: `rc` (not empty) noted for `wnd`.
void NoteLocked(ContentChanges& changes, HWND wnd, const RECT& rc) {
    for (auto& [w, box] : changes.boxes)
        if (w == wnd) {
            UnionRect(&box, &box, &rc);
            return;
        }
    changes.boxes.emplace_back(wnd, rc);
}

// With the lock held: true when the calling thread has a batch open for `wnd`, which then takes `rc` (the
// newest such batch: batches nest).
bool GatherLocked(ContentChanges& changes, HWND wnd, const RECT& rc) {
    const DWORD thread = GetCurrentThreadId();
    for (auto it = changes.batches.rbegin(); it != changes.batches.rend(); ++it)
        if (it->thread == thread && it->wnd == wnd) {
            if (rc.left < rc.right && rc.top < rc.bottom) UnionRect(&it->box, &it->box, &rc);
            return true;
        }
    return false;
}

}  // namespace

void NoteContentChange(HWND wnd, const RECT& rc) {
    if (!wnd || rc.left >= rc.right || rc.top >= rc.bottom) return;
    ContentChanges& changes = Changes();
    CriticalSection::Lock lock(changes.lock);
    NoteLocked(changes, wnd, rc);
}

void NoteWholeContentChange(HWND wnd) {
    // Far beyond any client area (coordinates are clamped to 16 bits), and cut to it by the paint.
    NoteContentChange(wnd, RECT{-0x40000000, -0x40000000, 0x40000000, 0x40000000});
}

bool TakeContentChanges(HWND wnd, RECT& box) {
    ContentChanges& changes = Changes();
    CriticalSection::Lock lock(changes.lock);
    for (auto it = changes.boxes.begin(); it != changes.boxes.end(); ++it)
        if (it->first == wnd) {
            box = it->second;
            changes.boxes.erase(it);
            return true;
        }
    return false;
}

void ForgetContentChanges(HWND wnd) {
    RECT ignored;
    TakeContentChanges(wnd, ignored);
}

void InvalidateNoErase(HWND wnd, const RECT& rc) {
    // InvalidateRect with a null window would repaint every window of the desktop.
    if (!wnd) return;
    {
        ContentChanges& changes = Changes();
        CriticalSection::Lock lock(changes.lock);
        if (rc.left < rc.right && rc.top < rc.bottom) NoteLocked(changes, wnd, rc);
        if (GatherLocked(changes, wnd, rc)) return;
    }
    InvalidateRect(wnd, &rc, FALSE);
}

InvalidationBatch::InvalidationBatch(HWND wnd) : m_hWnd(wnd) {
    if (!m_hWnd) return;
    ContentChanges& changes = Changes();
    CriticalSection::Lock lock(changes.lock);
    changes.batches.push_back({GetCurrentThreadId(), m_hWnd, RECT{}});
}

InvalidationBatch::~InvalidationBatch() {
    if (!m_hWnd) return;
    RECT box{};
    {
        ContentChanges& changes = Changes();
        CriticalSection::Lock lock(changes.lock);
        const DWORD thread = GetCurrentThreadId();
        // The newest of this thread's batches for the window is this one.
        for (auto it = changes.batches.rbegin(); it != changes.batches.rend(); ++it)
            if (it->thread == thread && it->wnd == m_hWnd) {
                box = it->box;
                changes.batches.erase(std::next(it).base());
                break;
            }
        // Its changes are noted already; an outer batch of the same window takes the box over.
        if (box.left >= box.right || box.top >= box.bottom || GatherLocked(changes, m_hWnd, box)) return;
    }
    InvalidateRect(m_hWnd, &box, FALSE);
}

CGraphicObject::CGraphicObject(const CGraphicObjectRecord& record) : CGraphicObjectRecord(record) {
    ClampFileCoordinates(*this);
}

CGraphicObject::~CGraphicObject() = default;

void CGraphicObject::RecalcBounds() {}

void CGraphicObject::Draw(HDC) {}

void CGraphicObject::GetBoundingRect(RECT* rc) const {
    RECT r = ToRECT(PointsBox(*this));
    OffsetRect(&r, m_rcBounds.left, m_rcBounds.top);
    *rc = r;  // already normalised: left/top are minima, right/bottom maxima
}

void CGraphicObject::Invalidate(HWND wnd) { InvalidateNoErase(wnd, InflatedBoundingRect(2)); }

int CGraphicObject::HitTest(const POINT* pt) { return RegionHitTest(pt); }

void CGraphicObject::MoveBy(HWND wnd, int dx, int dy) { RegionMove(wnd, dx, dy, false); }

void CGraphicObject::RebuildRegion(int) {}

void CGraphicObject::LoadPictures(const std::string&, const std::string&) {}
void CGraphicObject::LoadTexts(const std::string&, const std::string&) {}
void CGraphicObject::LoadSounds(const std::string&, const std::string&) {}
void CGraphicObject::LoadCursors(const std::string&, const std::string&) {}

void CGraphicObject::MakePointsAbsolute() { OffsetPoints(m_rcBounds.left, m_rcBounds.top); }

void CGraphicObject::SetAngle(HWND, int angle, int) { m_nAngle = angle; }

std::unique_ptr<CDib> CGraphicObject::ApplyAngle(HWND, int angle, std::unique_ptr<CDib> picture) {
    m_nAngle = angle;
    return picture;
}

void CGraphicObject::AddToRegion(HRGN rgn) const {
    // An object without a region adds nothing and cuts nothing.
    if (!rgn || !m_pRgn) return;
    CombineRgn(rgn, rgn, m_pRgn.get(), m_nRegionMode == 1 ? RGN_OR : RGN_DIFF);
}

void CGraphicObject::CopyRegionTo(UniqueRgn& rgn) const {
    if (!rgn) rgn.reset(CreateRectRgn(0, 0, 2, 2));
    if (!rgn) return;
    if (m_pRgn)
        CombineRgn(rgn.get(), m_pRgn.get(), nullptr, RGN_COPY);
    else
        SetRectRgn(rgn.get(), 0, 0, 0, 0);  // no region: an exact copy of nothing
}

void CGraphicObject::GetAppearance(CAppearance& a, int state) const {
    switch (state) {
        case 1:
            a = {m_strPicture, m_bBorder, m_bTransparent, m_bKeyFromPicture, m_bKeyThenBlend, m_crTransparent,
                 m_crBorder, m_nAlpha, m_bSizeFromPicture, m_pPicture.get()};
            break;
        case 2:
            a = {m_strPicture2, m_bBorder2, m_bTransparent2, m_bKeyFromPicture2, m_bKeyThenBlend2, m_crTransparent2,
                 m_crBorder2, m_nAlpha2, m_bSizeFromPicture, m_pPicture2.get()};
            break;
        case 3:
            a = {m_strPicture3, m_bBorder3, m_bTransparent3, m_bKeyFromPicture3, m_bKeyThenBlend3, m_crTransparent3,
                 m_crBorder3, m_nAlpha3, m_bSizeFromPicture, m_pPicture3.get()};
            break;
        default:
            break;
    }
}

POINT CGraphicObject::PointAt(int i) const {
    Point p = m_pPoints.GetPoint(i);
    return POINT{p.x, p.y};
}

void CGraphicObject::OffsetPoints(int dx, int dy) {
    // Whole points only: an odd last value is not a coordinate pair.
    for (int i = 0, n = PointCount(); i < n; ++i) {
        Point p = m_pPoints.GetPoint(i);
        m_pPoints.SetPoint(i, {p.x + dx, p.y + dy});
    }
}

void CGraphicObject::MakePointsRelative() { OffsetPoints(-m_rcBounds.left, -m_rcBounds.top); }

bool CGraphicObject::CornerPoints(POINT& a, POINT& b) const {
    const int n = PointCount();
    if (n < 2) {
        a = b = POINT{0, 0};
        return false;
    }
    a = PointAt(n - 2);
    b = PointAt(n - 1);
    return true;
}

void CGraphicObject::SetCornerPoints(int left, int top, int w, int h) {
    // A list of two corners as made below is rewritten in place: a turn at every step of a path then needs no
    // memory here (the result is the same list).
    const std::vector<int32_t>& slots = m_pPoints.m_pData;
    if (m_pPoints.m_nCount == 4 && slots.size() == size_t(CQuickListPoint::DEFAULT_CAPACITY) &&
        std::all_of(slots.begin() + 4, slots.end(), [](int32_t v) { return v == 0; })) {
        m_pPoints.SetPoint(0, {left, top});
        m_pPoints.SetPoint(1, {left + w, top + h});
        return;
    }
    m_pPoints = CQuickListPoint::WithPoints({{left, top}, {left + w, top + h}});
}

void CGraphicObject::AttachRegion(HRGN rgn) {
    if (!rgn) rgn = CreateRectRgn(0, 0, 0, 0);
    m_pRgn.reset(rgn);
}

void CGraphicObject::BoundsFromRegion(int grow) {
    RECT box{0, 0, 0, 0};
    if (m_pRgn) GetRgnBox(m_pRgn.get(), &box);
    box.right += grow;
    box.bottom += grow;
    m_rcBounds = ToRect(box);
}

void CGraphicObject::BoundsFromCornerPoints() { m_rcBounds = CornerBox(*this); }

RECT CGraphicObject::InflatedBoundingRect(int margin) const {
    RECT rc;
    GetBoundingRect(&rc);
    InflateRect(&rc, margin, margin);
    return rc;
}

void CGraphicObject::RegionMove(HWND wnd, int dx, int dy, bool boundsFromRegion) {
    RECT before = InflatedBoundingRect(1);
    if (m_pRgn) OffsetRgn(m_pRgn.get(), dx, dy);
    if (boundsFromRegion)
        BoundsFromRegion(0);
    else
        RecalcBounds();
    if (wnd) {
        RECT after = InflatedBoundingRect(1), both;
        UnionRect(&both, &before, &after);
        InvalidateNoErase(wnd, both);
    }
}

void CGraphicObject::TwoStepMove(HWND wnd, int dx, int dy) {
    if (wnd) Invalidate(wnd);
    if (m_pRgn) OffsetRgn(m_pRgn.get(), dx, dy);
    RecalcBounds();
    if (wnd) Invalidate(wnd);
}

void CGraphicObject::BoundsMove(HWND wnd, int dx, int dy) {
    RECT before = InflatedBoundingRect(1);
    m_rcBounds.left += dx;
    m_rcBounds.right += dx;
    m_rcBounds.top += dy;
    m_rcBounds.bottom += dy;
    if (wnd) {
        RECT after = InflatedBoundingRect(1), both;
        UnionRect(&both, &before, &after);
        InvalidateNoErase(wnd, both);
    }
}

int CGraphicObject::RegionHitTest(const POINT* pt) const {
    return (pt && m_pRgn && PtInRegion(m_pRgn.get(), pt->x, pt->y)) ? 1 : -1;
}

int CGraphicObject::BoundsHitTest(const POINT* pt) const {
    if (!pt) return -1;
    RECT rc = ToRECT(m_rcBounds);
    return PtInRect(&rc, *pt) ? 1 : -1;
}

std::unique_ptr<CDib> LoadPictureFile(const std::string& name, int angle, COLORREF background, bool keepAlpha,
                                      bool* noMemory) {
    if (noMemory) *noMemory = false;
    if (name.empty()) return nullptr;
    return LoadPicture(name.c_str(), angle, background, keepAlpha, noMemory);
}

SIZE PictureSize(const CDib* picture) {
    SIZE size{0, 0};
    if (picture) {
        int w = 0, h = 0;
        if (picture->GetSize(&w, &h)) size = {w, h};
    }
    return size;
}

COLORREF PictureColorAt(const std::string& name, int x, int y) {
    return COLORREF(GetPictureColor(name.c_str(), x, y));
}
