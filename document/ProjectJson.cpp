/*
 * Converts a project record to JSON and back, with the record's field names as keys. Both
 * directions drive the same Visit functions: ToJson stores the visited fields, FromJson looks them
 * up, and KeyNames only collects their names for key checks and spelling hints. Reading checks all
 * styles first, then takes the version, which decides the keys that objects may have; each screen
 * or object is merged with its style before its fields are read. Keys that were read are noted in
 * a set, and RejectUnknownKeys then refuses the rest. Refusals are ProjectJsonError exceptions
 * that carry a JSON pointer to the value.
 */
#include "document/ProjectJson.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>
#include <set>
#include <type_traits>

#include "document/Archive.h"
#include "document/EditDistance.h"
#include "document/RecordFields.h"

using Json = nlohmann::ordered_json;

namespace {

// Slots of one point list that the JSON may ask for: 64 MiB of points, far above any real project (lists start
// at 32 slots and grow two a point). The file format would allow 0x3FFFFFFF, which is 4 GiB to allocate here
// and more than a 32-bit player could ever read back.
constexpr uint32_t kMaxPointSlots = 1u << 24;
// Applies when the JSON gives no m_nVersionMajor, so that a project without a version may use the
// keys stored only above version 1.01.
constexpr int kDefaultVersionMajor = 2;

// Two upper-case digits a byte, high half first: the byte 0x3A gives "3A".
std::string HexBytes(const uint8_t* p, size_t n) {
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// Returns -1 for anything but a hex digit; callers must test for that before they add the result
// to a number.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Records -> JSON

struct ToJson {
    // The visited fields are added to this object. An ordered_json keeps the order of insertion,
    // so the keys appear in the order in which the fields are visited.
    Json& j;
    static Json Value(int32_t v) { return v; }
    static Json Value(uint32_t v) { return v; }
    static Json Value(double v) {
        // An infinity or NaN becomes a string of 18 characters, which FromJson recognises by that
        // length and its "0x": positive infinity is written as "0x7FF0000000000000".
        if (std::isfinite(v)) return v;
        // JSON has no infinities or NaNs: keep their exact bits instead
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        uint8_t be[8];
        // Shifting instead of copying bytes puts the highest byte first whatever the machine's
        // byte order, so the text reads as one ordinary hex number.
        for (int i = 0; i < 8; ++i) be[i] = uint8_t(bits >> (56 - 8 * i));
        return "0x" + HexBytes(be, 8);
    }
    // Record strings are in the Windows code page but JSON text is UTF-8; FromJson converts back
    // with Utf8ToAnsi.
    static Json Value(const std::string& v) { return AnsiToUtf8(v); }
    // The JSON library makes an object, not an array, of a list whose entries are all pairs that
    // start with a string.
    static Json Value(const Rect& r) { return Json{{"left", r.left}, {"top", r.top}, {"right", r.right}, {"bottom", r.bottom}}; }
    static Json Value(const Point& p) { return Json{{"x", p.x}, {"y", p.y}}; }
    static Json Value(const Block8& b) { return HexBytes(b.data(), b.size()); }
    template <class T, size_t N>
    static Json Value(const std::array<T, N>& values) {
        Json a = Json::array();
        for (const T& v : values) a.push_back(Value(v));
        return a;
    }
    template <class T>
    void operator()(const char* name, const T& v) {
        j[name] = Value(v);
    }
};

// Lists all slots, including those beyond m_nCount, so that the list can be rebuilt exactly. The
// capacity repeats the length of m_pData here; it matters in JSON written by hand that gives fewer
// slots.
Json PointsToJson(const CQuickListPoint& p) {
    return Json{{"m_nCapacity", p.Capacity()}, {"m_nCount", p.m_nCount}, {"m_pData", p.m_pData}};
}

// Visits the parts in the same order as the file writer. The keys of the newer version are left
// out for an older document, because ObjectFromJson would refuse them as unknown when the JSON is
// read back.
Json ObjectToJson(const CGraphicObjectRecord& o, bool version102) {
    Json j;
    j["class"] = std::string(ArchiveClassName(o.m_classId));
    ToJson to{j};
    VisitObjectHead(o, to);
    j["m_pPoints"] = PointsToJson(o.m_pPoints);
    VisitObjectTail(o, to);
    if (version102) VisitObjectVersion102(o, to);
    if (o.m_classId == ArchiveClass::GraphicSpline) {
        if (version102) {
            Json nodes = Json::array();
            for (const CNodeSplineRecord& node : o.m_pNodes) {
                Json n;
                VisitNodeFields(node, ToJson{n});
                nodes.push_back(std::move(n));
            }
            j["m_pNodes"] = std::move(nodes);
        }
        VisitSplineSettings(o, to);
    } else if (o.m_classId == ArchiveClass::GraphicAniIcon) {
        VisitAniIconSettings(o, to);
    }
    return j;
}

// ---------------------------------------------------------------------------------------------------------
// The keys of each kind of record

struct KeyNames {
    std::vector<std::string>& names;
    template <class T>
    void operator()(const char* name, const T&) {
        names.emplace_back(name);
    }
};

// The name closest to `key` among `names` (edit distance, at most a third of the key and at most 4; a name
// differing only in letter case first), or empty.
std::string Nearest(const std::string& key, const std::vector<std::string>& names) {
    auto lower = [](std::string t) {
        for (char& c : t) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return t;
    };
    // A key of 8 letters allows 2 edits, one of 3 letters 1, and from 12 letters on the limit
    // stays at 4. Keys of one or two letters are raised to 1, as a third of them would be 0.
    const size_t limit = std::min<size_t>(4, std::max<size_t>(1, key.size() / 3));
    std::string best;
    // One above the limit, so the first name accepted is already within it. Later names must be
    // strictly closer, so the earlier of two equally near names wins.
    size_t bestDistance = limit + 1;
    for (const std::string& n : names) {
        const size_t d = lower(n) == lower(key) ? 0 : EditDistance(lower(key), lower(n));
        // The key itself is never suggested. It can be among the names and still be refused, for
        // example m_nAnimationID in a 1.01 project, where "did you mean" the same name would make
        // no sense.
        if (n != key && d < bestDistance) best = n, bestDistance = d;
    }
    return best;
}

// Returns either nothing or a complete ending that starts with its own semicolon, so callers can
// append it to a message without a test.
std::string DidYouMean(const std::string& key, const std::vector<std::string>& names) {
    const std::string near = Nearest(key, names);
    return near.empty() ? std::string() : "; did you mean " + near + "?";
}

// ---------------------------------------------------------------------------------------------------------
// JSON -> records

std::string Child(const std::string& pointer, std::string_view key) {
    std::string token;
    for (char c : key) {
        if (c == '~') token += "~0";
        else if (c == '/') token += "~1";
        else token += c;
    }
    return pointer + "/" + token;
}

std::string Child(const std::string& pointer, size_t index) { return pointer + "/" + std::to_string(index); }

// Being noreturn, it lets the readers go on after a check as if the value were good, without a
// return value for the refused case.
[[noreturn]] void Fail(const std::string& pointer, const std::string& message) {
    throw ProjectJsonError(pointer, message);
}

const Json& RequireObject(const Json& j, const std::string& pointer, const char* what) {
    if (!j.is_object()) Fail(pointer, std::string("expected ") + what + " (a JSON object)");
    return j;
}

const Json& RequireArray(const Json& j, const std::string& pointer) {
    if (!j.is_array()) Fail(pointer, "expected an array");
    return j;
}

// Both bounds are inclusive, and `hi` must not be negative because it is also compared as an
// unsigned number. Booleans count as 1 and 0. A number written with a fraction is refused even if
// it is whole, such as 1.0.
int64_t IntegerIn(const Json& j, const std::string& pointer, int64_t lo, int64_t hi, bool allowHex) {
    int64_t v;
    if (j.is_boolean()) {
        v = j.get<bool>() ? 1 : 0;
    } else if (j.is_number_unsigned()) {
        // Tested before the signed case, because the library calls unsigned numbers integers as
        // well. The comparison comes before the cast: a value of 2^63 or more would turn negative
        // as int64_t and be reported wrongly.
        uint64_t u = j.get<uint64_t>();
        if (u > uint64_t(hi)) Fail(pointer, "value " + std::to_string(u) + " out of range");
        v = int64_t(u);
    } else if (j.is_number_integer()) {
        v = j.get<int64_t>();
    } else if (allowHex && j.is_string() && j.get_ref<const std::string&>().rfind("0x", 0) == 0) {
        const std::string& s = j.get_ref<const std::string&>();
        // Eight digits at most keep the result within 32 bits. "0x1F" runs through 0, 1 and 1 * 16
        // + 15 = 31.
        if (s.size() < 3 || s.size() > 10) Fail(pointer, "expected \"0x\" and 1 to 8 hex digits");
        v = 0;
        for (size_t i = 2; i < s.size(); ++i) {
            int d = HexDigit(s[i]);
            if (d < 0) Fail(pointer, "expected \"0x\" and 1 to 8 hex digits");
            v = v * 16 + d;
        }
    } else {
        Fail(pointer, allowHex ? "expected an unsigned 32-bit integer or a \"0x\" hex string" : "expected a 32-bit integer");
    }
    if (v < lo || v > hi) Fail(pointer, "value " + std::to_string(v) + " out of range");
    return v;
}

// Where the keys a record takes from its style stand: key -> the style key's pointer, and the note that says which
// record took it.
struct StyleOrigin {
    std::string pointer;
    std::string note;
};
using Origins = std::map<std::string, StyleOrigin>;

// The pointer of a record's key, or of the style key it came from; a message about a key from a style says so.
std::string KeyPointer(const std::string& pointer, const std::string& key, const Origins* origins) {
    if (origins)
        if (auto it = origins->find(key); it != origins->end()) return it->second.pointer;
    return Child(pointer, key);
}

// Makes the same choice as KeyPointer, but also adds the note to the message, since the pointer
// into the style does not tell which record was being read.
[[noreturn]] void FailAt(const std::string& pointer, const std::string& key, const Origins* origins, const std::string& message) {
    if (origins)
        if (auto it = origins->find(key); it != origins->end()) Fail(it->second.pointer, message + " (" + it->second.note + ")");
    Fail(Child(pointer, key), message);
}

// Reads the visited fields from one JSON object and remembers which keys it used.
struct FromJson {
    const Json& j;
    std::string pointer;
    // Belongs to the caller, because one record is read in several visits and the unknown keys can
    // be told only after the last of them.
    std::set<std::string>& used;
    // Null where no style can apply: for spline nodes and for the project's own header.
    const Origins* origins = nullptr;

    // The range is checked in 64 bits before the cast, so a value that does not fit is refused
    // instead of wrapped. Hex strings are taken only by the unsigned overload below.
    void Read(const Json& v, const std::string& p, int32_t& out) { out = int32_t(IntegerIn(v, p, INT32_MIN, INT32_MAX, false)); }
    void Read(const Json& v, const std::string& p, uint32_t& out) { out = uint32_t(IntegerIn(v, p, 0, UINT32_MAX, true)); }
    // Takes any JSON number, whole ones too, and the bit string that ToJson writes for infinities
    // and NaNs. Any other string falls through to the common failure at the end.
    void Read(const Json& v, const std::string& p, double& out) {
        if (v.is_number()) {
            out = v.get<double>();
            return;
        }
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            if (s.size() == 18 && s.rfind("0x", 0) == 0) {
                uint64_t bits = 0;
                // A wrong digit only clears this flag and counts as 0, so the loop stays simple;
                // `out` is written only if all 16 digits were good.
                bool ok = true;
                for (size_t i = 2; i < 18; ++i) {
                    int d = HexDigit(s[i]);
                    ok = ok && d >= 0;
                    bits = bits * 16 + uint64_t(d < 0 ? 0 : d);
                }
                if (ok) {
                    std::memcpy(&out, &bits, sizeof out);
                    return;
                }
            }
        }
        Fail(p, "expected a number or \"0x\" and 16 hex digits of its bits");
    }
    // A character that the Windows-1252 code page lacks is refused, with its byte position,
    // because the project file could not store it.
    void Read(const Json& v, const std::string& p, std::string& out) {
        if (!v.is_string()) Fail(p, "expected a string");
        size_t bad = 0;
        if (!Utf8ToAnsi(v.get_ref<const std::string&>(), out, &bad))
            Fail(p, "the character at byte " + std::to_string(bad) + " has no Windows-1252 code");
    }
    void Read(const Json& v, const std::string& p, Rect& out) {
        ReadMembers(v, p, "a rectangle", {{"left", &out.left}, {"top", &out.top}, {"right", &out.right}, {"bottom", &out.bottom}});
    }
    void Read(const Json& v, const std::string& p, Point& out) { ReadMembers(v, p, "a point", {{"x", &out.x}, {"y", &out.y}}); }
    // The inverse of HexBytes, in either letter case: "3A" gives 3 * 16 + 10 = 58. Fewer digits
    // are not padded, since it would be unclear which bytes were left out.
    void Read(const Json& v, const std::string& p, Block8& out) {
        const std::string* s = v.is_string() ? &v.get_ref<const std::string&>() : nullptr;
        if (!s || s->size() != 16) Fail(p, "expected 16 hex digits (8 bytes)");
        for (size_t i = 0; i < 8; ++i) {
            int hi = HexDigit((*s)[2 * i]), lo = HexDigit((*s)[2 * i + 1]);
            if (hi < 0 || lo < 0) Fail(p, "expected 16 hex digits (8 bytes)");
            out[i] = uint8_t(hi * 16 + lo);
        }
    }
    // The length must match exactly; a shorter array is not filled up with defaults. Each element
    // is read with its index in the pointer, so a message names the very element.
    template <class T, size_t N>
    void Read(const Json& v, const std::string& p, std::array<T, N>& out) {
        RequireArray(v, p);
        if (v.size() != N) Fail(p, "expected an array of " + std::to_string(N) + " values");
        for (size_t i = 0; i < N; ++i) Read(v[i], Child(p, i), out[i]);
    }
    // Goes through the keys that are present, not through the expected ones. A missing member
    // therefore keeps its current value: {"left": 5} changes only the left edge of a default
    // rectangle.
    void ReadMembers(const Json& v, const std::string& p, const char* what,
                     std::initializer_list<std::pair<const char*, int32_t*>> members) {
        RequireObject(v, p, what);
        for (auto it = v.begin(); it != v.end(); ++it) {
            bool known = false;
            for (auto& [name, field] : members) {
                if (it.key() == name) {
                    Read(it.value(), Child(p, name), *field);
                    known = true;
                }
            }
            if (!known) Fail(Child(p, it.key()), std::string("unknown key in ") + what);
        }
    }

    // A colour written as on the web ("#RRGGBB"): refused with the form it takes here, worked out.
    static void RejectHashColour(const char* name, const Json& v, const std::string& p) {
        // The field name's prefix is the only sign of a colour here, as colours share the type
        // uint32_t with other fields. Strings without "#" pass on to the normal hex check.
        if (std::string_view(name).substr(0, 4) != "m_cr" || !v.is_string()) return;
        const std::string& s = v.get_ref<const std::string&>();
        if (s.empty() || s[0] != '#') return;
        std::string message = "a colour is 0x00BBGGRR, blue first: \"0x\" and 1 to 8 hex digits (\"0x0000FF\" is red) or "
                              "an integer; \"#RRGGBB\" is not accepted";
        // The worked-out form swaps red and blue: "#FF8000" is answered with "0x0080FF". A short
        // form such as "#F80" gets only the general message.
        if (s.size() == 7 && std::all_of(s.begin() + 1, s.end(), [](char c) { return HexDigit(c) >= 0; }))
            message += ": \"" + s + "\" is \"0x" + s.substr(5, 2) + s.substr(3, 2) + s.substr(1, 2) + "\"";
        Fail(p, message);
    }

    // Called by the Visit functions for each field. A missing key is no error, so the caller must
    // fill the record with the wanted defaults before the visit.
    template <class T>
    void operator()(const char* name, T& field) {
        auto it = j.find(name);
        if (it == j.end()) return;  // default stays
        used.insert(name);
        try {
            // Must come before Read, which would refuse the string too, but with a message that
            // says nothing about the order of the colour bytes. Other types skip the check at
            // compile time.
            if constexpr (std::is_same_v<T, uint32_t>) RejectHashColour(name, *it, KeyPointer(pointer, name, origins));
            Read(*it, KeyPointer(pointer, name, origins), field);
        } catch (const ProjectJsonError& e) {
            // A value the record gave itself needs no note, so its exception passes on unchanged.
            if (!origins || !origins->count(name)) throw;
            // Name the record that took the bad value from its style.
            std::string text = e.what();
            // The new exception keeps the inner pointer, which may lead to a single array element
            // or rectangle member. The old text is cut after its first ": " so that only the
            // message itself is taken over.
            Fail(e.Pointer(), text.substr(text.find(": ") + 2) + " (" + origins->at(name).note + ")");
        }
    }
};

// `known`: the keys the record takes, for the name meant by a misspelled one.
void RejectUnknownKeys(const Json& j, const std::string& pointer, const std::set<std::string>& used,
                       const std::vector<std::string>& known, const std::string& extraHint = {},
                       const Origins* origins = nullptr, const std::string& what = {}) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (used.count(it.key())) continue;
        const std::string meant = DidYouMean(it.key(), known);
        if (origins && origins->count(it.key()))
            FailAt(pointer, it.key(), origins, "not a key of " + what + meant + extraHint);
        Fail(Child(pointer, it.key()), "unknown key" + meant + extraHint);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Styles: named sets of keys in the JSON source that screens and objects take unless they give the key themselves.

class Styles {
public:
    // Checks every style, used or not, so a mistake shows up at once. Whether a base style exists,
    // and whether styles form a circle, is found only by Collect when a record uses them.
    Styles(const Json& project) {
        auto it = project.find("styles");
        if (it == project.end()) return;
        styles_ = &RequireObject(*it, "/styles", "the styles (names and their keys)");
        for (auto s = styles_->begin(); s != styles_->end(); ++s) {
            std::string sp = Child("/styles", s.key());
            RequireObject(s.value(), sp, "a style (a JSON object of keys)");
            // These keys belong to a single record or to the project. The class in particular must
            // stand in the object itself, because Apply compares it with the kinds a style is for.
            for (const char* key : {"class", "m_listObjects", "styles", "$schema"})
                if (s.value().contains(key))
                    Fail(Child(sp, key), std::string("a style cannot give \"") + key + "\"");
            if (auto b = s.value().find("style"); b != s.value().end() && !b->is_string())
                Fail(Child(sp, "style"), "expected the name of the style this one builds on");
            CheckKeys(s.key(), s.value(), sp);
        }
    }

    // The record with its style's keys added, and where they came from. `kind` is the record's ("screen" or
    // its class), which every style of the chain that says what it is "for" must name.
    Json Apply(const Json& record, const std::string& pointer, Origins& origins, const std::string& kind) const {
        auto it = record.find("style");
        if (it == record.end()) return record;
        const std::string sp = Child(pointer, "style");
        if (!it->is_string()) Fail(sp, "expected a style's name");
        Json merged = Json::object();
        std::vector<std::string> chain;
        Collect(it->get<std::string>(), sp, chain, merged, origins, pointer);
        for (const std::string& name : chain) {
            const std::vector<std::string> kinds = ForKinds(styles_->at(name));
            // An empty kind means the object gave no usable class. The check is skipped then, and
            // ObjectFromJson reports the class itself right after.
            if (!kind.empty() && !kinds.empty() && std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
                Fail(sp, "style \"" + name + "\" is for " + Joined(kinds) + ", not for " +
                             (kind == "screen" ? std::string("a screen") : kind));
        }
        // The record's own keys go in last and win. A value is replaced whole: an own m_pPoints
        // with only a count drops the style's slots too. Erasing the origin makes later messages
        // point at the record again.
        for (auto k = record.begin(); k != record.end(); ++k) {
            merged[k.key()] = k.value();
            origins.erase(k.key());
        }
        return merged;
    }

private:
    // Gives "a", "a and b" or "a, b and c".
    static std::string Joined(const std::vector<std::string>& kinds) {
        std::string out;
        for (size_t i = 0; i < kinds.size(); ++i) out += (i ? i + 1 == kinds.size() ? " and " : ", " : "") + kinds[i];
        return out;
    }

    // The kinds a style's "for" names (empty without "for"); a wrong "for" is refused.
    static std::vector<std::string> ForKinds(const Json& style, const std::string& sp = {}) {
        auto it = style.find("for");
        if (it == style.end()) return {};
        const std::vector<std::string> all = StyleKinds();
        std::vector<std::string> kinds;
        const std::string fp = Child(sp, "for");
        auto add = [&](const Json& v) {
            if (!v.is_string()) Fail(fp, "expected \"screen\" or an object's class, or an array of them");
            const std::string k = v.get<std::string>();
            if (std::find(all.begin(), all.end(), k) == all.end())
                Fail(fp, "\"" + k + "\" is neither \"screen\" nor an object's class" + DidYouMean(k, all));
            kinds.push_back(k);
        };
        if (it->is_array()) {
            // An empty array must not pass, because an empty result means that the style has no
            // "for" at all.
            if (it->empty()) Fail(fp, "names no kind of record");
            for (const Json& v : *it) add(v);
        } else {
            add(*it);
        }
        return kinds;
    }

    // A style's own keys: each one a key of every kind its "for" names, or without "for", all of them keys of
    // one kind of record at least (a style no record could take is wrong wherever it is used, or unused).
    static void CheckKeys(const std::string& name, const Json& style, const std::string& sp) {
        std::vector<std::string> kinds = ForKinds(style, sp);
        const bool declared = !kinds.empty();
        if (!declared) kinds = StyleKinds();
        std::vector<std::string> fitting = kinds;  // kinds (of those) that have every key so far
        std::vector<std::string> anyKey;             // every key of those kinds, for the name meant
        for (const std::string& k : kinds)
            for (const std::string& key : RecordKeys(k)) anyKey.push_back(key);
        for (auto k = style.begin(); k != style.end(); ++k) {
            if (k.key() == "style" || k.key() == "for") continue;
            std::vector<std::string> having;
            // A declared style is held against all its kinds for each key; an undeclared one only
            // against those that had all the keys before.
            for (const std::string& kind : (declared ? kinds : fitting)) {
                const std::vector<std::string> keys = RecordKeys(kind);
                if (std::find(keys.begin(), keys.end(), k.key()) != keys.end()) having.push_back(kind);
            }
            const std::string kp = Child(sp, k.key());
            if (declared && having.size() != kinds.size())
                Fail(kp, "not a key of " + Joined(kinds) + " (style \"" + name + "\" is for " + Joined(kinds) + ")" +
                             DidYouMean(k.key(), anyKey));
            if (!declared && having.empty()) {
                // Tells a real key in an impossible combination from a misspelled one; only the
                // latter gets a suggestion.
                bool known = std::find(anyKey.begin(), anyKey.end(), k.key()) != anyKey.end();
                Fail(kp, known ? "no screen or object has this key together with the style's others"
                               : "unknown key" + DidYouMean(k.key(), anyKey));
            }
            if (!declared) fitting = having;
        }
    }

    // Adds the keys of style `name` and of the styles it builds on (theirs first, so that its own win).
    void Collect(const std::string& name, const std::string& from, std::vector<std::string>& chain, Json& merged,
                 Origins& origins, const std::string& record) const {
        const Json* style = nullptr;
        if (styles_)
            if (auto it = styles_->find(name); it != styles_->end()) style = &it.value();
        if (!style) {
            std::string known;
            if (styles_)
                for (auto it = styles_->begin(); it != styles_->end(); ++it) known += (known.empty() ? "" : ", ") + it.key();
            Fail(from, "no style named \"" + name + "\"" + (known.empty() ? " (there is no \"styles\" object)" : " (styles: " + known + ")"));
        }
        // Also what ends the recursion. If a builds on b and b on a, the second visit of a finds
        // the chain a, b and reports "a -> b -> a".
        for (const std::string& c : chain)
            if (c == name) {
                std::string circle;
                for (const std::string& s : chain) circle += s + " -> ";
                Fail(from, "styles build on each other in a circle: " + circle + name);
            }
        chain.push_back(name);
        const std::string sp = Child("/styles", name);
        if (auto b = style->find("style"); b != style->end()) Collect(b->get<std::string>(), Child(sp, "style"), chain, merged, origins, record);
        // If the base gives a key the value 1 and this style gives 2, the 2 replaces it and the
        // origin moves to this style, so a message about the value points at the right place.
        for (auto k = style->begin(); k != style->end(); ++k) {
            if (k.key() == "style" || k.key() == "for") continue;
            merged[k.key()] = k.value();
            origins[k.key()] = {Child(sp, k.key()), "style \"" + name + "\", used by " + record};
        }
    }

    // Points into the project's JSON, which must therefore outlive this object; null when the
    // project has no styles.
    const Json* styles_ = nullptr;
};

// The slots, the capacity and the count are taken in this order whatever their order in the JSON,
// because each is checked against the one before. Keys that are missing keep the class's default
// points. With four values in m_pData and a capacity of 32, the list gets 28 zero slots behind
// them and a count of 4.
CQuickListPoint PointsFromJson(const Json& j, const std::string& p, const CQuickListPoint& defaults) {
    RequireObject(j, p, "a point list");
    CQuickListPoint list = defaults;
    std::set<std::string> used;
    bool haveData = false;
    if (auto it = j.find("m_pData"); it != j.end()) {
        used.insert("m_pData");
        std::string dp = Child(p, "m_pData");
        RequireArray(*it, dp);
        // Checked before the slots are allocated.
        if (it->size() > kMaxPointSlots)
            Fail(dp, std::to_string(it->size()) + " slots, above the " + std::to_string(kMaxPointSlots) +
                         " that a point list may hold");
        list.m_pData.assign(it->size(), 0);
        for (size_t i = 0; i < it->size(); ++i)
            list.m_pData[i] = int32_t(IntegerIn((*it)[i], Child(dp, i), INT32_MIN, INT32_MAX, false));
        // All given slots count unless m_nCount below says otherwise.
        list.m_nCount = int32_t(list.m_pData.size());
        haveData = true;
    }
    if (auto it = j.find("m_nCapacity"); it != j.end()) {
        used.insert("m_nCapacity");
        std::string cp = Child(p, "m_nCapacity");
        const int64_t capacity = IntegerIn(*it, cp, 0, INT32_MAX, false);
        if (capacity > kMaxPointSlots)
            Fail(cp, "capacity " + std::to_string(capacity) + " is above the " + std::to_string(kMaxPointSlots) +
                         " slots that a point list may hold");
        // Without m_pData the slots compared are those of the defaults, so a capacity can add
        // slots but never cut any off.
        if (size_t(capacity) < list.m_pData.size())
            Fail(cp, "capacity " + std::to_string(capacity) + " is smaller than the " +
                         std::to_string(list.m_pData.size()) + " slots given");
        list.m_pData.resize(size_t(capacity), 0);  // the further slots are zero
    }
    if (auto it = j.find("m_nCount"); it != j.end()) {
        used.insert("m_nCount");
        std::string np = Child(p, "m_nCount");
        list.m_nCount = int32_t(IntegerIn(*it, np, 0, INT32_MAX, false));
        if (list.m_nCount > list.Capacity())
            Fail(np, "count " + std::to_string(list.m_nCount) + " is above the capacity " + std::to_string(list.Capacity()));
    } else if (!haveData && list.m_nCount > list.Capacity()) {
        Fail(p, "the capacity is smaller than the class's default points");
    }
    RejectUnknownKeys(j, p, used, {"m_nCapacity", "m_nCount", "m_pData"});
    return list;
}

// Merges the style first and then reads from the merged copy, which must stay alive as long as
// `from`, since that holds a reference to it. The class is looked up before anything else is read,
// because it decides the defaults and the fields to visit.
CGraphicObjectRecord ObjectFromJson(const Json& source, const std::string& p, bool version102, const Styles& styles) {
    RequireObject(source, p, "an object");
    Origins origins;
    const auto own = source.find("class");
    const Json j = styles.Apply(source, p, origins, own != source.end() && own->is_string() ? own->get<std::string>() : "");
    auto cls = j.find("class");
    if (cls == j.end()) Fail(p, "missing \"class\" (the object's class name, e.g. \"CGraphicRectangle\")");
    if (!cls->is_string()) Fail(Child(p, "class"), "expected a class name");
    int found = -1;
    for (int i = 0; i < kArchiveClassCount; ++i)
        if (kArchiveClassNames[size_t(i)] == cls->get_ref<const std::string&>()) found = i;
    if (found < 0 || !IsGraphicClass(ArchiveClass(found)))
        Fail(Child(p, "class"), "\"" + cls->get<std::string>() + "\" is not a graphic object class");
    // Starts from the defaults of this class, so an object needs to give only the keys in which it
    // differs.
    CGraphicObjectRecord o = MakeGraphicObjectRecord(ArchiveClass(found));
    std::set<std::string> used{"class", "style"};
    FromJson from{j, p, used, &origins};
    VisitObjectHead(o, from);
    if (auto it = j.find("m_pPoints"); it != j.end()) {
        used.insert("m_pPoints");
        o.m_pPoints = PointsFromJson(*it, KeyPointer(p, "m_pPoints", &origins), o.m_pPoints);
    }
    VisitObjectTail(o, from);
    // In an older project these fields are not visited, so their keys stay out of `used` and are
    // refused below instead of being dropped in silence.
    if (version102) VisitObjectVersion102(o, from);
    if (o.m_classId == ArchiveClass::GraphicSpline) {
        if (auto it = j.find("m_pNodes"); version102 && it != j.end()) {
            used.insert("m_pNodes");
            std::string np = KeyPointer(p, "m_pNodes", &origins);
            RequireArray(*it, np);
            for (size_t i = 0; i < it->size(); ++i) {
                std::string ip = Child(np, i);
                const Json& nj = RequireObject((*it)[i], ip, "a node");
                CNodeSplineRecord node;
                std::set<std::string> nodeUsed;
                VisitNodeFields(node, FromJson{nj, ip, nodeUsed});
                // A second visit of the same node, only for its key names; they serve the spelling
                // hints.
                std::vector<std::string> nodeKeys;
                VisitNodeFields(node, KeyNames{nodeKeys});
                RejectUnknownKeys(nj, ip, nodeUsed, nodeKeys);
                o.m_pNodes.push_back(std::move(node));
            }
        }
        VisitSplineSettings(o, from);
    } else if (o.m_classId == ArchiveClass::GraphicAniIcon) {
        VisitAniIconSettings(o, from);
    }
    std::string hint;
    if (!version102) hint = " (m_nReserved90, m_nAnimationID and m_pNodes are stored only above version 1.01)";
    // RecordKeys lists the newer keys for every version, so in an older project the added hint is
    // what explains why a correctly spelled key is refused.
    RejectUnknownKeys(j, p, used, RecordKeys(std::string(ArchiveClassName(o.m_classId))), hint, &origins,
                      std::string(ArchiveClassName(o.m_classId)));
    return o;
}

// Works like ObjectFromJson, but the kind is fixed, so no class is looked up. The version is only
// passed on to the objects, as the screen's own fields do not depend on it.
CViewObjectRecord ScreenFromJson(const Json& source, const std::string& p, bool version102, const Styles& styles) {
    RequireObject(source, p, "a screen");
    Origins origins;
    const Json j = styles.Apply(source, p, origins, "screen");
    CViewObjectRecord s;
    std::set<std::string> used{"style"};
    VisitScreenFields(s, FromJson{j, p, used, &origins});
    if (auto it = j.find("m_listObjects"); it != j.end()) {
        used.insert("m_listObjects");
        // Always a path in the screen itself, because a style is not allowed to give
        // m_listObjects.
        std::string lp = Child(p, "m_listObjects");
        RequireArray(*it, lp);
        s.m_listObjects.reserve(it->size());
        for (size_t i = 0; i < it->size(); ++i) s.m_listObjects.push_back(ObjectFromJson((*it)[i], Child(lp, i), version102, styles));
    }
    RejectUnknownKeys(j, p, used, RecordKeys("screen"), {}, &origins, "a screen");
    return s;
}

}  // namespace

// Fills a default record's names through KeyNames and adds by hand the keys that no Visit function
// covers, such as "class" and the lists. An unknown kind gives an empty list. Keys of the newer
// version are included, as no document version is known here.
std::vector<std::string> RecordKeys(const std::string& kind) {
    std::vector<std::string> keys;
    if (kind == "screen") {
        CViewObjectRecord s;
        VisitScreenFields(s, KeyNames{keys});
        keys.emplace_back("m_listObjects");
        return keys;
    }
    int found = -1;
    for (int i = 0; i < kArchiveClassCount; ++i)
        if (kArchiveClassNames[size_t(i)] == kind && IsGraphicClass(ArchiveClass(i))) found = i;
    if (found < 0) return keys;
    const CGraphicObjectRecord o = MakeGraphicObjectRecord(ArchiveClass(found));
    keys.emplace_back("class");
    VisitObjectHead(o, KeyNames{keys});
    keys.emplace_back("m_pPoints");
    VisitObjectTail(o, KeyNames{keys});
    VisitObjectVersion102(o, KeyNames{keys});
    if (o.m_classId == ArchiveClass::GraphicSpline) {
        keys.emplace_back("m_pNodes");
        VisitSplineSettings(o, KeyNames{keys});
    } else if (o.m_classId == ArchiveClass::GraphicAniIcon) {
        VisitAniIconSettings(o, KeyNames{keys});
    }
    return keys;
}

// These are the names that a style's "for" may use, and RecordKeys has a key list for each of
// them.
std::vector<std::string> StyleKinds() {
    std::vector<std::string> kinds{"screen"};
    for (int i = 0; i < kArchiveClassCount; ++i)
        if (IsGraphicClass(ArchiveClass(i))) kinds.emplace_back(kArchiveClassNames[size_t(i)]);
    return kinds;
}

// The inverse of ProjectFromJson for the record's contents; styles are not recreated, so each
// object carries all its keys.
Json ProjectToJson(const CAutorunDocRecord& doc) {
    Json j;
    j["m_nVersionMajor"] = doc.m_nVersionMajor;
    j["m_nVersionMinor"] = doc.m_nVersionMinor;
    VisitDocHeaderFields(doc, ToJson{j});
    bool version102 = doc.HasVersion102Fields();
    // Started as an array, because an unset value would be written as null, which the reader
    // refuses, if the document has no screens. The object lists below need the same.
    Json screens = Json::array();
    for (const CViewObjectRecord& s : doc.m_listScreens) {
        Json sj;
        VisitScreenFields(s, ToJson{sj});
        Json objects = Json::array();
        for (const CGraphicObjectRecord& o : s.m_listObjects) objects.push_back(ObjectToJson(o, version102));
        sj["m_listObjects"] = std::move(objects);
        screens.push_back(std::move(sj));
    }
    j["m_listScreens"] = std::move(screens);
    return j;
}

// A document without a key keeps the record's initial value for it, and one without m_listScreens
// has no screens. The first problem ends the reading with an exception, so no partly read document
// is returned.
CAutorunDocRecord ProjectFromJson(const Json& j) {
    RequireObject(j, "", "the project");
    CAutorunDocRecord doc;
    doc.m_nVersionMajor = kDefaultVersionMajor;
    // Built before any screen is read, since screens and objects take their styles from it.
    const Styles styles(j);
    std::set<std::string> used{"styles"};
    if (auto it = j.find("$schema"); it != j.end()) {
        // The editor's schema; nothing of the project.
        if (!it->is_string()) Fail("/$schema", "expected the schema's address (a string)");
        used.insert("$schema");
    }
    FromJson from{j, "", used};
    // Both version parts must be read before HasVersion102Fields is asked. They are read by name
    // because the header visit does not include them, just as in the binary reader.
    from("m_nVersionMajor", doc.m_nVersionMajor);
    from("m_nVersionMinor", doc.m_nVersionMinor);
    VisitDocHeaderFields(doc, from);
    bool version102 = doc.HasVersion102Fields();
    if (auto it = j.find("m_listScreens"); it != j.end()) {
        used.insert("m_listScreens");
        RequireArray(*it, "/m_listScreens");
        doc.m_listScreens.reserve(it->size());
        for (size_t i = 0; i < it->size(); ++i)
            doc.m_listScreens.push_back(ScreenFromJson((*it)[i], Child("/m_listScreens", i), version102, styles));
    }
    // The keys handled by hand come first, then the header's own. No style applies at this level,
    // so the check below needs no origins.
    std::vector<std::string> top{"$schema", "styles", "m_nVersionMajor", "m_nVersionMinor", "m_listScreens"};
    VisitDocHeaderFields(doc, KeyNames{top});
    RejectUnknownKeys(j, "", used, top);
    return doc;
}
