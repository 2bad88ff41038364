// What an object keeps between paints: the images that depend only on its own state (its fill or gradient, its
// figure, its picture on the cut-out colour, a button's letters in their colour) with the masks made from them,
// and its font. Each is made on the first paint that needs it and made again only when a value it was made from
// changes: the key it is kept under holds every such value (size, points, colours, text, font, the picture's
// serial, the state, the surface's depth), so a move, a turn, a swapped picture or a new state finds the key
// changed without being told.
//
// Guard: a cache is part of its object's drawing state and follows the rule for the object (see
// animation/AnimationRunner.h): only Draw reads, makes and replaces it, and Draw runs on the thread that owns
// the window while it holds the window's animation lock; the tools draw on one thread. ReleasePaintCache frees
// it (a screen's objects let theirs go when its window ends), on the same thread, with no worker running.
//
// A cache holds at most two bitmaps, their two masks and one font per object: on 95/98, where GDI room is
// small, only what a screen shows is kept, and only while it shows. Fonts alone outlive their screen, a few
// of them (ShelvedFont below).
#pragma once
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "base/Handles.h"
#include "render/Effects.h"

class CDrawLayer;

// The values an image is made from, as bytes: two keys are equal exactly when every value is.
class CLayerKey {
public:
    template <typename T>
    CLayerKey& operator<<(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    CLayerKey& operator<<(const std::string& text) {
        *this << text.size();
        m_bytes += text;
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// One kept image of an object.
class CKeptLayer {
public:
    // The image made by `paint` on a fresh w by h layer (compatible with `target`) for `key`, made again only
    // when the key or the target's depth changed since it was made; null when no image can be made.
    template <typename Paint>
    const CEffectBitmap* Use(HDC target, int width, int height, CLayerKey key, Paint&& paint);
    void Reset() {
        m_image = CEffectBitmap();
        m_key.clear();
    }

private:
    CEffectBitmap m_image;
    std::string m_key;
};

// Fonts shared by every object that asks for the same description. The last kFontShelfSize fonts asked for
// stay made after the objects using them let go, so that the next screen's buttons and texts, which mostly
// use the fonts of the last one, find them made and their letters already formed by the system.
using SharedFont = std::shared_ptr<const UniqueFont>;
constexpr size_t kFontShelfSize = 8;
// The font of `lf` (null inside when it cannot be made). Any thread; the font is freed when neither an object
// nor the shelf holds it.
SharedFont ShelvedFont(const LOGFONTA& lf);

// An object's font, asked for again when its description changes.
class CKeptFont {
public:
    // The font of `lf`; null when it cannot be made.
    HFONT Use(const LOGFONTA& lf) {
        // A font that could not be made is asked for again, as before the shelf kept fonts.
        if (!m_font || !*m_font || std::memcmp(&lf, &m_lf, sizeof lf) != 0) {
            m_font = ShelvedFont(lf);
            m_lf = lf;
        }
        return m_font->get();
    }
    void Reset() { m_font.reset(); }

private:
    SharedFont m_font;
    LOGFONTA m_lf{};
};

struct CPaintCache {
    CKeptLayer image;    // the object's own image: fill, figure, picture or icon
    CKeptLayer letters;  // a button's letters in their colour
    CKeptFont font;
    void Reset() {
        image.Reset();
        letters.Reset();
        font.Reset();
    }
};
