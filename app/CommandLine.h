// The player's command line: "[project path] [-start index]".
#pragma once
#include <functional>
#include <string>
#include <string_view>

struct CommandLine {
    std::string projectPath;  // the cut text; empty when the command line names no project
    int startIndex = 0;       // 0-based index of the first screen
};

// Cuts the text after the program name the way the player always has: the start index is the number
// after the first '-' (blanks and a sign allowed, no digits = 0); the path is the text up to the '-' that
// ends its first '-'-delimited token, leading '-' included, so the blank before " -2" stays part of it
// and a path containing '-' is cut there.
CommandLine ParseCommandLine(std::string_view text);

// Name of the single-instance semaphore for a cut command line: every '\' becomes '_'.
std::string InstanceName(std::string_view cutCommandLine);

// Where the project file is when the player starts. A command line that names a project gives its cut path,
// unchanged. Otherwise `readInfValue` is asked for the value of key "Project" in section "autorun" of the
// program folder's Autorun.inf, as the system's profile reader returns it (the default "ZIVI52" when the file or
// the key is missing); `folder` is the program's folder, ending in '\'. An empty value gives the folder alone (the
// open then fails and says so); any other value names the file folder + value + ".VDX", unless that name is
// "ZIVI52.VDX" by `sameNameNoCase` (the system's comparison without regard to case): then `runDirectly` is set,
// the player was started without its disc's Autorun.inf.
struct ProjectLocation {
    std::string path;
    bool runDirectly = false;
};
inline constexpr const char* kDefaultProjectName = "ZIVI52";
ProjectLocation LocateProject(std::string_view cutPath, std::string_view folder,
                              const std::function<std::string()>& readInfValue,
                              bool (*sameNameNoCase)(const std::string& name, const char* other));

// The C library's atoi, without its undefined overflow: saturates at the int range.
int AtoiSaturating(std::string_view text);
