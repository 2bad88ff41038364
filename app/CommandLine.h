// The player's command line: "[project path] [-start index]".
#pragma once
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

// The C library's atoi, without its undefined overflow: saturates at the int range.
int AtoiSaturating(std::string_view text);
