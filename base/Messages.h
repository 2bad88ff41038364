// Message boxes and string resources of the player.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

// A string of the string table in the user's language; empty when it does not exist.
std::wstring LoadResString(UINT id);

// ANSI (the project file's code page) to UTF-16 and back.
std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);

// The program file's base name ("Autorun"): the caption of every message box.
std::wstring ProgramBaseName();

// Shows a message box owned by the active window, captioned with the program's base name.
int ShowMessage(std::wstring_view text, UINT type);
