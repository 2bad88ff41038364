// The project file's stream encoding (the class library's archive format), both directions, portable.
//
// ArchiveReader works over bytes already in memory, or pulls a stream of known size through a bounded window
// (so a large file never has to be held whole next to its records). It checks every read against the end,
// so a damaged file gives an ArchiveError and never reads past the buffer. Every length, count or capacity is
// checked against the bytes that remain BEFORE anything is allocated for it.
// ArchiveWriter writes the canonical form (shortest prefixes, 16-bit counts below 0xFFFF, a class description
// on a class's first use and its index afterwards); WriteForm can ask for the other legal forms, which
// readers must accept as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/Records.h"

enum class ArchiveErrorKind {
    Format,  // "Unexpected file format.": end of file inside a record, unknown class, bad schema or index
    Memory,  // "Failed to open document.": a size that cannot be allocated
};

class ArchiveError : public std::runtime_error {
public:
    ArchiveError(ArchiveErrorKind kind, size_t offset, const std::string& detail)
        : std::runtime_error(detail), m_kind(kind), m_offset(offset) {}
    ArchiveErrorKind Kind() const { return m_kind; }
    // Byte offset in the stream where the fault was found.
    size_t Offset() const { return m_offset; }

private:
    ArchiveErrorKind m_kind;
    size_t m_offset;
};

// Windows-1252 <-> Unicode. The code page maps all 256 bytes (0x81, 0x8D, 0x8F, 0x90 and 0x9D to the C1
// controls of the same value), so the byte -> code point direction is one to one.
char32_t AnsiToCodePoint(uint8_t byte);
// The byte for `cp`, or -1 when the code page has none.
int CodePointToAnsi(char32_t cp);
// 16-bit characters to the code page; characters it cannot hold become '?' (a surrogate pair counts as one).
std::string Utf16ToAnsi(std::u16string_view text);
std::u16string AnsiToUtf16(std::string_view ansi);

// How the reader turns a string of 16-bit characters into the player's 8-bit text. Windows-1252 (Utf16ToAnsi)
// unless the program installs another: the player on Windows uses the running system's ANSI code page, as the
// class library does; the tools keep Windows-1252, the code page of their JSON. Installed once at start-up,
// before any file is read; nullptr puts the Windows-1252 default back.
using WideStringConverter = std::string (*)(std::u16string_view);
void SetWideStringConverter(WideStringConverter convert);
WideStringConverter GetWideStringConverter();
std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 to the code page; false when the text is not valid UTF-8 or holds a character the code page lacks
// (`badPosition` then gets the byte offset of the offending character).
bool Utf8ToAnsi(std::string_view utf8, std::string& ansi, size_t* badPosition = nullptr);

// What an object tag stood for.
struct ArchiveObjectTag {
    enum Kind { Object, Null, Reference } kind = Null;
    ArchiveClass cls = ArchiveClass::GraphicObject;  // Object: the class of the new object
    uint32_t index = 0;                               // Object: its index; Reference: the index referred to
};

// Gives up to `n` further bytes of a stream into `out` and returns how many; 0 at its end or on a read error.
using ArchiveSource = std::function<size_t(uint8_t* out, size_t n)>;

class ArchiveReader {
public:
    explicit ArchiveReader(std::span<const uint8_t> bytes) : m_data(bytes), m_size(bytes.size()) {}
    // The reader only borrows the bytes: a temporary buffer would be gone before the first read.
    explicit ArchiveReader(std::vector<uint8_t>&&) = delete;
    // A stream that states its size up front (a file's size): counts and lengths are checked against it as
    // against bytes in memory; a stream that then ends early is a format error.
    ArchiveReader(size_t size, ArchiveSource source, size_t windowBytes = 64 * 1024);

    size_t Offset() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }

    uint8_t ReadByte();
    uint16_t ReadWord();
    int32_t ReadInt();
    uint32_t ReadDword();
    double ReadDouble();
    Rect ReadRect();
    Point ReadPoint();
    Block8 ReadBlock8();
    // A length-prefixed string; the 16-bit character form goes through the installed WideStringConverter.
    std::string ReadString();
    // A count whose elements each take at least `minElementBytes`; refused when the rest cannot hold them.
    uint32_t ReadCount(size_t minElementBytes);
    // Reads `count` 32-bit values (the caller has checked that they fit).
    void ReadInts(int32_t* out, size_t count);

    // An object tag with its class description or class index. A new object takes the next index before
    // its record is read, as the class library counts them.
    ArchiveObjectTag ReadObjectTag();

    // Throws unless `n` more bytes are there.
    // 64-bit so that a byte count worked out from a 32-bit count cannot wrap on a 32-bit build.
    void Require(uint64_t n, const char* what);
    [[noreturn]] void Fail(ArchiveErrorKind kind, const std::string& detail) const;

private:
    void RegisterObject(ArchiveClass cls, ArchiveObjectTag& tag);
    ArchiveClass ClassAtIndex(uint32_t index);

    // The next `n` bytes (already known to be in the stream, n no larger than the window), then past them.
    const uint8_t* Take(size_t n) {
        const size_t at = m_pos - m_dataStart;
        if (n > m_data.size() - at) return Refill(n);
        m_pos += n;
        return m_data.data() + at;
    }
    const uint8_t* Refill(size_t n);
    // The next `n` bytes into `out`, window by window.
    void Copy(uint8_t* out, size_t n);
    size_t WindowLeft() const { return m_data.size() - (m_pos - m_dataStart); }

    std::span<const uint8_t> m_data;  // the bytes at hand: all of them, or the window
    size_t m_dataStart = 0;           // stream offset of m_data[0]
    size_t m_size = 0;                // bytes in the whole stream
    ArchiveSource m_source;
    std::vector<uint8_t> m_window;
    size_t m_pos = 0;
    // Index -> what received it: a class id, or kObjectEntry. Entry 0 stands for null.
    static constexpr uint8_t kObjectEntry = 0xFF;
    std::vector<uint8_t> m_loadMap{kObjectEntry};
};

// Non-canonical but legal encodings, for exercising readers.
struct WriteForm {
    bool wideStrings = false;   // every string as 16-bit characters
    bool longLengths = false;   // every length prefix in its 32-bit form
    bool longCounts = false;    // every count in its 32-bit form
    bool largeTags = false;     // every class index tag in the 0x7FFF large form
    bool operator==(const WriteForm&) const = default;
};

class ArchiveWriter {
public:
    explicit ArchiveWriter(WriteForm form = {}) : m_form(form) {}

    void WriteByte(uint8_t v) { m_bytes.push_back(v); }
    void WriteWord(uint16_t v);
    void WriteInt(int32_t v) { WriteDword(uint32_t(v)); }
    void WriteDword(uint32_t v);
    void WriteDouble(double v);
    void WriteRect(const Rect& r);
    void WritePoint(const Point& p);
    void WriteBlock8(const Block8& b);
    void WriteString(std::string_view ansi);
    void WriteCount(uint32_t count);
    // The tag of a new object of `cls`: the class description on first use, the class index afterwards.
    void WriteObjectTag(ArchiveClass cls);

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    void WriteLength(uint64_t length);

    WriteForm m_form;
    std::vector<uint8_t> m_bytes;
    uint32_t m_mapCount = 1;  // next index to give out; 0 is null
    uint32_t m_classIndex[kArchiveClassCount] = {};
};
