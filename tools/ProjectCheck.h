// The publisher's checks of a project and its media, shared by vdxcheck and vdxdisc.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/Archive.h"
#include "document/MediaTable.h"
#include "document/Project.h"
#include "render/AniFile.h"
#include "render/PictureLoader.h"

namespace projectcheck {


// Action codes that change the screen, and those that start an animation.
constexpr int32_t ACTION_PREVIOUS = 1, ACTION_NEXT = 2, ACTION_GO_TO = 6, ACTION_ANIMATE = 10, ACTION_ANIMATE2 = 11;
// Kinds whose action can run: buttons (clicked) and animated objects (when their animation ends).
constexpr int32_t KIND_BUTTON = 3, KIND_PATH = 5, KIND_ANI_ICON = 6;

struct MediaEntry {
    int screen;
    std::optional<int32_t> object;
    std::string field, name, path;
    bool ok = false;
    int width = 0, height = 0;
};

struct Finding {
    int screen;
    std::optional<int32_t> object;
    std::string problem;
};

inline std::string Quoted(const std::string& ansi) { return "\"" + AnsiToUtf8(ansi) + "\""; }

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

// Every check of one project, its media looked up in `folder` (the project file's folder).
class Checker {
public:
    Checker(const CAutorunDocRecord& doc, std::string folder) : doc_(doc), folder_(std::move(folder)) {}

    void Run() {
        if (doc_.m_listScreens.empty()) findings_.push_back({-1, std::nullopt, "the project has no screens"});
        for (size_t s = 0; s < doc_.m_listScreens.size(); ++s) CheckScreen(int(s), doc_.m_listScreens[s]);
        CheckReachable();
    }

    const std::vector<MediaEntry>& Media() const { return media_; }
    const std::vector<Finding>& Findings() const { return findings_; }

private:
    void CheckName(int screen, std::optional<int32_t> object, const std::string& field, const std::string& stored,
                   MediaKind kind, std::string_view folderName) {
        MediaEntry e{screen, object, field, stored};
        std::string resolved = stored;
        ResolvePath(MediaFolder(folder_, folderName), stored, resolved);
        std::string what = field + " " + Quoted(stored);
        if (!IsMediaFile(resolved, kind)) {
            std::string problem;
#ifndef _WIN32
            if (HasDrivePart(resolved))
                problem = what + " names a file on drive " + resolved.substr(0, 2) + ", which cannot be checked here";
#endif
            if (problem.empty()) {
                if (!LocateFile(resolved).empty())
                    problem = what + " is not " + KindWords(kind);
                else
                    problem = what + " names no file (looked for " + Quoted(resolved) + ")";
            }
            findings_.push_back({screen, object, problem});
            media_.push_back(e);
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
            } else {
                e.ok = false;
                findings_.push_back({screen, object, what + " cannot be decoded: " + pic.error});
            }
        } else if (kind == MediaKind::AnimatedCursor) {
            std::vector<uint8_t> bytes;
            AniFile ani;
            std::string error;
            if (ReadWholeFile(file, bytes, &error) && ParseAniFile(bytes, ani, &error)) {
                FrameSize(ani, e.width, e.height);
            } else {
                e.ok = false;
                findings_.push_back({screen, object, what + " cannot be read as an animated cursor: " + error});
            }
        }
        media_.push_back(e);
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

    void CheckScreen(int s, const CViewObjectRecord& screen) {
        for (const ScreenMediaField& f : ScreenMediaFields())
            if (!(screen.*f.name).empty())
                CheckName(s, std::nullopt, std::string(f.field), screen.*f.name, f.kind, f.folder);

        std::set<int32_t> ids;
        for (const CGraphicObjectRecord& o : screen.m_listObjects) ids.insert(o.m_nID);
        auto missing = [&](int32_t id) { return id != -1 && !ids.count(id); };

        for (const CGraphicObjectRecord& o : screen.m_listObjects) {
            const int32_t id = o.m_nID;
            for (const ObjectMediaField& f : ObjectMediaFields(o.m_classId))
                if (IsMediaNameInUse(o, f)) CheckName(s, id, std::string(f.field), o.*f.name, f.kind, f.folder);

            if (o.m_classId == ArchiveClass::GraphicSpline) {
                // The last node starts no segment: its sound and object are never used.
                for (size_t i = 0; i + 1 < o.m_pNodes.size(); ++i) {
                    const CNodeSplineRecord& node = o.m_pNodes[i];
                    const std::string prefix = "m_pNodes[" + std::to_string(i) + "].";
                    if (!node.m_strSound.empty())
                        CheckName(s, id, prefix + std::string(kNodeSoundField), node.m_strSound, kNodeSoundKind,
                                  kNodeSoundFolder);
                    if (missing(node.m_nObjectID))
                        Report(s, id, prefix + "m_nObjectID " + std::to_string(node.m_nObjectID) +
                                          " names no object on this screen");
                }
            }
            if (o.m_nKind == KIND_BUTTON && missing(o.m_nPopupID))
                Report(s, id, "m_nPopupID " + std::to_string(o.m_nPopupID) + " names no object on this screen");
            if ((o.m_nAction == ACTION_ANIMATE || o.m_nAction == ACTION_ANIMATE2) && missing(o.m_nAnimationID))
                Report(s, id,
                       "m_nAnimationID " + std::to_string(o.m_nAnimationID) + " names no object on this screen");
            if (o.m_nAction == ACTION_GO_TO && FindScreenByName(doc_.m_listScreens, o.m_strTarget) < 0)
                Report(s, id, "m_strTarget " + Quoted(o.m_strTarget) + " names no screen");
        }
    }

    void Report(int screen, int32_t object, std::string problem) {
        findings_.push_back({screen, object, std::move(problem)});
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
                if (o.m_nKind != KIND_BUTTON && o.m_nKind != KIND_PATH && o.m_nKind != KIND_ANI_ICON) continue;
                int target = -1;
                if (o.m_nAction == ACTION_PREVIOUS) target = s - 1;
                if (o.m_nAction == ACTION_NEXT) target = s + 1;
                if (o.m_nAction == ACTION_GO_TO) target = FindScreenByName(doc_.m_listScreens, o.m_strTarget);
                if (target >= 0 && target < n && !reached[size_t(target)]) {
                    reached[size_t(target)] = true;
                    pending.push_back(target);
                }
            }
        }
        for (int s = 1; s < n; ++s)
            if (!reached[size_t(s)]) findings_.push_back({s, std::nullopt, "no action leads to this screen"});
    }

    const CAutorunDocRecord& doc_;
    std::string folder_;
    std::vector<MediaEntry> media_;
    std::vector<Finding> findings_;
};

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
