// The publisher's checks of a project and its media, shared by vdxcheck and vdxdisc.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/EditDistance.h"
#include "document/FieldInfo.h"
#include "actions/ActionText.h"
#include "actions/ProgramHeader.h"
#include "base/SystemCheck.h"
#include "document/Archive.h"
#include "document/MediaTable.h"
#include "document/Project.h"
#include "document/TextFile.h"
#include "render/AniFile.h"
#include "render/PictureLoader.h"

namespace projectcheck {

// Kinds whose action can run: buttons (clicked) and animated objects (when their animation ends).

inline bool ActionCanRun(const CGraphicObjectRecord& o) {
    return o.m_nKind == ObjectKind::Button || o.m_nKind == ObjectKind::Path || o.m_nKind == ObjectKind::AniIcon;
}

// An error refuses the disc: something the player names is missing or would do the wrong thing. A warning
// is a likely slip that leaves the player working. A note tells what the player makes of something that may
// not be what the publisher expects.
enum class Severity { Error, Warning, Info };

inline const char* SeverityWord(Severity s) {
    return s == Severity::Error ? "error" : s == Severity::Warning ? "warning" : "info";
}

// Screen and object by position (screen -1: the project itself); the object by its index in its screen.
struct MediaEntry {
    int screen;
    std::optional<int> object;
    std::string field, name, path;
    bool ok = false;
    int width = 0, height = 0;
};

struct Finding {
    Severity severity;
    int screen;
    std::optional<int> object;
    std::string field;       // the stored field at fault, empty when the finding is about the whole record
    std::string problem;     // one sentence, starting with the field when there is one
    std::string suggestion;  // an existing name close to a misspelled one, or empty
};

inline std::string Quoted(const std::string& ansi) { return "\"" + AnsiToUtf8(ansi) + "\""; }

inline std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

inline std::string KindWords(MediaKind kind) {
    switch (kind) {
        case MediaKind::Picture: return "a picture (bmp dib jpg jpeg gif png ico tif tiff tga pcx wmf emf)";
        case MediaKind::Wave: return "a sound (wav mid mp3 rmi)";
        case MediaKind::Cursor: return "a cursor (cur)";
        case MediaKind::AnimatedCursor: return "an animated cursor (ani)";
        case MediaKind::Text: return "a text file (txt)";
        default: return "a file";
    }
}

// The object's role in words (m_nKind).
inline std::string ObjectKindWords(int32_t kind) {
    switch (kind) {
        case ObjectKind::Region: return "region part";
        case ObjectKind::Drawn: return "drawn";
        case ObjectKind::Button: return "button";
        case ObjectKind::Popup: return "pop-up";
        case ObjectKind::Path: return "motion path";
        case ObjectKind::AniIcon: return "animated icon";
        default: return "kind " + std::to_string(kind);
    }
}

// What a reader recognises an object by: its text, or its picture or animation file; empty for shapes.
inline std::string ObjectLabel(const CGraphicObjectRecord& o) {
    std::string label;
    switch (o.m_classId) {
        case ArchiveClass::GraphicImage: label = o.m_strPicture; break;
        case ArchiveClass::GraphicAniIcon: label = o.m_strAniFile; break;
        case ArchiveClass::GraphicText: label = o.m_strText; break;
        case ArchiveClass::ControlButton: label = o.m_strText.empty() ? o.m_strPicture : o.m_strText; break;
        default: break;
    }
    for (char& c : label)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    constexpr size_t kMax = 32;
    if (label.size() > kMax) label = label.substr(0, kMax) + "...";
    return AnsiToUtf8(label);
}

// "screen 0 "Start", object 2 (CControlButton, button, "Quit", id 4)"; "project" for the project itself.
inline std::string Where(const CAutorunDocRecord& doc, int screen, std::optional<int> object) {
    if (screen < 0 || size_t(screen) >= doc.m_listScreens.size()) return "project";
    const CViewObjectRecord& s = doc.m_listScreens[size_t(screen)];
    std::string where = "screen " + std::to_string(screen) + " " + Quoted(s.m_strName);
    if (!object || size_t(*object) >= s.m_listObjects.size()) return where;
    const CGraphicObjectRecord& o = s.m_listObjects[size_t(*object)];
    where += ", object " + std::to_string(*object) + " (" + std::string(ArchiveClassName(o.m_classId)) + ", " +
             ObjectKindWords(o.m_nKind);
    if (const std::string label = ObjectLabel(o); !label.empty()) where += ", \"" + label + "\"";
    if (o.m_nID != -1) where += ", id " + std::to_string(o.m_nID);
    return where + ")";
}

inline std::string FindingLine(const CAutorunDocRecord& doc, const Finding& f) {
    return std::string(SeverityWord(f.severity)) + ": " + Where(doc, f.screen, f.object) + ": " + f.problem;
}

// A finding about media that a preview draws without, as one sentence: the place, the problem, what is drawn.
inline std::string DrawnWithoutLine(const CAutorunDocRecord& doc, const Finding& f) {
    std::string line = Where(doc, f.screen, f.object) + ": " + f.problem;
    if (line.empty() || (line.back() != '.' && line.back() != '?')) line += '.';
    return line + " The screen is drawn without it, as the player draws it.";
}

inline size_t CountOf(const std::vector<Finding>& findings, Severity severity) {
    return size_t(std::count_if(findings.begin(), findings.end(),
                                [&](const Finding& f) { return f.severity == severity; }));
}

inline bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The existing file or folder a name designates, as this process can open it: matched without regard to
// letter case off Windows, as the disc will answer. "" when there is none (or for a drive name off Windows).
inline std::string LocateEntry(const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
#ifdef _WIN32
    return fs::exists(name, ec) ? name : std::string();
#else
    if (name.empty() || HasDrivePart(name)) return {};
    std::string path = IsSeparator(name[0]) ? "/" : "";
    size_t i = 0;
    while (i < name.size()) {
        size_t end = i;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string component = name.substr(i, end - i);
        i = end + 1;
        if (component.empty()) continue;
        std::string candidate = path + (path.empty() || path.back() == '/' ? "" : "/") + component;
        if (!fs::exists(candidate, ec)) {
            std::string match;
            for (const auto& e : fs::directory_iterator(path.empty() ? "." : path, ec))
                if (Lower(e.path().filename().string()) == Lower(component)) match = e.path().filename().string();
            if (match.empty()) return {};
            candidate = path + (path.empty() || path.back() == '/' ? "" : "/") + match;
        }
        path = std::move(candidate);
    }
    return path;
#endif
}

// "3 screens", "1 screen".
inline std::string Count(size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Every check of one project, its media looked up in `folder` (the project file's folder). The player is
// taken to lie beside the project file, as on a disc: programs and documents of actions are found there.
class Checker {
public:
    Checker(const CAutorunDocRecord& doc, std::string folder) : doc_(doc), folder_(std::move(folder)) {}

    void Run() {
        if (doc_.m_listScreens.empty()) Report(Severity::Error, -1, std::nullopt, "", "the project has no screens");
        CheckIcon();
        for (size_t s = 0; s < doc_.m_listScreens.size(); ++s) CheckScreen(int(s), doc_.m_listScreens[s]);
        CheckScreenNames();
        CheckReachable();
    }

    const std::vector<MediaEntry>& Media() const { return media_; }
    const std::vector<Finding>& Findings() const { return findings_; }
    size_t Errors() const { return CountOf(findings_, Severity::Error); }
    // The files and folders that actions start from the disc, as found here: they belong on the disc.
    const std::vector<std::string>& ActionFiles() const { return actionFiles_; }
    // The same files with the screen, object and field whose action starts them.
    const std::vector<MediaEntry>& ActionEntries() const { return actionEntries_; }

private:
    // A resolved name as the publisher sees it on the disc: relative to the project folder, in the stored
    // names' form ("Pictures\\" and the name as stored).
    std::string DiscPath(const std::string& resolved) const {
        return AnsiToUtf8(resolved.compare(0, folder_.size(), folder_) == 0 ? resolved.substr(folder_.size()) : resolved);
    }

    // The stored name with its last component replaced by the nearest existing name of its folder (any letter
    // case; only a close one, and only files `fits` accepts); empty when there is none.
    static std::string Nearest(const std::string& stored, const std::string& resolved,
                               bool (*fits)(const std::string& file, MediaKind kind), MediaKind kind) {
        const size_t cut = resolved.find_last_of("\\/");
        const std::string dir = LocateEntry(cut == std::string::npos ? "." : resolved.substr(0, cut + 1));
        const std::string wanted = Lower(resolved.substr(cut == std::string::npos ? 0 : cut + 1));
        if (dir.empty() || wanted.empty()) return {};
        const size_t limit = std::min<size_t>(3, std::max<size_t>(1, wanted.size() / 4));
        std::string best;
        size_t bestDistance = limit + 1;
        std::error_code ec;
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!fits(dir + "/" + name, kind)) continue;
            const size_t d = EditDistance(wanted, Lower(name));
            if (d > 0 && d < bestDistance) {
                bestDistance = d;
                best = name;
            }
        }
        if (best.empty()) return {};
        const size_t storedCut = stored.find_last_of("\\/");
        return (storedCut == std::string::npos ? std::string() : stored.substr(0, storedCut + 1)) + best;
    }

    static bool FitsKind(const std::string& file, MediaKind kind) { return IsMediaFile(file, kind); }
    static bool AnyEntry(const std::string& file, MediaKind) { return !LocateEntry(file).empty(); }

    // "names no file (looked for X)", with the nearest existing name when one is close.
    void ReportMissing(Severity severity, int screen, std::optional<int> object, const std::string& field,
                       const std::string& what, const std::string& stored, const std::string& resolved,
                       const std::string& how, bool (*fits)(const std::string&, MediaKind), MediaKind kind) {
        std::string problem = what + " names no file (looked for " + DiscPath(resolved) + how + ")";
        const std::string closest = Nearest(stored, resolved, fits, kind);
        if (!closest.empty()) problem += "; did you mean " + AnsiToUtf8(closest) + "?";
        Report(severity, screen, object, field, problem, closest);
    }

    void CheckName(int screen, std::optional<int> object, const std::string& field, const std::string& stored,
                   MediaKind kind, std::string_view folderName) {
        MediaEntry e{screen, object, field, stored, {}};
        std::string resolved = stored;
        ResolvePath(MediaFolder(folder_, folderName), stored, resolved);
        const std::string what = field + " " + Quoted(stored);
        if (!IsMediaFile(resolved, kind)) {
            media_.push_back(e);
#ifndef _WIN32
            if (HasDrivePart(resolved)) {
                Report(Severity::Error, screen, object, field,
                       what + " names a file on drive " + resolved.substr(0, 2) + ", which cannot be checked here");
                return;
            }
#endif
            if (!LocateFile(resolved).empty())
                Report(Severity::Error, screen, object, field, what + " is not " + KindWords(kind));
            else
                ReportMissing(Severity::Error, screen, object, field, what, stored, resolved, "", FitsKind, kind);
            return;
        }
        // The file as found on this system (off Windows: a real path, letter case as on the disc, not the
        // stored name's backslashes appended to the project folder).
        const std::string file = LocateFile(resolved);
        e.path = file;
        e.ok = true;
        if (kind == MediaKind::Picture) {
            if (GetPictureType(resolved) == PICTURE_METAFILE) {
                // Metafiles are played by the system's graphics at run time; only their presence is checked.
            } else if (PictureResult pic = LoadPackedPicture(file, 0, 0)) {
                e.width = pic.dib.width();
                e.height = pic.dib.height();
                if (pic.composed)
                    Report(Severity::Info, screen, object, field,
                           what + " has see-through parts (an alpha channel or a transparent colour): an object with "
                                  "m_bTransparent 1 draws them by the picture's own alpha; without it the player "
                                  "composes them onto a background colour (a PNG's own, else grey 192)");
            } else {
                e.ok = false;
                Report(Severity::Error, screen, object, field, what + " cannot be decoded: " + pic.error);
            }
        } else if (kind == MediaKind::Text) {
            CheckTextEncoding(screen, object, field, what, resolved, file);
        } else if (kind == MediaKind::AnimatedCursor) {
            std::vector<uint8_t> bytes;
            AniFile ani;
            std::string error;
            if (ReadWholeFile(file, bytes, &error) && ParseAniFile(bytes, ani, &error)) {
                FrameSize(ani, e.width, e.height);
            } else {
                e.ok = false;
                Report(Severity::Error, screen, object, field, what + " cannot be read as an animated cursor: " + error);
            }
        }
        media_.push_back(e);
    }

    // A text saved as UTF-8 without the mark that says so reads in the code page: "é" shows as "Ã©". Text that
    // is well-formed UTF-8 and not plain ASCII is almost never meant as Windows-1252.
    void CheckTextEncoding(int screen, std::optional<int> object, const std::string& field, const std::string& what,
                           const std::string& resolved, const std::string& file) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(file, bytes)) return;
        const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (text.starts_with(UTF8_MARK)) return;
        const size_t high = size_t(std::find_if(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x80; }) -
                                   text.begin());
        if (high == text.size() || !IsWellFormedUtf8(text)) return;
        const size_t start = text.rfind('\n', high) == std::string_view::npos ? 0 : text.rfind('\n', high) + 1;
        std::string line(text.substr(start, text.find('\n', high) - start));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        // One screen line of it: the first 60 characters (a character is its lead byte and what follows it).
        size_t cut = 0;
        for (size_t chars = 0; cut < line.size() && chars < 60; ++chars)
            for (++cut; cut < line.size() && (uint8_t(line[cut]) & 0xC0) == 0x80;) ++cut;
        if (cut < line.size()) line = line.substr(0, cut) + "...";
        const size_t number = size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(start), '\n')) + 1;
        Report(Severity::Warning, screen, object, field,
               what + " (" + DiscPath(resolved) + ") is UTF-8 without the mark that says so: the player reads it in "
                      "the system's code page, so line " + std::to_string(number) + " \"" + line +
                   "\" shows as \"" + AnsiToUtf8(line) + "\"; save it as UTF-8 with BOM (the mark), or in "
                   "Windows-1252 (ANSI)");
    }

    static void FrameSize(const AniFile& ani, int& w, int& h) {
        w = int(ani.header.iWidth);
        h = int(ani.header.iHeight);
        if (ani.frames.empty()) return;
        if (auto dir = ParseIconDirectory(ani.frames.front()); dir && !dir->entries.empty()) {
            w = dir->entries.front().width ? dir->entries.front().width : 256;
            h = dir->entries.front().height ? dir->entries.front().height : 256;
        }
    }

    // The windows' icon: from the Pictures folder unless it has a drive; the system takes the first icon of an
    // icon file, a program or a library.
    void CheckIcon() {
        const std::string& stored = doc_.m_strIconFile;
        if (stored.empty()) return;
        const std::string field = "m_strIconFile", what = field + " " + Quoted(stored);
        std::string resolved;
        ResolvePath(GetPicturesFolder(folder_), stored, resolved);
        MediaEntry e{-1, std::nullopt, field, stored, {}};
#ifndef _WIN32
        if (HasDrivePart(resolved)) {
            media_.push_back(e);
            Report(Severity::Error, -1, std::nullopt, field,
                   what + " names a file on drive " + resolved.substr(0, 2) + ", which cannot be checked here");
            return;
        }
#endif
        const std::string file = LocateFile(resolved);
        if (file.empty()) {
            media_.push_back(e);
            ReportMissing(Severity::Error, -1, std::nullopt, field, what, stored, resolved, "", FitsKind,
                          MediaKind::Any);
            return;
        }
        e.path = file;
        e.ok = true;
        if (Lower(std::string(LastExtension(resolved))) == "ico") {
            std::vector<uint8_t> bytes;
            std::string error;
            auto dir = ReadWholeFile(file, bytes, &error) ? ParseIconDirectory(bytes, &error) : std::nullopt;
            if (dir && dir->type == 1 && !dir->entries.empty()) {
                e.width = dir->entries.front().width ? dir->entries.front().width : 256;
                e.height = dir->entries.front().height ? dir->entries.front().height : 256;
            } else {
                e.ok = false;
                Report(Severity::Error, -1, std::nullopt, field,
                       what + " holds no icon" + (error.empty() ? std::string() : ": " + error));
            }
        }
        media_.push_back(e);
    }

    // The file behind "run a program" and "open a document", found as the player finds it. Programs come from
    // the player's folder (the disc root, where the project lies) unless the target holds a ':'; documents
    // are opened as given, relative to the current folder, which is the disc root when the disc starts.
    void CheckActionTarget(int s, int index, const CGraphicObjectRecord& o) {
        const actions::Effect effect = actions::EffectOf(o.m_nAction);
        const bool program = effect == actions::Effect::RunProgram;
        if (!program && effect != actions::Effect::OpenDocument) return;
        const std::string field = "m_strTarget", what = field + " " + Quoted(o.m_strTarget);
        const std::string verb = program ? " (a program to run)" : " (a document to open)";
        if (o.m_strTarget.empty()) {
            Report(Severity::Error, s, index, field,
                   std::string("m_strTarget is empty: m_nAction ") + std::to_string(o.m_nAction) + (program ? " runs a program" : " opens a document") + " it names");
            return;
        }
        const std::string& target = o.m_strTarget;
        const size_t colon = target.find(':');
        if (colon != std::string::npos) {
            // A drive is another disc or the user's machine; anything else before a ':' is a protocol (a web
            // address) that the shell hands to its program.
            if (HasDrivePart(target))
                Report(Severity::Warning, s, index, field,
                       what + verb + " names a file on drive " + target.substr(0, 2) + ", which cannot be checked here");
            else if (program)
                Report(Severity::Warning, s, index, field,
                       what + " is an address, which m_nAction " + std::to_string(o.m_nAction) +
                           " cannot open: it starts programs only; m_nAction 5 opens an address");
            else
                Report(Severity::Info, s, index, field,
                       what + verb + " is an address: " +
                           (Lower(target.substr(0, colon)) == "mailto"
                                ? std::string("the visitor's e-mail program opens it, on a PC that has one")
                                : std::string("the visitor's web browser opens it, on a PC that has one and, for a "
                                              "web address, only while it is online")));
            return;
        }
        const std::string resolved = program ? actions::ProgramFile(folder_, target) : folder_ + target;
        std::string found = program ? LocateFile(resolved) : LocateEntry(resolved);
        // The system adds ".exe" to a program name without an extension.
        if (found.empty() && program && LastExtension(target).empty()) found = LocateFile(resolved + ".exe");
        if (!found.empty()) {
            actionFiles_.push_back(found);
            actionEntries_.push_back({s, index, field, target, found, true});
            if (program)
                CheckProgramFile(s, index, what + verb, found);
            else
                CheckDocumentType(s, index, what + verb, found);
            return;
        }
        std::string how = program ? " beside the player" : "";
        // The whole target is one file name; arguments written into it make the player look for a file
        // that does not exist.
        if (const size_t blank = target.find(' '); blank != std::string::npos) {
            const std::string first = target.substr(0, blank);
            if (!LocateFile(program ? actions::ProgramFile(folder_, first) : folder_ + first).empty())
                how += "; the whole target is the file name: put \"" + AnsiToUtf8(target.substr(blank + 1)) +
                       "\" in m_strParameters";
        }
        ReportMissing(Severity::Error, s, index, field, what + verb, target, resolved, how,
                      program ? FitsKind : AnyEntry, MediaKind::Any);
    }

    // The systems the disc allows (m_dwSystems) with the version their loader checks a program's subsystem
    // version against.
    struct AllowedSystem {
        uint32_t bit;
        uint16_t major, minor;
    };
    static constexpr AllowedSystem kSystemVersions[] = {
        {SYSTEM_WIN95, 4, 0},  {SYSTEM_WIN98, 4, 10},  {SYSTEM_WINME, 4, 90}, {SYSTEM_NT351, 3, 51},
        {SYSTEM_NT40, 4, 0},   {SYSTEM_WIN2000, 5, 0}, {SYSTEM_WINXP, 5, 1},
    };

    // "Windows 95, Windows 98 and Windows NT 4.0" for the allowed systems `pick` selects.
    template <class Pick>
    std::string AllowedNames(Pick pick) const {
        std::vector<std::string> names;
        for (const AllowedSystem& sys : kSystemVersions)
            if ((doc_.m_dwSystems & sys.bit) && pick(sys)) names.emplace_back(SystemName(sys.bit));
        std::string out;
        for (size_t i = 0; i < names.size(); ++i)
            out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        return out;
    }

    // A program the systems the disc runs on cannot start: the player starts it and nothing happens. The
    // player runs on every Windows from 95 on, 64-bit ones included (newer systems are never refused).
    void CheckProgramFile(int s, int index, const std::string& what, const std::string& file) {
        std::vector<uint8_t> bytes(actions::PROGRAM_HEADER_BYTES);
        std::ifstream in(file, std::ios::binary);
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        bytes.resize(size_t(in.gcount()));
        const actions::ProgramHeader h = actions::ReadProgramHeader(bytes);
        const std::string ext = Lower(std::string(LastExtension(file)));
        std::string problem;
        switch (h.kind) {
            case actions::ProgramKind::NotProgram:
                if (ext == "com")
                    problem = "is an MS-DOS program: no 64-bit Windows starts it, and the player runs on those";
                else if (ext == "exe")
                    problem = "is no program (it has no program header): Windows does not start it";
                break;
            case actions::ProgramKind::Dos:
                problem = "is an MS-DOS program: no 64-bit Windows starts it, and the player runs on those";
                break;
            case actions::ProgramKind::Win16:
                problem = "is a 16-bit Windows program: no 64-bit Windows starts it, and the player runs on those";
                break;
            case actions::ProgramKind::Cut:
                problem = "has a program header that is cut short or damaged: Windows does not start it";
                break;
            case actions::ProgramKind::Pe: {
                if (h.machine != actions::MACHINE_I386 && h.machine != actions::MACHINE_AMD64) {
                    char machine[8];
                    std::snprintf(machine, sizeof machine, "%04X", h.machine);
                    problem = std::string("is a program for another processor (machine 0x") + machine +
                              "): Windows on a PC does not start it";
                } else if (h.pe32Plus || h.machine == actions::MACHINE_AMD64) {
                    const std::string allowed = AllowedNames([](const AllowedSystem&) { return true; });
                    problem = "is a 64-bit program: no 32-bit Windows starts it" +
                              (allowed.empty() ? std::string()
                                               : ", and the disc allows " + allowed + " (m_dwSystems)");
                } else {
                    auto older = [&](const AllowedSystem& sys) {
                        return h.subsystemMajor > sys.major ||
                               (h.subsystemMajor == sys.major && h.subsystemMinor > sys.minor);
                    };
                    const std::string refusing = AllowedNames(older);
                    if (!refusing.empty()) {
                        const std::string version =
                            std::to_string(h.subsystemMajor) + "." + std::to_string(h.subsystemMinor);
                        const bool several = refusing.find(" and ") != std::string::npos;
                        problem = "needs Windows " + version + " or later (subsystem version " + version +
                                  " in its header): " + refusing + ", which the disc allows (m_dwSystems), " +
                                  (several ? "refuse" : "refuses") + " to start it";
                    }
                }
                break;
            }
        }
        if (!problem.empty()) Report(Severity::Warning, s, index, "m_strTarget", what + " " + problem);
    }

    // Documents of a type a bare Windows has no program for: the shell opens nothing and the player says
    // nothing.
    void CheckDocumentType(int s, int index, const std::string& what, const std::string& file) {
        struct Type {
            const char* ext;
            const char* kind;
            const char* program;
        };
        static constexpr Type kTypes[] = {
            {"pdf", "a PDF document", "a PDF reader"},
            {"docx", "a Word document", "a word processor that reads it"},
            {"xls", "an Excel workbook", "a spreadsheet program"},
            {"xlsx", "an Excel workbook", "a spreadsheet program"},
            {"ppt", "a PowerPoint presentation", "PowerPoint or its viewer"},
            {"pps", "a PowerPoint presentation", "PowerPoint or its viewer"},
            {"pptx", "a PowerPoint presentation", "PowerPoint or its viewer"},
            {"ppsx", "a PowerPoint presentation", "PowerPoint or its viewer"},
            {"odt", "an OpenDocument text", "an office suite that reads OpenDocument"},
            {"ods", "an OpenDocument spreadsheet", "an office suite that reads OpenDocument"},
            {"odp", "an OpenDocument presentation", "an office suite that reads OpenDocument"},
            {"epub", "an e-book", "an e-book reader"},
        };
        const std::string ext = Lower(std::string(LastExtension(file)));
        for (const Type& t : kTypes)
            if (ext == t.ext)
                Report(Severity::Info, s, index, "m_strTarget",
                       what + " is " + t.kind + ": Windows has no program of its own for it, so on a PC without " +
                           t.program + " the click does nothing (and the player says nothing)");
    }

    // A drawn curve goes through the points that have a node: with fewer than three of them it draws nothing
    // (two points or fewer are joined by a line, nodes or not).
    void CheckDrawnCurve(int s, int index, const CGraphicObjectRecord& o) {
        if (o.m_classId != ArchiveClass::GraphicSpline) return;
        if (o.m_nKind != ObjectKind::Drawn && o.m_nKind != ObjectKind::Popup) return;
        const size_t points = size_t(std::max(0, o.m_pPoints.PointCount())), nodes = o.m_pNodes.size();
        if (points < 3 || nodes >= points) return;
        const std::string counts = "it has " + Count(nodes, "node", "nodes") + " (m_pNodes) for " +
                                   std::to_string(points) + " points";
        Report(Severity::Warning, s, index, "m_pNodes",
               nodes < 3 ? "the curve draws nothing: it is drawn through the points that have a node, and " + counts +
                               "; give every point a node"
                         : "the curve stops at point " + std::to_string(nodes - 1) +
                               ": it is drawn through the points that have a node, and " + counts +
                               "; give every point a node");
    }

    void CheckScreen(int s, const CViewObjectRecord& screen) {
        for (const ScreenMediaField& f : ScreenMediaFields())
            if (!(screen.*f.name).empty())
                CheckName(s, std::nullopt, std::string(f.field), screen.*f.name, f.kind, f.folder);

        std::map<int32_t, int> firstWithId;  // id -> index of the first object that has it
        for (size_t i = 0; i < screen.m_listObjects.size(); ++i)
            firstWithId.emplace(screen.m_listObjects[i].m_nID, int(i));
        auto missing = [&](int32_t id) { return id != -1 && !firstWithId.count(id); };
        std::set<int32_t> referenced;  // ids another object looks up

        for (size_t i = 0; i < screen.m_listObjects.size(); ++i) {
            const CGraphicObjectRecord& o = screen.m_listObjects[i];
            const int index = int(i);
            for (const ObjectMediaField& f : ObjectMediaFields(o.m_classId))
                if (IsMediaNameInUse(o, f)) CheckName(s, index, std::string(f.field), o.*f.name, f.kind, f.folder);

            CheckDrawnCurve(s, index, o);
            if (o.m_classId == ArchiveClass::GraphicSpline) {
                CheckCarriedObjects(s, index, o);
                // The last node starts no segment: its sound and object are never used.
                for (size_t n = 0; n + 1 < o.m_pNodes.size(); ++n) {
                    const CNodeSplineRecord& node = o.m_pNodes[n];
                    const std::string prefix = "m_pNodes[" + std::to_string(n) + "].";
                    if (!node.m_strSound.empty())
                        CheckName(s, index, prefix + std::string(kNodeSoundField), node.m_strSound, kNodeSoundKind,
                                  kNodeSoundFolder);
                    referenced.insert(node.m_nObjectID);
                    if (missing(node.m_nObjectID))
                        Report(Severity::Error, s, index, prefix + "m_nObjectID",
                               prefix + "m_nObjectID " + std::to_string(node.m_nObjectID) +
                                   " names no object on this screen");
                }
            }
            if (o.m_nKind == ObjectKind::Button) {
                referenced.insert(o.m_nPopupID);
                if (missing(o.m_nPopupID))
                    Report(Severity::Error, s, index, "m_nPopupID",
                           "m_nPopupID " + std::to_string(o.m_nPopupID) + " names no object on this screen");
            }
            if (!ActionCanRun(o)) continue;
            if (o.m_nAction == 0 && o.m_nKind == ObjectKind::Button)
                Report(Severity::Warning, s, index, "m_nAction", "the button has no action (m_nAction 0)");
            else if (o.m_nAction != 0 && actions::EffectOf(o.m_nAction) == actions::Effect::None)
                Report(Severity::Warning, s, index, "m_nAction",
                       "m_nAction " + std::to_string(o.m_nAction) + " is no action (1 to 11): the player does nothing");
            if (o.m_nAction == Action::StartAnimation || o.m_nAction == Action::StartAnimation2) {
                referenced.insert(o.m_nAnimationID);
                if (missing(o.m_nAnimationID))
                    Report(Severity::Error, s, index, "m_nAnimationID",
                           "m_nAnimationID " + std::to_string(o.m_nAnimationID) + " names no object on this screen");
            }
            if (o.m_nAction == Action::GoTo && FindScreenByName(doc_.m_listScreens, o.m_strTarget) < 0)
                ReportNoScreen(s, index, o.m_strTarget);
            CheckActionTarget(s, index, o);
        }

        // The player looks objects up by id from the front of the list: a second object with the same id is
        // never found, which matters when something looks that id up.
        for (size_t i = 0; i < screen.m_listObjects.size(); ++i) {
            const int32_t id = screen.m_listObjects[i].m_nID;
            if (id == -1) continue;
            const int first = firstWithId[id];
            if (first == int(i)) continue;
            const bool used = referenced.count(id) > 0;
            Report(used ? Severity::Error : Severity::Warning, s, int(i), "m_nID",
                   "m_nID " + std::to_string(id) + " is also the id of object " + std::to_string(first) +
                       (used ? ", and the pop-up, animation or path node that names it reaches only that one"
                             : ": only the first is found by its id"));
        }
    }

    // A go-to target that names no screen, with the screen name meant: one that differs only in letter case
    // (the player compares names exactly), else the nearest by edit distance.
    void ReportNoScreen(int s, int index, const std::string& target) {
        std::string problem = "m_strTarget " + Quoted(target) + " names no screen", suggestion;
        for (const CViewObjectRecord& screen : doc_.m_listScreens)
            if (Lower(screen.m_strName) == Lower(target)) {
                suggestion = screen.m_strName;
                break;
            }
        if (!suggestion.empty()) {
            problem += "; did you mean " + Quoted(suggestion) +
                       "? (the player compares screen names exactly, letter case included)";
        } else {
            const size_t limit = std::min<size_t>(3, std::max<size_t>(1, target.size() / 4));
            size_t best = limit + 1;
            for (const CViewObjectRecord& screen : doc_.m_listScreens) {
                const size_t d = EditDistance(Lower(target), Lower(screen.m_strName));
                if (d < best) best = d, suggestion = screen.m_strName;
            }
            if (best > limit) suggestion.clear();
            if (!suggestion.empty()) problem += "; did you mean " + Quoted(suggestion) + "?";
        }
        Report(Severity::Error, s, index, "m_strTarget", problem, suggestion);
    }

    // A path carries a node's object along that node's segment only: a later segment whose node names no
    // object leaves the picture where the last one put it.
    void CheckCarriedObjects(int s, int index, const CGraphicObjectRecord& o) {
        if (o.m_classId != ArchiveClass::GraphicSpline || o.m_nKind != ObjectKind::Path) return;
        int carrier = -1;  // first segment whose node names an object
        std::string empty;
        for (size_t n = 0; n + 1 < o.m_pNodes.size(); ++n) {
            if (o.m_pNodes[n].m_nObjectID != -1) {
                if (carrier < 0) carrier = int(n);
            } else if (carrier >= 0) {
                empty += (empty.empty() ? "" : ", ") + std::to_string(n);
            }
        }
        if (empty.empty()) return;
        const int32_t id = o.m_pNodes[size_t(carrier)].m_nObjectID;
        Report(Severity::Warning, s, index, "m_pNodes",
               "m_pNodes[" + std::to_string(carrier) + "] carries object " + std::to_string(id) +
                   ", but the node" + (empty.find(',') == std::string::npos ? " " : "s ") + empty +
                   " after it name no object (m_nObjectID -1): the object stops at the end of segment " +
                   std::to_string(carrier) + "; give those nodes m_nObjectID " + std::to_string(id) +
                   " to carry it along the whole path");
    }

    // The go-to by name finds the first screen of a name: a later one of the same name is reached by name
    // never.
    void CheckScreenNames() {
        std::set<std::string> goTo;
        for (const CViewObjectRecord& screen : doc_.m_listScreens)
            for (const CGraphicObjectRecord& o : screen.m_listObjects)
                if (ActionCanRun(o) && o.m_nAction == Action::GoTo) goTo.insert(o.m_strTarget);
        for (size_t s = 0; s < doc_.m_listScreens.size(); ++s) {
            const std::string& name = doc_.m_listScreens[s].m_strName;
            const int first = FindScreenByName(doc_.m_listScreens, name);
            if (first == int(s)) continue;
            const bool used = goTo.count(name) > 0;
            Report(used ? Severity::Error : Severity::Warning, int(s), std::nullopt, "m_strName",
                   "m_strName " + Quoted(name) + " is also the name of screen " + std::to_string(first) +
                       (used ? ", and a go-to by that name reaches only that one" : ""));
        }
    }

    void Report(Severity severity, int screen, std::optional<int> object, std::string field, std::string problem,
                std::string suggestion = {}) {
        findings_.push_back({severity, screen, object, std::move(field), std::move(problem), std::move(suggestion)});
    }

    // Screens reached from the first one through the actions that can run.
    void CheckReachable() {
        const int n = int(doc_.m_listScreens.size());
        std::vector<bool> reached(size_t(n), false);
        std::vector<int> pending;
        if (n > 0) {
            reached[0] = true;
            pending.push_back(0);
        }
        while (!pending.empty()) {
            const int s = pending.back();
            pending.pop_back();
            for (const CGraphicObjectRecord& o : doc_.m_listScreens[size_t(s)].m_listObjects) {
                if (!ActionCanRun(o)) continue;
                int target = -1;
                if (o.m_nAction == Action::Previous) target = s - 1;
                if (o.m_nAction == Action::Next) target = s + 1;
                if (o.m_nAction == Action::GoTo) target = FindScreenByName(doc_.m_listScreens, o.m_strTarget);
                if (target >= 0 && target < n && !reached[size_t(target)]) {
                    reached[size_t(target)] = true;
                    pending.push_back(target);
                }
            }
        }
        for (int s = 1; s < n; ++s)
            if (!reached[size_t(s)]) Report(Severity::Error, s, std::nullopt, "", "no action leads to this screen");
    }

    const CAutorunDocRecord& doc_;
    std::string folder_;
    std::vector<MediaEntry> media_;
    std::vector<Finding> findings_;
    std::vector<std::string> actionFiles_;
    std::vector<MediaEntry> actionEntries_;
};

// "12 media names checked, 1 error, 2 warnings" (and ", 1 note" when there are notes).
inline std::string Summary(const Checker& c) {
    const size_t errors = c.Errors(), warnings = CountOf(c.Findings(), Severity::Warning);
    const size_t notes = CountOf(c.Findings(), Severity::Info);
    return Count(c.Media().size(), "media name", "media names") + " checked, " + Count(errors, "error", "errors") +
           ", " + Count(warnings, "warning", "warnings") + (notes ? ", " + Count(notes, "note", "notes") : "");
}

// Reads and parses a project file as the player would. On failure returns 2 with `error` a sentence for the
// user; 0 otherwise.
inline int ReadProjectFile(const std::string& path, ProjectReadResult& result, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(path, bytes, &why)) {
        error = "cannot read " + path + ": " + why;
        return 2;
    }
    result = ReadProject(bytes);
    if (result.status == ProjectStatus::BadFile) {
        error = "the player refuses this file without a message: " + result.detail + ".";
        return 2;
    }
    if (!result.Ok()) {
        error = std::string(ProjectStatusMessage(result.status)) + " (" + result.detail + ", at byte " +
                std::to_string(result.errorOffset) + ")";
        return 2;
    }
    return 0;
}

// The folder the player takes media from: the project file's, as a full path (the player is started with one;
// a bare name would make its folder the root of the drive).
inline std::string ProjectFolderOf(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ProjectFolderFromPath(ec ? path : full.string());
}

}  // namespace projectcheck
