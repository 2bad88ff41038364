// Where the player finds its project from the command line and Autorun.inf, the part that does not need the
// system: any command line and any value of the "Project" key (at most the 259 characters the player's buffer
// holds) give the command line's path unchanged, the refusal for the default name, or the program's folder
// joined with the value and ".VDX". The system's comparison without regard to case is stood in for by ASCII's.
// Input: the command line, a NUL byte, the program's folder, a NUL byte, then the value (no NUL byte: the
// profile reader returns a C string); without a first NUL the whole input is the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "app/CommandLine.h"

namespace {
bool AsciiSameNoCase(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size), commandLine, folder = "D:\\";
    if (const size_t a = in.find('\0'); a != std::string_view::npos) {
        commandLine = in.substr(0, a);
        in.remove_prefix(a + 1);
        if (const size_t b = in.find('\0'); b != std::string_view::npos) {
            folder = in.substr(0, b);
            in.remove_prefix(b + 1);
        }
    }
    const std::string value(in.substr(0, std::min<size_t>(in.find('\0'), 259)));
    const CommandLine cl = ParseCommandLine(commandLine);
    int asked = 0;
    const ProjectLocation where = LocateProject(cl.projectPath, folder, [&] {
        ++asked;
        return value;
    }, AsciiSameNoCase);

    if (!cl.projectPath.empty()) {
        if (asked != 0 || where.runDirectly || where.path != cl.projectPath) std::abort();
        return 0;
    }
    if (asked != 1) std::abort();
    if (AsciiSameNoCase(value, kDefaultProjectName)) {
        if (!where.runDirectly || !where.path.empty()) std::abort();
    } else if (where.runDirectly || where.path != std::string(folder) + (value.empty() ? "" : value + ".VDX")) {
        std::abort();
    }
    return 0;
}
