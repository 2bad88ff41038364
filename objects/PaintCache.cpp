/*
 * Hands out shared fonts from a small most-recently-used list under one lock.
 */
#include "objects/PaintCache.h"

#include <list>
#include <utility>

SharedFont ShelvedFont(const LOGFONTA& lf) {
    static CriticalSection guard;
    // Most recently asked for first.
    static std::list<std::pair<LOGFONTA, SharedFont>> shelf;
    const CriticalSection::Lock lock(guard);
    for (auto it = shelf.begin(); it != shelf.end(); ++it) {
        // Compares whole structures, so differing bytes after the face name's terminator also
        // count as another font.
        if (std::memcmp(&it->first, &lf, sizeof lf) != 0) continue;
        shelf.splice(shelf.begin(), shelf, it);
        return shelf.front().second;
    }
    auto font = std::make_shared<const UniqueFont>(CreateFontIndirectA(&lf));
    if (!*font) return font;  // not kept: a later request tries again
    shelf.emplace_front(lf, font);
    // Drops only the shelf's reference; objects still holding the font keep it alive.
    if (shelf.size() > kFontShelfSize) shelf.pop_back();
    return font;
}
