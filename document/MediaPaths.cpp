/*
 * Turns stored media names into paths and decides whether they designate a usable file.
 * ResolveMediaName joins name and folder through ResolvePath, then IsMediaFile tests the extension
 * and asks LocateFile for a regular file. On Windows that is one system query; elsewhere
 * LocateFile walks the path component by component and scans a directory when the exact spelling
 * is missing. Nothing is cached, so each answer reflects the file system at the time of the call.
 */
#include "document/MediaPaths.h"

#include <sys/stat.h>

#include <memory>

#ifndef _WIN32
#include <dirent.h>
#else
// This file stays free of <windows.h>; the one system call it needs, as the system declares it.
extern "C" __declspec(dllimport) unsigned long __stdcall GetFileAttributesA(const char* path);
#endif

namespace {

// Independent of the locale and defined for negative char values, unlike tolower. Bytes outside A
// to Z stay as they are, so accented letters match only in the same case.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Expects the extension without its dot.
bool Accepts(MediaKind kind, std::string_view ext) {
    static constexpr std::string_view kPictures[] = {"bmp", "dib", "jpg", "jpeg", "gif", "png", "ico",
                                                     "tif", "tiff", "tga", "pcx", "wmf", "emf"};
    static constexpr std::string_view kWaves[] = {"wav", "mid", "mp3", "rmi"};
    // Generic because the two lists differ in length and so in type.
    auto any = [&](auto& list) {
        for (std::string_view e : list)
            if (EqualNoCase(ext, e)) return true;
        return false;
    };
    switch (kind) {
        case MediaKind::Any: return true;
        case MediaKind::Picture: return any(kPictures);
        case MediaKind::Wave: return any(kWaves);
        case MediaKind::Cursor: return EqualNoCase(ext, "cur");
        case MediaKind::AnimatedCursor: return EqualNoCase(ext, "ani");
        case MediaKind::Text: return EqualNoCase(ext, "txt");
    }
    return false;
}

enum class Entry { None, File, Directory };

// Off Windows, stat follows symbolic links, and devices, pipes and sockets count as None. On
// Windows whatever is not a directory is a File.
Entry StatEntry(const std::string& path) {
#ifdef _WIN32
    // The C runtime's stat functions are 64-bit wrappers that the runtime of 95 and NT 4 lacks.
    const unsigned long attributes = GetFileAttributesA(path.c_str());
    if (attributes == 0xFFFFFFFFul) return Entry::None;                 // INVALID_FILE_ATTRIBUTES
    return (attributes & 0x10) ? Entry::Directory : Entry::File;       // FILE_ATTRIBUTE_DIRECTORY
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Entry::None;
    if (S_ISDIR(st.st_mode)) return Entry::Directory;
    return S_ISREG(st.st_mode) ? Entry::File : Entry::None;
#endif
}

#ifndef _WIN32
// The entry of `dir` whose name equals `component` without regard to case; "" when none.
std::string FindNoCase(const std::string& dir, std::string_view component) {
    // An empty `dir` is the start of a relative path, hence the current directory. The unique_ptr
    // closes the handle on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.empty() ? "." : dir.c_str()), closedir);
    if (!d) return {};
    // If several names differ only in case, the first one readdir delivers wins, and that order is
    // up to the file system.
    while (dirent* e = readdir(d.get()))
        if (EqualNoCase(e->d_name, component)) return e->d_name;
    return {};
}
#endif

}  // namespace

std::string_view MediaKindName(MediaKind kind) {
    switch (kind) {
        case MediaKind::Any: return "";
        case MediaKind::Picture: return "bmp";
        case MediaKind::Wave: return "wav";
        case MediaKind::Cursor: return "cur";
        case MediaKind::AnimatedCursor: return "ani";
        case MediaKind::Text: return "txt";
    }
    return "";
}

bool HasDrivePart(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

// Works on the part after the last separator, so a dot in a folder name does not count:
// "v1.2\readme" gives "", "a.tar.gz" gives "gz". The result is a view into `name` and lives no
// longer than its characters.
std::string_view LastExtension(std::string_view name) {
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i)
        if (IsSeparator(name[i])) start = i + 1;
    std::string_view last = name.substr(start);
    size_t dot = last.rfind('.');
    return dot == std::string_view::npos ? std::string_view{} : last.substr(dot + 1);
}

std::string MediaFolder(std::string_view projectFolder, std::string_view sub) {
    std::string folder(projectFolder);
    folder += sub;
    // ResolvePath adds no separator, so this one keeps folder and file name apart: "D:\CD\" and
    // "Sounds" give "D:\CD\Sounds\".
    folder += '\\';
    return folder;
}

void ResolvePath(std::string_view folder, std::string_view name, std::string& result) {
    if (name.empty()) return;
    if (HasDrivePart(name)) {
        result.assign(name);
        return;
    }
    std::string joined(folder);
    joined += name;  // name may alias result: join before assigning
    result = std::move(joined);
}

bool IsMediaFile(std::string_view name, MediaKind kind) {
    name = name.substr(0, name.find('\0'));  // the kind by the name the system is given
    if (name.empty()) return false;
    // The extension is tested first, which spares a disk access for names of the wrong kind. A
    // name without an extension passes only for Any.
    if (kind != MediaKind::Any) {
        std::string_view ext = LastExtension(name);
        if (ext.empty() || !Accepts(kind, ext)) return false;
    }
    return !LocateFile(name).empty();
}

bool ResolveMediaName(std::string& name, std::string_view folder, MediaKind kind) {
    if (name.empty()) return false;
    // `name` is both input and output here, which ResolvePath allows. The stored name is replaced
    // even when the check below then empties it.
    ResolvePath(folder, name, name);
    if (!IsMediaFile(name, kind)) name.clear();
    return !name.empty();
}

std::string LocateFile(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    if (name.empty()) return {};
#ifdef _WIN32
    // The copy supplies the terminating NUL the system call needs; a string_view need not have
    // one.
    std::string path(name);
    return StatEntry(path) == Entry::File ? path : std::string{};
#else
    if (HasDrivePart(name)) return {};
    std::string path;
    size_t i = 0;
    // A leading separator starts at the root; otherwise `path` stays empty and the lookup is
    // relative to the current directory.
    if (IsSeparator(name[0])) {
        path = "/";
        i = 1;
    }
    // For "Pictures\A.bmp" (14 characters) the first pass ends at 8 and sets i to 9, the second
    // ends at 14 and sets i to 15, which stops the loop. After a trailing separator i equals the
    // size, and that pass finds an empty component.
    while (i <= name.size()) {
        size_t end = i;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        std::string_view component = name.substr(i, end - i);
        i = end + 1;
        if (component.empty()) continue;  // doubled or trailing separators
        std::string candidate = path;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        candidate += component;
        // The directory is scanned only when the exact spelling is missing. The match replaces the
        // component, so `path` carries the spelling on disk, which a case-sensitive system needs
        // for the next step. A choice is final: later components are not retried under another
        // match.
        if (StatEntry(candidate) == Entry::None) {
            std::string match = FindNoCase(path, component);
            if (match.empty()) return {};
            candidate = path;
            if (!candidate.empty() && candidate.back() != '/') candidate += '/';
            candidate += match;
        }
        path = std::move(candidate);
    }
    // The walk accepts directories at every step, so the end result must still be checked for
    // being a file.
    return StatEntry(path) == Entry::File ? path : std::string{};
#endif
}
