// What a stored field means, for people: the JSON Schema and the field reference are made from these, next to
// the reader, the writer and the JSON form, which take the field's name from the same place (RecordFields.h).
// Also the named codes of the object kinds, class codes and action codes.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

// The object's role on a screen (m_nKind): painting, hit testing and the media pass go by it.
namespace ObjectKind {
enum : int32_t {
    None = 0,     // the base class's value: no role
    Region = 1,   // part of the window's shape, not drawn
    Drawn = 2,    // an ordinary drawn object
    Button = 3,   // clickable, three states
    Popup = 4,    // hidden until a button shows it
    Path = 5,     // motion path carrying other objects
    AniIcon = 6,  // animated icon
};
}

// The class code (m_nType) the constructors set; the player tests only these.
namespace TypeCode {
enum : int32_t { RoundRect = 2, Picture = 7, Text = 8, Button = 9, AniIcon = 11 };
}

// What a button (or an object whose animation ended) does (m_nAction).
namespace Action {
enum : int32_t {
    None = 0,
    Previous = 1,
    Next = 2,
    RunProgram = 3,
    OpenPlayerFolder = 4,
    OpenDocument = 5,
    GoTo = 6,
    Quit = 7,
    OpenWithParameters = 8,
    OpenWithParameters2 = 9,
    StartAnimation = 10,
    StartAnimation2 = 11,
};
}

// One value of a code, or one bit of a bit set, and what it means.
struct FieldValue {
    int64_t value;
    const char* meaning;
};

struct FieldInfo {
    static constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::min();

    const char* name;
    const char* description;
    const char* unit = nullptr;          // "ms", "s", "%", "degrees", "points", "pixels", "opacity"
    int64_t min = kNoLimit;              // the meaningful range, when narrower than the type's
    int64_t max = kNoLimit;
    std::span<const FieldValue> values = {};  // named codes
    const char* otherValues = nullptr;   // what any value not listed does; null: only the listed values
    std::span<const FieldValue> bits = {};    // named bits of a bit set
    bool reserved = false;               // stored and kept, never used by the player

    // The visitors of the reader and writer only need the name.
    constexpr operator const char*() const { return name; }
    bool HasRange() const { return min != kNoLimit; }
};
