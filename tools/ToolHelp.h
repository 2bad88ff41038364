// --help of the command-line tools: the text (usage, options, an example) on standard output, exit code 0.
#pragma once
#include <cstdio>
#include <string>

// True when the command line asks for help (--help or -h anywhere); the text is then printed.
inline bool PrintHelpIfAsked(int argc, char** argv, const char* text) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(text, stdout);
            return true;
        }
    }
    return false;
}
