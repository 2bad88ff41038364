/*
 * Turns the command-line text into a start index, a project path and a semaphore name. The text
 * cut by ParseCommandLine feeds both InstanceName and LocateProject, so a blank left at its end
 * counts in both. LocateProject reaches the profile file and the name comparison through its
 * caller's callbacks.
 */
#include "app/CommandLine.h"

#include <climits>
#include <cstdint>

namespace {
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

int AtoiSaturating(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at each digit keeps the next value * 10 + 9 within 64 bits, however long the
        // number is.
        if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;  // keep room for INT_MIN
    }
    if (negative) return value > INT_MAX ? INT_MIN : -int(value);
    return value > INT_MAX ? INT_MAX : int(value);
}

CommandLine ParseCommandLine(std::string_view text) {
    CommandLine result;
    if (auto dash = text.find('-'); dash != std::string_view::npos)
        result.startIndex = AtoiSaturating(text.substr(dash + 1));

    // strtok(text, "-") writes its end mark after the first token, but the path is the text from its first
    // character: leading '-' stay part of it, and a text of '-' only is not cut at all.
    const size_t begin = text.find_first_not_of('-');
    // In "-a-3" the search starts at 'a' and stops at position 2, so the path is "-a"; the start
    // index, read after the first '-', is 0.
    const size_t end = begin == std::string_view::npos ? begin : text.find('-', begin);
    result.projectPath = std::string(text.substr(0, end));
    return result;
}

std::string InstanceName(std::string_view cutCommandLine) {
    std::string name(cutCommandLine);
    // Kernel object names reserve '\' for namespace prefixes, so a path cannot serve as one
    // unchanged.
    for (char& c : name)
        if (c == '\\') c = '_';
    return name;
}

ProjectLocation LocateProject(std::string_view cutPath, std::string_view folder,
                              const std::function<std::string()>& readInfValue,
                              bool (*sameNameNoCase)(const std::string& name, const char* other)) {
    ProjectLocation where;
    if (!cutPath.empty()) {
        where.path = std::string(cutPath);
        return where;
    }
    where.path = std::string(folder);
    // Read only when the command line names no project.
    const std::string value = readInfValue();
    if (value.empty()) return where;
    const std::string name = value + ".VDX";
    if (sameNameNoCase(name, (std::string(kDefaultProjectName) + ".VDX").c_str())) {
        where.path.clear();
        where.runDirectly = true;
        return where;
    }
    where.path += name;
    return where;
}
