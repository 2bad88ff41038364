// What button actions start outside the player: programs, the player's folder, documents. Nothing is
// reported when a start fails.
#pragma once
#include <windows.h>

#include <string>

// The folder that holds the program file, ending with '\' (empty when it cannot be read).
std::string PlayerFolder();

// Starts `target` with `parameters` through WinExec (see actions::ProgramCommandLine); returns the text run.
std::string RunProgram(const std::string& target, const std::string& parameters);

// Opens the player's folder in a shell window (the folder given as the file to open, and as working directory).
void OpenPlayerFolder(HWND wnd);

// Opens `target` with its associated program ("open"), with `parameters` (may be empty), `target` also
// as working directory, as given.
void OpenDocument(HWND wnd, const std::string& target, const std::string& parameters);
