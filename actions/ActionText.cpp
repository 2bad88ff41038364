/*
 * Maps action codes to effects and builds path strings, holding no state, so the functions can be
 * called in any order. For a program start, ProgramCommandLine gets the file name from
 * ProgramFile, which puts a folder such as FolderOf returns before the target. IsWaveFile goes by
 * what ExtensionOf returns, without opening the file.
 */
#include "actions/ActionText.h"

#include "document/FieldInfo.h"

namespace actions {

Effect EffectOf(int code) {
    switch (code) {
        case Action::Previous: return Effect::PreviousScreen;
        case Action::Next: return Effect::NextScreen;
        case Action::RunProgram: return Effect::RunProgram;
        case Action::OpenPlayerFolder: return Effect::OpenFolder;
        case Action::OpenDocument:
        case Action::OpenWithParameters:
        case Action::OpenWithParameters2: return Effect::OpenDocument;
        case Action::GoTo: return Effect::NamedScreen;
        case Action::Quit: return Effect::Quit;
        case Action::StartAnimation:
        case Action::StartAnimation2: return Effect::StartAnimation;
        default: return Effect::None;
    }
}

bool PlaysClickSound(int code) { return code >= 1 && code <= 9; }

bool PassesParameters(int code) { return code == 8 || code == 9; }

std::string FolderOf(std::string_view moduleFile) {
    const size_t slash = moduleFile.rfind('\\');
    return slash == std::string_view::npos ? std::string() : std::string(moduleFile.substr(0, slash + 1));
}

std::string ShellFolder(std::string_view folder) {
    const bool driveRoot = folder.size() == 3 && folder[1] == ':';
    // The size test keeps a lone "\" whole, since cutting it would leave an empty name.
    if (folder.size() > 1 && folder.back() == '\\' && !driveRoot) folder.remove_suffix(1);
    return std::string(folder);
}

std::string ProgramFile(std::string_view playerFolder, std::string_view target) {
    std::string file;
    // The folder is joined without a separator, so it must already end in '\': "D:\" and "a.exe"
    // give "D:\a.exe".
    if (target.find(':') == std::string_view::npos) file = playerFolder;
    file += target;
    return file;
}

std::string ProgramCommandLine(std::string_view playerFolder, std::string_view target, std::string_view parameters) {
    std::string command = "\"" + ProgramFile(playerFolder, target) + '"';
    if (!parameters.empty()) {
        command += ' ';
        command += parameters;
    }
    return command;
}

std::string_view ExtensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t sep = path.find_last_of("\\/");
    // A '.' before the last separator belongs to a folder: in "C:\v1.2\readme" it is at 5 and the
    // separator at 7, so the result is empty.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
    // The result points into the caller's text and is valid only as long as that text.
    return path.substr(dot + 1);
}

bool IsWaveFile(std::string_view path) {
    const std::string_view ext = ExtensionOf(path);
    if (ext.size() != 3) return false;
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
    return up(ext[0]) == 'W' && up(ext[1]) == 'A' && up(ext[2]) == 'V';
}

}  // namespace actions
