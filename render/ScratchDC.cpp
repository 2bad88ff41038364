#include "render/ScratchDC.h"

#include <atomic>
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

std::atomic<bool> g_shelfOn{true};

Shelf& TheShelf() {
    static Shelf shelf;
    return shelf;
}

// A context that comes back with nothing but the stock bitmap selected. The drawing code puts back what it
// selects or sets with its scopes, and sets the colours and modes each step depends on before it draws; the
// bitmap is what a lender must check, as a bitmap left selected here could not be selected anywhere else.
bool HoldsNoBitmap(HDC dc, HGDIOBJ firstBitmap) { return GetCurrentObject(dc, OBJ_BITMAP) == firstBitmap; }

}  // namespace

CScratchDC::CScratchDC(HDC like) {
    if (g_shelfOn.load() && GetDeviceCaps(like, TECHNOLOGY) == DT_RASDISPLAY) {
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
        // The one mode the drawing code sets without putting it back (it sets it before each stretch).
        SetStretchBltMode(m_dc, BLACKONWHITE);
        Shelf& shelf = TheShelf();
        const CriticalSection::Lock lock(shelf.guard);
        if (shelf.contexts.size() < kShelfSize && HoldsNoBitmap(m_dc, shelf.firstBitmap)) {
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

void UseScratchShelfForTest(bool on) {
    FreeScratchDCs();
    g_shelfOn.store(on);
}
