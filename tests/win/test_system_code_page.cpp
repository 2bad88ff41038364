// The player reads the project's 16-bit strings into the running system's ANSI code page.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/SystemCodePage.h"
#include "document/Archive.h"

namespace {

// What the system itself makes of `text` in its ANSI code page.
std::string SystemConversion(const std::u16string& text) {
    const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Reads `text` stored in the 16-bit form, with the converter the player installs at start-up.
std::string ReadWide(const std::u16string& text) {
    ArchiveWriter w;
    w.WriteByte(0xFF);
    w.WriteWord(0xFFFE);
    w.WriteByte(0xFF);
    w.WriteWord(uint16_t(text.size()));
    for (char16_t c : text) w.WriteWord(c);
    UseSystemCodePageForWideStrings();
    std::string out = ArchiveReader(w.Bytes()).ReadString();
    SetWideStringConverter(nullptr);
    return out;
}

}  // namespace

TEST(SystemCodePage, WideStringsConvertAsTheSystemDoes) {
    // The euro sign (0x80 in 1252), a Latin-1 letter, a letter with only a best-fit byte in 1252, Cyrillic,
    // an ideograph and a pair outside the 16-bit plane: whatever the page, the same bytes as the system's own.
    const std::u16string text = u"A\u20AC\u00E9\u0100\u0416\u4E00\U0001F600z";
    const std::string read = ReadWide(text);
    EXPECT_EQ(read, SystemConversion(text));
    EXPECT_EQ(read.front(), 'A');
    EXPECT_EQ(read.back(), 'z');
    // A string longer than one conversion piece, with a pair across the pieces' border: nothing lost or doubled.
    std::u16string longText((size_t(1) << 24) + 2, u'\u00E9');
    longText[(size_t(1) << 24) - 1] = 0xD83D;
    longText[size_t(1) << 24] = 0xDE00;
    EXPECT_EQ(WideToSystemCodePage(longText), SystemConversion(longText));
    // Only the reader of the player changes: taking the converter out gives Windows-1252 again.
    EXPECT_EQ(GetWideStringConverter(), &Utf16ToAnsi);
}

TEST(SystemCodePage, CharactersThePageLacksBecomeTheDefaultCharacter) {
    if (GetACP() != 1252) GTEST_SKIP() << "the test prefix runs code page " << GetACP();
    // 1252 has no ideograph: the system's default character. U+0100 has a best-fit byte in the system's
    // table ('A'), where the portable Windows-1252 table gives '?': this shows the system converted it.
    EXPECT_EQ(ReadWide(u"\u4E00"), "?");
    EXPECT_EQ(ReadWide(u"\u00E9\u20AC"), "\xE9\x80");
    EXPECT_EQ(Utf16ToAnsi(u"\u0100"), "?");
    EXPECT_EQ(ReadWide(u"\u0100"), SystemConversion(u"\u0100"));
}
