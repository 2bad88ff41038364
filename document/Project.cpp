/*
 * Turns a project file's bytes into a CAutorunDocRecord and back. Reading goes front to back:
 * signature, version, header, then the screens, their objects and a spline's nodes, each level
 * calling the next. The record fields are visited through FieldReader or FieldWriter, so both
 * directions share one field order; only tags, counts and point lists are coded twice and must be
 * kept in step. ReadWith turns archive errors and failed allocations into a status and drops a
 * half-read document. WriteProject checks the whole record before it writes the first byte.
 */
#include "document/Project.h"

#include <new>
#include <stdexcept>

#include "document/RecordFields.h"

namespace {

// Point-list capacities whose byte size does not fit in 32 bits cannot be allocated.
constexpr uint32_t kMaxPointSlots = 0x3FFFFFFF;

// The field's C++ type picks the overload and with it the form in the file, so changing a record
// member's type changes the file layout too.
struct FieldReader {
    ArchiveReader& ar;
    void operator()(const char*, int32_t& v) { v = ar.ReadInt(); }
    void operator()(const char*, uint32_t& v) { v = ar.ReadDword(); }
    void operator()(const char*, double& v) { v = ar.ReadDouble(); }
    void operator()(const char*, std::string& v) { v = ar.ReadString(); }
    void operator()(const char*, Rect& v) { v = ar.ReadRect(); }
    void operator()(const char*, Point& v) { v = ar.ReadPoint(); }
    void operator()(const char*, Block8& v) { v = ar.ReadBlock8(); }
    // An array has no length in the file: its N elements follow one another, each read by the
    // overload for its type.
    template <class T, size_t N>
    void operator()(const char* name, std::array<T, N>& values) {
        for (T& v : values) (*this)(name, v);
    }
};

// Needs an overload for each type that FieldReader has, writing exactly what that one reads; a
// mismatch would shift all later fields.
struct FieldWriter {
    ArchiveWriter& ar;
    void operator()(const char*, int32_t v) { ar.WriteInt(v); }
    void operator()(const char*, uint32_t v) { ar.WriteDword(v); }
    void operator()(const char*, double v) { ar.WriteDouble(v); }
    void operator()(const char*, const std::string& v) { ar.WriteString(v); }
    void operator()(const char*, const Rect& v) { ar.WriteRect(v); }
    void operator()(const char*, const Point& v) { ar.WritePoint(v); }
    void operator()(const char*, const Block8& v) { ar.WriteBlock8(v); }
    template <class T, size_t N>
    void operator()(const char* name, const std::array<T, N>& values) {
        for (const T& v : values) (*this)(name, v);
    }
};

// A list entry must be a new object of an expected class: nulls and back references would put a missing or
// a second copy of a screen, object or node into the player.
ArchiveObjectTag ReadListEntry(ArchiveReader& ar, const char* list, bool (*accepts)(ArchiveClass)) {
    // Taken before the tag is read, so that the reported offset points at the tag and not behind
    // it.
    size_t at = ar.Offset();
    ArchiveObjectTag tag = ar.ReadObjectTag();
    if (tag.kind == ArchiveObjectTag::Null)
        throw ArchiveError(ArchiveErrorKind::Format, at, std::string("null entry in ") + list);
    if (tag.kind == ArchiveObjectTag::Reference)
        throw ArchiveError(ArchiveErrorKind::Format, at,
                           std::string("back reference to index ") + std::to_string(tag.index) + " in " + list);
    if (!accepts(tag.cls))
        throw ArchiveError(ArchiveErrorKind::Format, at,
                           std::string(ArchiveClassName(tag.cls)) + " does not belong in " + list);
    return tag;
}

// The layout is the capacity, that many 32-bit slots, then the count: a capacity of 32 takes 4 +
// 128 + 4 bytes. An impossible capacity is a Memory error and ends as OpenFailed; a count outside
// the capacity is a format error. The size is worked out in 64 bits because the largest capacity,
// 0x3FFFFFFF, needs 0xFFFFFFFC + 4 bytes, which no longer fits in 32.
void ReadPointList(ArchiveReader& ar, CQuickListPoint& list) {
    int32_t capacity = ar.ReadInt();
    if (capacity < 0 || uint32_t(capacity) > kMaxPointSlots)
        ar.Fail(ArchiveErrorKind::Memory, "point list capacity " + std::to_string(capacity) + " cannot be allocated");
    // The slots and the count must still be in the file before the slots are allocated.
    ar.Require(uint64_t(capacity) * 4 + 4, "a point list");
    list.m_pData.resize(size_t(capacity));
    ar.ReadInts(list.m_pData.data(), size_t(capacity));
    size_t at = ar.Offset();
    list.m_nCount = ar.ReadInt();
    if (list.m_nCount < 0 || list.m_nCount > capacity)
        throw ArchiveError(ArchiveErrorKind::Format, at,
                           "point list count " + std::to_string(list.m_nCount) + " outside its capacity " +
                               std::to_string(capacity));
}

// Head, points, tail, version fields and class part must come in the order WriteProject uses. The
// class is known only from the list entry's tag, so the caller passes it in.
void ReadObject(ArchiveReader& ar, CGraphicObjectRecord& o, ArchiveClass cls, bool version102) {
    o.m_classId = cls;
    FieldReader read{ar};
    VisitObjectHead(o, read);
    ReadPointList(ar, o.m_pPoints);
    VisitObjectTail(o, read);
    if (version102) VisitObjectVersion102(o, read);
    if (cls == ArchiveClass::GraphicSpline) {
        // Older files have no node array at all, not an empty one, so not even its count may be
        // read. The spline settings follow in both cases.
        if (version102) {
            uint32_t count = ar.ReadCount(kMinNodeBytes);
            o.m_pNodes.resize(count);
            for (CNodeSplineRecord& node : o.m_pNodes) {
                ReadListEntry(ar, "a spline's node array", [](ArchiveClass c) { return c == ArchiveClass::NodeSpline; });
                VisitNodeFields(node, read);
            }
        }
        VisitSplineSettings(o, read);
    } else if (cls == ArchiveClass::GraphicAniIcon) {
        VisitAniIconSettings(o, read);
    }
}

void ReadScreen(ArchiveReader& ar, CViewObjectRecord& s, bool version102) {
    FieldReader read{ar};
    VisitScreenFields(s, read);
    uint32_t count = ar.ReadCount(kMinObjectBytes);
    // The count is known to fit in the rest of the file: room for exactly that many, no growth slack.
    s.m_listObjects.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveObjectTag tag = ReadListEntry(ar, "a screen's object list", IsGraphicClass);
        ReadObject(ar, s.m_listObjects.emplace_back(), tag.cls, version102);
    }
}

// A wrong signature or a version that is too new returns normally with BadFile instead of
// throwing, which keeps it apart from the errors that ReadWith gives a status with a message.
void ReadDocument(ArchiveReader& ar, ProjectReadResult& result) {
    CAutorunDocRecord& doc = result.doc;
    std::string signature = ar.ReadString();
    if (signature != kProjectSignature) {
        result.status = ProjectStatus::BadFile;
        result.detail = "the file does not start with the signature \"VELDRANOSTRIMAX\"";
        return;
    }
    doc.m_nVersionMajor = ar.ReadInt();
    doc.m_nVersionMinor = ar.ReadInt();
    if (doc.Version() > 2.0) {
        result.status = ProjectStatus::BadFile;
        result.detail = "the file's version (major " + std::to_string(doc.m_nVersionMajor) + ", minor " +
                        std::to_string(doc.m_nVersionMinor) + ") is above 2.00, the newest this player reads";
        return;
    }
    VisitDocHeaderFields(doc, FieldReader{ar});
    // Decided once from the document's version and handed down, because the layout of each object
    // depends on it and objects carry no version.
    bool version102 = doc.HasVersion102Fields();
    uint32_t count = ar.ReadCount(kMinScreenBytes);
    doc.m_listScreens.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        ReadListEntry(ar, "the screen list", [](ArchiveClass c) { return c == ArchiveClass::ViewObject; });
        ReadScreen(ar, doc.m_listScreens.emplace_back(), version102);
    }
}

// Applies the reader's limits on classes and point counts in advance, so a refused record ends in
// an exception and never in partial output.
void CheckWritable(const CAutorunDocRecord& doc) {
    bool version102 = doc.HasVersion102Fields();
    for (const CViewObjectRecord& screen : doc.m_listScreens) {
        for (const CGraphicObjectRecord& o : screen.m_listObjects) {
            if (!IsGraphicClass(o.m_classId))
                throw std::invalid_argument(std::string(ArchiveClassName(o.m_classId)) + " is not a graphic object class");
            const CQuickListPoint& pts = o.m_pPoints;
            if (pts.m_nCount < 0 || pts.m_nCount > pts.Capacity())
                throw std::invalid_argument("point list count " + std::to_string(pts.m_nCount) +
                                            " outside its capacity " + std::to_string(pts.Capacity()));
            if (pts.m_pData.size() > kMaxPointSlots) throw std::invalid_argument("point list too large");
            // Only the spline's part of the file has room for nodes; WriteProject would silently
            // leave them out for another class.
            if (!o.m_pNodes.empty() && o.m_classId != ArchiveClass::GraphicSpline)
                throw std::invalid_argument("spline nodes on a " + std::string(ArchiveClassName(o.m_classId)));
            // The values -1 and 0 pass as nothing to store. An object with m_nAnimationID 5 in a
            // 1.01 document is refused, since the number would be lost in the file.
            if (!version102 && (!o.m_pNodes.empty() || o.m_nAnimationID != -1 || o.m_nReserved90 != 0))
                throw std::invalid_argument(
                    "spline nodes and m_nAnimationID are stored only in files of version above 1.01");
        }
    }
}

}  // namespace

std::string_view ProjectStatusMessage(ProjectStatus status) {
    switch (status) {
    case ProjectStatus::FormatError:
        return "Unexpected file format.";
    case ProjectStatus::OpenFailed:
        return "Failed to open document.";
    default:
        return {};
    }
}

namespace {

ProjectReadResult ReadWith(ArchiveReader& ar) {
    ProjectReadResult result;
    try {
        ReadDocument(ar, result);
    } catch (const ArchiveError& e) {
        result.status = e.Kind() == ArchiveErrorKind::Format ? ProjectStatus::FormatError : ProjectStatus::OpenFailed;
        result.detail = e.what();
        result.errorOffset = e.Offset();
    } catch (const std::bad_alloc&) {
        result.status = ProjectStatus::OpenFailed;
        result.detail = "out of memory";
        result.errorOffset = ar.Offset();
    }
    // Screens read before the error are thrown away. This covers BadFile too, where the version
    // may already have been stored.
    if (!result.Ok()) result.doc = CAutorunDocRecord{};
    return result;
}

}  // namespace

ProjectReadResult ReadProject(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return {};  // an empty file is not read at all
    ArchiveReader ar(bytes);
    return ReadWith(ar);
}

ProjectReadResult ReadProject(size_t size, ArchiveSource source, size_t windowBytes) {
    if (size == 0) return {};
    // ReadWith handles failures during reading; this handler is for the reader's construction,
    // which comes before it. The offset stays 0 then, as nothing has been read.
    try {
        ArchiveReader ar(size, std::move(source), windowBytes);
        return ReadWith(ar);
    } catch (const std::bad_alloc&) {  // not even the window
        ProjectReadResult result;
        result.status = ProjectStatus::OpenFailed;
        result.detail = "out of memory";
        return result;
    }
}

std::vector<uint8_t> WriteProject(const CAutorunDocRecord& doc, WriteForm form) {
    CheckWritable(doc);
    ArchiveWriter ar(form);
    FieldWriter write{ar};
    ar.WriteString(kProjectSignature);
    ar.WriteInt(doc.m_nVersionMajor);
    ar.WriteInt(doc.m_nVersionMinor);
    VisitDocHeaderFields(doc, write);
    bool version102 = doc.HasVersion102Fields();
    ar.WriteCount(uint32_t(doc.m_listScreens.size()));
    for (const CViewObjectRecord& screen : doc.m_listScreens) {
        ar.WriteObjectTag(ArchiveClass::ViewObject);
        VisitScreenFields(screen, write);
        ar.WriteCount(uint32_t(screen.m_listObjects.size()));
        for (const CGraphicObjectRecord& o : screen.m_listObjects) {
            ar.WriteObjectTag(o.m_classId);
            VisitObjectHead(o, write);
            // The slots beyond m_nCount are written as well, so a capacity of 32 with a count of 4
            // comes back unchanged.
            ar.WriteInt(o.m_pPoints.Capacity());
            for (int32_t v : o.m_pPoints.m_pData) ar.WriteInt(v);
            ar.WriteInt(o.m_pPoints.m_nCount);
            VisitObjectTail(o, write);
            if (version102) VisitObjectVersion102(o, write);
            if (o.m_classId == ArchiveClass::GraphicSpline) {
                if (version102) {
                    ar.WriteCount(uint32_t(o.m_pNodes.size()));
                    for (const CNodeSplineRecord& node : o.m_pNodes) {
                        ar.WriteObjectTag(ArchiveClass::NodeSpline);
                        VisitNodeFields(node, write);
                    }
                }
                VisitSplineSettings(o, write);
            } else if (o.m_classId == ArchiveClass::GraphicAniIcon) {
                VisitAniIconSettings(o, write);
            }
        }
    }
    return ar.Take();
}

// The drive is split off first so that a path without a separator keeps it: "C:a.vdx" leaves "C:",
// which then gets its backslash and becomes "C:\".
std::string ProjectFolderFromPath(std::string_view path) {
    std::string folder;
    if (path.size() >= 2 && path[1] == ':') {
        folder.assign(path.substr(0, 2));
        path.remove_prefix(2);
    }
    size_t lastSeparator = path.find_last_of("\\/");
    if (lastSeparator != std::string_view::npos) folder.append(path.substr(0, lastSeparator + 1));
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// The folder must already end in its separator, as ProjectFolderFromPath leaves it: "D:\disc\"
// gives "D:\disc\Pictures\", but "D:\disc" would give "D:\discPictures\".
std::string GetPicturesFolder(std::string_view folder) {
    std::string result(folder);
    result += "Pictures\\";
    return result;
}
