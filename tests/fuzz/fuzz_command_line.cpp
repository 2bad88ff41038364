// The player's command line, any text: cut into the project path and the start screen exactly as the C library
// calls the player has always used would cut it (strtok with "-" on a copy, atoi of the text after the first '-',
// here strtoll clamped to int, where atoi's overflow is undefined), and the instance name made of the cut path.
// The text is a C string, so it ends at the first NUL byte.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    const CommandLine cl = ParseCommandLine(text);

    int index = 0;
    if (const char* dash = std::strchr(text.c_str(), '-')) {
        const long long v = std::strtoll(dash + 1, nullptr, 10);
        index = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    }
    std::string copy = text;
    (void)std::strtok(copy.data(), "-");
    const std::string path = copy.c_str();  // up to the end mark strtok wrote, from the first character
    if (cl.startIndex != index || cl.projectPath != path) std::abort();
    if (AtoiSaturating(text) != [&] {
            const long long v = std::strtoll(text.c_str(), nullptr, 10);
            return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
        }())
        std::abort();

    const std::string name = InstanceName(cl.projectPath);
    if (name.size() != cl.projectPath.size() || name.find('\\') != std::string::npos) std::abort();
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] != cl.projectPath[i] && !(name[i] == '_' && cl.projectPath[i] == '\\')) std::abort();
    return 0;
}
