#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/MediaPaths.h"
#include "document/TextFile.h"

namespace fs = std::filesystem;

namespace {

// A small project folder on disk, with media names in the letter case a disc might give them.
class MediaFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("autorun_media_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "pictures" / "Sub");
        fs::create_directories(root_ / "Sounds");
        fs::create_directories(root_ / "Texts" / "dir.bmp");  // a directory that carries a media name
        for (const char* f : {"pictures/logo.bmp", "pictures/Photo.JPEG", "pictures/archive.tar.gif",
                              "pictures/noext", "pictures/Sub/Deep.Png", "Sounds/Theme.Mp3", "Sounds/click.wav",
                              "Sounds/song.mid", "Sounds/x.rmi"})
            Write(f, "x");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Write(const std::string& rel, const std::string& bytes) {
        std::ofstream(root_ / rel, std::ios::binary) << bytes;
    }
    // The project folder as the player keeps it: ending in a backslash.
    std::string Folder() const { return root_.string() + "\\"; }
    std::string Pictures() const { return MediaFolder(Folder(), PICTURES_FOLDER); }

    fs::path root_;
};

TEST(MediaPaths, ResolvePathKeepsDriveNamesAndJoinsTheRest) {
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"logo.bmp", "D:\\disc\\Pictures\\logo.bmp"},
        {"D:\\other\\logo.bmp", "D:\\other\\logo.bmp"},      // a drive: used as stored
        {"c:logo.bmp", "c:logo.bmp"},                        // a drive without a directory is still a drive
        {"\\art\\logo.bmp", "D:\\disc\\Pictures\\\\art\\logo.bmp"},  // leading backslash: joined unchanged
        {"art\\logo.bmp", "D:\\disc\\Pictures\\art\\logo.bmp"},
        {"\\\\server\\share\\a.bmp", "D:\\disc\\Pictures\\\\\\server\\share\\a.bmp"},  // UNC has no drive part
        {"C", "D:\\disc\\Pictures\\C"},
    };
    const std::string folder = MediaFolder("D:\\disc\\", PICTURES_FOLDER);
    EXPECT_EQ(folder, "D:\\disc\\Pictures\\");
    for (const auto& c : cases) {
        std::string result = "unchanged";
        ResolvePath(folder, c.name, result);
        EXPECT_EQ(result, c.expected) << c.name;
    }
    std::string result = "unchanged";
    ResolvePath(folder, "", result);
    EXPECT_EQ(result, "unchanged");
    // In place, as the media pass uses it.
    std::string name = "logo.bmp";
    ResolvePath(folder, name, name);
    EXPECT_EQ(name, "D:\\disc\\Pictures\\logo.bmp");
}

TEST(MediaPaths, LastExtensionLooksOnlyAtTheLastComponent) {
    EXPECT_EQ(LastExtension("a.tar.gif"), "gif");
    EXPECT_EQ(LastExtension("dir.v2\\name"), "");
    EXPECT_EQ(LastExtension("dir.v2/name.JPEG"), "JPEG");
    EXPECT_EQ(LastExtension("name."), "");
    EXPECT_EQ(LastExtension("noext"), "");
    EXPECT_EQ(LastExtension(""), "");
}

TEST_F(MediaFolderTest, IsMediaFileJudgesKindAndExistence) {
    struct Case {
        const char* name;  // relative to the Pictures folder, or to the project folder when starting with '@'
        MediaKind kind;
        bool expected;
    };
    const Case cases[] = {
        {"LOGO.BMP", MediaKind::Picture, true},       // upper case against a lower-case file
        {"logo.bmp", MediaKind::Picture, true},
        {"photo.jpeg", MediaKind::Picture, true},     // mixed case on disk
        {"archive.tar.gif", MediaKind::Picture, true},  // judged by the last extension
        {"noext", MediaKind::Picture, false},         // exists, but no extension
        {"noext", MediaKind::Any, true},              // existence only
        {"missing.bmp", MediaKind::Picture, false},
        {"missing.bmp", MediaKind::Any, false},
        {"logo.bmp", MediaKind::Wave, false},         // exists, wrong kind
        {"SUB\\deep.png", MediaKind::Picture, true},  // a directory part, any case
        {"sub/deep.png", MediaKind::Picture, true},
        {"@sounds\\theme.MP3", MediaKind::Wave, true},
        {"@Sounds\\song.mid", MediaKind::Wave, true},
        {"@Sounds\\x.rmi", MediaKind::Wave, true},
        {"@Sounds\\click.wav", MediaKind::Cursor, false},
        {"@Texts\\dir.bmp", MediaKind::Picture, false},  // a directory is not a media file
        {"@Texts\\dir.bmp", MediaKind::Any, false},
        {"@Pictures", MediaKind::Any, false},
    };
    for (const auto& c : cases) {
        std::string name = c.name[0] == '@' ? Folder() + (c.name + 1) : Pictures() + c.name;
        EXPECT_EQ(IsMediaFile(name, c.kind), c.expected) << c.name << " as " << MediaKindName(c.kind);
    }
    EXPECT_FALSE(IsMediaFile("", MediaKind::Any));
    // A project string may hold a NUL: the system's file functions see the name up to it, and so does the kind.
    using namespace std::string_literals;
    EXPECT_FALSE(IsMediaFile(Pictures() + "logo.bmp\0.wav"s, MediaKind::Wave));
    EXPECT_TRUE(IsMediaFile(Pictures() + "logo.bmp\0.wav"s, MediaKind::Picture));
    EXPECT_FALSE(IsMediaFile("\0logo.bmp"s, MediaKind::Any));
}

TEST_F(MediaFolderTest, LocateFileFindsTheDiscNameCaseInsensitively) {
    const std::string found = LocateFile(Folder() + "PICTURES\\Sub\\DEEP.PNG");
    EXPECT_EQ(fs::path(found), root_ / "pictures" / "Sub" / "Deep.Png");
    EXPECT_EQ(LocateFile(Folder() + "Pictures\\\\logo.bmp"), (root_ / "pictures" / "logo.bmp").string());
    EXPECT_EQ(LocateFile(Folder() + "Pictures\\nothing\\logo.bmp"), "");
    EXPECT_EQ(LocateFile(Folder() + "Pictures\\logo.bmp\\x"), "");  // a file is no folder
#ifndef _WIN32
    EXPECT_EQ(LocateFile("D:\\disc\\logo.bmp"), "");  // drives do not exist here
#endif
}

TEST_F(MediaFolderTest, ResolveMediaNameClearsWhatDoesNotFit) {
    std::string ok = "Logo.Bmp", wrong = "logo.bmp", missing = "gone.bmp", empty;
    EXPECT_TRUE(ResolveMediaName(ok, Pictures(), MediaKind::Picture));
    EXPECT_EQ(ok, Pictures() + "Logo.Bmp");  // the stored spelling is kept
    EXPECT_FALSE(ResolveMediaName(wrong, Pictures(), MediaKind::Text));
    EXPECT_EQ(wrong, "");
    EXPECT_FALSE(ResolveMediaName(missing, Pictures(), MediaKind::Picture));
    EXPECT_EQ(missing, "");
    EXPECT_FALSE(ResolveMediaName(empty, Pictures(), MediaKind::Picture));
}

TEST_F(MediaFolderTest, ReadTextFileReadsLikeTextMode) {
    Write("Texts/a.txt", "one\r\ntwo\rthree\r\n\x1A" "after");
    std::string out = "old";
    ASSERT_TRUE(ReadTextFile(Folder() + "texts\\A.TXT", 3999, out));
    EXPECT_EQ(out, "one\ntwo\rthree\n");
    Write("Texts/long.txt", std::string(5000, 'x'));
    ASSERT_TRUE(ReadTextFile(Folder() + "Texts\\long.txt", 3999, out));
    EXPECT_EQ(out.size(), 3999u);
    // The text ends at its first NUL: a UTF-16 file gives its byte-order mark and first letter.
    Write("Texts/wide.txt", std::string("\xFF\xFEH\0i\0\r\0\n\0", 10));
    ASSERT_TRUE(ReadTextFile(Folder() + "Texts\\wide.txt", 3999, out));
    EXPECT_EQ(out, "\xFF\xFEH");
    out = "old";
    EXPECT_FALSE(ReadTextFile(Folder() + "Texts\\none.txt", 3999, out));
    EXPECT_EQ(out, "old");
}

// A file with the UTF-8 mark is read as UTF-8 and given in the player's code page (Windows-1252 here, the tools'
// converter); the same text saved in Windows-1252 reads the same. Characters the page lacks become '?'.
TEST_F(MediaFolderTest, ReadTextFileTakesUtf8WithItsMark) {
    const std::string utf8 = "\xC3\xA9 \xC3\xA8 \xC3\xA0 \xC3\xA7 \xC2\xAB \xC2\xBB \xE2\x80\x99 \xC5\x93";
    const std::string ansi = "\xE9 \xE8 \xE0 \xE7 \xAB \xBB \x92 \x9C";
    struct Case {
        const char* what;
        std::string bytes, read;
    } cases[] = {
        {"mark and text, CR LF", std::string(UTF8_MARK) + utf8 + "\r\nRh\xC3\xB4ne\r\n", ansi + "\nRh\xF4ne\n"},
        {"Windows-1252, no mark", ansi + "\r\n", ansi + "\n"},
        {"the mark alone", std::string(UTF8_MARK), ""},
        {"a character the page lacks, one outside the 16-bit plane", std::string(UTF8_MARK) + "\xE4\xB8\xAD|\xF0\x9F\x98\x80|",
         "?|?|"},
        {"a broken sequence", std::string(UTF8_MARK) + "a\xC3(\xE2\x82", "a?(?"},
        {"Ctrl-Z and NUL end it", std::string(UTF8_MARK) + "ok\x1A" "after", "ok"},
        {"a mark that is cut short is text", "\xEF\xBBx", "\xEF\xBBx"},
        {"the mark later in the text is no mark", "x" + std::string(UTF8_MARK), "x\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        Write("Texts/t.txt", c.bytes);
        std::string out = "old";
        ASSERT_TRUE(ReadTextFile(Folder() + "Texts\\t.txt", 3999, out)) << c.what;
        EXPECT_EQ(out, c.read) << c.what;
    }
    // The limit counts characters, not bytes: 5000 two-byte letters give 3999 of them.
    std::string many(UTF8_MARK);
    for (int i = 0; i < 5000; ++i) many += "\xC3\xA9";
    Write("Texts/long.txt", many);
    std::string out;
    ASSERT_TRUE(ReadTextFile(Folder() + "Texts\\long.txt", 3999, out));
    EXPECT_EQ(out, std::string(3999, '\xE9'));
}

}  // namespace
