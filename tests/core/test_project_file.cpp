/*
 * Checks the project archive format at byte level, from string prefixes and object tags up to
 * whole documents. Small builders assemble files by hand with ArchiveWriter, setting values to
 * their item numbers so that a value read into the wrong field shows which item it came from.
 * Those bytes go through ReadProject, and the tests look at the status, the document and its
 * fields; other tests send documents through WriteProject and back, cut files short, or feed them
 * in pieces through a small window. Hand-built tags depend on running index numbers, so the order
 * in which classes and objects appear in a built file matters. The tests share no data except the
 * process-wide wide-string converter, which one test replaces and puts back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/Archive.h"
#include "document/Project.h"
#include "project_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each int is cut to its low 8 bits, which lets character literals, numbers and 0xFF escapes stand
// together in one list without casts at the call site.
Bytes Raw(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.push_back(uint8_t(v));
    return b;
}

// Joins the parts in the order given and copies them, so calls can be nested to mirror the nesting
// of the file: a list inside a screen inside a header.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A header written item by item, independent of the record code; `screens` is appended as it is.
Bytes Header(int major, int minor, const Bytes& screens = Raw({0, 0}), std::string_view signature = "VELDRANOSTRIMAX") {
    ArchiveWriter w;
    w.WriteString(signature);
    w.WriteInt(major);
    w.WriteInt(minor);
    w.WriteDword(0x41);          // systems
    w.WriteString("r5");         // kept
    w.WriteString("C:\\old\\");  // folder
    w.WriteString("icon.ico");
    w.WriteString("r8");
    w.WriteString("r9");
    w.WriteInt(10);
    w.WriteString("Not here");
    // The numbers in the loops are item positions: the signature is item 1, the two version
    // numbers are 2 and 3, "Not here" is 11, and the loops fill 12 to 16 with strings and 17 to 21
    // with integers.
    for (int i = 12; i <= 16; ++i) w.WriteString("r" + std::to_string(i));
    for (int i = 17; i <= 21; ++i) w.WriteInt(i);
    Bytes b = w.Take();
    // The screen list goes in raw so that a test can pass a malformed one. The default of two zero
    // bytes is a 16-bit count of 0, an empty list.
    b.insert(b.end(), screens.begin(), screens.end());
    return b;
}

// A screen record item by item with an empty object list (no tag).
Bytes ScreenRecord(const Bytes& objectList = Raw({0, 0})) {
    // Values again carry their item numbers, here 1 to 46, with the rectangle as item 2 and the
    // name as item 3. A reader that skips or doubles an item shifts what follows and fails at the
    // first field after the mistake.
    ArchiveWriter w;
    w.WriteString("s1");
    w.WriteRect({1, 2, 3, 4});
    w.WriteString("Name");
    for (int i = 4; i <= 6; ++i) w.WriteInt(i);
    for (int i = 7; i <= 9; ++i) w.WriteString("s" + std::to_string(i));
    for (int i = 10; i <= 18; ++i) w.WriteInt(i);
    w.WriteString("s19");
    for (int i = 20; i <= 36; ++i) w.WriteInt(i);
    for (int i = 37; i <= 41; ++i) w.WriteString("s" + std::to_string(i));
    for (int i = 42; i <= 46; ++i) w.WriteInt(i);
    Bytes b = w.Take();
    // The caller's object list must bring its own count in front; two zero bytes mean no objects.
    b.insert(b.end(), objectList.begin(), objectList.end());
    return b;
}

// The full description used at the first appearance of a class: the 0xFFFF mark, the schema, a
// 16-bit name length and the name without a terminator. "CViewObject" has 11 characters and so
// takes 2 + 2 + 2 + 11 = 17 bytes. The schema is a parameter because the reader is expected to
// refuse values other than the usual one, such as 0x0100.
Bytes NewClassTag(std::string_view name, uint16_t schema = 0x0101) {
    ArchiveWriter w;
    w.WriteWord(0xFFFF);
    w.WriteWord(schema);
    w.WriteWord(uint16_t(name.size()));
    for (char c : name) w.WriteByte(uint8_t(c));
    return w.Take();
}

// Low byte first, as in the archive: 0x8003 becomes 03 80.
Bytes Word(uint16_t v) { return Raw({v & 0xFF, v >> 8}); }
// Low byte first as well. The casts are needed because a braced list of int does not accept a
// uint32_t without a narrowing error; after masking or shifting, each value is at most 255 and
// fits.
Bytes Dword(uint32_t v) { return Raw({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)}); }

// The common record with every value set to its item number: int items hold the number, strings "s<n>",
// 8-byte blocks eight bytes of the number, the bounds (73, 173, 273, 373). Items 90 and 91 only when asked.
// The item types follow the record's layout; the point list is given by the caller.
Bytes CommonRecord(const Bytes& pointList, bool version102) {
    // i 32-bit, s string, b 8-byte block, p two 32-bit, r rectangle
    static const char* kItems1To73 = "iiiiiiiiiiiiiiiiiiiii" "sss" "iiiiii" "b" "s" "i" "s" "iiiiiiiiiii" "p"
                                     "ssss" "iiiiiiiii" "b" "iiiiiii" "b" "iiii" "r";
    // One letter stands for one item, so a missing or extra letter would shift the items after it
    // and make the field tests fail in misleading places. The length check points at the table
    // instead.
    EXPECT_EQ(std::strlen(kItems1To73), 73u);
    ArchiveWriter w;
    auto item = [&](char type, int n) {
        switch (type) {
        case 'i': w.WriteInt(n); break;
        case 's': w.WriteString("s" + std::to_string(n)); break;
        case 'b': w.WriteBlock8({uint8_t(n), uint8_t(n), uint8_t(n), uint8_t(n), uint8_t(n), uint8_t(n), uint8_t(n), uint8_t(n)}); break;
        // The second coordinate is offset by 1000 so that swapped x and y are noticed: item 46
        // becomes (46, 1046). The rectangle below uses steps of 100 for the same purpose.
        case 'p': w.WritePoint({n, n + 1000}); break;
        case 'r': w.WriteRect({n, n + 100, n + 200, n + 300}); break;
        }
    };
    for (int n = 1; n <= 73; ++n) item(kItems1To73[n - 1], n);
    Bytes b = w.Take();
    // The point list takes the place of item 74, between the bounds and the strings 75 to 79.
    b.insert(b.end(), pointList.begin(), pointList.end());
    ArchiveWriter t;
    for (int n = 75; n <= 79; ++n) t.WriteString("s" + std::to_string(n));
    // Items 80 to 89 are present in both layouts. The two extra integers must match the version in
    // the file header; otherwise the reader would take the next tag or setting for item 90, or the
    // other way round.
    for (int n = 80; n <= (version102 ? 91 : 89); ++n) t.WriteInt(n);
    Bytes tail = t.Take();
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The capacity and the count are given apart from the slots and written unchecked, which allows
// lists that contradict themselves. The count comes after the slots, so a reader has to get past
// the slots before it can compare the two.
Bytes PointList(int32_t capacity, std::vector<int32_t> slots, int32_t count) {
    ArchiveWriter w;
    w.WriteInt(capacity);
    for (int32_t v : slots) w.WriteInt(v);
    w.WriteInt(count);
    return w.Take();
}

// One screen holding the given object bytes (each already tagged); `count` objects.
Bytes OneScreenFile(int major, int minor, uint16_t count, const Bytes& objects) {
    // Fixes the index numbers that hand-written tags rely on: the screen class takes index 1 and
    // the screen 2, so the first class described inside `objects` is 3 and its object 4. A later
    // 0x8003 therefore means the class of the first object.
    return Header(major, minor, Concat({Word(1), NewClassTag("CViewObject"), ScreenRecord(Concat({Word(count), objects}))}));
}

// Goes to the form of ReadProject that takes the whole file from memory; the stream tests call the
// form with a size, a source and a window directly.
ProjectReadResult Read(const Bytes& b) { return ReadProject(b); }

// --------------------------------------------------------------------------------------------------------
// Stream primitives

TEST(ArchiveEncoding, StringLengthFormsAllReadTheSameText) {
    const Bytes hello = Raw({'h', 'e', 'l', 'l', 'o'});
    const Bytes wide = Raw({'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0});
    // A length that does not fit one byte starts with 0xFF and a 16-bit value, and 0xFFFF there
    // leads on to 32 bits. The value 0xFFFE is no length but marks 16-bit characters, after which
    // the length starts again from its one-byte form. Longer forms than necessary must be accepted
    // too, and a wide length counts characters: 5 stands for 10 bytes here.
    const std::vector<Bytes> forms = {
        Concat({Raw({5}), hello}),
        Concat({Raw({0xFF}), Word(5), hello}),
        Concat({Raw({0xFF}), Word(0xFFFF), Dword(5), hello}),
        Concat({Raw({0xFF}), Word(0xFFFE), Raw({5}), wide}),
        Concat({Raw({0xFF}), Word(0xFFFE), Raw({0xFF}), Word(5), wide}),
        Concat({Raw({0xFF}), Word(0xFFFE), Raw({0xFF}), Word(0xFFFF), Dword(5), wide}),
    };
    for (const Bytes& form : forms) {
        ArchiveReader r(form);
        EXPECT_EQ(r.ReadString(), "hello");
        // The right text alone would not show that the whole prefix and text were consumed;
        // leftover bytes would put the next item out of step.
        EXPECT_EQ(r.Remaining(), 0u);
    }
    const Bytes emptyString = Raw({0});
    ArchiveReader empty(emptyString);
    EXPECT_EQ(empty.ReadString(), "");
}

// Wide text is converted to Windows-1252 on reading. A character with no byte there becomes a
// single question mark and does not make the read fail.
TEST(ArchiveEncoding, WideStringsConvertToTheCodePage) {
    struct Case {
        std::u16string text;
        std::string ansi;
    } cases[] = {
        {u"Caf\u00E9 \u20AC\u2122", "Caf\xE9 \x80\x99"},
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // the code page's C1 bytes
        {u"\u4E2D\u0100x", "??x"},                                    // no byte for these
        {u"a\U0001F600b", "a?b"},                                     // a pair is one character
        {u"\xD800z\xDC00", "?z?"},                                    // lone surrogates
        {std::u16string(1, u'\0') + u"a", std::string(1, '\0') + "a"},
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        w.WriteByte(0xFF);
        w.WriteWord(0xFFFE);
        // The length counts 16-bit units, not characters, so "a", a surrogate pair and "b" are
        // written as 4 and come back as three bytes. One byte is enough only while the texts stay
        // below 255 units.
        w.WriteByte(uint8_t(c.text.size()));
        for (char16_t ch : c.text) w.WriteWord(ch);
        ArchiveReader r(w.Bytes());
        EXPECT_EQ(r.ReadString(), c.ansi);
    }
}

// The Windows player installs its own converter for the 16-bit form; the reader must go through it, and
// taking it back out must restore Windows-1252 exactly.
TEST(ArchiveEncoding, WideStringsGoThroughTheInstalledConverter) {
    ArchiveWriter wideWriter(WriteForm{.wideStrings = true});
    wideWriter.WriteString("Caf\xE9");
    ArchiveWriter w;
    w.WriteString("Caf\xE9");  // the 8-bit form never converts
    // Static, so that the lambda below can write to it without a capture; a lambda with a capture
    // would not convert to a plain function pointer. It is cleared because a repeated run in the
    // same process would still hold the earlier text.
    static std::u16string seen;
    seen.clear();
    ASSERT_EQ(GetWideStringConverter(), &Utf16ToAnsi);
    SetWideStringConverter([](std::u16string_view text) {
        seen = text;
        return std::string("converted");
    });
    // Both reads happen while the replacement is installed. Only the wide one may reach it, so the
    // narrow string must come back with its original bytes and not as "converted".
    const std::string wide = ArchiveReader(wideWriter.Bytes()).ReadString();
    const std::string narrow = ArchiveReader(w.Bytes()).ReadString();
    // Null puts the default converter back. This comes before the checks because the converter is
    // shared by the whole process, and the last check below reads the same wide bytes again to
    // show that the default is really in use.
    SetWideStringConverter(nullptr);
    EXPECT_EQ(wide, "converted");
    EXPECT_EQ(seen, u"Caf\u00E9");
    EXPECT_EQ(narrow, "Caf\xE9");
    EXPECT_EQ(GetWideStringConverter(), &Utf16ToAnsi);
    EXPECT_EQ(ArchiveReader(wideWriter.Bytes()).ReadString(), "Caf\xE9");
}

TEST(ArchiveEncoding, CodePageRoundTripsEveryByte) {
    std::string all;
    // The string includes byte 0, so the conversions have to go by length and cannot stop at a
    // NUL. It also covers the five bytes that Windows-1252 leaves without a printable character.
    for (int i = 0; i < 256; ++i) all += char(i);
    EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16(all)), all);
    std::string back;
    ASSERT_TRUE(Utf8ToAnsi(AnsiToUtf8(all), back));
    EXPECT_EQ(back, all);
    size_t bad = 0;
    EXPECT_FALSE(Utf8ToAnsi("ok \xE4\xB8\xAD", back, &bad));  // U+4E2D has no byte
    // The reported position is a byte offset into the UTF-8 input: "ok " takes offsets 0 to 2, so
    // the character that cannot be converted starts at 3.
    EXPECT_EQ(bad, 3u);
    // C0 A0 would decode to U+0020, which has a one-byte form, so UTF-8 does not allow it. It must
    // be refused and not quietly read as a space.
    EXPECT_FALSE(Utf8ToAnsi("\xC0\xA0", back));  // overlong form
}

TEST(ArchiveEncoding, WriterUsesTheShortestPrefixes) {
    // The lengths sit on both sides of each switch. 254 is the last that fits one byte, since 255
    // is the escape; 0xFFFD is the last 16-bit length, since the next two values are marks.
    struct Case {
        size_t length;
        Bytes prefix;
    } cases[] = {
        {0, Raw({0})},
        {254, Raw({254})},
        {255, Concat({Raw({0xFF}), Word(255)})},
        {0xFFFD, Concat({Raw({0xFF}), Word(0xFFFD)})},
        {0xFFFE, Concat({Raw({0xFF}), Word(0xFFFF), Dword(0xFFFE)})},  // 0xFFFE would mark 16-bit characters
    };
    for (const Case& c : cases) {
        ArchiveWriter w;
        w.WriteString(std::string(c.length, 'a'));
        Bytes expected = c.prefix;
        // Growing the prefix by the text length appends the text itself, as the fill character is
        // the same 'a' the string is made of.
        expected.resize(c.prefix.size() + c.length, 'a');
        EXPECT_EQ(w.Bytes(), expected) << c.length;
        ArchiveReader r(w.Bytes());
        EXPECT_EQ(r.ReadString().size(), c.length);
    }
    // Counts have no mark for wide characters, so 0xFFFE is still an ordinary 16-bit count here,
    // unlike for string lengths. Only from 0xFFFF on does the 32-bit form follow.
    struct CountCase {
        uint32_t count;
        Bytes bytes;
    } counts[] = {{0, Word(0)}, {0xFFFE, Word(0xFFFE)}, {0xFFFF, Concat({Word(0xFFFF), Dword(0xFFFF)})}};
    for (const CountCase& c : counts) {
        ArchiveWriter w;
        w.WriteCount(c.count);
        EXPECT_EQ(w.Bytes(), c.bytes);
        Bytes withRoom = c.bytes;
        // ReadCount takes the least size of one element and refuses a count that cannot fit in the
        // remaining bytes. With a size of 1, a count of 0xFFFF needs 65535 bytes behind it, so
        // filler is added; without it the valid count would be refused.
        withRoom.resize(withRoom.size() + c.count);
        ArchiveReader r(withRoom);
        EXPECT_EQ(r.ReadCount(1), c.count);
    }
}

TEST(ArchiveEncoding, LengthsAndCountsBeyondTheFileAreRefusedBeforeAllocating) {
    // Each length or count claims more than is left. The wide string says 3 characters, which need
    // 6 bytes, and 5 follow; the last count says 3 elements of at least 2 bytes, again 6 against
    // 5. The 32-bit values near the maximum would overflow a careless 32-bit multiplication or
    // addition.
    const std::vector<std::pair<Bytes, std::function<void(ArchiveReader&)>>> cases = {
        {Concat({Raw({0xFF}), Word(0xFFFF), Dword(0xFFFFFFF0), Raw({'a'})}), [](ArchiveReader& r) { r.ReadString(); }},
        {Concat({Raw({0xFF}), Word(0xFFFE), Raw({3}), Raw({'a', 0, 'b', 0, 'c'})}), [](ArchiveReader& r) { r.ReadString(); }},
        {Raw({4, 'a', 'b', 'c'}), [](ArchiveReader& r) { r.ReadString(); }},
        {Concat({Word(0xFFFF), Dword(0xFFFFFFFF), Raw({1, 2, 3})}), [](ArchiveReader& r) { r.ReadCount(1); }},
        {Concat({Word(3), Raw({1, 2, 3, 4, 5})}), [](ArchiveReader& r) { r.ReadCount(2); }},
    };
    for (const auto& [bytes, read] : cases) {
        ArchiveReader r(bytes);
        try {
            read(r);
            // Reached only if the read returned normally. An exception of another type, such as a
            // failed allocation, is not caught here and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.Kind(), ArchiveErrorKind::Format);
        }
    }
}

// --------------------------------------------------------------------------------------------------------
// Header

TEST(ProjectHeader, FirstBytesOfA200FileWithOneScreen) {
    CAutorunDocRecord doc;
    doc.m_nVersionMajor = 2;
    doc.m_dwSystems = 0x12;
    doc.m_listScreens.emplace_back();
    Bytes b = WriteProject(doc);
    // The signature's length byte is 0x0F for 15 characters. Then come the major version, the
    // minor version and the systems value as 32-bit numbers, low byte first, which makes 1 + 15 +
    // 12 = 28 bytes.
    Bytes expected = Concat({Raw({0x0F}), Bytes(kProjectSignature.begin(), kProjectSignature.end()),
                             Raw({2, 0, 0, 0, 0, 0, 0, 0, 0x12, 0, 0, 0})});
    // The size is asserted first because std::equal runs over the expected range and would read
    // past the end of a shorter result. The same guard stands before the second comparison.
    ASSERT_GT(b.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b.begin()));
    // items 5..21: eight empty strings around the values, then the screen list
    size_t afterHeader = expected.size() + 5 /*5..9*/ + 4 + 1 + 5 + 20;
    // An empty string takes one byte and an integer four, so the screen list begins at 28 + 5 + 4
    // + 1 + 5 + 20 = byte 63. This holds only while the strings of a default document are empty.
    // The list opens with a count of 1 and the full description of the screen class.
    Bytes screenStart = Concat({Word(1), Word(0xFFFF), Word(0x0101), Word(11), Raw({'C', 'V', 'i', 'e', 'w', 'O', 'b', 'j', 'e', 'c', 't'})});
    ASSERT_GE(b.size(), afterHeader + screenStart.size());
    EXPECT_TRUE(std::equal(screenStart.begin(), screenStart.end(), b.begin() + long(afterHeader)));
}

TEST(ProjectHeader, ItemsLandInTheirFields) {
    // Version 1.50 gives the two version fields different values, so an exchange of major and
    // minor would show.
    ProjectReadResult r = Read(Header(1, 50));
    ASSERT_TRUE(r.Ok()) << r.detail;
    const CAutorunDocRecord& d = r.doc;
    EXPECT_EQ(d.m_nVersionMajor, 1);
    EXPECT_EQ(d.m_nVersionMinor, 50);
    EXPECT_EQ(d.m_dwSystems, 0x41u);
    EXPECT_EQ(d.m_strReserved5, "r5");
    EXPECT_EQ(d.m_strFolder, "C:\\old\\");
    EXPECT_EQ(d.m_strIconFile, "icon.ico");
    EXPECT_EQ(d.m_strReserved9, "r9");
    EXPECT_EQ(d.m_nReserved10, 10);
    EXPECT_EQ(d.m_strSystemMessage, "Not here");
    EXPECT_EQ(d.m_strReserved12_16[4], "r16");
    EXPECT_EQ(d.m_nReserved17_21[0], 17);
    EXPECT_EQ(d.m_nReserved17_21[4], 21);
    EXPECT_TRUE(d.m_listScreens.empty());
}

TEST(ProjectHeader, SignatureAndVersionAcceptance) {
    // The acceptance rule is on major + minor / 100, which may not exceed 2.00. So 1 and 99 give
    // 1.99 and pass, 3 and -100 give 2.00 and pass, while 1 and 101 give 2.01 and are refused. The
    // signature must match exactly, in case and in length.
    struct Case {
        const char* signature;
        int major, minor;
        ProjectStatus status;
    } cases[] = {
        {"VELDRANOSTRIMAX", 2, 0, ProjectStatus::Ok},
        {"VELDRANOSTRIMAX", 1, 99, ProjectStatus::Ok},
        {"VELDRANOSTRIMAX", 0, 5, ProjectStatus::Ok},
        {"VELDRANOSTRIMAX", 1, 100, ProjectStatus::Ok},   // 1 + 1.00 is still 2.00
        {"VELDRANOSTRIMAX", 3, -100, ProjectStatus::Ok},  // only the computed number counts
        {"VELDRANOSTRIMAX", 2, 1, ProjectStatus::BadFile},
        {"VELDRANOSTRIMAX", 3, 0, ProjectStatus::BadFile},
        {"VELDRANOSTRIMAX", 1, 101, ProjectStatus::BadFile},
        {"veldranostrimax", 2, 0, ProjectStatus::BadFile},
        {"VELDRANOSTRIMAX ", 2, 0, ProjectStatus::BadFile},
        {"VELDRANOSTRIMA", 2, 0, ProjectStatus::BadFile},
        {"", 2, 0, ProjectStatus::BadFile},
    };
    for (const Case& c : cases) {
        ProjectReadResult r = Read(Header(c.major, c.minor, Raw({0, 0}), c.signature));
        EXPECT_EQ(r.status, c.status) << c.signature << " " << c.major << "." << c.minor;
        EXPECT_TRUE(r.doc.m_listScreens.empty());
        // This status has an empty message, unlike the other failures, so a caller that shows the
        // message has no text for a refused signature or version.
        EXPECT_TRUE(ProjectStatusMessage(ProjectStatus::BadFile).empty());
    }
    // a signature with a NUL after it differs in length, even though C string comparison would stop there
    std::string withNul("VELDRANOSTRIMAX\0x", 17);
    // The 17 bytes are the 15 of the signature, a NUL and an "x". The explicit length is what
    // carries the NUL into the string.
    EXPECT_EQ(Read(Header(2, 0, Raw({0, 0}), withNul)).status, ProjectStatus::BadFile);
    // a refused version stops the read: a damaged rest is never looked at
    Bytes refused = Header(2, 1);
    // Keeps the length byte and the 15 characters of the signature plus the two version numbers,
    // 24 bytes in all. If the reader went on to the systems value it would run out of data and
    // report FormatError, so BadFile shows that it stopped.
    refused.resize(16 + 8);
    EXPECT_EQ(Read(refused).status, ProjectStatus::BadFile);
}

// An empty file counts as a new, default document and not as a damaged one. That is why the
// truncation tests start at a length of 1.
TEST(ProjectHeader, ZeroLengthIsNoData) {
    ProjectReadResult r = ReadProject({});
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.doc, CAutorunDocRecord{});
}

TEST(ProjectHeader, EveryTruncationIsTheFormatError) {
    Bytes full = Header(2, 0);
    ASSERT_TRUE(Read(full).Ok());
    // A cut inside the signature must also be FormatError and not BadFile: the string's length
    // byte promises more than is left, so the read fails before there is a signature to compare.
    for (size_t n = 1; n < full.size(); ++n) {
        ProjectReadResult r = Read(Bytes(full.begin(), full.begin() + long(n)));
        EXPECT_EQ(r.status, ProjectStatus::FormatError) << n;
        EXPECT_EQ(ProjectStatusMessage(r.status), "Unexpected file format.");
    }
}

TEST(ProjectHeader, BytesAfterTheScreenListAreIgnored) {
    // The list is complete with its count of 0, and the reader does not require the data to end
    // there.
    Bytes b = Header(2, 0, Raw({0, 0, 0xDE, 0xAD, 0xBE, 0xEF}));
    EXPECT_TRUE(Read(b).Ok());
}

// --------------------------------------------------------------------------------------------------------
// Screens and objects

TEST(ProjectScreen, ItemsLandInTheirFields) {
    // The screen comes from the hand-built record and not from WriteProject, so a mistake made
    // alike in reading and writing would still be found.
    ProjectReadResult r = Read(OneScreenFile(2, 0, 0, {}));
    ASSERT_TRUE(r.Ok()) << r.detail;
    ASSERT_EQ(r.doc.m_listScreens.size(), 1u);
    const CViewObjectRecord& s = r.doc.m_listScreens[0];
    EXPECT_EQ(s.m_strReserved1, "s1");
    EXPECT_EQ(s.m_rcWindow, (Rect{1, 2, 3, 4}));
    EXPECT_EQ(s.m_strName, "Name");
    EXPECT_EQ(s.m_nShape, 4);
    EXPECT_EQ(s.m_dwFrame, 5u);
    EXPECT_EQ(s.m_bSizeFromPicture, 6);
    EXPECT_EQ(s.m_strEnterSound, "s7");
    EXPECT_EQ(s.m_strCursor, "s9");
    EXPECT_EQ(s.m_bEnterSoundWait, 10);
    EXPECT_EQ(s.m_bExitSoundWait, 11);
    // Array fields begin at the first item number in their name: index 0 is item 12 here, and
    // index 7 of the field that starts at 29 is item 36.
    EXPECT_EQ(s.m_nReserved12_17, (std::array<int32_t, 6>{12, 13, 14, 15, 16, 17}));
    EXPECT_EQ(s.m_nReserved18, 18);
    EXPECT_EQ(s.m_strBackground, "s19");
    EXPECT_EQ(s.m_crGradientFrom, 20u);
    EXPECT_EQ(s.m_crGradientTo, 21u);
    EXPECT_EQ(s.m_nGradientType, 22);
    EXPECT_EQ(s.m_nGradientSteps, 27);
    EXPECT_EQ(s.m_nTransition, 28);
    EXPECT_EQ(s.m_nReserved29_36[7], 36);
    EXPECT_EQ(s.m_strReserved37_41[0], "s37");
    EXPECT_EQ(s.m_strReserved37_41[4], "s41");
    EXPECT_EQ(s.m_bEnterSoundLoop, 42);
    EXPECT_EQ(s.m_nPlacement, 43);
    EXPECT_EQ(s.m_nReserved44_46, (std::array<int32_t, 3>{44, 45, 46}));
    EXPECT_TRUE(s.m_listObjects.empty());
}

// Every item of the common record, by its number, for 1.01 and 1.02 files and for the subclasses that
// append their own settings.
TEST(ProjectObject, CommonRecordItemsLandInTheirFields) {
    for (bool v102 : {false, true}) {
        SCOPED_TRACE(v102 ? "1.02" : "1.01");
        // Four slots with a count of 3 make a list in which neither number can be derived from the
        // other, so the reader has to keep both.
        Bytes points = PointList(4, {7, 8, 9, 10}, 3);
        Bytes spline = Concat({NewClassTag("CGraphicSpline"), CommonRecord(points, v102)});
        // From 1.02 on, a spline has its node array between the common record and its seven
        // settings. A 1.01 spline goes straight from the common record to the settings.
        if (v102) {
            ArchiveWriter n;
            // This writer starts its own index numbering, separate from that of the file around
            // it. That does no harm only because it writes a single tag, a full class description,
            // which contains no index. A second node would be written with an index counted from
            // this writer's start and would name the wrong class in the finished file.
            n.WriteCount(1);
            n.WriteObjectTag(ArchiveClass::NodeSpline);  // first use: full description
            n.WriteDouble(1.5);
            n.WriteDouble(-2.25);
            for (int i = 3; i <= 6; ++i) n.WriteInt(i);
            n.WriteString("node.wav");
            n.WritePoint({8, 88});
            n.WriteInt(9);
            n.WriteInt(10);
            Bytes nb = n.Take();
            spline.insert(spline.end(), nb.begin(), nb.end());
        }
        // The bases 1000 for the spline and 2000 for the animated icon keep their settings apart
        // from each other and from the common items. The rectangle has no settings of its own and
        // ends with the common record.
        for (int i = 1; i <= 7; ++i) spline = Concat({spline, Dword(uint32_t(1000 + i))});
        Bytes ani = Concat({NewClassTag("CGraphicAniIcon"), CommonRecord(points, v102)});
        for (int i = 1; i <= 6; ++i) ani = Concat({ani, Dword(uint32_t(2000 + i))});
        Bytes rect = Concat({NewClassTag("CGraphicRectangle"), CommonRecord(points, v102)});

        // Three objects in a row also check where each one ends: if a subclass read one setting
        // too few or too many, the next tag would be read from the wrong place.
        ProjectReadResult r = Read(OneScreenFile(1, v102 ? 2 : 1, 3, Concat({spline, ani, rect})));
        ASSERT_TRUE(r.Ok()) << r.detail << " at " << r.errorOffset;
        const auto& objects = r.doc.m_listScreens.at(0).m_listObjects;
        ASSERT_EQ(objects.size(), 3u);

        for (const CGraphicObjectRecord& o : objects) {
            // The 64-bit value holds both the signed and the unsigned 32-bit fields without
            // changing them, so one table can compare both kinds with the item number.
            struct Field {
                const char* name;
                int64_t value;
                int item;
            } fields[] = {
                {"m_nReserved1", o.m_nReserved1, 1},     {"m_bVisible", o.m_bVisible, 2},
                {"m_nID", o.m_nID, 3},                   {"m_nKind", o.m_nKind, 4},
                {"m_nType", o.m_nType, 5},               {"m_nRegionMode", o.m_nRegionMode, 6},
                {"m_nGradientAlpha", o.m_nGradientAlpha, 7}, {"m_nAlpha", o.m_nAlpha, 8},
                {"m_nTextAlpha", o.m_nTextAlpha, 9},     {"m_nPenStyle", o.m_nPenStyle, 10},
                {"m_nPenWidth", o.m_nPenWidth, 11},      {"m_crBorder", o.m_crBorder, 12},
                {"m_bBorder", o.m_bBorder, 13},          {"m_crGradientFrom", o.m_crGradientFrom, 14},
                {"m_crGradientTo", o.m_crGradientTo, 15}, {"m_nGradientType", o.m_nGradientType, 16},
                {"m_nGradientCenterX", o.m_nGradientCenterX, 17}, {"m_nGradientCenterY", o.m_nGradientCenterY, 18},
                {"m_nGradientRange", o.m_nGradientRange, 19}, {"m_nGradientAngle", o.m_nGradientAngle, 20},
                {"m_nGradientSteps", o.m_nGradientSteps, 21}, {"m_bSizeFromPicture", o.m_bSizeFromPicture, 25},
                {"m_bTransparent", o.m_bTransparent, 26}, {"m_bKeyThenBlend", o.m_bKeyThenBlend, 27},
                {"m_crTransparent", o.m_crTransparent, 28}, {"m_nCornerSize", o.m_nCornerSize, 29},
                {"m_bKeyFromPicture", o.m_bKeyFromPicture, 30}, {"m_bTextFromFile", o.m_bTextFromFile, 33},
                {"m_nFontSize", o.m_nFontSize, 35},      {"m_nFontAngle", o.m_nFontAngle, 36},
                {"m_nTextFormat", o.m_nTextFormat, 37},  {"m_dwFontStyle", o.m_dwFontStyle, 38},
                {"m_bTextTransparent", o.m_bTextTransparent, 39}, {"m_bUnderline", o.m_bUnderline, 40},
                {"m_bStrikeOut", o.m_bStrikeOut, 41},    {"m_crText", o.m_crText, 42},
                {"m_crText2", o.m_crText2, 43},          {"m_crText3", o.m_crText3, 44},
                {"m_crTextBack", o.m_crTextBack, 45},    {"m_ptTextOffset.x", o.m_ptTextOffset.x, 46},
                {"m_nAction", o.m_nAction, 51},          {"m_bHoverSoundWait", o.m_bHoverSoundWait, 52},
                {"m_bClickSoundWait", o.m_bClickSoundWait, 53}, {"m_bBorder2", o.m_bBorder2, 54},
                {"m_bTransparent2", o.m_bTransparent2, 55}, {"m_bKeyFromPicture2", o.m_bKeyFromPicture2, 56},
                {"m_bKeyThenBlend2", o.m_bKeyThenBlend2, 57}, {"m_crTransparent2", o.m_crTransparent2, 58},
                {"m_crBorder2", o.m_crBorder2, 59},      {"m_nAlpha2", o.m_nAlpha2, 61},
                {"m_bBorder3", o.m_bBorder3, 62},        {"m_bTransparent3", o.m_bTransparent3, 63},
                {"m_bKeyFromPicture3", o.m_bKeyFromPicture3, 64}, {"m_bKeyThenBlend3", o.m_bKeyThenBlend3, 65},
                {"m_crTransparent3", o.m_crTransparent3, 66}, {"m_crBorder3", o.m_crBorder3, 67},
                {"m_nAlpha3", o.m_nAlpha3, 69},          {"m_nPopupID", o.m_nPopupID, 70},
                {"m_nPopupDelay", o.m_nPopupDelay, 71},  {"m_nPopupDuration", o.m_nPopupDuration, 72},
                {"m_rcBounds.left", o.m_rcBounds.left, 73}, {"m_nReserved80", o.m_nReserved80_89[0], 80},
                {"m_nReserved89", o.m_nReserved80_89[9], 89},
            };
            for (const Field& f : fields) EXPECT_EQ(f.value, f.item) << f.name;
            // The value is a reference into the object of this loop pass, so the table must not
            // outlive the pass.
            struct Text {
                const char* name;
                const std::string& value;
                int item;
            } texts[] = {
                {"m_strPicture", o.m_strPicture, 22},   {"m_strPicture2", o.m_strPicture2, 23},
                {"m_strPicture3", o.m_strPicture3, 24}, {"m_strText", o.m_strText, 32},
                {"m_strFontName", o.m_strFontName, 34}, {"m_strHoverSound", o.m_strHoverSound, 47},
                {"m_strClickSound", o.m_strClickSound, 48}, {"m_strCursor", o.m_strCursor, 49},
                {"m_strTarget", o.m_strTarget, 50},     {"m_strReserved75", o.m_strReserved75, 75},
                {"m_strAniFile", o.m_strAniFile, 76},   {"m_strAniSound", o.m_strAniSound, 77},
                {"m_strParameters", o.m_strParameters, 78}, {"m_strReserved79", o.m_strReserved79, 79},
            };
            for (const Text& t : texts) EXPECT_EQ(t.value, "s" + std::to_string(t.item)) << t.name;
            EXPECT_EQ(o.m_ptTextOffset.y, 1046);
            EXPECT_EQ(o.m_rcBounds, (Rect{73, 173, 273, 373}));
            EXPECT_EQ(o.m_blockReserved31, (Block8{31, 31, 31, 31, 31, 31, 31, 31}));
            EXPECT_EQ(o.m_blockReserved60[7], 60);
            EXPECT_EQ(o.m_blockReserved68[0], 68);
            // the point list is kept exactly: all slots, the odd count
            EXPECT_EQ(o.m_pPoints.m_pData, (std::vector<int32_t>{7, 8, 9, 10}));
            EXPECT_EQ(o.m_pPoints.m_nCount, 3);
            // Files before 1.02 do not contain these two items, and the fields keep their
            // defaults. For the animation number that is -1 and not 0.
            EXPECT_EQ(o.m_nReserved90, v102 ? 90 : 0);
            EXPECT_EQ(o.m_nAnimationID, v102 ? 91 : -1);
        }
        const CGraphicObjectRecord& s = objects[0];
        EXPECT_EQ(s.m_classId, ArchiveClass::GraphicSpline);
        EXPECT_EQ(std::vector<int32_t>({s.m_bAutoStart, s.m_bLoop, s.m_bRestore, s.m_nLoopPause, s.m_nStartDelay,
                                        s.m_bPurgeSound, s.m_bCarriesAniIcon}),
                  std::vector<int32_t>({1001, 1002, 1003, 1004, 1005, 1006, 1007}));
        if (v102) {
            ASSERT_EQ(s.m_pNodes.size(), 1u);
            const CNodeSplineRecord& n = s.m_pNodes[0];
            // Both numbers are exact in binary, so plain equality is right for them and no
            // tolerance is needed.
            EXPECT_EQ(n.m_dTangentX, 1.5);
            EXPECT_EQ(n.m_dTangentY, -2.25);
            EXPECT_EQ(std::vector<int32_t>({n.m_bSmooth, n.m_nDuration, n.m_bRotate, n.m_nObjectID, n.m_bSoundLoop, n.m_nZOrder}),
                      std::vector<int32_t>({3, 4, 5, 6, 9, 10}));
            EXPECT_EQ(n.m_strSound, "node.wav");
            EXPECT_EQ(n.m_ptAnchor, (Point{8, 88}));
        } else {
            EXPECT_TRUE(s.m_pNodes.empty());  // a 1.01 spline has no node array but still its settings
        }
        const CGraphicObjectRecord& a = objects[1];
        EXPECT_EQ(a.m_classId, ArchiveClass::GraphicAniIcon);
        EXPECT_EQ(std::vector<int32_t>({a.m_bAutoStart, a.m_bLoop, a.m_nLoopPause, a.m_nStartDelay, a.m_bPurgeSound, a.m_bHideAtEnd}),
                  std::vector<int32_t>({2001, 2002, 2003, 2004, 2005, 2006}));
        EXPECT_EQ(objects[2].m_classId, ArchiveClass::GraphicRectangle);
    }
}

TEST(ProjectObject, PointListShapes) {
    // Two different failures are separated here. A negative capacity, or one whose size in bytes
    // does not fit 32 bits, gives OpenFailed: 0x40000000 * 4 is 2^32. One less, 0x3FFFFFFF, gives
    // 0xFFFFFFFC bytes, which does fit, so it fails only as more than the file holds, with
    // FormatError. A count below zero or above the capacity is FormatError too, while a count
    // below the capacity is valid and leaves the unused slots in place.
    struct Case {
        const char* what;
        Bytes list;
        ProjectStatus status;
        std::vector<int32_t> slots;
        int32_t count;
    } cases[] = {
        {"S = 0, N = 0", PointList(0, {}, 0), ProjectStatus::Ok, {}, 0},
        {"N < S keeps the other slots", PointList(6, {1, 2, 3, 4, -5, -6}, 4), ProjectStatus::Ok, {1, 2, 3, 4, -5, -6}, 4},
        {"odd N", PointList(4, {1, 2, 3, 4}, 3), ProjectStatus::Ok, {1, 2, 3, 4}, 3},
        {"N > S", PointList(2, {1, 2}, 4), ProjectStatus::FormatError, {}, 0},
        {"N < 0", PointList(2, {1, 2}, -2), ProjectStatus::FormatError, {}, 0},
        {"S < 0", PointList(-1, {}, 0), ProjectStatus::OpenFailed, {}, 0},
        {"S * 4 beyond 32 bits", PointList(0x40000000, {}, 0), ProjectStatus::OpenFailed, {}, 0},
        {"S beyond the file", PointList(0x3FFFFFFF, {}, 0), ProjectStatus::FormatError, {}, 0},
    };
    for (const Case& c : cases) {
        // The long form of the common record is used because the file is written as version 2.00,
        // which includes items 90 and 91.
        Bytes object = Concat({NewClassTag("CGraphicPolygon"), CommonRecord(c.list, true)});
        ProjectReadResult r = Read(OneScreenFile(2, 0, 1, object));
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.detail;
        if (r.Ok()) {
            const CQuickListPoint& p = r.doc.m_listScreens[0].m_listObjects[0].m_pPoints;
            EXPECT_EQ(p.m_pData, c.slots) << c.what;
            EXPECT_EQ(p.m_nCount, c.count) << c.what;
        } else {
            // A failed read gives back no screens at all, even though the screen around the faulty
            // object had already been read.
            EXPECT_TRUE(r.doc.m_listScreens.empty());
        }
    }
    EXPECT_EQ(ProjectStatusMessage(ProjectStatus::OpenFailed), "Failed to open document.");
}

// --------------------------------------------------------------------------------------------------------
// Tags, class registry, index counting

TEST(ProjectTags, IndicesCountClassesAndObjectsTogether) {
    // Screen: class 1, object 2. First rectangle: class 3, object 4. Second rectangle: tag 0x8003, object 5.
    // Ellipse: class 6, object 7. Third rectangle: 0x8003. Second screen: 0x8001.
    ArchiveWriter w;
    // A class's first appearance takes two index numbers, one for the description and one for the
    // object; later objects of that class take one. A short tag is 0x8000 plus the class index,
    // which is why the third and the fifth tag are both 0x8003.
    for (ArchiveClass c : {ArchiveClass::ViewObject, ArchiveClass::GraphicRectangle, ArchiveClass::GraphicRectangle,
                           ArchiveClass::GraphicEllipse, ArchiveClass::GraphicRectangle, ArchiveClass::ViewObject})
        w.WriteObjectTag(c);
    EXPECT_EQ(w.Bytes(), Concat({NewClassTag("CViewObject"), NewClassTag("CGraphicRectangle"), Word(0x8003),
                                 NewClassTag("CGraphicEllipse"), Word(0x8003), Word(0x8001)}));

    CAutorunDocRecord doc;
    doc.m_nVersionMajor = 2;
    // The reference points into the screen list, so the objects are filled in before the second
    // screen is added.
    CViewObjectRecord& s = doc.m_listScreens.emplace_back();
    s.m_listObjects = {MakeGraphicObjectRecord(ArchiveClass::GraphicRectangle),
                       MakeGraphicObjectRecord(ArchiveClass::GraphicRectangle),
                       MakeGraphicObjectRecord(ArchiveClass::GraphicEllipse),
                       MakeGraphicObjectRecord(ArchiveClass::GraphicRectangle)};
    doc.m_listScreens.emplace_back();
    ProjectReadResult r = Read(WriteProject(doc));
    ASSERT_TRUE(r.Ok()) << r.detail;
    // Equality of the whole document shows that the reader counts indices the way the writer does;
    // one miscount would make a later tag name another class or none.
    EXPECT_EQ(r.doc, doc);

    // The same by hand: the third object's tag 0x8003 refers to the rectangle class.
    Bytes rect = CommonRecord(PointList(0, {}, 0), true);
    Bytes objects = Concat({NewClassTag("CGraphicRectangle"), rect, Word(0x8003), rect});
    ProjectReadResult hand = Read(OneScreenFile(2, 0, 2, objects));
    ASSERT_TRUE(hand.Ok()) << hand.detail;
    EXPECT_EQ(hand.doc.m_listScreens[0].m_listObjects[1].m_classId, ArchiveClass::GraphicRectangle);
    // the large form names the same class
    Bytes large = Concat({NewClassTag("CGraphicRectangle"), rect, Word(0x7FFF), Dword(0x80000003), rect});
    EXPECT_TRUE(Read(OneScreenFile(2, 0, 2, large)).Ok());
}

// In these cases index 1 is the screen class, 2 the screen, 3 the rectangle class and 4 the first
// rectangle. So 4 refers back to an existing object, 0x8004 treats that object as a class, and
// 0x8005 is the first number not yet given out. A tag can be well formed and still be refused:
// 0x8001 names a known class, but a screen may not stand in an object list.
TEST(ProjectTags, RefusedEntries) {
    Bytes rect = CommonRecord(PointList(0, {}, 0), true);
    Bytes first = Concat({NewClassTag("CGraphicRectangle"), rect});
    struct Case {
        const char* what;
        Bytes objects;
        uint16_t count;
    } cases[] = {
        {"null object", Word(0), 1},
        {"null in the large form", Concat({Word(0x7FFF), Dword(0)}), 1},
        {"back reference to the first object", Concat({first, Word(4)}), 2},
        {"back reference in the large form", Concat({first, Word(0x7FFF), Dword(4)}), 2},
        {"object index out of range", Word(9), 1},
        {"class index naming an object", Concat({first, Word(0x8004)}), 2},
        {"class index 0", Word(0x8000), 1},
        {"class index out of range", Concat({first, Word(0x8005)}), 2},
        {"large class index out of range", Concat({first, Word(0x7FFF), Dword(0x80000005)}), 2},
        {"unknown class", Concat({NewClassTag("CGraphicTriangle"), rect}), 1},
        {"class name differing in case", Concat({NewClassTag("CGraphicrectangle"), rect}), 1},
        {"schema 0x0100", Concat({NewClassTag("CGraphicRectangle", 0x0100), rect}), 1},
        {"class name of 64 characters", Concat({NewClassTag(std::string(64, 'C')), rect}), 1},
        {"a screen where an object belongs", Concat({Word(0x8001), ScreenRecord()}), 1},
        {"a node where an object belongs", Concat({NewClassTag("CNodeSpline"), rect}), 1},
        {"a point list where an object belongs", Concat({NewClassTag("CQuickListPoint"), rect}), 1},
        {"more objects than the file holds", first, 2},
        {"a count beyond the rest", Concat({Word(0xFFFF), Dword(0xFFFFFFFF)}), 0xFFFF},
    };
    for (const Case& c : cases) {
        // A count of 0xFFFF is a signal within this table: the object bytes then already hold
        // their own count in the 32-bit form, and a 16-bit count in front of them would spoil it.
        Bytes file = c.count == 0xFFFF
                         ? Header(2, 0, Concat({Word(1), NewClassTag("CViewObject"), ScreenRecord(c.objects)}))
                         : OneScreenFile(2, 0, c.count, c.objects);
        ProjectReadResult r = Read(file);
        EXPECT_EQ(r.status, ProjectStatus::FormatError) << c.what;
        EXPECT_TRUE(r.doc.m_listScreens.empty()) << c.what;
    }
    // in the screen list and the node array as well
    EXPECT_EQ(Read(Header(2, 0, Concat({Word(1), Word(0)}))).status, ProjectStatus::FormatError);
    // The class is known and its record complete, but the screen list accepts screens only.
    EXPECT_EQ(Read(Header(2, 0, Concat({Word(1), NewClassTag("CGraphicRectangle"), rect}))).status,
              ProjectStatus::FormatError);
    // The rectangle bytes serve as the spline's common record. One node is announced and its tag
    // is 0, a null object; the 28 zero bytes stand for the seven settings, so lack of data is not
    // the cause of the failure.
    Bytes spline = Concat({NewClassTag("CGraphicSpline"), rect, Word(1), Word(0), Bytes(28, 0)});
    EXPECT_EQ(Read(OneScreenFile(2, 0, 1, spline)).status, ProjectStatus::FormatError);
    // Index 3 is the CGraphicSpline class in this file, so the tag is valid but names something
    // other than a node.
    Bytes splineWithRect = Concat({NewClassTag("CGraphicSpline"), rect, Word(1), Word(0x8003), rect, Bytes(28, 0)});
    EXPECT_EQ(Read(OneScreenFile(2, 0, 1, splineWithRect)).status, ProjectStatus::FormatError);
}

// A class first met after index 0x7FFE can only be named by the large form afterwards.
TEST(ProjectTags, ClassIndicesBeyondTheSmallForm) {
    CAutorunDocRecord doc;
    doc.m_nVersionMajor = 2;
    CViewObjectRecord& s = doc.m_listScreens.emplace_back();
    CGraphicObjectRecord spline = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
    // Each node takes an index of its own, which is the cheapest way to move the count past the
    // range of the 16-bit tag. The nodes run from 6 to 0x8005, and the next class described gets
    // 0x8006.
    spline.m_pNodes.resize(0x8000);
    s.m_listObjects.push_back(spline);
    s.m_listObjects.push_back(MakeGraphicObjectRecord(ArchiveClass::GraphicText));
    // The second text object is the one under test. The first brings the full class description,
    // and only a repeated use has to name the class by its index.
    s.m_listObjects.push_back(MakeGraphicObjectRecord(ArchiveClass::GraphicText));
    Bytes b = WriteProject(doc);
    // text class index = 1 (screen class) + 1 (screen) + 2 (spline) + 1 (node class) + 0x8000 nodes + 1
    uint32_t textClass = 0x8006;
    Bytes largeTag = Concat({Word(0x7FFF), Dword(0x80000000 | textClass)});
    // Finds the tag anywhere in the file, so the test does not depend on the size of the records
    // before it. Here it is FF 7F followed by 06 80 00 80.
    EXPECT_NE(std::search(b.begin(), b.end(), largeTag.begin(), largeTag.end()), b.end());
    ProjectReadResult r = Read(b);
    ASSERT_TRUE(r.Ok()) << r.detail;
    EXPECT_EQ(r.doc, doc);
}

// --------------------------------------------------------------------------------------------------------
// Whole files

TEST(ProjectRoundTrip, WriteReadWriteGivesTheSameBytes) {
    // The versions lie on both sides of the change at 1.02: 1.01 and 0.50 have no node array and
    // no items 90 and 91, while 1.02 and 2.00 have them.
    for (auto [major, minor] : {std::pair{2, 0}, std::pair{1, 1}, std::pair{1, 2}, std::pair{0, 50}}) {
        CAutorunDocRecord doc = fixtures::RichProject(major, minor);
        Bytes b = WriteProject(doc);
        ProjectReadResult r = Read(b);
        ASSERT_TRUE(r.Ok()) << r.detail << " at " << r.errorOffset;
        EXPECT_EQ(r.doc, doc);
        // Writing a second time also catches a value that is stored in the file but left out of
        // the document comparison above.
        EXPECT_EQ(WriteProject(r.doc), b);
    }
}

TEST(ProjectRoundTrip, NonCanonicalFormsReadAsTheirCanonicalTwin) {
    CAutorunDocRecord doc = fixtures::RichProject();
    Bytes canonical = WriteProject(doc);
    // Each bit switches one of the four options of WriteForm, so 1 to 15 covers every combination
    // except the canonical one, which is mask 0.
    for (int mask = 1; mask < 16; ++mask) {
        WriteForm form{bool(mask & 1), bool(mask & 2), bool(mask & 4), bool(mask & 8)};
        Bytes twin = WriteProject(doc, form);
        // Each option has to change something in this document; otherwise the rest of the pass
        // would only repeat the canonical case. The fixture must therefore keep content that each
        // option affects.
        EXPECT_NE(twin, canonical) << mask;
        ProjectReadResult r = Read(twin);
        ASSERT_TRUE(r.Ok()) << mask << ": " << r.detail;
        EXPECT_EQ(r.doc, doc) << mask;
        EXPECT_EQ(WriteProject(r.doc), canonical) << mask;
    }
}

TEST(ProjectRoundTrip, WriterRefusesWhatNoFileCanHold) {
    // Makes a version 1.xx document with one spline and lets the caller alter that spline before
    // it is copied in. The minor number chooses the layout: 1 has no place for nodes or an
    // animation number, 2 has.
    auto withObject = [](auto change, int minor = 0) {
        CAutorunDocRecord doc;
        doc.m_nVersionMajor = 1;
        doc.m_nVersionMinor = minor;
        CGraphicObjectRecord o = MakeGraphicObjectRecord(ArchiveClass::GraphicSpline);
        change(o);
        doc.m_listScreens.emplace_back().m_listObjects.push_back(o);
        return doc;
    };
    // Relies on the default point list having fewer than 33 slots. A count beyond the slots would
    // produce a file that the reader itself refuses.
    EXPECT_THROW(WriteProject(withObject([](auto& o) { o.m_pPoints.m_nCount = 33; })), std::invalid_argument);
    EXPECT_THROW(WriteProject(withObject([](auto& o) { o.m_pPoints.m_nCount = -1; })), std::invalid_argument);
    EXPECT_THROW(WriteProject(withObject([](auto& o) { o.m_classId = ArchiveClass::NodeSpline; })), std::invalid_argument);
    // Version 1.01 has nowhere to put the node, and leaving it out silently would lose data, so
    // the writer throws. The last check stores the same node in 1.02 without complaint.
    EXPECT_THROW(WriteProject(withObject([](auto& o) { o.m_pNodes.resize(1); }, 1)), std::invalid_argument);
    EXPECT_THROW(WriteProject(withObject([](auto& o) { o.m_nAnimationID = 4; }, 1)), std::invalid_argument);
    EXPECT_NO_THROW(WriteProject(withObject([](auto& o) { o.m_pNodes.resize(1); }, 2)));
}

TEST(ProjectRoundTrip, MinimumRecordSizesMatchTheLimitsUsedForCounts) {
    CAutorunDocRecord doc;
    // Version 1.01 gives the smallest object record, without items 90 and 91. The minimum has to
    // come from the smallest layout, since a limit that is too large would make the reader refuse
    // valid counts.
    doc.m_nVersionMajor = 1;
    doc.m_nVersionMinor = 1;
    size_t empty = WriteProject(doc).size();
    doc.m_listScreens.emplace_back();
    size_t oneScreen = WriteProject(doc).size();
    // The minimum includes the shortest possible tag, 2 bytes, but the first screen carries the
    // full description of 17. The file therefore grows by the minimum plus 15. The count takes 2
    // bytes for 0 as well as for 1 and cancels out.
    EXPECT_EQ(oneScreen - empty, kMinScreenBytes + NewClassTag("CViewObject").size() - 2);

    CGraphicObjectRecord o;
    // The point list and the two strings are emptied because their default contents would make the
    // record larger than the minimum.
    o.m_pPoints = CQuickListPoint{{}, 0};
    for (std::string* s : {&o.m_strText, &o.m_strFontName}) s->clear();
    doc.m_listScreens[0].m_listObjects.push_back(o);
    size_t oneObject = WriteProject(doc).size();
    EXPECT_EQ(oneObject - oneScreen, kMinObjectBytes + NewClassTag("CGraphicObject").size() - 2);

    // Nodes need the 1.02 layout. The size without nodes is measured only after the version and
    // the class have changed, so the difference to the next size comes from the nodes alone.
    doc.m_nVersionMinor = 2;
    doc.m_listScreens[0].m_listObjects[0].m_classId = ArchiveClass::GraphicSpline;
    size_t noNodes = WriteProject(doc).size();
    doc.m_listScreens[0].m_listObjects[0].m_pNodes.resize(2);
    size_t twoNodes = WriteProject(doc).size();
    // The first node has the full class description and the second the 2-byte tag, so the 15 extra
    // bytes are added once for the two nodes.
    EXPECT_EQ(twoNodes - noNodes, NewClassTag("CNodeSpline").size() - 2 + 2 * kMinNodeBytes);
}

// Every prefix of a whole file gives the format error and nothing else (under the sanitizers in the
// native test tree, also no read out of bounds and no leak).
TEST(ProjectRoundTrip, EveryTruncationIsTheFormatError) {
    std::vector<Bytes> files = {WriteProject(fixtures::RichProject(2, 0)), WriteProject(fixtures::RichProject(1, 1)),
                                WriteProject(fixtures::RichProject(2, 0), WriteForm{true, true, true, true})};
    for (const Bytes& full : files) {
        ASSERT_TRUE(Read(full).Ok());
        // The work grows with the square of the file size, as the file is read again for each
        // length. Keep the fixtures small for this reason.
        for (size_t n = 1; n < full.size(); ++n) {
            ProjectReadResult r = ReadProject(std::span<const uint8_t>(full.data(), n));
            ASSERT_EQ(r.status, ProjectStatus::FormatError) << "prefix " << n << " of " << full.size();
            ASSERT_TRUE(r.doc.m_listScreens.empty());
        }
    }
}

// A stream over `bytes` that hands out at most `piece` bytes a call and stops after `limit` bytes.
ArchiveSource PiecesOf(const Bytes& bytes, size_t piece, size_t limit = SIZE_MAX) {
    // The bytes are captured by reference and must outlive the source. The position lives inside
    // the lambda and only moves forward, so each read needs a new source.
    return [&bytes, piece, limit, at = size_t(0)](uint8_t* out, size_t n) mutable {
        // Takes the smallest of the request, the piece size, the bytes left and the distance to
        // the limit. The inner min keeps the last subtraction from wrapping below zero. With 100
        // bytes, a piece of 5 and a limit of 12, requests for 64 bytes give 5, 5, 2 and then 0,
        // which signals the end.
        const size_t k = std::min({n, piece, bytes.size() - at, limit - std::min(limit, at)});
        std::memcpy(out, bytes.data() + at, k);
        at += k;
        return k;
    };
}

// Read through a small window, in odd pieces, every form of a file gives what reading it whole gives: values
// that straddle the window's edge, strings longer than the window and wide strings included.
TEST(ProjectStream, WindowedReadEqualsTheWholeRead) {
    CAutorunDocRecord doc = fixtures::RichProject();
    doc.m_listScreens[0].m_strName = std::string(300, 'n');  // longer than the smallest window
    for (WriteForm form : {WriteForm{}, WriteForm{true, true, true, true}}) {
        const Bytes file = WriteProject(doc, form);
        const ProjectReadResult whole = Read(file);
        ASSERT_TRUE(whole.Ok()) << whole.detail;
        // A window of 97 puts its edges at other offsets than the powers of two, and pieces of one
        // byte force many refills for a single value. The largest sizes cover the opposite case,
        // large requests answered in large pieces.
        for (size_t window : {64, 97, 4096, 1 << 20})
            for (size_t piece : {1, 7, 1 << 20}) {
                ProjectReadResult r = ReadProject(file.size(), PiecesOf(file, piece), window);
                ASSERT_TRUE(r.Ok()) << window << "/" << piece << ": " << r.detail;
                EXPECT_EQ(r.doc, whole.doc) << window << "/" << piece;
            }
    }
}

// The size given up front bounds every count and length, as the size of bytes in memory does; a stream that
// ends before that size (a file cut while it is read, a read error) is the format error, never a partial document.
TEST(ProjectStream, ShortStreamsAndOversizedCountsAreTheFormatError) {
    const Bytes file = WriteProject(fixtures::RichProject(2, 0));
    // The stated size remains the full one while the source stops early, so the length checks pass
    // and the failure has to be noticed when the data runs out. The last cut leaves out just one
    // byte.
    for (size_t cut : {size_t(1), size_t(40), file.size() / 2, file.size() - 1}) {
        ProjectReadResult r = ReadProject(file.size(), PiecesOf(file, 5, cut), 64);
        EXPECT_EQ(r.status, ProjectStatus::FormatError) << cut;
        EXPECT_TRUE(r.doc.m_listScreens.empty()) << cut;
    }
    // A screen count larger than the rest of the stated size is refused before anything is read for it.
    const Bytes counted = Header(2, 0, Concat({Word(0xFFFF), Dword(1000), NewClassTag("CViewObject")}));
    ProjectReadResult r = ReadProject(counted.size(), PiecesOf(counted, 1 << 20), 64);
    EXPECT_EQ(r.status, ProjectStatus::FormatError);
    // The status would be the same if the reader had started on the screens and run out of data.
    // The text shows that the count of 1000 was refused against the 17 bytes behind it. The test
    // therefore depends on this wording.
    EXPECT_NE(r.detail.find("more than the rest of the file"), std::string::npos) << r.detail;
    EXPECT_TRUE(ReadProject(0, PiecesOf(counted, 1)).Ok());  // no data, as for zero bytes in memory
}

// --------------------------------------------------------------------------------------------------------
// Document helpers

TEST(ProjectHelpers, FolderOfTheOpenedFile) {
    // The file name is dropped, and a backslash is added unless the rest already ends in one. So
    // "D:Project.vdx" gives "D:\", a bare name gives only "\", and a path with forward slashes
    // ends in "/\" because the forward slash is not counted as that ending.
    struct Case {
        const char* path;
        const char* folder;
    } cases[] = {
        {"D:\\disc\\Project.vdx", "D:\\disc\\"},
        {"\\\\server\\share\\Project.vdx", "\\\\server\\share\\"},
        {"Project.vdx", "\\"},
        {"D:Project.vdx", "D:\\"},
        {"E:\\Project.vdx", "E:\\"},
        {"sub/dir/p.vdx", "sub/dir/\\"},
        {"..\\p.vdx", "..\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProjectFolderFromPath(c.path), c.folder) << c.path;
    // The subfolder is simply appended, which works because the folder already ends in a
    // backslash; the result ends in one too.
    EXPECT_EQ(GetPicturesFolder("D:\\disc\\"), "D:\\disc\\Pictures\\");
}

TEST(ProjectHelpers, FindScreenByName) {
    std::vector<CViewObjectRecord> screens(3);
    screens[0].m_strName = "Menu";
    screens[1].m_strName = "Intro";
    screens[2].m_strName = "Intro";
    // With two screens of the same name the first wins. The comparison is exact, so different case
    // or a trailing space means no match and gives -1, as an empty list does.
    EXPECT_EQ(FindScreenByName(screens, "Intro"), 1);
    EXPECT_EQ(FindScreenByName(screens, "menu"), -1);
    EXPECT_EQ(FindScreenByName(screens, "Menu "), -1);
    EXPECT_EQ(FindScreenByName(std::vector<CViewObjectRecord>{}, "Menu"), -1);
    // The same search works over pointers, and the result is the position in the list that was
    // passed: "Menu" is 0 among the screens but 1 here.
    std::vector<const CViewObjectRecord*> pointers = {&screens[2], &screens[0]};
    EXPECT_EQ(FindScreenByName(pointers, "Menu"), 1);
}

}  // namespace
