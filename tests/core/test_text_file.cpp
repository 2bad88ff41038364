// The UTF-8 decoder of text files: well-formed text, and every kind of ill-formed byte sequence replaced safely.
#include <gtest/gtest.h>

#include <string>

#include "document/TextFile.h"

namespace {

// One replacement covers the longest run that could still begin a valid sequence: E2 80 before z
// gives one U+FFFD, but E0 80 AF gives three, as 80 cannot follow E0 and neither 80 nor AF can
// start a character.
TEST(Utf8ToUtf16, DecodesAndReplacesEachMaximalPart) {
    struct Case {
        const char* what;
        // The row with a NUL passes its length, or the string would end at the NUL.
        std::string bytes;
        // Held in UTF-16 units, so U+1F600, four bytes long, is a surrogate pair here.
        std::u16string text;
        bool wellFormed;
    } cases[] = {
        {"empty", "", u"", true},
        {"ASCII", "Hall 1", u"Hall 1", true},
        {"the mark alone is a character like any other", "\xEF\xBB\xBF", u"\uFEFF", true},
        {"two, three and four bytes", "\xC3\xA9\xE2\x80\x99\xC5\x93\xF0\x9F\x98\x80", u"\u00E9\u2019\u0153\U0001F600", true},
        {"the ends of each length", std::string("\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"),
         u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF", true},
        {"a stray continuation byte", "a\x80z", u"a\uFFFDz", false},
        {"bytes that start nothing", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"overlong forms", "\xC0\xAF|\xE0\x80\xAF|\xF0\x80\x80\xAF", u"\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"encoded surrogates", "\xED\xA0\x80\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        // A sequence cut short is one replacement; the byte that cut it is read afresh.
        {"cut by a letter", "\xE2\x80z", u"\uFFFDz", false},
        {"cut by another lead byte", "\xF0\x9F\xC3\xA9", u"\uFFFD\u00E9", false},
        {"cut by the end", "ok\xF0\x9F\x98", u"ok\uFFFD", false},
        {"a lone lead byte at the end", "\xC3", u"\uFFFD", false},
        {"NUL is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a decoder that leaves the flag
        // unwritten fails.
        bool ok = !c.wellFormed;
        EXPECT_EQ(Utf8ToUtf16(c.bytes, &ok), c.text) << c.what;
        EXPECT_EQ(ok, c.wellFormed) << c.what;
        // The check that yields no text must agree with the decoder's flag.
        EXPECT_EQ(IsWellFormedUtf8(c.bytes), c.wellFormed) << c.what;
    }
}

}  // namespace
