#include "render/ScratchDC.h"

#include <vector>

#include "base/Handles.h"

namespace {

// At most this many contexts wait on the shelf: as many as one object's drawing holds at once, and a few more.
constexpr size_t kShelfSize = 8;

struct Shelf {
    CriticalSection guard;
    std::vector<HDC> contexts;
    HGDIOBJ firstBitmap = nullptr;  // the 1 by 1 stock bitmap a new memory context holds
};

Shelf& TheShelf() {
    static Shelf shelf;
    return shelf;
}

// A context that comes back as it was lent: nothing but the stock bitmap, font, pen and brush selected, and the
// colours and modes a new context has.
bool InFirstState(HDC dc, HGDIOBJ firstBitmap) {
    return GetCurrentObject(dc, OBJ_BITMAP) == firstBitmap &&
           GetCurrentObject(dc, OBJ_FONT) == GetStockObject(SYSTEM_FONT) &&
           GetCurrentObject(dc, OBJ_PEN) == GetStockObject(BLACK_PEN) &&
           GetCurrentObject(dc, OBJ_BRUSH) == GetStockObject(WHITE_BRUSH) &&
           GetCurrentObject(dc, OBJ_PAL) == GetStockObject(DEFAULT_PALETTE) && GetTextColor(dc) == RGB(0, 0, 0) &&
           GetBkColor(dc) == RGB(255, 255, 255) && GetBkMode(dc) == OPAQUE && GetROP2(dc) == R2_COPYPEN &&
           GetMapMode(dc) == MM_TEXT;
}

}  // namespace

CScratchDC::CScratchDC(HDC like) {
    if (GetDeviceCaps(like, TECHNOLOGY) == DT_RASDISPLAY) {
        Shelf& shelf = TheShelf();
        {
            const CriticalSection::Lock lock(shelf.guard);
            if (!shelf.contexts.empty()) {
                m_dc = shelf.contexts.back();
                shelf.contexts.pop_back();
            }
        }
        m_shelved = true;
    }
    if (m_dc) return;
    m_dc = CreateCompatibleDC(like);
    if (m_dc && m_shelved) {
        Shelf& shelf = TheShelf();
        const CriticalSection::Lock lock(shelf.guard);
        if (!shelf.firstBitmap) shelf.firstBitmap = GetCurrentObject(m_dc, OBJ_BITMAP);
    }
}

CScratchDC::~CScratchDC() {
    if (!m_dc) return;
    if (m_shelved) {
        // The one mode the drawing code sets without putting it back: the stretch mode, set before each stretch.
        SetStretchBltMode(m_dc, BLACKONWHITE);
        Shelf& shelf = TheShelf();
        const CriticalSection::Lock lock(shelf.guard);
        if (shelf.contexts.size() < kShelfSize && InFirstState(m_dc, shelf.firstBitmap)) {
            shelf.contexts.push_back(m_dc);
            return;
        }
    }
    DeleteDC(m_dc);
}

void FreeScratchDCs() {
    Shelf& shelf = TheShelf();
    const CriticalSection::Lock lock(shelf.guard);
    for (HDC dc : shelf.contexts) DeleteDC(dc);
    shelf.contexts.clear();
}
