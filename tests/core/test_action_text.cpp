// Action codes and the command lines of program starts.
#include <gtest/gtest.h>

#include "actions/ActionText.h"

using namespace actions;

namespace {

TEST(ActionText, CodesMapToTheirEffectsAndOnlyOneToNineClick) {
    struct Case {
        int code;
        Effect effect;
        bool click;
    };
    // Codes 5, 8 and 9 share one effect and differ only in PassesParameters. The last rows lie
    // just outside 1 to 11 on both sides, plus the largest int, and must give no effect and no
    // click.
    const Case cases[] = {
        {1, Effect::PreviousScreen, true}, {2, Effect::NextScreen, true},     {3, Effect::RunProgram, true},
        {4, Effect::OpenFolder, true},     {5, Effect::OpenDocument, true},   {6, Effect::NamedScreen, true},
        {7, Effect::Quit, true},           {8, Effect::OpenDocument, true},   {9, Effect::OpenDocument, true},
        {10, Effect::StartAnimation, false}, {11, Effect::StartAnimation, false}, {0, Effect::None, false},
        {12, Effect::None, false},         {-1, Effect::None, false},         {0x7FFFFFFF, Effect::None, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EffectOf(c.code), c.effect) << c.code;
        EXPECT_EQ(PlaysClickSound(c.code), c.click) << c.code;
        EXPECT_EQ(PassesParameters(c.code), c.code == 8 || c.code == 9) << c.code;
    }
}

TEST(ActionText, ProgramCommandLines) {
    struct Case {
        const char* folder;
        const char* target;
        const char* parameters;
        const char* command;
    };
    // The target is quoted, with the folder in front unless it holds a ':'. Parameters follow
    // after one space, their own quotes untouched; empty ones leave no trailing space. An empty
    // target gives the quoted folder alone.
    const Case cases[] = {
        {"X:\\", "setup.exe", "/silent", "\"X:\\setup.exe\" /silent"},
        {"X:\\", "C:\\Tools\\app.exe", "", "\"C:\\Tools\\app.exe\""},
        {"D:\\Disc\\", "bin\\tool.exe", "", "\"D:\\Disc\\bin\\tool.exe\""},
        {"D:\\Disc\\", "odd:name.exe", "a b", "\"odd:name.exe\" a b"},  // a ':' anywhere keeps the target as it is
        {"D:\\Disc\\", "", "", "\"D:\\Disc\\\""},
        {"D:\\My Disc\\", "run me.exe", "-x \"q\"", "\"D:\\My Disc\\run me.exe\" -x \"q\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgramCommandLine(c.folder, c.target, c.parameters), c.command) << c.target;
}

TEST(ActionText, FolderOfAModuleEndsWithItsLastBackslash) {
    EXPECT_EQ(FolderOf("X:\\Autorun.exe"), "X:\\");
    EXPECT_EQ(FolderOf("C:\\a\\b\\Autorun.exe"), "C:\\a\\b\\");
    // Without a backslash there is no folder part, so the result is empty rather than the name.
    EXPECT_EQ(FolderOf("Autorun.exe"), "");
}

// The shell quotes the folder in its handler's command line: a '\' before the closing quote would escape it.
TEST(ActionText, ShellFolderEndsWithoutABackslashUnlessItIsADriveRoot) {
    EXPECT_EQ(ShellFolder("Z:\\home\\pub\\iso64\\"), "Z:\\home\\pub\\iso64");
    EXPECT_EQ(ShellFolder("C:\\a\\b"), "C:\\a\\b");
    // A root keeps its backslash because "D:" alone means the current directory of that drive.
    EXPECT_EQ(ShellFolder("D:\\"), "D:\\");
    // A share is not a drive root, so it loses the final backslash; the leading pair stays.
    EXPECT_EQ(ShellFolder("\\\\server\\share\\"), "\\\\server\\share");
    EXPECT_EQ(ShellFolder(""), "");
}

TEST(ActionText, WaveFilesByExtensionInAnyCase) {
    struct Case {
        const char* path;
        bool wave;
    };
    // Only the end of the path decides: ".wav" in a folder name or before another extension does
    // not count, a longer extension such as ".wave" is no match, and "wav" without a dot is just a
    // name.
    const Case cases[] = {
        {"a.wav", true},       {"C:\\S\\B.WAV", true}, {"x.WaV", true},        {"a.mid", false},
        {"a.mp3", false},      {"a.wave", false},      {"wav", false},         {"C:\\x.wav\\song", false},
        {"C:\\dir.d\\x", false}, {"", false},           {"a.", false},          {"a.wav.mp3", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWaveFile(c.path), c.wave) << c.path;
}

}  // namespace
