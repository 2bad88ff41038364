// The running system's ANSI code page for the project file's 16-bit strings.
#pragma once
#include <string>
#include <string_view>

// 16-bit characters to the running system's ANSI code page, as the class library converts them:
// WideCharToMultiByte(CP_ACP) with its default character for what the page lacks.
std::string WideToSystemCodePage(std::u16string_view text);

// Makes the archive reader convert 16-bit strings with WideToSystemCodePage (called once at start-up).
void UseSystemCodePageForWideStrings();
