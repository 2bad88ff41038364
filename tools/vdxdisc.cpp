// vdxdisc PROJECT_FOLDER -o DISC.iso [--label NAME] [--player 32|64] [--player-exe PATH] [--force]
// The image a publisher burns: checks the project as vdxcheck does (a broken one is refused with its findings
// unless --force), writes Autorun.inf (open, icon, Project), adds the chosen player as Autorun.exe and every
// file and folder of the project folder, and makes an ISO 9660 image with Joliet names through xorriso.
// Names the oldest systems could not read back as stored are refused with their paths: longer than Joliet's
// 64 characters, characters Joliet forbids, or two names of one folder that are the same on the disc (Windows
// compares names without case, and Joliet cuts them at 64).
// The player is taken from --player-exe, else from $AUTORUN_PLAYERS/win32|win64/Autorun.exe, else from the
// build trees or release folder beside this program.
// Exit codes: 0 image written, 1 project or names refused, 2 usage or system error.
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
#include <string>
#include <vector>

#include "tools/ProjectCheck.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr size_t JOLIET_NAME_MAX = 64;

struct Options {
    std::string folder, output, label, playerExe;
    int player = 32;
    bool force = false;
};

int Usage() {
    std::cerr << "usage: vdxdisc PROJECT_FOLDER -o DISC.iso [--label NAME] [--player 32|64] [--player-exe PATH]"
                 " [--force]\n";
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
        std::string player;
        if (s == "-o") {
            if (!value(o.output)) return false;
        } else if (s == "--label") {
            if (!value(o.label)) return false;
        } else if (s == "--player-exe") {
            if (!value(o.playerExe)) return false;
        } else if (s == "--player") {
            if (!value(player) || (player != "32" && player != "64")) return false;
            o.player = std::stoi(player);
        } else if (s == "--force") {
            o.force = true;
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

// Names on the disc that the oldest systems would not read back as stored; one line per problem.
void CheckNames(const fs::path& root, const fs::path& dir, std::vector<std::string>& problems) {
    std::map<std::string, std::string> seen;  // the name as the disc compares it -> the first path
    std::vector<fs::path> subdirs;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto& e : fs::directory_iterator(dir, ec)) entries.push_back(e);
    std::sort(entries.begin(), entries.end());
    for (const auto& e : entries) {
        const std::string name = e.path().filename().string();
        const std::string rel = fs::relative(e.path(), root).string();
        if (dir == root && (Upper(name) == "AUTORUN.INF" || Upper(name) == "AUTORUN.EXE")) continue;  // replaced
        if (Utf16Length(name) > JOLIET_NAME_MAX)
            problems.push_back(rel + ": name longer than " + std::to_string(JOLIET_NAME_MAX) +
                               " characters (Joliet would cut it)");
        if (name.find_first_of("*/:;?\\") != std::string::npos)
            problems.push_back(rel + ": name has a character Joliet does not allow (* / : ; ? \\)");
        std::string key = name;
        if (key.size() > JOLIET_NAME_MAX) key.resize(JOLIET_NAME_MAX);
        key = Upper(key);
        if (auto [it, fresh] = seen.emplace(key, rel); !fresh)
            problems.push_back(rel + ": same name on the disc as " + it->second);
        if (e.is_directory()) subdirs.push_back(e.path());
    }
    for (const auto& d : subdirs) CheckNames(root, d, problems);
}

fs::path FindPlayer(const Options& o, const char* argv0) {
    if (!o.playerExe.empty()) return o.playerExe;
    const std::string arch = o.player == 32 ? "win32" : "win64";
    std::vector<fs::path> candidates;
    if (const char* players = std::getenv("AUTORUN_PLAYERS")) candidates.push_back(fs::path(players) / arch / "Autorun.exe");
    std::error_code ec;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    const fs::path bin = self.parent_path();
    candidates.push_back(bin / ".." / arch / "Autorun.exe");             // release folder: win64/, win32/
    candidates.push_back(bin / ".." / ".." / arch / "bin" / "Autorun.exe");  // build trees: native/bin, win32/bin
    for (const auto& c : candidates)
        if (fs::is_regular_file(c, ec)) return c;
    return {};
}

// Runs xorriso with these arguments (no shell); its exit code, or -1 when it cannot be started.
int RunXorriso(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xorriso"));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "xorriso", nullptr, nullptr, argv.data(), environ) != 0) return -1;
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

}  // namespace

int main(int argc, char** argv) {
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

    // The project as vdxcheck sees it.
    ProjectReadResult result;
    if (const int code = projectcheck::ReadProjectFile(projectPath.string(), result, error)) {
        std::cerr << "vdxdisc: " << projectPath.string() << ": " << error << "\n";
        return code;
    }
    projectcheck::Checker checker(result.doc, projectcheck::ProjectFolderOf(projectPath.string()));
    checker.Run();
    for (const auto& f : checker.Findings()) {
        std::string where = "project";
        if (f.screen >= 0) {
            where = "screen " + std::to_string(f.screen) + " " +
                    projectcheck::Quoted(result.doc.m_listScreens[size_t(f.screen)].m_strName);
            if (f.object) where += ", object " + std::to_string(*f.object);
        }
        std::cerr << where << ": " << f.problem << "\n";
    }
    if (!checker.Findings().empty() && !o.force) {
        std::cerr << "vdxdisc: the project has " << checker.Findings().size()
                  << " problem(s); no image written (--force writes it anyway)\n";
        return 1;
    }

    std::vector<std::string> problems;
    CheckNames(folder, folder, problems);
    if (!problems.empty()) {
        for (const auto& p : problems) std::cerr << p << "\n";
        std::cerr << "vdxdisc: names the oldest systems would not read as stored; no image written\n";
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
        std::cerr << "vdxdisc: no " << o.player << "-bit player found; name it with --player-exe\n";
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
        inf << "[autorun]\r\nopen=Autorun.exe\r\nicon=Autorun.exe,0\r\nProject=" << project << "\r\n";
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
    std::vector<fs::directory_entry> top;
    for (const auto& e : fs::directory_iterator(folder, ec)) top.push_back(e);
    std::sort(top.begin(), top.end());
    for (const auto& e : top) {
        const std::string name = e.path().filename().string();
        if (Upper(name) == "AUTORUN.INF" || Upper(name) == "AUTORUN.EXE") continue;
        args.push_back("/" + Graft(name) + "=" + Graft(e.path().string()));
    }
    const int code = RunXorriso(args);
    if (code != 0) {
        std::cerr << "vdxdisc: xorriso " << (code < 0 ? "could not be started" : "failed") << "\n";
        fs::remove(output, ec);
        return 2;
    }
    std::cout << output.string() << ": " << label << ", project " << project << ", " << o.player
              << "-bit player\n";
    return 0;
}
