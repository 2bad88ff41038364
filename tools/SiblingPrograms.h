// The Windows programs of this project that the native tools use (the player for vdxdisc, vdxrender.exe for
// vdxmap and vdxrender), found the one way: a path given on the command line, then an environment variable,
// then the build trees beside the running tool, then the checkout's newest release folder; other programs
// started without a shell; and
// what Wine needs to run them: its command, the paths it understands and an X display (a virtual one when
// there is none). Native only (POSIX).
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sibling {

// The checkout a tool runs from, when it runs from one of its build trees (CHECKOUT/build/TREE/bin: the
// optimised tools of build/tools, the test trees' build/native): the folder that holds scripts/build.sh. Empty
// otherwise (a tool copied elsewhere).
inline std::filesystem::path CheckoutOf(const std::filesystem::path& bin) {
    std::error_code ec;
    const std::filesystem::path root = bin.parent_path().parent_path().parent_path();
    return std::filesystem::is_regular_file(root / "scripts" / "build.sh", ec) ? root : std::filesystem::path();
}

// The folder of the running tool (its links followed).
inline std::filesystem::path SelfFolder(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) self = std::filesystem::weakly_canonical(std::filesystem::absolute(argv0, ec), ec);
    return self.parent_path();
}

// `NAME` in the newest release folder of `checkout` (release/a.b.c.d/ARCH/NAME, as scripts/release.sh writes
// it; versions compared number by number); empty when none holds it.
inline std::filesystem::path NewestRelease(const std::filesystem::path& checkout, const std::string& arch,
                                           const std::string& name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path best;
    std::vector<unsigned long> bestVersion;
    for (auto it = fs::directory_iterator(checkout / "release", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string folder = it->path().filename().string();
        if (folder.empty() || folder.find_first_not_of("0123456789.") != std::string::npos) continue;
        std::vector<unsigned long> version;
        std::istringstream parts(folder);
        for (std::string part; std::getline(parts, part, '.');)
            version.push_back(part.empty() || part.size() > 9 ? 0 : std::stoul(part));
        const fs::path candidate = it->path() / arch / name;
        if ((best.empty() || version > bestVersion) && fs::is_regular_file(candidate, ec)) {
            best = candidate;
            bestVersion = version;
        }
    }
    return best;
}

// `given` when not empty (returned as it is, for the caller to say when it is wrong); else the first file of:
// `fromEnv` (a path made from an environment variable, empty when unset), then for each of `archs` in order
// ("win64", "win32"): `name` in a release folder that holds the tool (bin/../win32/NAME), in a build tree beside
// the tool's own (build/tools/bin/../../win32/bin/NAME: what scripts/build.sh and the test command build), in
// the newest release folder of the tool's checkout (release/VERSION/win32/NAME: scripts/release.sh). Empty
// when none is a file.
inline std::filesystem::path Find(const std::string& given, const std::string& fromEnv, const std::string& name,
                                  const std::vector<std::string>& archs, const char* argv0) {
    namespace fs = std::filesystem;
    if (!given.empty()) return given;
    std::error_code ec;
    if (!fromEnv.empty() && fs::is_regular_file(fromEnv, ec)) return fromEnv;
    const fs::path bin = SelfFolder(argv0);
    const fs::path checkout = CheckoutOf(bin);
    for (const std::string& arch : archs) {
        for (const fs::path& c : {bin / ".." / arch / name, bin / ".." / ".." / arch / "bin" / name})
            if (fs::is_regular_file(c, ec)) return c.lexically_normal();
        if (!checkout.empty())
            if (fs::path c = NewestRelease(checkout, arch, name); !c.empty()) return c;
    }
    return {};
}

// What a tool says when Find found nothing: the command that builds the Windows programs, in the tool's own
// checkout when it runs from one.
inline std::string BuildHint(const char* argv0) {
    const std::filesystem::path checkout = CheckoutOf(SelfFolder(argv0));
    return "`bash scripts/build.sh` builds one" +
           (checkout.empty() ? std::string(" (in the player's checkout)") : " (in " + checkout.string() + ")");
}

// The value of an environment variable, empty when unset.
inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Where a started program's output goes.
enum class Output { Kept, NoStdout, None };

// Starts `args[0]` (looked up in PATH) with `args`, no shell; its process id, or -1.
inline pid_t Start(const std::vector<std::string>& args, Output output) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != Output::Kept) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (output == Output::None) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// Runs `args[0]` (looked up in PATH) with `args`, no shell; its exit code, or -1 when it cannot be started or
// does not end normally. With `quietOut`, its standard output goes nowhere.
inline int Run(const std::vector<std::string>& args, bool quietOut = false) {
    const pid_t pid = Start(args, quietOut ? Output::NoStdout : Output::Kept);
    if (pid < 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The Wine command: the words of $AUTORUN_WINE, default "wine". Wine is asked for no debug output (its
// "fixme" lines would bury the tool's own messages) and no .NET or browser engine (a new prefix would
// otherwise offer to download them in a dialog nobody sees on a virtual display), unless the environment says
// otherwise.
inline std::vector<std::string> WineCommand() {
    setenv("WINEDEBUG", "-all", 0);
    setenv("WINEDLLOVERRIDES", "mscoree=;mshtml=", 0);
    std::vector<std::string> wine;
    std::istringstream words(Env("AUTORUN_WINE").empty() ? "wine" : Env("AUTORUN_WINE"));
    for (std::string w; words >> w;) wine.push_back(w);
    return wine;
}

// A file of this machine as a Windows program under Wine names it: drive Z: is the machine's root.
inline std::string WinePath(const std::filesystem::path& p) {
    std::error_code ec;
    std::string s = "Z:" + std::filesystem::absolute(p, ec).lexically_normal().string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return s;
}

// The X display the Windows programs draw their hidden windows on: the one DISPLAY names when it is there,
// else a virtual one (Xvfb) started by Ensure and stopped with this object, after Wine's processes that may
// hold it have ended.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { Stop(); }

    // True when DISPLAY names a display that is there: a local one (:N) whose server's socket exists, any
    // other as it is named.
    static bool Usable() {
        const std::string d = Env("DISPLAY");
        if (d.empty()) return false;
        if (d[0] != ':') return true;
        const std::string n = d.substr(1, d.find('.') == std::string::npos ? std::string::npos : d.find('.') - 1);
        struct stat st {};
        return stat(("/tmp/.X11-unix/X" + n).c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
    }

    // A display for the programs started from here on (DISPLAY set in this process's environment). False with
    // `error` set when none is there and Xvfb cannot be started.
    bool Ensure(std::string& error) {
        if (m_pid > 0 || Usable()) return true;
        // Xvfb picks a free display number itself and writes it to the pipe once it takes connections.
        int fds[2];
        if (pipe(fds) != 0) {
            error = "cannot start a virtual display (no pipe)";
            return false;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                               "1280x1024x24", "-nolisten", "tcp"};
        m_pid = Start(args, Output::None);
        close(fds[1]);
        std::string number;
        if (m_pid > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (;;) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
                pollfd p{fds[0], POLLIN, 0};
                if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) break;
                char c;
                if (read(fds[0], &c, 1) != 1 || c == '\n') break;
                number += c;
            }
        }
        close(fds[0]);
        if (number.empty()) {
            Stop(false);
            error = "there is no display and no virtual one could be started (Xvfb: install it, or set DISPLAY)";
            return false;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }

    // Stops a display started by Ensure. Wine's processes of the prefix (its desktop process among them) are
    // given time to end first: a Wine process whose display goes away reports it, and a prefix whose desktop
    // process died that way serves the next program badly. `waitForWine` false: no Wine program ran on it.
    void Stop(bool waitForWine = true) {
        if (m_pid <= 0) return;
        if (const pid_t waiter = waitForWine ? Start({"wineserver", "-w"}, Output::None) : -1; waiter > 0) {
            int status = 0;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (waitpid(waiter, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > until) {
                    kill(waiter, SIGTERM);
                    waitpid(waiter, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

}  // namespace sibling
