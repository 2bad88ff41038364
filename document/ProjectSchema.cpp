#include "document/ProjectSchema.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "document/Archive.h"
#include "document/ProjectJson.h"
#include "document/RecordFields.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* kSchemaId = "vdx-project.schema.json";

// One key as both documents show it.
struct Key {
    std::string name;
    std::string type;  // the reference's words for the JSON form
    Json schema;       // the value's schema, without the description
    std::string description;  // the whole description: meaning, unit, values
    bool reserved = false;    // kept, never used: editors do not offer it
};

std::string Hex(int64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(v));
    return buf;
}

std::string UnitWords(const char* unit) {
    std::string u = unit;
    if (u == "ms") return "milliseconds";
    if (u == "s") return "seconds";
    if (u == "%") return "percent";
    if (u == "opacity") return "opacity, 0 transparent to 255 opaque";
    return u;
}

// The description with its unit, range and the meaning of its values, for the schema and the reference.
std::string FullDescription(const FieldInfo& f) {
    std::string d = f.description;
    if (f.unit) d += " Unit: " + UnitWords(f.unit) + ".";
    if (f.HasRange()) d += " Range: " + std::to_string(f.min) + " to " + std::to_string(f.max) + ".";
    if (!f.values.empty()) {
        d += " Values:";
        for (const FieldValue& v : f.values) d += " " + std::to_string(v.value) + " = " + v.meaning + ";";
        if (f.otherValues) d += std::string(" any other = ") + f.otherValues + ";";
        d.back() = '.';
    }
    if (!f.bits.empty()) {
        d += " Bits:";
        for (const FieldValue& v : f.bits) d += " " + Hex(v.value) + " " + v.meaning + ",";
        d.back() = '.';
    }
    return d;
}

Json Int32Schema(int64_t lo = INT32_MIN, int64_t hi = INT32_MAX) { return Json{{"type", "integer"}, {"minimum", lo}, {"maximum", hi}}; }

struct TypeOf {
    static void Of(int32_t*, const FieldInfo& f, Key& k) {
        const bool flag = f.name[2] == 'b';
        if (!f.values.empty()) {
            // The codes as an enum with a description per value, and no description of their own: editors show
            // the key's description (which lists every value) with the meaning of the value under the pointer.
            Json codes = Json::array(), meanings = Json::array();
            for (const FieldValue& v : f.values) {
                codes.push_back(v.value);
                meanings.push_back(v.meaning);
            }
            Json listed = Json{{"enum", codes}, {"enumDescriptions", meanings}};
            if (f.otherValues)
                k.schema = Json{{"anyOf", Json::array({listed, f.HasRange() ? Int32Schema(f.min, f.max) : Int32Schema()})}};
            else
                k.schema = listed;
            k.type = "integer (code)";
            return;
        }
        k.schema = f.HasRange() ? Int32Schema(f.min, f.max) : Int32Schema();
        if (flag) {
            k.schema["type"] = Json::array({"integer", "boolean"});
            k.type = "flag: 0 or 1 (true/false)";
        } else {
            k.type = "integer";
        }
    }
    static void Of(uint32_t*, const FieldInfo& f, Key& k) {
        const bool colour = std::string(f.name).rfind("m_cr", 0) == 0;
        Json hex = Json{{"type", "string"}, {"pattern", "^0x[0-9A-Fa-f]{1,8}$"}};
        // Editors show this instead of the bare pattern when a string does not fit it.
        hex["patternErrorMessage"] =
            colour ? "A colour is 0x00BBGGRR, blue first: a \"0x\" string of 1 to 8 hex digits (\"0x0000FF\" is red, "
                     "\"0xFF0000\" blue) or an integer from 0 to 4294967295. \"#RRGGBB\" is not accepted: "
                     "\"#FF8000\" is written \"0x0080FF\"."
                   : "A bit set is a \"0x\" string of 1 to 8 hex digits (\"0x100\") or an integer from 0 to 4294967295.";
        k.schema = Json{{"anyOf", Json::array({Json{{"type", "integer"}, {"minimum", 0}, {"maximum", 4294967295u}}, hex})}};
        k.type = colour ? "colour 0x00BBGGRR (integer or \"0x\" string)" : "bit set (integer or \"0x\" string)";
    }
    static void Of(double*, const FieldInfo&, Key& k) {
        k.schema = Json{{"anyOf", Json::array({Json{{"type", "number"}},
                                                Json{{"type", "string"}, {"pattern", "^0x[0-9A-Fa-f]{16}$"}}})}};
        k.type = "number";
    }
    static void Of(std::string*, const FieldInfo&, Key& k) {
        k.schema = Json{{"type", "string"}};
        k.type = "string";
    }
    static void Of(Rect*, const FieldInfo&, Key& k) {
        Json props;
        for (const char* side : {"left", "top", "right", "bottom"}) props[side] = Int32Schema();
        k.schema = Json{{"type", "object"}, {"properties", props}, {"additionalProperties", false}};
        k.type = "rectangle {left, top, right, bottom}";
    }
    static void Of(Point*, const FieldInfo&, Key& k) {
        k.schema = Json{{"type", "object"}, {"properties", {{"x", Int32Schema()}, {"y", Int32Schema()}}}, {"additionalProperties", false}};
        k.type = "point {x, y}";
    }
    static void Of(Block8*, const FieldInfo&, Key& k) {
        k.schema = Json{{"type", "string"}, {"pattern", "^[0-9A-Fa-f]{16}$"}};
        k.type = "8 bytes as 16 hex digits";
    }
    template <class T, size_t N>
    static void Of(std::array<T, N>*, const FieldInfo& f, Key& k) {
        Key item;
        Of(static_cast<T*>(nullptr), FieldInfo{.name = f.name, .description = ""}, item);
        k.schema = Json{{"type", "array"}, {"items", item.schema}, {"minItems", N}, {"maxItems", N}};
        k.type = "array of " + std::to_string(N) + " " + item.type + "s";
    }
};

// Collects the keys of one record in file order.
struct Collect {
    std::vector<Key>& keys;
    template <class T>
    void operator()(const FieldInfo& f, const T&) {
        Key k;
        k.name = f.name;
        TypeOf::Of(static_cast<T*>(nullptr), f, k);
        k.description = FullDescription(f);
        k.reserved = f.reserved;
        keys.push_back(std::move(k));
    }
};

Json Properties(const std::vector<Key>& keys, const Json& defaults) {
    Json props = Json::object();
    for (const Key& k : keys) {
        Json s = Json{{"description", k.description}};
        for (auto it = k.schema.begin(); it != k.schema.end(); ++it) s[it.key()] = it.value();
        if (defaults.contains(k.name)) s["default"] = defaults[k.name];
        if (k.reserved) s["doNotSuggest"] = true;  // kept keys: accepted, not offered in completion
        props[k.name] = std::move(s);
    }
    return props;
}

void Merge(Json& into, const Json& from) {
    for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = it.value();
}

// The records' keys, in file order, and their JSON defaults (what a missing key becomes).
struct Records {
    std::vector<Key> header, screen, objectHead, objectTail, version102, node, spline, aniIcon;
    Json headerDefaults, screenDefaults, nodeDefaults;
    std::map<std::string, Json> classDefaults;  // the whole object of each class, as vdxdump prints it

    Records() {
        CAutorunDocRecord doc;
        VisitDocHeaderFields(doc, Collect{header});
        CViewObjectRecord s;
        VisitScreenFields(s, Collect{screen});
        CGraphicObjectRecord o = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
        VisitObjectHead(o, Collect{objectHead});
        VisitObjectTail(o, Collect{objectTail});
        VisitObjectVersion102(o, Collect{version102});
        VisitSplineSettings(o, Collect{spline});
        VisitAniIconSettings(o, Collect{aniIcon});
        CNodeSplineRecord n;
        VisitNodeFields(n, Collect{node});

        // The defaults as the JSON form writes them: a 2.00 project with one default screen holding one object
        // of every class and a spline with one default node.
        doc.m_nVersionMajor = 2;
        for (int c = 0; c < kArchiveClassCount; ++c)
            if (IsGraphicClass(ArchiveClass(c))) s.m_listObjects.push_back(MakeGraphicObjectRecord(ArchiveClass(c)));
        for (auto& obj : s.m_listObjects)
            if (obj.m_classId == ArchiveClass::GraphicSpline) obj.m_pNodes.push_back(n);
        doc.m_listScreens.push_back(s);
        Json j = ProjectToJson(doc);
        Json& sj = j["m_listScreens"][0];
        for (Json& oj : sj["m_listObjects"]) {
            if (oj.contains("m_pNodes")) {
                nodeDefaults = oj["m_pNodes"][0];
                oj.erase("m_pNodes");
            }
            classDefaults[oj["class"].get<std::string>()] = oj;
        }
        sj.erase("m_listObjects");
        screenDefaults = sj;
        j.erase("m_listScreens");
        headerDefaults = j;
    }
};

const char* ClassMeaning(std::string_view c) {
    if (c == "CGraphicObject") return "the base class: draws nothing";
    if (c == "CGraphicRectangle") return "rectangle: two points, the corners";
    if (c == "CGraphicRoundRect") return "rounded rectangle: two points, the corners; m_nCornerSize rounds them";
    if (c == "CGraphicEllipse") return "ellipse in the rectangle of two points";
    if (c == "CGraphicCircle") return "circle: centre point and a point on the circle";
    if (c == "CGraphicCircleBy3P") return "circle through three points";
    if (c == "CGraphicPolygon") return "polygon through its points";
    if (c == "CGraphicImage") return "picture (m_strPicture) in the rectangle of its last two points";
    if (c == "CGraphicText") return "text; its letters show the fill (m_crGradientFrom/To at m_nGradientAlpha)";
    if (c == "CControlButton") return "button: three states with their pictures, text colours and borders";
    if (c == "CGraphicSpline") return "smooth curve through its points; kind 5 makes it a motion path (m_pNodes)";
    if (c == "CGraphicAniIcon") return "animated icon playing an .ani file (m_strAniFile); points are absolute";
    return "";
}

std::vector<std::string> GraphicClassNames() {
    std::vector<std::string> names;
    for (int c = 0; c < kArchiveClassCount; ++c)
        if (IsGraphicClass(ArchiveClass(c))) names.emplace_back(kArchiveClassNames[size_t(c)]);
    return names;
}

const char* kPointsDescription =
    "The object's points: x, y alternating in m_pData, relative to the top-left corner of m_rcBounds (the animated "
    "icon's are absolute). m_pData alone: all values are points. m_nCapacity: the stored slots (further slots are "
    "zero); m_nCount: the values in use.";
const char* kStyleDescription =
    "The name of a style (top-level \"styles\") whose keys this record takes unless it gives them itself. Resolved by "
    "vdxpack, not stored in the project file.";
const char* kForDescription =
    "The kinds of record this style is for: \"screen\" or an object's class (\"CControlButton\"), or an array of "
    "them. The style may then give only keys every one of them has, and vdxpack refuses a record of another kind "
    "naming it. Resolved by vdxpack, not stored in the project file.";
const char* kStylesDescription =
    "Named sets of keys for screens and objects: a record naming a style with \"style\" takes its keys unless it gives "
    "them itself; a style may name a style it builds on. Only in the JSON source: vdxpack resolves them.";

Json PointsSchema() {
    return Json{{"description", kPointsDescription},
                {"type", "object"},
                {"properties",
                 {{"m_nCapacity", {{"description", "Stored slots (at most 16777216); further slots are zero."}, {"type", "integer"}, {"minimum", 0}, {"maximum", 16777216}}},
                  {"m_nCount", {{"description", "Values in use (two per point), at most the capacity."}, {"type", "integer"}, {"minimum", 0}, {"maximum", 16777216}}},
                  {"m_pData", {{"description", "The slots: x, y, x, y …"}, {"type", "array"}, {"items", {{"type", "integer"}, {"minimum", INT32_MIN}, {"maximum", INT32_MAX}}}}}}},
                {"additionalProperties", false}};
}

}  // namespace

Json ProjectJsonSchema() {
    const Records r;
    Json schema;
    schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    schema["$id"] = kSchemaId;
    schema["title"] = "Autorun project (the JSON form of a .VDX project file)";
    schema["description"] =
        "The input of vdxpack and the output of vdxdump. Keys are the player's field names; a missing key takes the "
        "default of its record and class. Media names are searched in the project folder's Pictures, Sounds, Texts "
        "and Cursors folders without regard to letter case; screen names (go-to actions) are compared exactly.";
    schema["type"] = "object";

    Json top = Json::object();
    top["$schema"] = Json{{"description", "The schema of this file, for editors; vdxpack ignores it."}, {"type", "string"}};
    top["styles"] = Json{{"description", kStylesDescription}, {"type", "object"}, {"additionalProperties", {{"$ref", "#/$defs/style"}}}};
    top["m_nVersionMajor"] = Json{{"description", "Format version, major part; the version is major + minor / 100 and may be at most 2.00. Objects carry m_nAnimationID and splines m_pNodes only above 1.01."},
                                  {"type", "integer"}, {"minimum", 0}, {"maximum", 2}, {"default", 2}};
    top["m_nVersionMinor"] = Json{{"description", "Format version, minor part (hundredths)."}, {"type", "integer"}, {"minimum", 0}, {"maximum", 99}, {"default", 0}};
    Merge(top, Properties(r.header, r.headerDefaults));
    top["m_listScreens"] = Json{{"description", "The screens, in the order the player shows them (next and previous go by it)."},
                                {"type", "array"}, {"items", {{"$ref", "#/$defs/screen"}}}};
    schema["properties"] = top;
    schema["additionalProperties"] = false;

    Json defs;
    // Screen.
    {
        Json props = Json::object();
        props["style"] = Json{{"description", kStyleDescription}, {"type", "string"}};
        Merge(props, Properties(r.screen, r.screenDefaults));
        props["m_listObjects"] = Json{{"description", "The screen's objects in drawing order (the first is drawn first, under the others)."},
                                      {"type", "array"}, {"items", {{"$ref", "#/$defs/object"}}}};
        defs["screen"] = Json{{"description", "One screen: a window and its objects."}, {"type", "object"}, {"properties", props},
                              {"additionalProperties", false}};
    }
    // Object: the common keys with the base class's defaults; classes whose defaults differ, and the classes with
    // keys of their own, add them when "class" names them.
    {
        const Json& base = r.classDefaults.at("CGraphicObject");
        Json props = Json::object();
        Json classes = Json::array();
        for (const std::string& c : GraphicClassNames()) classes.push_back(Json{{"const", c}, {"description", ClassMeaning(c)}});
        props["class"] = Json{{"description", "The object's class; the only required key."}, {"anyOf", classes}};
        props["style"] = Json{{"description", kStyleDescription}, {"type", "string"}};
        Merge(props, Properties(r.objectHead, base));
        props["m_pPoints"] = PointsSchema();
        Merge(props, Properties(r.objectTail, base));
        Merge(props, Properties(r.version102, base));
        Json allOf = Json::array();
        for (const std::string& c : GraphicClassNames()) {
            const Json& d = r.classDefaults.at(c);
            Json then = Json::object();
            for (auto it = d.begin(); it != d.end(); ++it)
                if (base.contains(it.key()) && base[it.key()] != it.value()) then[it.key()] = Json{{"default", it.value()}};
            if (c == "CGraphicSpline") {
                then["m_pNodes"] = Json{{"description", "One node per point of the path (above version 1.01 only): how the segment from that point on is travelled."},
                                        {"type", "array"}, {"items", {{"$ref", "#/$defs/node"}}}};
                Merge(then, Properties(r.spline, d));
            } else if (c == "CGraphicAniIcon") {
                Merge(then, Properties(r.aniIcon, d));
            }
            if (then.empty()) continue;
            allOf.push_back(Json{{"if", {{"properties", {{"class", {{"const", c}}}}}, {"required", {"class"}}}},
                                 {"then", {{"properties", then}}}});
        }
        defs["object"] = Json{{"description", "One graphic object of a screen."}, {"type", "object"}, {"required", {"class"}},
                              {"properties", props}, {"allOf", allOf}, {"unevaluatedProperties", false}};
    }
    defs["node"] = Json{{"description", "One node of a motion path."}, {"type", "object"},
                        {"properties", Properties(r.node, r.nodeDefaults)}, {"additionalProperties", false}};
    // Style: any key of a screen or an object; vdxpack checks them against the records that name the style.
    {
        Json props = Json::object();
        props["style"] = Json{{"description", "The style this one builds on: its keys apply unless this style gives them."}, {"type", "string"}};
        const Json& base = defs["object"]["properties"];
        for (auto it = base.begin(); it != base.end(); ++it)
            if (it.key() != "class" && it.key() != "style") props[it.key()] = it.value();
        for (const Json& then : defs["object"]["allOf"])
            for (auto it = then["then"]["properties"].begin(); it != then["then"]["properties"].end(); ++it)
                if (!props.contains(it.key())) props[it.key()] = it.value();
        const Json& screen = defs["screen"]["properties"];
        for (auto it = screen.begin(); it != screen.end(); ++it)
            if (!props.contains(it.key()) && it.key() != "m_listObjects" && it.key() != "style") props[it.key()] = it.value();
        // "for": the kinds of record the style serves; their keys are then the only ones it may give (a key of
        // every kind named). Without it, the keys must still be those of one kind of record at least.
        Json kinds = Json::array(), kindWords = Json::array();
        for (const std::string& k : StyleKinds()) {
            kinds.push_back(k);
            kindWords.push_back(k == "screen" ? "a screen" : ClassMeaning(k));
        }
        props["for"] = Json{{"description", kForDescription},
                            {"anyOf", Json::array({Json{{"enum", kinds}, {"enumDescriptions", kindWords}},
                                                   Json{{"type", "array"}, {"minItems", 1}, {"items", {{"enum", kinds}}}}})}};
        auto namesOf = [](const std::string& kind) {
            Json names = Json::array({"style", "for"});
            for (const std::string& key : RecordKeys(kind))
                if (key != "class" && key != "m_listObjects") names.push_back(key);
            return names;
        };
        Json allOf = Json::array();
        for (const std::string& k : StyleKinds()) {
            const Json names = Json{{"const", k}};
            const Json inArray = Json{{"type", "array"}, {"contains", names}};
            Json condition = Json::object();
            condition["properties"]["for"]["anyOf"] = Json::array({names, inArray});
            condition["required"] = Json::array({"for"});
            Json then = Json::object();
            then["propertyNames"]["enum"] = namesOf(k);
            allOf.push_back(Json{{"if", condition}, {"then", then}});
        }
        // One kind at least whose record has every key: the screen's, a spline's (it has every key of the
        // common object) or an animated icon's.
        Json oneKind = Json::array();
        for (const char* k : {"screen", "CGraphicSpline", "CGraphicAniIcon"})
            oneKind.push_back(Json{{"propertyNames", {{"enum", namesOf(k)}}}});
        allOf.push_back(Json{{"anyOf", oneKind}});
        defs["style"] = Json{{"description", "A named set of keys of screens or objects (styles are resolved by vdxpack)."},
                             {"type", "object"}, {"properties", props}, {"additionalProperties", false},
                             {"allOf", allOf}};
    }
    schema["$defs"] = defs;
    return schema;
}

namespace {

std::string Cell(std::string s) {
    std::string out;
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

std::string DefaultText(const Json& defaults, const std::string& name) {
    if (!defaults.contains(name)) return "";
    const Json& d = defaults[name];
    if (d.is_string()) return d.get<std::string>().empty() ? "\"\"" : "\"" + d.get<std::string>() + "\"";
    return d.dump();
}

void Table(std::ostringstream& md, const std::vector<Key>& keys, const Json& defaults, bool skipReserved = false) {
    md << "| key | type | default | meaning |\n|---|---|---|---|\n";
    for (const Key& k : keys) {
        if (skipReserved && k.description.rfind(fieldinfo::kReserved, 0) == 0) continue;
        md << "| `" << k.name << "` | " << Cell(k.type) << " | " << Cell(DefaultText(defaults, k.name)) << " | "
           << Cell(k.description) << " |\n";
    }
    md << "\n";
}

std::vector<std::string> ReservedNames(const std::vector<Key>& keys) {
    std::vector<std::string> out;
    for (const Key& k : keys)
        if (k.description.rfind(fieldinfo::kReserved, 0) == 0) out.push_back(k.name);
    return out;
}

}  // namespace

std::string ProjectFieldReference() {
    const Records r;
    std::ostringstream md;
    md << "# Project fields: what every key means\n\n"
          "<!-- Made by `vdxpack --field-reference` from the field list the reader and writer use; do not edit. -->\n\n"
          "Every key of the project's JSON form (docs/vdx-json.md), record by record, with its type, the value a "
          "missing key takes, its unit and range and what its values mean. Editors check and complete a project "
          "JSON that names the schema `vdx-project.schema.json` in its `\"$schema\"` key: it is made from the same "
          "list.\n\n"
          "- Colours are 0x00BBGGRR: `\"0x0000FF\"` is red, `\"0xFF0000\"` blue.\n"
          "- Opacity runs from 0 (invisible) to 255 (opaque).\n"
          "- Media names are searched in the folder each key names (Pictures, Sounds, Texts, Cursors beside the "
          ".VDX), without regard to letter case, as on a disc; a name starting with a drive (`D:`) is used as it "
          "is. A missing or unreadable file is dropped silently by the player: `vdxcheck` reports it.\n"
          "- Screen names are compared exactly, letter case included: a go-to action (6) to \"menu\" does not "
          "find the screen \"Menu\".\n"
          "- Kept keys (`m_…Reserved…`) are stored and never used; leave them out.\n\n";

    md << "## Project header\n\n";
    md << "| key | type | default | meaning |\n|---|---|---|---|\n"
          "| `$schema` | string | | the schema, for editors; ignored by vdxpack |\n"
          "| `styles` | object | | named styles (below); only in the JSON source |\n"
          "| `m_nVersionMajor` | integer | 2 | format version, major part; the version is major + minor / 100, at most 2.00 |\n"
          "| `m_nVersionMinor` | integer | 0 | minor part; objects carry `m_nAnimationID` and splines `m_pNodes` only above 1.01 |\n";
    for (const Key& k : r.header)
        if (k.description.rfind(fieldinfo::kReserved, 0) != 0)
            md << "| `" << k.name << "` | " << Cell(k.type) << " | " << Cell(DefaultText(r.headerDefaults, k.name)) << " | "
               << Cell(k.description) << " |\n";
    md << "| `m_listScreens` | array of screens | [] | the screens in the order the player shows them |\n\n";

    md << "## Screen (an element of `m_listScreens`)\n\n";
    Table(md, r.screen, r.screenDefaults, true);
    md << "Besides: `style` (a style's name), `m_listObjects` (the objects in drawing order: the first is drawn "
          "first, under the others).\n\n";

    md << "## Object (an element of `m_listObjects`)\n\n"
          "`class` is required; `style` names a style. The defaults are those of `CGraphicObject`; the classes "
          "change some:\n\n"
          "| class | what | defaults that differ |\n|---|---|---|\n";
    const Json& base = r.classDefaults.at("CGraphicObject");
    for (const std::string& c : GraphicClassNames()) {
        const Json& d = r.classDefaults.at(c);
        std::string diff;
        for (auto it = d.begin(); it != d.end(); ++it)
            if (base.contains(it.key()) && base[it.key()] != it.value() && it.key() != "class") {
                if (!diff.empty()) diff += ", ";
                if (it.key() == "m_pPoints") {
                    diff += "points";
                    const Json& data = it.value()["m_pData"];
                    const int count = it.value()["m_nCount"].get<int>();
                    for (int i = 0; i + 1 < count; i += 2) diff += " (" + data[i].dump() + "," + data[i + 1].dump() + ")";
                } else {
                    diff += "`" + it.key() + "` " + it.value().dump();
                }
            }
        md << "| `" << c << "` | " << ClassMeaning(c) << " | " << Cell(diff) << " |\n";
    }
    md << "\n";
    std::vector<Key> common = r.objectHead;
    Key points;
    points.name = "m_pPoints";
    points.type = "point list {m_nCapacity, m_nCount, m_pData}";
    points.description = kPointsDescription;
    common.push_back(points);
    common.insert(common.end(), r.objectTail.begin(), r.objectTail.end());
    common.insert(common.end(), r.version102.begin(), r.version102.end());
    Json baseDefaults = base;
    baseDefaults.erase("m_pPoints");
    Table(md, common, baseDefaults, true);

    md << "### Motion path (`CGraphicSpline`)\n\n";
    Table(md, r.spline, r.classDefaults.at("CGraphicSpline"));
    md << "`m_pNodes`: one node per point of the path (above version 1.01). Segment i runs from point i to point "
          "i + 1; the last node starts no segment, so its object, sound, duration and place are never used.\n\n";
    Table(md, r.node, r.nodeDefaults);
    md << "### Animated icon (`CGraphicAniIcon`)\n\n";
    Table(md, r.aniIcon, r.classDefaults.at("CGraphicAniIcon"));

    md << "## Styles\n\n" << kStylesDescription
       << " A style holds any key of a screen or of an object but `class`; vdxpack refuses a style key that "
          "the record naming it does not have, an unknown style name and styles that build on each other in a "
          "circle, naming where.\n\n"
       << "`for`: " << kForDescription << "\n\n";

    md << "## Kept keys\n\nStored so that a file comes back byte for byte, never used by the player:";
    std::vector<std::string> kept;
    for (const auto* list : {&r.header, &r.screen, &r.objectHead, &r.objectTail, &r.version102})
        for (const std::string& n : ReservedNames(*list)) kept.push_back(n);
    for (size_t i = 0; i < kept.size(); ++i) md << (i ? ", " : " ") << "`" << kept[i] << "`";
    md << ".\n";
    return md.str();
}
