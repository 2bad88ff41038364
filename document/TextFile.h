// The text files of the Texts folder: read as the C library's text mode reads them, in the code page the
// player draws with, or as UTF-8 when the file starts with the UTF-8 mark (what editors write as "UTF-8 with
// BOM"). The UTF-8 decoder is our own: Windows 95 has no UTF-8 conversion.
#pragma once
#include <string>
#include <string_view>

// The three bytes an editor puts before UTF-8 text to say what it is.
inline constexpr std::string_view UTF8_MARK = "\xEF\xBB\xBF";

// UTF-8 to UTF-16. Never fails: every ill-formed piece (a stray continuation byte, a lead byte without all of
// its continuation bytes, an overlong form, an encoded surrogate, a value above U+10FFFF, the bytes C0, C1 and
// F5 to FF) becomes one U+FFFD per maximal part of a sequence, as the Unicode standard recommends, and the
// bytes after it are read afresh. `wellFormed` (when given) tells whether there was none.
std::u16string Utf8ToUtf16(std::string_view utf8, bool* wellFormed = nullptr);

// True when the bytes are well-formed UTF-8.
bool IsWellFormedUtf8(std::string_view bytes);

// Reads a text file as the C library's text mode does (CR LF reads as LF, Ctrl-Z ends the text, the text ends at
// its first NUL), at most `maxChars` characters. A file that starts with UTF8_MARK is UTF-8: its characters are
// turned into the player's code page by the archive's wide-string converter (GetWideStringConverter: the running
// system's ANSI code page in the player, Windows-1252 in the tools), where characters the page lacks become
// its default character. Any other file is taken as it is, in that code page. False (out unchanged) when the
// file cannot be opened.
bool ReadTextFile(std::string_view name, size_t maxChars, std::string& out);
