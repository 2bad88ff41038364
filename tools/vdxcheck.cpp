// vdxcheck [--json] PROJECT.VDX: the publisher's check before burning a disc. Resolves every media name
// of every screen and object as the player does (Windows path rules; off Windows the names are matched
// without regard to case, as on a disc), decodes every picture and animated cursor, and reports what is
// broken: missing or wrong-kind media, undecodable pictures, pop-up, animation and node ids that name no
// object on their screen, go-to-screen targets that name no screen, and screens no action can reach.
// Exit codes: 0 nothing broken, 1 something is, 2 usage error or a file the player refuses.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "document/Archive.h"
#include "document/MediaTable.h"
#include "document/Project.h"
#include "render/AniFile.h"
#include "render/PictureLoader.h"

namespace {

using json = nlohmann::json;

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

std::string Quoted(const std::string& ansi) { return "\"" + AnsiToUtf8(ansi) + "\""; }

std::string KindWords(MediaKind kind) {
    switch (kind) {
        case MediaKind::Picture: return "a picture (bmp dib jpg jpeg gif png ico tif tiff tga pcx wmf emf)";
        case MediaKind::Wave: return "a sound (wav mid mp3 rmi)";
        case MediaKind::Cursor: return "a cursor (cur)";
        case MediaKind::AnimatedCursor: return "an animated cursor (ani)";
        case MediaKind::Text: return "a text file (txt)";
        default: return "a file";
    }
}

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
        e.path = resolved;
        e.ok = true;
        const std::string file = LocateFile(resolved);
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

json Id(const std::optional<int32_t>& id) { return id ? json(*id) : json(nullptr); }

void PrintJson(const Checker& c) {
    json media = json::array(), findings = json::array();
    for (const MediaEntry& e : c.Media()) {
        json j = {{"screen", e.screen},      {"object", Id(e.object)}, {"field", e.field},
                  {"name", AnsiToUtf8(e.name)}, {"path", AnsiToUtf8(e.path)}, {"ok", e.ok}};
        if (e.width || e.height) {
            j["width"] = e.width;
            j["height"] = e.height;
        }
        media.push_back(j);
    }
    for (const Finding& f : c.Findings())
        findings.push_back({{"screen", f.screen < 0 ? json(nullptr) : json(f.screen)},
                            {"object", Id(f.object)},
                            {"problem", f.problem}});
    std::cout << json{{"media", media}, {"findings", findings}}.dump(2) << "\n";
}

void PrintText(const Checker& c, const CAutorunDocRecord& doc) {
    for (const Finding& f : c.Findings()) {
        std::string where = "project";
        if (f.screen >= 0) {
            where = "screen " + std::to_string(f.screen) + " " + Quoted(doc.m_listScreens[size_t(f.screen)].m_strName);
            if (f.object) where += ", object " + std::to_string(*f.object);
        }
        std::cout << where << ": " << f.problem << "\n";
    }
    std::cout << c.Media().size() << " media names checked, " << c.Findings().size()
              << (c.Findings().size() == 1 ? " problem" : " problems") << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool asJson = std::erase(args, std::string("--json")) > 0;
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::cerr << "usage: vdxcheck [--json] PROJECT.VDX\n";
        return 2;
    }
    const std::string& path = args[0];
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, &error)) {
        std::cerr << "vdxcheck: cannot read " << path << ": " << error << "\n";
        return 2;
    }
    ProjectReadResult result = ReadProject(bytes);
    if (result.status == ProjectStatus::BadFile) {
        std::cerr << "vdxcheck: the player refuses this file without a message: " << result.detail << ".\n";
        return 2;
    }
    if (!result.Ok()) {
        std::cerr << "vdxcheck: " << ProjectStatusMessage(result.status) << " (" << result.detail << ", at byte "
                  << result.errorOffset << ")\n";
        return 2;
    }
    // The player is started with a full path; a bare name would make its folder the root of the drive.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    Checker checker(result.doc, ProjectFolderFromPath(ec ? path : full.string()));
    checker.Run();
    if (asJson)
        PrintJson(checker);
    else
        PrintText(checker, result.doc);
    std::cout.flush();
    if (!std::cout) return 2;
    return checker.Findings().empty() ? 0 : 1;
}
