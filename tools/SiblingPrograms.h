// The Windows programs of this project that the native tools use (the player for vdxdisc, vdxrender.exe for
// vdxmap), found the one way: a path given on the command line, then an environment variable, then the
// release folder or the build trees beside the running tool; and other programs started without a shell.
// Native only (POSIX).
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace sibling {

// `given` when not empty (returned as it is, for the caller to say when it is wrong); else the first file of:
// `fromEnv` (a path made from an environment variable, empty when unset), `name` in the release folder beside
// the tool (bin/../win64/NAME) or in a build tree beside the tool's own (build/native/bin/../../win64/bin/NAME),
// for each of `archs` in order ("win64", "win32"). Empty when none is a file.
inline std::filesystem::path Find(const std::string& given, const std::string& fromEnv, const std::string& name,
                                  const std::vector<std::string>& archs, const char* argv0) {
    namespace fs = std::filesystem;
    if (!given.empty()) return given;
    std::error_code ec;
    if (!fromEnv.empty() && fs::is_regular_file(fromEnv, ec)) return fromEnv;
    fs::path self = fs::canonical("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    const fs::path bin = self.parent_path();
    for (const std::string& arch : archs) {
        for (const fs::path& c : {bin / ".." / arch / name,                // release folder: win64/, win32/
                                  bin / ".." / ".." / arch / "bin" / name})  // build trees: native/bin, win64/bin
            if (fs::is_regular_file(c, ec)) return c;
    }
    return {};
}

// The value of an environment variable, empty when unset.
inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Runs `args[0]` (looked up in PATH) with `args`, no shell; its exit code, or -1 when it cannot be started or
// does not end normally. With `quietOut`, its standard output goes nowhere.
inline int Run(const std::vector<std::string>& args, bool quietOut = false) {
    if (args.empty()) return -1;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quietOut) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sibling
