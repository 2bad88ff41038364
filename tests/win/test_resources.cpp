/*
 * Reads string tables, dialog templates and the icon straight from the running test executable, so
 * those resources have to be linked into it. A small reader unpacks one string for a chosen
 * language, and the string tests compare what it returns with literal texts or check that a
 * translation is present. Dialogs and the icon are only looked up, never shown.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/FileErrors.h"
#include "base/Messages.h"
#include "resources/resource.h"

namespace {

// The string of a given language, whatever the user's language is.
std::wstring StringIn(UINT id, LANGID lang) {
    // Windows stores strings (resource type 6) in blocks of 16, numbered from 1: id 35 lies in
    // block 35 / 16 + 1 = 3, at entry 35 % 16 = 3.
    HRSRC res = FindResourceExW(nullptr, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(id / 16 + 1), lang);
    // A block that isn't found gives the same empty string as an unused entry of length 0, so
    // callers test with empty().
    if (!res) return {};
    const WCHAR* p = static_cast<const WCHAR*>(LockResource(LoadResource(nullptr, res)));
    for (UINT i = 0; i < id % 16; ++i) p += *p + 1;  // each entry: length, then the characters
    // Entries needn't end in a zero, so the stored length alone bounds the copy.
    return std::wstring(p + 1, *p);
}

const LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
const LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH);
const LANGID kSpanish = MAKELANGID(LANG_SPANISH, SUBLANG_SPANISH_MODERN);

TEST(Resources, PlayerStringsExistInTheirLanguages) {
    EXPECT_EQ(StringIn(IDS_CANT_RUN_DIRECTLY, kEnglish), L"This product can't be executed directly !");
    EXPECT_EQ(StringIn(IDS_SYSTEM_REFUSED, kEnglish),
              L"The CD-ROM content isn't compatible with the operating system \"%s\" installed into your computer.\n"
              L"This CD-ROM can only be executed on next operating system: ");
    for (UINT id : {IDS_CANT_RUN_DIRECTLY, IDS_SYSTEM_REFUSED, IDS_ABOUT_WARNING, IDS_UNEXPECTED_FORMAT}) {
        EXPECT_FALSE(StringIn(id, kFrench).empty()) << id;
        // A translation left as a copy of the English text would pass the check for emptiness but
        // fails here.
        EXPECT_NE(StringIn(id, kFrench), StringIn(id, kEnglish)) << id;
    }
    EXPECT_EQ(StringIn(IDS_CANT_RUN_DIRECTLY, kSpanish), L"\u00a1Este producto no se puede ejecutar directamente!");
    EXPECT_NE(StringIn(IDS_SYSTEM_REFUSED, kSpanish).find(L"\"%s\""), std::wstring::npos);
    // the translations keep the one %s and end with the blank before the list
    EXPECT_EQ(StringIn(IDS_SYSTEM_REFUSED, kFrench).back(), L' ');
    EXPECT_EQ(StringIn(IDS_SYSTEM_REFUSED, kSpanish).back(), L' ');
}

TEST(Resources, FileErrorTextsFollowTheCauses) {
    // The order is the contract: the text at index i belongs to IDS_FILE_ERROR_FIRST + i, so "%1
    // was not found." is the first id plus 2. An entry inserted midway shifts all later ones.
    const wchar_t* expected[] = {
        L"No error occurred.",
        L"An unknown error occurred while accessing %1.",
        L"%1 was not found.",
        L"%1 contains an invalid path.",
        L"%1 could not be opened because there are too many open files.",
        L"Access to %1 was denied.",
        L"An invalid file handle was associated with %1.",
        L"%1 could not be removed because it is the current directory.",
        L"%1 could not be created because the directory is full.",
        L"Seek failed on %1",
        L"A hardware I/O error was reported while accessing %1.",
        L"A sharing violation occurred while accessing %1.",
        L"A locking violation occurred while accessing %1.",
        L"Disk full while accessing %1.",
        L"An attempt was made to access %1 past its end.",
    };
    for (UINT i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(StringIn(IDS_FILE_ERROR_FIRST + i, kEnglish), expected[i]);
        EXPECT_FALSE(StringIn(IDS_FILE_ERROR_FIRST + i, kFrench).empty());
    }
    EXPECT_EQ(StringIn(IDS_UNEXPECTED_FORMAT, kEnglish), L"Unexpected file format.");
    EXPECT_EQ(StringIn(IDS_FAILED_TO_OPEN_DOC, kEnglish), L"Failed to open document.");
    // The pattern is passed in as a literal, so this checks the replacement of %1 without
    // depending on the user's language.
    EXPECT_EQ(FormatFileError(L"%1 was not found.", L"D:\\disc\\X.VDX"), L"D:\\disc\\X.VDX was not found.");
}

TEST(Resources, DialogTemplatesAndIconExist) {
    for (LANGID lang : {kEnglish, kFrench}) {
        EXPECT_NE(FindResourceExW(nullptr, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(IDD_AUTORUN_DIALOG), lang), nullptr);
        EXPECT_NE(FindResourceExW(nullptr, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(IDD_ABOUTBOX), lang), nullptr);
    }
    // LoadIconW takes no language, so the icon is checked once, outside the loop.
    EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME)), nullptr);
}

}  // namespace
