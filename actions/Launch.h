// What button actions start outside the player: programs, the player's folder, documents. Nothing is
// reported when a start fails.
#pragma once
#include <windows.h>

#include <string>

// The folder that holds the program file, ending with '\' (empty when it cannot be read).
std::string PlayerFolder();

// Starts `target` with `parameters` through WinExec (see actions::ProgramCommandLine); returns the text run.
std::string RunProgram(const std::string& target, const std::string& parameters);

// Opens the player's folder in a shell window (the folder given as the file to open, see
// actions::ShellFolder, and as working directory).
void OpenPlayerFolder(HWND wnd);

// Opens `target` with its associated program ("open"), with `parameters` (may be empty). A target that
// names a file or folder (a relative one from the current folder) is handed over as a full path, with the
// folder that holds it (a folder: itself) as working directory; any other target as it is.
void OpenDocument(HWND wnd, const std::string& target, const std::string& parameters);
