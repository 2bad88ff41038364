#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/CommandLine.h"
#include "base/SystemCheck.h"
#include "base/TextFormat.h"

namespace {

struct CutCase {
    const char* text;
    const char* path;
    int index;
};

TEST(CommandLine, CutsPathAndStartIndex) {
    const CutCase cases[] = {
        {"", "", 0},
        {"D:\\Demo\\Disc.VDX", "D:\\Demo\\Disc.VDX", 0},
        {"D:\\Demo\\Disc.VDX -2", "D:\\Demo\\Disc.VDX ", 2},  // the blank before '-' stays
        {"D:\\Demo\\Disc.VDX -1", "D:\\Demo\\Disc.VDX ", 1},
        {"D:\\My-Disc\\Disc.VDX", "D:\\My", 0},              // a '-' in the path cuts it
        {"D:\\My-Disc\\Disc.VDX -3", "D:\\My", 0},           // and the index is read after that '-'
        {"x.vdx -  +7", "x.vdx ", 7},                       // blanks and a sign before the number
        {"x.vdx -\t-4", "x.vdx ", -4},
        {"x.vdx -abc", "x.vdx ", 0},                         // no digits give 0
        {"x.vdx -", "x.vdx ", 0},
        {"--x.vdx", "--x.vdx", 0},                           // leading '-' stay part of the path
        {"--x-y.vdx", "--x", 0},                             // and the cut comes after the first token
        {"-5", "-5", 5},
        {"---", "---", 0},                                   // only '-': nothing is cut
        {"x.vdx -99999999999", "x.vdx ", 2147483647},       // saturates instead of overflowing
        {"x.vdx --99999999999", "x.vdx ", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        CommandLine cl = ParseCommandLine(c.text);
        EXPECT_EQ(cl.projectPath, c.path) << "'" << c.text << "'";
        EXPECT_EQ(cl.startIndex, c.index) << "'" << c.text << "'";
    }
}

TEST(CommandLine, InstanceNameReplacesBackslashes) {
    EXPECT_EQ(InstanceName("D:\\Demo\\Disc.VDX "), "D:_Demo_Disc.VDX ");
    EXPECT_EQ(InstanceName(""), "");
}

struct LocateCase {
    const char* cutPath;
    const char* infValue;  // what the profile reader returns
    const char* path;
    bool runDirectly;
    bool infRead;
};

TEST(CommandLine, LocatesTheProjectFromTheCommandLineOrAutorunInf) {
    const LocateCase cases[] = {
        {"E:\\x.vdx ", "Disc", "E:\\x.vdx ", false, false},  // the command line wins, the file is not read
        {"", "Disc", "D:\\Disc.VDX", false, true},
        {"", "", "D:\\", false, true},                        // an empty value: the folder alone
        {"", "ZIVI52", "", true, true},                        // the default: no Autorun.inf or no key
        {"", "zivi52", "", true, true},                        // in any case
        {"", "ZIVI52 ", "D:\\ZIVI52 .VDX", false, true},
        {"", "Sub\\Disc", "D:\\Sub\\Disc.VDX", false, true},
    };
    auto noCase = [](const std::string& a, const char* b) {
        std::string x = a, y = b;
        for (auto* s : {&x, &y})
            for (char& c : *s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return x == y;
    };
    for (const auto& c : cases) {
        bool read = false;
        const ProjectLocation where = LocateProject(c.cutPath, "D:\\", [&] {
            read = true;
            return std::string(c.infValue);
        }, noCase);
        EXPECT_EQ(where.path, c.path) << "'" << c.cutPath << "' '" << c.infValue << "'";
        EXPECT_EQ(where.runDirectly, c.runDirectly) << "'" << c.infValue << "'";
        EXPECT_EQ(read, c.infRead) << "'" << c.cutPath << "'";
    }
}

struct BitCase {
    uint32_t major, minor, platform;
    uint32_t bit;  // 0 = no bit (always allowed)
};

TEST(SystemCheck, MapsEveryVersionToItsBit) {
    const BitCase cases[] = {
        {3, 10, 2, SYSTEM_NT351}, {3, 50, 2, SYSTEM_NT351}, {3, 51, 2, SYSTEM_NT351}, {3, 0, 0, SYSTEM_NT351},
        {4, 0, 1, SYSTEM_WIN95},  {4, 0, 2, SYSTEM_NT40},   {4, 0, 3, 0},            {4, 10, 1, SYSTEM_WIN98},
        {4, 90, 1, SYSTEM_WINME}, {4, 3, 1, 0},             {5, 0, 2, SYSTEM_WIN2000}, {5, 1, 2, SYSTEM_WINXP},
        {5, 2, 2, 0},             {6, 1, 2, 0},             {10, 0, 2, 0},           {2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto bit = SystemBitFor({c.major, c.minor, c.platform});
        EXPECT_EQ(bit.value_or(0), c.bit) << c.major << "." << c.minor << " id " << c.platform;
        // A system without a bit is allowed even by an empty set.
        EXPECT_EQ(SystemAllowed({c.major, c.minor, c.platform}, 0), c.bit == 0);
    }
}

TEST(SystemCheck, OnlyTheLowByteOfTheSetCounts) {
    EXPECT_FALSE(SystemAllowed({5, 1, 2}, 0x140 & ~0x40u));
    EXPECT_TRUE(SystemAllowed({5, 1, 2}, 0xFFFFFF40));
    EXPECT_FALSE(SystemAllowed({5, 1, 2}, 0xFFFFFF00 | 0x3F));
}

TEST(SystemCheck, ComposesTheRefusal) {
    const std::string format =
        "The CD-ROM content isn't compatible with the operating system \"%s\" installed into your computer.\n"
        "This CD-ROM can only be executed on next operating system: ";
    const std::string head1 =
        "The CD-ROM content isn't compatible with the operating system \"Windows XP\" installed into your "
        "computer.\nThis CD-ROM can only be executed on next operating system: ";
    // 98 + 2000 run on XP
    EXPECT_EQ(ComposeSystemRefusal(format, "", SYSTEM_WINXP, SYSTEM_WIN98 | SYSTEM_WIN2000),
              head1 + "Windows 98;Windows 2000.");
    // empty set: no list, the blank of the sentence then the full stop
    EXPECT_EQ(ComposeSystemRefusal(format, "", SYSTEM_WINXP, 0), head1 + ".");
    // XP only: no semicolon to remove
    EXPECT_EQ(ComposeSystemRefusal(format, "", SYSTEM_WIN95, SYSTEM_WINXP).substr(0, 74),
              "The CD-ROM content isn't compatible with the operating system \"Windows 95\"");
    EXPECT_TRUE(ComposeSystemRefusal(format, "", SYSTEM_WIN95, SYSTEM_WINXP).ends_with(": Windows XP."));
    // every system, in table order
    EXPECT_TRUE(ComposeSystemRefusal(format, "", SYSTEM_WIN95, 0x7F).ends_with(
        ": Windows 95;Windows 98;Windows Me;Windows NT 3.51;Windows NT 4.0;Windows 2000;Windows XP."));
    // bits above 0x40 and above the low byte add nothing
    EXPECT_EQ(ComposeSystemRefusal(format, "", SYSTEM_WINXP, 0xFF80 | SYSTEM_WIN98), head1 + "Windows 98.");
    // the project's own text is shown unchanged
    EXPECT_EQ(ComposeSystemRefusal(format, "Needs Windows 95; sorry", SYSTEM_WINXP, 1), "Needs Windows 95; sorry");
    // NT 3.1 and 3.5 are named NT 3.51
    EXPECT_NE(ComposeSystemRefusal(format, "", *SystemBitFor({3, 10, 2}), 0).find("\"Windows NT 3.51\""),
              std::string::npos);
    // a stray % in a translation does not read arguments that are not there
    EXPECT_EQ(ComposeSystemRefusal("100%% %s %d: ", "", SYSTEM_WIN98, SYSTEM_WIN95), "100% Windows 98 %d: Windows 95.");
}

TEST(TextFormat, ArgumentsFillTheirPlacesInOrderAndAreNotReadAsFormat) {
    EXPECT_EQ(FormatStrings("The screen \"%s\" could not be opened. %s", {"Refused 100%s", "Out of memory."}),
              "The screen \"Refused 100%s\" could not be opened. Out of memory.");
    EXPECT_EQ(FormatStrings("%s and %s", {"one"}), "one and %s") << "a place beyond the arguments stays";
    EXPECT_EQ(FormatStrings("%s%%%s", {"%%", ""}), "%%%") << "an argument's %% is its own text";
    EXPECT_EQ(FormatStrings("trailing %", {"x"}), "trailing %");
}

TEST(SystemCheck, Msimg32IsLoadedFrom98On) {
    EXPECT_FALSE(SystemHasMsimg32({4, 0, 1}));
    EXPECT_FALSE(SystemHasMsimg32({4, 0, 2}));
    EXPECT_FALSE(SystemHasMsimg32({3, 51, 2}));
    EXPECT_TRUE(SystemHasMsimg32({4, 10, 1}));
    EXPECT_TRUE(SystemHasMsimg32({4, 90, 1}));
    EXPECT_TRUE(SystemHasMsimg32({5, 0, 2}));
    EXPECT_TRUE(SystemHasMsimg32({6, 1, 2}));
}

}  // namespace
