/*
 * Reads an animated cursor from memory in one forward pass over its chunks, then helps pick an
 * image from a frame's icon or cursor data. ParseAniFile sizes the per-step tables from the "anih"
 * chunk; later chunks fill those tables but never lengthen them. Frames are bound to steps as they
 * are read, so the header has to come before the rates, the sequence and the frames, and the
 * sequence before the frames. A frame's bytes can then go through ParseIconDirectory, whose
 * checked result BuildResourceDirectory turns into the lookup form.
 */
#include "render/AniFile.h"

#include <algorithm>
#include <cstring>

#include "render/ByteReader.h"

namespace {

// Returning false lets a parser report and leave in one statement. A null `error` just drops the
// reason.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Reads four bytes without a length check, so the caller must already know they are there. Shorter
// names are padded with a space, as in "seq ".
bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Copies up to `count` little-endian words into the start of `table`; entries without data stay.
void CopyWords(std::vector<uint32_t>& table, const uint8_t* p, size_t bytes) {
    // The division drops a partial last word: 10 bytes fill two entries.
    const size_t n = std::min(table.size(), bytes / 4);
    for (size_t i = 0; i < n; ++i) table[i] = Le32(p + 4 * i);
}

}  // namespace

bool ParseAniFile(std::span<const uint8_t> data, AniFile& out, std::string* error) {
    // Nothing from an earlier parse survives. After a later failure `out` may hold the parts read
    // up to that point.
    out = AniFile{};
    ByteReader r(data);
    if (!r.has(12) || !IsId(r.here(), "RIFF") || !IsId(r.here() + 8, "ACON"))
        return Fail(error, "not an animated cursor file (RIFF ACON)");
    r.skip(12);
    // Counts "icon" chunks across all lists; this is the number the sequence entries refer to.
    uint32_t frameIndex = 0;
    while (r.has(8)) {
        const uint8_t* id = r.here();
        const uint32_t size = Le32(id + 4);
        r.skip(8);
        // Only the unpadded size must fit, because the pad byte may be missing at the end of the
        // data. Every read of the body below depends on this check.
        if (size > r.remaining()) return Fail(error, "a chunk runs past the end of the file");
        const uint8_t* body = r.here();
        // Chunks are aligned to even sizes, so a body of 5 bytes takes up 6.
        const size_t padded = size_t(size) + (size & 1);
        if (IsId(id, "anih")) {
            // Zero filling makes fields missing from a short chunk read as 0. The flags are the
            // ninth word, so a chunk of 32 bytes or fewer fails the icon test below.
            uint8_t raw[36] = {};
            std::memcpy(raw, body, std::min<size_t>(size, sizeof raw));  // beyond 36 bytes is ignored
            uint32_t w[9];
            for (int i = 0; i < 9; ++i) w[i] = Le32(raw + 4 * i);
            AniHeader& h = out.header;
            h = AniHeader{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]};
            if (!(h.bfAttributes & ANI_FLAG_ICON)) return Fail(error, "frames are not icons or cursors");
            if (h.nFrames == 0) return Fail(error, "the file declares no frames");
            // Each step needs at least a sequence or rate word in a sensible file: a larger count
            // than the file could describe is refused before the tables are made.
            if (uint64_t(h.nSteps) * 4 > data.size()) return Fail(error, "step count exceeds what the file can hold");
            // These defaults serve files without "rate" or "seq " chunks: each step gets the
            // header's rate, and three steps show frames 0, 1, 2. The three tables share one
            // length, which the binding loop relies on.
            out.rates.assign(h.nSteps, h.iDispRate);
            out.sequence.resize(h.nSteps);
            for (uint32_t j = 0; j < h.nSteps; ++j) out.sequence[j] = j;
            out.stepFrames.assign(h.nSteps, ANI_NO_FRAME);
        } else if (IsId(id, "rate")) {
            CopyWords(out.rates, body, size);  // before "anih" there is no table and nothing to fill
        } else if (IsId(id, "seq ")) {
            CopyWords(out.sequence, body, size);
        } else if (IsId(id, "LIST")) {
            // Also keeps the subtraction of the type's 4 bytes below from wrapping round.
            if (size < 4) return Fail(error, "a list is too short for its type");
            const uint8_t* type = body;
            // The list's own size, rounded up to even, less its type.
            size_t rest = std::min(padded, r.remaining()) - 4;
            // A reader confined to this list measures each inner chunk against the list's end, not
            // the file's.
            ByteReader list(std::span<const uint8_t>(body + 4, rest));
            const bool fram = IsId(type, "fram"), info = IsId(type, "INFO");
            // An inner chunk header takes 8 bytes, so a shorter tail is ignored. Lists of other
            // types are skipped whole.
            while ((fram || info) && list.remaining() > 7) {
                const uint8_t* sub = list.here();
                const uint32_t subSize = Le32(sub + 4);
                list.skip(8);
                if (subSize > list.remaining()) {
                    if (info && (IsId(sub, "INAM") || IsId(sub, "IART")))
                        return Fail(error, "a title or artist is longer than its list");
                    return Fail(error, "a frame runs past the end of its list");
                }
                const uint8_t* subBody = list.here();
                if (fram && IsId(sub, "icon")) {
                    out.frames.emplace_back(subBody, subBody + subSize);
                    const int frame = int(out.frames.size() - 1);
                    // One frame may serve several steps: with the sequence 0, 1, 0 the first frame
                    // binds to steps 0 and 2. Steps naming a frame that never arrives keep
                    // ANI_NO_FRAME.
                    for (size_t j = 0; j < out.sequence.size(); ++j)
                        if (out.sequence[j] == frameIndex) out.stepFrames[j] = frame;
                    ++frameIndex;
                } else if (info && IsId(sub, "INAM")) {
                    out.title.assign(reinterpret_cast<const char*>(subBody), std::min<size_t>(subSize, 80));
                } else if (info && IsId(sub, "IART")) {
                    out.artist.assign(reinterpret_cast<const char*>(subBody), std::min<size_t>(subSize, 20));
                }
                // The last pad byte of a list may be missing at the very end of the file.
                list.skip(std::min<size_t>(size_t(subSize) + (subSize & 1), list.remaining()));
            }
        }
        r.skip(std::min(padded, r.remaining()));
    }
    // The count declared in the header gives way to the number of frames read.
    out.header.nFrames = frameIndex;
    return true;
}

std::optional<IconDirectory> ParseIconDirectory(std::span<const uint8_t> data, std::string* error) {
    ByteReader r(data);
    uint16_t reserved, type, count;
    if (!r.u16(reserved) || !r.u16(type) || !r.u16(count)) {
        Fail(error, "icon directory is cut short");
        return std::nullopt;
    }
    if ((type != 1 && type != 2) || count == 0) {
        Fail(error, "not an icon or cursor image");
        return std::nullopt;
    }
    // Six header bytes and 16 per entry: two images put the end of the directory at 38.
    const size_t dirEnd = 6 + size_t(count) * 16;
    if (data.size() < dirEnd) {
        Fail(error, "icon directory is cut short");
        return std::nullopt;
    }
    IconDirectory dir;
    dir.type = type;
    for (uint16_t i = 0; i < count; ++i) {
        IconDirEntry e;
        // The results of these reads need no test, since the size check above covers 16 bytes for
        // each entry.
        r.u8(e.width), r.u8(e.height), r.u8(e.colorCount), r.skip(1);
        r.u16(e.planes), r.u16(e.bitCount), r.u32(e.bytes), r.u32(e.offset);
        // Testing the offset first keeps the subtraction from wrapping. In 100 bytes of data, an
        // image at 90 may have at most 10 bytes.
        if (e.offset < dirEnd || e.offset > data.size() || e.bytes > data.size() - e.offset) {
            Fail(error, "an icon image lies outside its data");
            return std::nullopt;
        }
        dir.entries.push_back(e);
    }
    return dir;
}

std::vector<uint8_t> BuildResourceDirectory(std::span<const uint8_t> data, const IconDirectory& dir) {
    // `dir` must come from parsing this same `data`: the copied header holds the entry count,
    // which then matches the entries written below.
    std::vector<uint8_t> out(data.begin(), data.begin() + 6);
    // Writes the low byte first and drops anything above 16 bits.
    auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    for (const IconDirEntry& e : dir.entries) {
        // Icons store their size in single bytes followed by colour count and a zero, cursors in
        // two words. Both take 4 bytes, so the rest of the entry lines up.
        if (dir.type == 1) {
            out.push_back(e.width), out.push_back(e.height), out.push_back(e.colorCount), out.push_back(0);
        } else {
            put16(e.width), put16(e.height);
        }
        put16(0), put16(0);  // planes and bit count
        // The 32-bit length goes out as two words, low half first: 0x00012345 becomes 0x2345, then
        // 0x0001.
        put16(e.bytes), put16(e.bytes >> 16);
        // In a file with a single image placed right after the directory, this is 22.
        put16(e.offset & 0xFFFF);  // the identifier the lookup answers with
    }
    return out;
}
