// vdxdisc PROJECT_FOLDER -o DISC.iso [--label NAME] [--player 32|64] [--player-exe PATH] [--include PATH]...
//         [--icon FILE.ico] [--force] [--verbose]
// The image a publisher burns: checks the project as vdxcheck does (a project with errors is refused with its
// findings unless --force; warnings are printed), writes Autorun.inf (open, icon, Project), and makes an ISO
// 9660 image with Joliet names through xorriso of what the player uses: the chosen player as Autorun.exe, the
// project file, the media folders (Pictures, Sounds, Texts, Cursors), the programs and documents that actions
// start from the disc (a file at the root alone; one in a folder with its whole top-level folder, which an
// installer needs beside it), the --icon file, and every --include PATH of the folder. What it leaves out is
// listed. Names the oldest systems could not read back as stored are refused with their paths, --force or not:
// longer than Joliet's 64 characters, characters Joliet forbids, or two names of one folder that are the same
// on the disc (Windows compares names without case, and Joliet cuts them at 64).
// When the project allows Windows NT 3.51, which reads only the ISO 9660 names, each file the player looks up
// under another name there is a warning that names what NT 3.51 sees (as xorriso names it at level 1).
// The player is taken from --player-exe, else from $AUTORUN_PLAYERS/win32|win64/Autorun.exe, else from the
// build trees beside this program (build/win32, made by scripts/build.sh), else from its checkout's newest
// release folder (release/VERSION/win32, made by scripts/release.sh). xorriso's own messages show only with --verbose or when
// it fails.
// Exit codes: 0 image written, 1 project or names refused, 2 usage or system error.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/IsoNames.h"
#include "tools/ProjectCheck.h"
#include "tools/SiblingPrograms.h"
#include "tools/ToolHelp.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t JOLIET_NAME_MAX = 64;

struct Options {
    std::string folder, output, label, playerExe, icon;
    std::vector<std::string> includes;
    int player = 32;
    bool force = false, verbose = false;
};

constexpr const char* kHelp =
    "usage: vdxdisc PROJECT_FOLDER -o DISC.iso [--label NAME] [--player 32|64] [--player-exe PATH]\n"
    "               [--include PATH]... [--icon FILE.ico] [--force] [--verbose]\n"
    "The disc image to burn: checks the folder's one .VDX as vdxcheck does (refused with errors), writes\n"
    "Autorun.inf and puts on the disc what the player uses: the player as Autorun.exe, the project, the media\n"
    "folders and the programs and documents actions start; it lists what it leaves out.\n"
    "\n"
    "  -o DISC.iso        the image to write (ISO 9660 with Joliet names, through xorriso)\n"
    "  --label NAME       the disc's label (default: the project's name; letters, digits, _; up to 32)\n"
    "  --player 32|64     which player goes on the disc (default 32: it starts on every Windows from 95 on)\n"
    "  --player-exe PATH  the player to put on the disc (default: $AUTORUN_PLAYERS/win32|win64/Autorun.exe,\n"
    "                     else build/win32|win64/bin beside this program's build tree, which\n"
    "                     `bash scripts/build.sh` makes, else the newest release/VERSION/win32|win64 of\n"
    "                     its checkout, which scripts/release.sh makes)\n"
    "  --include PATH     a file or folder of the project folder to add (repeatable)\n"
    "  --icon FILE.ico    the disc's icon in Explorer (default: the player's own)\n"
    "  --force            write the image although the project has errors\n"
    "  --verbose          show xorriso's messages\n"
    "\n"
    "Exit 0 written, 1 project or names refused, 2 usage or system error.\n"
    "\n"
    "example: vdxdisc disc -o mydisc.iso --label MYDISC\n";

int Usage() {
    std::cerr << "usage: vdxdisc PROJECT_FOLDER -o DISC.iso [--label NAME] [--player 32|64] [--player-exe PATH]"
                 " [--include PATH]... [--icon FILE.ico] [--force] [--verbose]\n";
    return 2;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    std::vector<std::string> a(argv + 1, argv + argc);
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& s = a[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= a.size()) return false;
            out = a[++i];
            return true;
        };
        std::string text;
        if (s == "-o") {
            if (!value(o.output)) return false;
        } else if (s == "--label") {
            if (!value(o.label)) return false;
        } else if (s == "--player-exe") {
            if (!value(o.playerExe)) return false;
        } else if (s == "--icon") {
            if (!value(o.icon)) return false;
        } else if (s == "--include") {
            if (!value(text) || text.empty()) return false;
            o.includes.push_back(text);
        } else if (s == "--player") {
            if (!value(text) || (text != "32" && text != "64")) return false;
            o.player = std::stoi(text);
        } else if (s == "--force") {
            o.force = true;
        } else if (s == "--verbose") {
            o.verbose = true;
        } else if (!s.empty() && s[0] == '-') {
            return false;
        } else if (o.folder.empty()) {
            o.folder = s;
        } else {
            return false;
        }
    }
    return !o.folder.empty() && !o.output.empty();
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A path on the disc as the publisher reads it: "Pictures\logo.png".
std::string DiscName(const fs::path& rel) {
    std::string s = rel.generic_string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// The one project file of the folder (a .VDX, any case).
bool FindProject(const fs::path& folder, fs::path& project, std::string& error) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && Upper(e.path().extension().string()) == ".VDX") found.push_back(e.path());
    if (ec) {
        error = "cannot read the folder " + folder.string() + ": " + ec.message();
        return false;
    }
    if (found.size() != 1) {
        error = found.empty() ? "no project file (.VDX) in " + folder.string()
                              : "more than one project file (.VDX) in " + folder.string();
        return false;
    }
    project = found[0];
    return true;
}

// A volume label of ISO 9660's d-characters (A-Z, 0-9, _), at most 32 of them.
bool MakeLabel(const std::string& wanted, std::string& label) {
    label = Upper(wanted);
    if (label.empty() || label.size() > 32) return false;
    return std::all_of(label.begin(), label.end(),
                       [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Number of UTF-16 units of a UTF-8 name: Joliet's limit counts those.
size_t Utf16Length(const std::string& utf8) {
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        n += (c >= 0xF0) ? 2 : 1;          // four-byte sequences are surrogate pairs
    }
    return n;
}

// What goes on the disc: disc path (relative, generic form) -> the file or folder it comes from.
using Content = std::map<fs::path, fs::path>;

// The relative path of `p` inside `folder`, or empty when it lies outside.
fs::path Inside(const fs::path& folder, const fs::path& p) {
    std::error_code ec;
    const fs::path rel = fs::weakly_canonical(p, ec).lexically_relative(fs::weakly_canonical(folder, ec));
    if (rel.empty() || *rel.begin() == ".." || rel == ".") return {};
    return rel;
}

// The names of one disc folder's entries (disc paths), checked for what the oldest systems would not read
// back as stored. One line per problem.
void CheckFolderNames(const std::vector<fs::path>& entries, std::vector<std::string>& problems) {
    std::map<std::string, fs::path> seen;  // the name as the disc compares it -> the first path
    for (const fs::path& rel : entries) {
        const std::string name = rel.filename().string();
        if (Utf16Length(name) > JOLIET_NAME_MAX)
            problems.push_back(DiscName(rel) + ": name longer than " + std::to_string(JOLIET_NAME_MAX) +
                               " characters (Joliet would cut it)");
        if (name.find_first_of("*/:;?\\") != std::string::npos)
            problems.push_back(DiscName(rel) + ": name has a character Joliet does not allow (* / : ; ? \\)");
        std::string key = name;
        if (key.size() > JOLIET_NAME_MAX) key.resize(JOLIET_NAME_MAX);
        key = Upper(key);
        if (auto [it, fresh] = seen.emplace(key, rel); !fresh)
            problems.push_back(DiscName(rel) + ": same name on the disc as " + DiscName(it->second));
    }
}

// Every path the image will hold (the content's folders walked), grouped by disc folder: disc folder -> its
// entries' disc paths.
std::map<fs::path, std::set<fs::path>> DiscFolders(const Content& content) {
    std::map<fs::path, std::set<fs::path>> folders;
    for (const auto& [rel, source] : content) {
        for (fs::path p = rel; !p.empty(); p = p.parent_path()) folders[p.parent_path()].insert(p);
        std::error_code ec;
        if (!fs::is_directory(source, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path sub = rel / it->path().lexically_relative(source);
            folders[sub.parent_path()].insert(sub);
        }
    }
    return folders;
}

// Every path the image will hold, checked.
void CheckNames(const Content& content, std::vector<std::string>& problems) {
    for (const auto& [dir, entries] : DiscFolders(content)) CheckFolderNames({entries.begin(), entries.end()}, problems);
}

// The ISO 9660 path ("PICTURES\BTN_APPU.PNG") of every disc path of the image, as xorriso names them (the
// player and Autorun.inf, made afresh, and the --icon file lie at the root too).
std::map<fs::path, std::string> IsoPaths(const Content& content, const std::string& iconName) {
    std::map<fs::path, std::set<fs::path>> folders = DiscFolders(content);
    for (const char* made : {"Autorun.exe", "Autorun.inf"}) folders[fs::path()].insert(made);
    if (!iconName.empty()) folders[fs::path()].insert(iconName);
    std::map<fs::path, std::string> iso{{fs::path(), ""}};
    // A folder sorts before what it holds.
    for (const auto& [dir, entries] : folders) {
        std::vector<std::string> list;
        for (const fs::path& e : entries) list.push_back(e.filename().string());
        const std::map<std::string, std::string> names = isonames::FolderNames(list);
        const std::string& parent = iso[dir];
        for (const fs::path& e : entries)
            iso[e] = parent + (parent.empty() ? "" : "\\") + names.at(e.filename().string());
    }
    return iso;
}

// Windows NT 3.51 reads no Joliet names: the files the player looks up must have the same name in the disc's
// ISO 9660 directories (letter case aside). One warning for each file that has another there, at the first
// place that names it.
std::vector<projectcheck::Finding> OldSystemNames(const CAutorunDocRecord& doc, const projectcheck::Checker& checker,
                                                  const fs::path& folder, const fs::path& project,
                                                  const std::map<fs::path, std::string>& iso) {
    std::vector<projectcheck::Finding> findings;
    if (!(doc.m_dwSystems & SYSTEM_NT351)) return findings;
    std::map<fs::path, std::pair<size_t, int>> seen;  // disc path -> its finding, and how many more name it
    auto judge = [&](int screen, std::optional<int> object, const std::string& field, const std::string& what,
                     const std::string& file) {
        const fs::path rel = Inside(folder, file);
        const auto it = iso.find(rel);
        if (rel.empty() || it == iso.end() || Upper(DiscName(rel)) == it->second) return;
        if (auto s = seen.find(rel); s != seen.end()) {
            ++s->second.second;
            return;
        }
        const std::string last = it->second.substr(it->second.find_last_of('\\') + 1);
        seen[rel] = {findings.size(), 0};
        findings.push_back({projectcheck::Severity::Warning, screen, object, field,
                            what + ": Windows NT 3.51, which the disc allows (m_dwSystems), reads only the disc's "
                                   "ISO 9660 names, where " + DiscName(rel) + " is " + it->second +
                                "; the player does not find it there. Name it with up to 8 letters, digits or _ and "
                                "an extension of up to 3 (like " + last + "), or leave Windows NT 3.51 out",
                            {}});
    };
    judge(-1, std::nullopt, "", "the project file", project.string());
    for (const projectcheck::MediaEntry& e : checker.Media())
        if (e.ok) judge(e.screen, e.object, e.field, e.field + " " + projectcheck::Quoted(e.name), e.path);
    for (const projectcheck::MediaEntry& e : checker.ActionEntries())
        judge(e.screen, e.object, e.field, e.field + " " + projectcheck::Quoted(e.name), e.path);
    for (const auto& [rel, place] : seen)
        if (place.second > 0)
            findings[place.first].problem += " (" + projectcheck::Count(size_t(place.second), "other place names",
                                                                       "other places name") + " it too)";
    return findings;
}

fs::path FindPlayer(const Options& o, const char* argv0) {
    const std::string arch = o.player == 32 ? "win32" : "win64";
    const std::string players = sibling::Env("AUTORUN_PLAYERS");
    return sibling::Find(o.playerExe, players.empty() ? "" : (fs::path(players) / arch / "Autorun.exe").string(),
                         "Autorun.exe", {arch}, argv0);
}

// Runs xorriso with these arguments (no shell), its output into `log` unless `log` is empty; its exit code,
// or -1 when it cannot be started.
int RunXorriso(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xorriso"));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!log.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "xorriso", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A graft point's path with xorriso's two special characters escaped.
std::string Graft(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '=' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// True for the names the player's folders have on a disc (any case).
bool IsMediaFolderName(const std::string& name) {
    const std::string up = Upper(name);
    for (std::string_view f : {PICTURES_FOLDER, SOUNDS_FOLDER, TEXTS_FOLDER, CURSORS_FOLDER})
        if (up == Upper(std::string(f))) return true;
    return false;
}

// What the player uses of the folder, and what was asked for. False (with `error`) for an --include that
// names nothing in the folder.
bool ChooseContent(const fs::path& folder, const fs::path& project, const projectcheck::Checker& checker,
                   const Options& o, Content& content, std::string& error) {
    std::error_code ec;
    content[project.filename()] = project;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_directory() && IsMediaFolderName(e.path().filename().string()))
            content[e.path().filename()] = e.path();
    for (const std::string& found : checker.ActionFiles()) {
        const fs::path rel = Inside(folder, found);
        if (rel.empty()) continue;
        const fs::path top = *rel.begin();
        content[top] = folder / top;
    }
    for (const std::string& include : o.includes) {
        const fs::path given = fs::path(include).is_absolute() ? fs::path(include) : folder / include;
        const fs::path rel = Inside(folder, given);
        if (rel.empty() || !fs::exists(given, ec)) {
            error = "--include " + include + ": no such file or folder in " + folder.string();
            return false;
        }
        content[rel] = folder / rel;
    }
    // Autorun.exe and Autorun.inf are made afresh; a path inside an included folder is already there.
    for (auto it = content.begin(); it != content.end();) {
        const std::string up = Upper(it->first.generic_string());
        bool covered = up == "AUTORUN.EXE" || up == "AUTORUN.INF";
        for (fs::path p = it->first.parent_path(); !p.empty() && !covered; p = p.parent_path())
            covered = content.count(p) > 0;
        it = covered ? content.erase(it) : std::next(it);
    }
    return true;
}

// The folder's top-level entries that nothing puts on the disc, sorted.
std::vector<std::string> LeftOut(const fs::path& folder, const Content& content, const fs::path& icon) {
    std::set<fs::path> tops;
    for (const auto& [rel, source] : content) tops.insert(*rel.begin());
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        if (Upper(name) == "AUTORUN.INF" || Upper(name) == "AUTORUN.EXE") continue;  // made afresh
        if (!icon.empty() && fs::equivalent(e.path(), icon, ec)) continue;          // the disc's icon
        if (!tops.count(e.path().filename())) out.push_back(name + (e.is_directory() ? "\\" : ""));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The disc's icon: an icon file (the shell takes its first icon).
bool CheckIconFile(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (Upper(fs::path(path).extension().string()) != ".ICO") {
        error = "--icon " + path + ": not an icon file (.ico)";
        return false;
    }
    if (!ReadWholeFile(path, bytes, &why)) {
        error = "--icon " + path + ": " + why;
        return false;
    }
    auto dir = ParseIconDirectory(bytes, &why);
    if (!dir || dir->type != 1 || dir->entries.empty()) {
        error = "--icon " + path + ": holds no icon" + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
    Options o;
    if (!ParseArgs(argc, argv, o)) return Usage();
    std::error_code ec;
    const fs::path folder = fs::absolute(o.folder, ec);
    if (ec || !fs::is_directory(folder)) {
        std::cerr << "vdxdisc: " << o.folder << " is not a folder\n";
        return 2;
    }
    fs::path projectPath;
    std::string error;
    if (!FindProject(folder, projectPath, error)) {
        std::cerr << "vdxdisc: " << error << "\n";
        return 2;
    }
    const std::string project = projectPath.stem().string();
    if (!o.icon.empty() && !CheckIconFile(o.icon, error)) {
        std::cerr << "vdxdisc: " << error << "\n";
        return 2;
    }

    // The project as vdxcheck sees it.
    ProjectReadResult result;
    if (const int code = projectcheck::ReadProjectFile(projectPath.string(), result, error)) {
        std::cerr << "vdxdisc: " << projectPath.string() << ": " << error << "\n";
        return code;
    }
    projectcheck::Checker checker(result.doc, projectcheck::ProjectFolderOf(projectPath.string()));
    checker.Run();
    for (const auto& f : checker.Findings()) std::cerr << projectcheck::FindingLine(result.doc, f) << "\n";
    if (checker.Errors() > 0 && !o.force) {
        std::cerr << "vdxdisc: " << projectcheck::Summary(checker)
                  << "; no image written (--force writes it anyway)\n";
        return 1;
    }

    Content content;
    if (!ChooseContent(folder, projectPath, checker, o, content, error)) {
        std::cerr << "vdxdisc: " << error << "\n";
        return 2;
    }
    const std::string iconName = o.icon.empty() ? std::string() : fs::path(o.icon).filename().string();
    std::vector<std::string> problems;
    {
        CheckNames(content, problems);
        // The icon lies at the root beside what the folder gives.
        for (const auto& [rel, source] : content)
            if (!iconName.empty() && rel.parent_path().empty() && Upper(rel.string()) == Upper(iconName))
                problems.push_back(DiscName(rel) + ": same name on the disc as the --icon file");
        if (!iconName.empty()) CheckFolderNames({fs::path(iconName)}, problems);
    }
    for (const auto& f : OldSystemNames(result.doc, checker, folder, projectPath, IsoPaths(content, iconName)))
        std::cerr << projectcheck::FindingLine(result.doc, f) << "\n";
    if (!problems.empty()) {
        for (const auto& p : problems) std::cerr << p << "\n";
        std::cerr << "vdxdisc: " << problems.size() << (problems.size() == 1 ? " name" : " names")
                  << " the oldest systems would not read back as stored; no image written (--force does not "
                     "override this: rename them)\n";
        return 1;
    }

    std::string label;
    if (!MakeLabel(o.label.empty() ? project : o.label, label)) {
        std::cerr << "vdxdisc: the disc label must be 1 to 32 letters, digits or '_' (got \""
                  << (o.label.empty() ? project : o.label) << "\"); choose one with --label\n";
        return 2;
    }
    const fs::path player = FindPlayer(o, argv[0]);
    if (player.empty() || !fs::is_regular_file(player)) {
        std::cerr << "vdxdisc: no " << o.player << "-bit player found: " << sibling::BuildHint(argv[0])
                  << "; or name one with --player-exe PATH\n";
        return 2;
    }

    // Autorun.inf in a scratch folder beside the image, removed on every way out.
    const fs::path output = fs::absolute(o.output, ec);
    const fs::path scratch = output.parent_path() / (".vdxdisc-" + std::to_string(getpid()));
    fs::create_directories(scratch, ec);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(dir, e);
        }
    } cleanup{scratch};
    {
        std::ofstream inf(scratch / "Autorun.inf", std::ios::binary);
        inf << "[autorun]\r\nopen=Autorun.exe\r\nicon=" << (iconName.empty() ? "Autorun.exe,0" : iconName)
            << "\r\nProject=" << project << "\r\n";
        if (!inf.flush()) {
            std::cerr << "vdxdisc: cannot write " << (scratch / "Autorun.inf").string() << "\n";
            return 2;
        }
    }
    fs::remove(output, ec);
    std::vector<std::string> args = {"-as", "mkisofs", "-quiet", "-o", output.string(), "-V", label, "-J",
                                     "-iso-level", "1", "-graft-points",
                                     "/Autorun.exe=" + Graft(player.string()),
                                     "/Autorun.inf=" + Graft((scratch / "Autorun.inf").string())};
    if (!iconName.empty()) args.push_back("/" + Graft(iconName) + "=" + Graft(fs::absolute(o.icon, ec).string()));
    for (const auto& [rel, source] : content) args.push_back("/" + Graft(rel.generic_string()) + "=" + Graft(source.string()));
    const fs::path log = o.verbose ? fs::path() : scratch / "xorriso.log";
    const int code = RunXorriso(args, log);
    if (code != 0) {
        if (!log.empty()) {
            std::ifstream in(log);
            std::cerr << in.rdbuf();
        }
        std::cerr << "vdxdisc: xorriso " << (code < 0 ? "could not be started" : "failed") << "\n";
        fs::remove(output, ec);
        return 2;
    }
    if (const std::vector<std::string> left = LeftOut(folder, content, o.icon); !left.empty()) {
        std::cout << "left out (the player does not use them; --include PATH adds one):";
        for (const std::string& name : left) std::cout << " " << name;
        std::cout << "\n";
    }
    std::cout << output.string() << ": " << label << ", project " << project << ", " << o.player
              << "-bit player\n";
    return 0;
}
