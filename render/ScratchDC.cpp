#include "render/ScratchDC.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <vector>

#include "base/Handles.h"

namespace {

// At most this many contexts wait on the shelf: as many as one object's drawing holds at once, and a few more.
constexpr size_t kShelfSize = 8;

// At most this many one-step sections wait: a screen's texts and buttons are mostly of a few sizes.
constexpr size_t kSectionShelfSize = 4;

struct Section {
    HBITMAP bitmap;
    int width, height;
};

struct Shelf {
    CriticalSection guard;
    std::vector<HDC> contexts;
    // What a new memory context holds: the 1 by 1 stock bitmap, the stock font, brush and pen.
    HGDIOBJ firstBitmap = nullptr, firstFont = nullptr, firstBrush = nullptr, firstPen = nullptr;
    std::deque<Section> sections;   // oldest first
};

std::atomic<bool> g_shelfOn{true};

Shelf& TheShelf() {
    static Shelf shelf;
    return shelf;
}

// A context that comes back with nothing but the stock objects selected. The drawing code puts back what it
// selects or sets with its scopes, and sets the colours and modes each step depends on before it draws; the
// objects are what a lender must check: a bitmap left selected here could not be selected anywhere else, and
// a font or brush left selected would be kept from deletion (a screen's shared font goes with its window)
// and then lent to a step that expects the stock one.
bool HoldsOnlyStockObjects(HDC dc, const Shelf& shelf) {
    return GetCurrentObject(dc, OBJ_BITMAP) == shelf.firstBitmap && GetCurrentObject(dc, OBJ_FONT) == shelf.firstFont &&
           GetCurrentObject(dc, OBJ_BRUSH) == shelf.firstBrush && GetCurrentObject(dc, OBJ_PEN) == shelf.firstPen;
}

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
        if (!shelf.firstBitmap) {
            shelf.firstBitmap = GetCurrentObject(m_dc, OBJ_BITMAP);
            shelf.firstFont = GetCurrentObject(m_dc, OBJ_FONT);
            shelf.firstBrush = GetCurrentObject(m_dc, OBJ_BRUSH);
            shelf.firstPen = GetCurrentObject(m_dc, OBJ_PEN);
        }
    }
}

CScratchDC::~CScratchDC() {
    if (!m_dc) return;
    if (m_shelved) {
        // The one mode the drawing code sets without putting it back (it sets it before each stretch).
        SetStretchBltMode(m_dc, BLACKONWHITE);
        Shelf& shelf = TheShelf();
        const CriticalSection::Lock lock(shelf.guard);
        if (shelf.contexts.size() < kShelfSize && HoldsOnlyStockObjects(m_dc, shelf)) {
            shelf.contexts.push_back(m_dc);
            return;
        }
    }
    DeleteDC(m_dc);
}

HBITMAP TakeScratchSection(int width, int height) {
    if (!g_shelfOn.load()) return nullptr;
    HBITMAP section = nullptr;
    {
        Shelf& shelf = TheShelf();
        const CriticalSection::Lock lock(shelf.guard);
        for (auto it = shelf.sections.begin(); it != shelf.sections.end(); ++it)
            if (it->width == width && it->height == height) {
                section = it->bitmap;
                shelf.sections.erase(it);
                break;
            }
    }
    if (!section) return nullptr;
    DIBSECTION ds{};
    if (GetObject(section, sizeof ds, &ds) != int(sizeof ds) || !ds.dsBm.bmBits || ds.dsBm.bmBitsPixel != 32) {
        DeleteObject(section);
        return nullptr;
    }
    GdiFlush();  // the last step's drawing has landed before its pixels are cleared
    std::memset(ds.dsBm.bmBits, 0, size_t(ds.dsBm.bmWidthBytes) * size_t(ds.dsBm.bmHeight));
    return section;
}

void GiveBackScratchSection(HBITMAP section, int width, int height) {
    if (!section) return;
    HBITMAP oldest = nullptr;
    if (g_shelfOn.load()) {
        Shelf& shelf = TheShelf();
        const CriticalSection::Lock lock(shelf.guard);
        shelf.sections.push_back(Section{section, width, height});
        section = nullptr;
        if (shelf.sections.size() > kSectionShelfSize) {
            oldest = shelf.sections.front().bitmap;
            shelf.sections.pop_front();
        }
    }
    if (section) DeleteObject(section);
    if (oldest) DeleteObject(oldest);
}

void FreeScratchDCs() {
    Shelf& shelf = TheShelf();
    const CriticalSection::Lock lock(shelf.guard);
    for (HDC dc : shelf.contexts) DeleteDC(dc);
    shelf.contexts.clear();
    for (const Section& s : shelf.sections) DeleteObject(s.bitmap);
    shelf.sections.clear();
}

void UseScratchShelfForTest(bool on) {
    FreeScratchDCs();
    g_shelfOn.store(on);
}
