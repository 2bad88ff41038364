// What a button's action code means, and the command line a program start runs: no Win32 here.
#pragma once
#include <string>
#include <string_view>

namespace actions {

enum class Effect {
    None,
    PreviousScreen,  // 1
    NextScreen,      // 2
    RunProgram,      // 3
    OpenFolder,      // 4
    OpenDocument,    // 5, and 8/9 with parameters
    NamedScreen,     // 6
    Quit,            // 7
    StartAnimation,  // 10, 11
};

Effect EffectOf(int code);
// Codes 1..9 play the click sound before their effect; 10, 11 and unknown codes do not.
bool PlaysClickSound(int code);
// Codes 8 and 9 hand the parameters to the opened document.
bool PassesParameters(int code);

// The directory of a module file name: everything up to and including the last '\' (empty without one).
std::string FolderOf(std::string_view moduleFile);

// A folder as the file the shell is asked to open: without its closing '\' unless it is a drive's root
// ("D:\" stays whole: "D:" alone names the drive's current folder). The shell puts the file between quotes
// in its handler's command line, and a '\' right before a closing quote reads, by the usual rules for a
// command line, as a quote inside the argument: "C:\Disc\" reaches the handler as C:\Disc".
std::string ShellFolder(std::string_view folder);

// The file a program start runs: the whole target (no arguments are split off it; they belong in the
// parameters), taken from the player's folder unless it holds a ':' anywhere.
std::string ProgramFile(std::string_view playerFolder, std::string_view target);

// The text WinExec runs for a program start: ProgramFile quoted, then a blank and the parameters when there
// are any.
std::string ProgramCommandLine(std::string_view playerFolder, std::string_view target, std::string_view parameters);

// The extension of a path (after the last '.' of its last name), empty when it has none.
std::string_view ExtensionOf(std::string_view path);
// The file is played as a wave (its extension is WAV in any letter case).
bool IsWaveFile(std::string_view path);

}  // namespace actions
