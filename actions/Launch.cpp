#include "actions/Launch.h"

#include <shellapi.h>

#include "actions/ActionText.h"
#include "base/SystemCalls.h"

namespace {

// SHELL32.DLL on first use: importing it loads the shell's libraries at every start of the player.
HINSTANCE ShellOpen(HWND wnd, const char* file, const char* parameters, const char* directory) {
    using ShellExecuteFn = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
    static const auto execute = SystemCall<ShellExecuteFn>("SHELL32.DLL", "ShellExecuteA");
    return execute ? execute(wnd, "open", file, parameters, directory, SW_SHOWNORMAL) : nullptr;
}

std::string ModuleFileName() {
    // Wider than the classic 255/260 characters: a longer path must not lose its end.
    char name[1024];
    const DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
    if (n == 0 || n >= sizeof name) return {};
    return std::string(name, n);
}

}  // namespace

std::string PlayerFolder() { return actions::FolderOf(ModuleFileName()); }

std::string RunProgram(const std::string& target, const std::string& parameters) {
    const std::string command = actions::ProgramCommandLine(PlayerFolder(), target, parameters);
    WinExec(command.c_str(), SW_SHOWNORMAL);
    return command;
}

void OpenPlayerFolder(HWND wnd) {
    const std::string folder = PlayerFolder();
    if (folder.empty()) return;
    // The folder is the file to open: the shell opens a folder so everywhere, while a call with no file
    // opens nothing under some shells (Wine's answers error 11).
    ShellOpen(wnd, actions::ShellFolder(folder).c_str(), nullptr, folder.c_str());
}

void OpenDocument(HWND wnd, const std::string& target, const std::string& parameters) {
    const char* const params = parameters.empty() ? nullptr : parameters.c_str();
    // A relative target is taken from the current folder. The shell gets it as a full path, and the folder
    // that holds it as the working folder: the document itself is no folder, and a start in it fails (the
    // shell logs it, and some shells try other ways to open the document).
    char full[1024];
    char* name = nullptr;
    const DWORD n = GetFullPathNameA(target.c_str(), sizeof full, full, &name);
    const DWORD attributes = n > 0 && n < sizeof full ? GetFileAttributesA(full) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Not a file here (an address, a name the handler resolves itself): as it is, in no particular folder.
        ShellOpen(wnd, target.c_str(), params, nullptr);
    } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        ShellOpen(wnd, actions::ShellFolder(full).c_str(), params, full);
    } else {
        ShellOpen(wnd, full, params, actions::FolderOf(full).c_str());
    }
}
