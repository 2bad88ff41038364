/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, and reads and writes the tagged,
 * little-endian byte format of project files. The reader works on a span of bytes whose first byte
 * stands at file position m_dataStart; a read checks its size against the rest of the file, then
 * takes the bytes, and Refill slides the span forward over a streamed source. Classes and objects
 * share one running numbering, kept by the reader in m_loadMap and by the writer in m_mapCount.
 * Both sides must advance it in step, so tags have to be read in the order they were written.
 */
#include "document/Archive.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// 0xFFFF announces a class with its name, the 0x8000 bit marks the index of a class already seen,
// and 0x7FFF says that a 32-bit tag follows, in which the top bit plays the part of 0x8000.
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
constexpr uint16_t kMaxClassNameLength = 63;

// Windows-1252 bytes 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The lead byte's high bits give the length and each later byte carries six bits: 0x20AC becomes
// E2 82 AC. The caller here passes only results of AnsiToCodePoint, which all lie below 0x10000.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

// Has a result for each byte: the five the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to themselves, so CodePointToAnsi brings any byte back unchanged.
char32_t AnsiToCodePoint(uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return kHighControls[byte - 0x80];
    return byte;
}

// Returns -1 for a character the code page lacks. Values 0x80..0x9F must go through the table too:
// 0x20AC gives 0x80, while the code point 0x80 itself gives -1.
int CodePointToAnsi(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == cp) return 0x80 + i;
    return -1;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A whole surrogate pair yields one '?'. A lone surrogate falls through and becomes '?' as
        // well, since CodePointToAnsi finds no byte for it.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            out += '?';  // a character outside the 16-bit plane has no byte in the code page
            ++i;
            continue;
        }
        int b = CodePointToAnsi(c);
        out += b < 0 ? '?' : char(b);
    }
    return out;
}

namespace {
// Atomic, so one thread may replace the converter while another reads strings. It is never null,
// because SetWideStringConverter turns null into the default.
std::atomic<WideStringConverter> g_wideStringConverter{&Utf16ToAnsi};
}  // namespace

void SetWideStringConverter(WideStringConverter convert) {
    g_wideStringConverter.store(convert ? convert : &Utf16ToAnsi);
}

WideStringConverter GetWideStringConverter() { return g_wideStringConverter.load(); }

// Each byte gives exactly one 16-bit unit, as no table entry needs a surrogate pair.
std::u16string AnsiToUtf16(std::string_view ansi) {
    std::u16string out;
    out.reserve(ansi.size());
    for (char c : ansi) out += char16_t(AnsiToCodePoint(uint8_t(c)));
    return out;
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) AppendUtf8(out, AnsiToCodePoint(uint8_t(c)));
    return out;
}

// Strict conversion: the first malformed or unrepresentable character ends it with false. The
// output then holds what was converted before it, and badPosition, if given, receives the byte
// offset where that character starts; on success badPosition is left untouched.
bool Utf8ToAnsi(std::string_view s, std::string& ansi, size_t* badPosition) {
    ansi.clear();
    ansi.reserve(s.size());
    size_t i = 0;
    auto bad = [&](size_t at) {
        if (badPosition) *badPosition = at;
        return false;
    };
    while (i < s.size()) {
        size_t start = i;
        uint8_t b = uint8_t(s[i++]);
        char32_t cp;
        int more;
        if (b < 0x80) {
            cp = b;
            more = 0;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            more = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            more = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            more = 3;
        } else {
            return bad(start);
        }
        for (int k = 0; k < more; ++k) {
            // Covers both text that ends inside a character and a byte that is not of the form
            // 10xxxxxx.
            if (i >= s.size() || (uint8_t(s[i]) & 0xC0) != 0x80) return bad(start);
            cp = (cp << 6) | (uint8_t(s[i++]) & 0x3F);
        }
        // Smallest code point allowed for each number of continuation bytes, which rejects
        // overlong forms: C0 80 decodes to 0, below the 0x80 needed for two bytes.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return bad(start);
        int a = CodePointToAnsi(cp);
        // Valid UTF-8 without a byte in the code page fails here, where Utf16ToAnsi would put '?'.
        if (a < 0) return bad(start);
        ansi += char(a);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Reader

void ArchiveReader::Fail(ArchiveErrorKind kind, const std::string& detail) const {
    throw ArchiveError(kind, m_pos, detail);
}

// Only compares; it neither moves the position nor loads bytes. The 64-bit size lets callers pass
// products such as count * 4 without wrapping.
void ArchiveReader::Require(uint64_t n, const char* what) {
    if (n > Remaining())
        Fail(ArchiveErrorKind::Format, std::string("the file ends inside ") + what + " (" + std::to_string(n) +
                                           " bytes needed, " + std::to_string(Remaining()) + " left)");
}

// The window is at least 64 bytes, so any single number fits in it whole. It starts empty, and the
// first read has to fill it.
ArchiveReader::ArchiveReader(size_t size, ArchiveSource source, size_t windowBytes)
    : m_size(size), m_source(std::move(source)), m_window(std::max<size_t>(windowBytes, 64)) {
    m_data = std::span<const uint8_t>(m_window.data(), 0);
}

// Makes n bytes available in one piece, consumes them and returns their start. With 3 unread bytes
// in a 64-byte window and n = 8, the 3 move to the front and up to 61 more are read behind them.
// The pointer is good only until the next refill overwrites the window.
const uint8_t* ArchiveReader::Refill(size_t n) {
    // Bytes in memory were checked by Require; only a stream can run short here.
    if (!m_source || n > m_window.size()) Fail(ArchiveErrorKind::Format, "the file ends inside a value");
    const size_t kept = WindowLeft();
    // The unread tail and the front of the window may overlap, hence memmove.
    std::memmove(m_window.data(), m_data.data() + (m_pos - m_dataStart), kept);
    size_t filled = kept;
    // Capped by the stated file size, so the source is not asked for bytes beyond it.
    const size_t wanted = std::min(m_window.size(), m_size - m_pos);
    while (filled < wanted) {
        // The source may deliver less than asked, so it is called until the window is full or it
        // returns 0. The clamp below keeps an overstated count from pushing filled past wanted.
        const size_t got = m_source(m_window.data() + filled, wanted - filled);
        if (got == 0) break;
        filled += std::min(got, wanted - filled);
    }
    // From here m_data begins at m_pos, so both fields must change together. A short fill is an
    // error only if it leaves fewer than n bytes.
    m_dataStart = m_pos;
    m_data = std::span<const uint8_t>(m_window.data(), filled);
    if (filled < n)
        Fail(ArchiveErrorKind::Format, "the file ends at byte " + std::to_string(m_pos + filled) +
                                           ", before the " + std::to_string(m_size) + " bytes it was said to have");
    m_pos += n;
    return m_data.data();
}

// Copies in pieces, so n may exceed the window. It does no check of its own against the file's
// end; callers compare the size with Remaining() first.
void ArchiveReader::Copy(uint8_t* out, size_t n) {
    while (n > 0) {
        size_t chunk = std::min(n, WindowLeft());
        // The lower bound of 1 matters when m_window has no size: a chunk of 0 would make no
        // progress and the loop would not end.
        if (chunk == 0) chunk = std::min(n, std::max<size_t>(m_window.size(), 1));
        std::memcpy(out, Take(chunk), chunk);
        out += chunk;
        n -= chunk;
    }
}

uint8_t ArchiveReader::ReadByte() {
    Require(1, "a value");
    return *Take(1);
}

uint16_t ArchiveReader::ReadWord() {
    Require(2, "a value");
    const uint8_t* p = Take(2);
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t ArchiveReader::ReadDword() {
    Require(4, "a value");
    const uint8_t* p = Take(4);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int32_t ArchiveReader::ReadInt() { return int32_t(ReadDword()); }

double ArchiveReader::ReadDouble() {
    Require(8, "a value");
    const uint8_t* p = Take(8);
    uint64_t bits = 0;
    // Goes from the last byte to the first, since the lowest byte comes first in the file.
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[size_t(i)];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

Rect ArchiveReader::ReadRect() {
    // Checks all four numbers at once, so a cut-off file is reported as ending in a rectangle,
    // before any of it is consumed.
    Require(16, "a rectangle");
    Rect r;
    r.left = ReadInt();
    r.top = ReadInt();
    r.right = ReadInt();
    r.bottom = ReadInt();
    return r;
}

Point ArchiveReader::ReadPoint() {
    Require(8, "a point");
    Point p;
    p.x = ReadInt();
    p.y = ReadInt();
    return p;
}

Block8 ArchiveReader::ReadBlock8() {
    Require(8, "a block");
    Block8 b;
    std::memcpy(b.data(), Take(8), 8);
    return b;
}

void ArchiveReader::ReadInts(int32_t* out, size_t count) {
    Require(uint64_t(count) * 4, "a point list");
    while (count > 0) {
        // Takes as many whole numbers as the window holds, and at least one, so that a number
        // lying across its end triggers a refill. With 10 bytes left and enough still to read, k
        // is 2, then 2 bytes remain and k is 1.
        const size_t k = std::min(count, std::max<size_t>(WindowLeft() / 4, 1));
        const uint8_t* p = Take(k * 4);
        for (size_t i = 0; i < k; ++i, p += 4)
            out[i] = int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
        out += k;
        count -= k;
    }
}

// The length prefix grows by escapes: one byte below 0xFF, else a word, else after 0xFFFF a dword.
// FF 2C 01 means 300 characters. The word 0xFFFE marks 16-bit text instead.
std::string ArchiveReader::ReadString() {
    uint64_t length;
    bool wide = false;
    uint8_t b = ReadByte();
    if (b < 0xFF) {
        length = b;
    } else {
        uint16_t w = ReadWord();
        if (w == 0xFFFE) {
            // 16-bit characters: a second prefix follows (0xFFFE inside it is a plain length)
            wide = true;
            b = ReadByte();
            if (b < 0xFF) {
                length = b;
                goto have_length;
            }
            w = ReadWord();
        }
        length = w < 0xFFFF ? w : ReadDword();
    }
have_length:
    // Compared with the rest of the file before the string is allocated, so a corrupt length
    // cannot ask for gigabytes. The length has at most 32 bits, so doubling it cannot overflow.
    uint64_t bytes = wide ? length * 2 : length;
    if (bytes > Remaining())
        Fail(ArchiveErrorKind::Format, "a string of " + std::to_string(length) +
                                           " characters runs past the end of the file");
    if (!wide) {
        std::string text(size_t(length), '\0');
        Copy(reinterpret_cast<uint8_t*>(text.data()), text.size());
        return text;
    }
    std::u16string text(size_t(length), u'\0');
    for (char16_t& c : text) {
        const uint8_t* p = Take(2);
        c = char16_t(p[0] | (p[1] << 8));
    }
    // Only 16-bit text depends on the installed converter; 8-bit text is returned byte for byte.
    return GetWideStringConverter()(text);
}

// The caller gives the least size of one element, which bounds the count before anything is
// allocated for it: 1000 elements of at least 4 bytes need 4000 bytes left. A minimum of 0
// switches this check off.
uint32_t ArchiveReader::ReadCount(size_t minElementBytes) {
    uint16_t w = ReadWord();
    uint32_t count = w != 0xFFFF ? w : ReadDword();
    if (uint64_t(count) * minElementBytes > Remaining())
        Fail(ArchiveErrorKind::Format, "a count of " + std::to_string(count) +
                                           " elements is more than the rest of the file can hold");
    return count;
}

ArchiveClass ArchiveReader::ClassAtIndex(uint32_t index) {
    if (index == 0 || index >= m_loadMap.size())
        Fail(ArchiveErrorKind::Format, "class index " + std::to_string(index) + " out of range");
    uint8_t entry = m_loadMap[index];
    // An index that names an object, not a class, is as wrong as one out of range.
    if (entry == kObjectEntry)
        Fail(ArchiveErrorKind::Format, "index " + std::to_string(index) + " names an object, not a class");
    return ArchiveClass(entry);
}

// The index is taken before the push, so it names the slot just added for this object.
void ArchiveReader::RegisterObject(ArchiveClass cls, ArchiveObjectTag& tag) {
    tag.kind = ArchiveObjectTag::Object;
    tag.cls = cls;
    tag.index = uint32_t(m_loadMap.size());
    m_loadMap.push_back(kObjectEntry);
}

// Yields a new object, a reference to an earlier one, or null. If the map starts with only the
// null slot, the first object's class gets index 1 and the object 2; a second object of that class
// arrives as 0x8001 and gets 3.
ArchiveObjectTag ArchiveReader::ReadObjectTag() {
    ArchiveObjectTag tag;
    uint16_t w = ReadWord();
    uint32_t objectIndex;
    // Must be tested before the class bit, which 0xFFFF also has set.
    if (w == kNewClassTag) {
        uint16_t schema = ReadWord();
        uint16_t nameLength = ReadWord();
        if (nameLength > kMaxClassNameLength)
            Fail(ArchiveErrorKind::Format, "class name of " + std::to_string(nameLength) + " characters");
        Require(nameLength, "a class name");
        std::string nameBytes(nameLength, '\0');
        Copy(reinterpret_cast<uint8_t*>(nameBytes.data()), nameLength);
        const std::string_view name(nameBytes);
        int found = -1;
        for (int i = 0; i < kArchiveClassCount; ++i)
            if (kArchiveClassNames[size_t(i)] == name) found = i;
        if (found < 0) Fail(ArchiveErrorKind::Format, "unknown class \"" + std::string(name) + "\"");
        if (schema != kArchiveSchema)
            Fail(ArchiveErrorKind::Format, "class " + std::string(name) + " has schema " + std::to_string(schema));
        // The class takes its slot before its first object, in the same order as WriteObjectTag
        // counts them; swapping the two would shift the indices that later tags use.
        m_loadMap.push_back(uint8_t(found));
        RegisterObject(ArchiveClass(found), tag);
        return tag;
    }
    if (w == kBigObjectTag) {
        uint32_t big = ReadDword();
        if (big & kBigClassTag) {
            RegisterObject(ClassAtIndex(big & ~kBigClassTag), tag);
            return tag;
        }
        objectIndex = big;
    } else if (w & kClassTag) {
        RegisterObject(ClassAtIndex(w & ~kClassTag), tag);
        return tag;
    } else {
        objectIndex = w;
    }
    if (objectIndex == 0) {
        tag.kind = ArchiveObjectTag::Null;
        return tag;
    }
    if (objectIndex >= m_loadMap.size())
        Fail(ArchiveErrorKind::Format, "object index " + std::to_string(objectIndex) + " out of range");
    // A reference takes no new slot, and neither does null.
    tag.kind = ArchiveObjectTag::Reference;
    tag.index = objectIndex;
    return tag;
}

// ---------------------------------------------------------------------------------------------------------
// Writer

void ArchiveWriter::WriteWord(uint16_t v) {
    m_bytes.push_back(uint8_t(v));
    m_bytes.push_back(uint8_t(v >> 8));
}

void ArchiveWriter::WriteDword(uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(v >> (8 * i)));
}

void ArchiveWriter::WriteDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    for (int i = 0; i < 8; ++i) m_bytes.push_back(uint8_t(bits >> (8 * i)));
}

void ArchiveWriter::WriteRect(const Rect& r) {
    WriteInt(r.left);
    WriteInt(r.top);
    WriteInt(r.right);
    WriteInt(r.bottom);
}

void ArchiveWriter::WritePoint(const Point& p) {
    WriteInt(p.x);
    WriteInt(p.y);
}

void ArchiveWriter::WriteBlock8(const Block8& b) { m_bytes.insert(m_bytes.end(), b.begin(), b.end()); }

// Length 254 is written as FE, 255 as FF FF 00. The word form stops below 0xFFFE, because
// ReadString takes 0xFFFE as the mark of 16-bit text and 0xFFFF as the escape to a dword. With
// longLengths set, even a short length takes the dword form.
void ArchiveWriter::WriteLength(uint64_t length) {
    if (length >= 0xFFFFFFFFu) throw std::length_error("string too long for the project file");
    if (!m_form.longLengths && length < 0xFF) {
        WriteByte(uint8_t(length));
    } else if (!m_form.longLengths && length < 0xFFFE) {
        WriteByte(0xFF);
        WriteWord(uint16_t(length));
    } else {
        WriteByte(0xFF);
        WriteWord(0xFFFF);
        WriteDword(uint32_t(length));
    }
}

void ArchiveWriter::WriteString(std::string_view ansi) {
    if (m_form.wideStrings) {
        std::u16string wide = AnsiToUtf16(ansi);
        WriteByte(0xFF);
        WriteWord(0xFFFE);
        // Counts characters, not bytes: without longLengths, "A" becomes FF FE FF 01 41 00.
        WriteLength(wide.size());
        for (char16_t c : wide) WriteWord(uint16_t(c));
        return;
    }
    WriteLength(ansi.size());
    m_bytes.insert(m_bytes.end(), ansi.begin(), ansi.end());
}

void ArchiveWriter::WriteCount(uint32_t count) {
    // 0xFFFF itself needs the long form, as ReadCount treats that word as the escape.
    if (!m_form.longCounts && count < 0xFFFF) {
        WriteWord(uint16_t(count));
    } else {
        WriteWord(0xFFFF);
        WriteDword(count);
    }
}

// Writes the tag that precedes a new object's data. An entry of 0 in m_classIndex means the class
// has not been written yet, so its name goes out once and later objects refer to its index.
void ArchiveWriter::WriteObjectTag(ArchiveClass cls) {
    uint32_t& classIndex = m_classIndex[size_t(cls)];
    if (classIndex == 0) {
        std::string_view name = ArchiveClassName(cls);
        WriteWord(kNewClassTag);
        WriteWord(kArchiveSchema);
        WriteWord(uint16_t(name.size()));
        m_bytes.insert(m_bytes.end(), name.begin(), name.end());
        classIndex = m_mapCount++;
    } else if (!m_form.largeTags && classIndex < kBigObjectTag) {
        WriteWord(uint16_t(kClassTag | classIndex));
    } else {
        WriteWord(kBigObjectTag);
        WriteDword(kBigClassTag | classIndex);
    }
    ++m_mapCount;  // the object itself
}
