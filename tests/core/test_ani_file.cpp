/*
 * Checks the animated-cursor parser and the icon directory functions on files put together in
 * memory. Small builders nest the way the format does: words go into a header chunk, icons into a
 * frame list, and Ani wraps the finished chunks in the outer RIFF. The order of the chunks passed
 * to Ani is itself under test, because the parser applies a sequence or rate chunk according to
 * what it has already read. The last test leaves animation aside and covers the directory of a
 * single cursor file and its conversion to the resource form.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/AniFile.h"
#include "tests/core/ani_bytes.h"

namespace {

// The type is copied as four letters without a terminator, then the sub-chunks follow back to
// back, so the list's size covers both.
Bytes List(const char* type, const std::vector<Bytes>& subs) {
    Bytes data(type, type + 4);
    for (const Bytes& s : subs) data.insert(data.end(), s.begin(), s.end());
    return Chunk("LIST", data);
}
Bytes Words(std::initializer_list<uint32_t> w) {
    Bytes b;
    for (uint32_t v : w) Put32(b, v);
    return b;
}
// The header is nine 32-bit values, and the first gives its own size, 9 * 4 = 36. Flag 1 says that
// the frames are icon images; 0 would mean raw bitmaps, which the parser refuses.
Bytes Anih(uint32_t frames, uint32_t steps, uint32_t rate, uint32_t flags = 1) {
    return Chunk("anih", Words({36, frames, steps, 32, 32, 0, 1, rate, flags}));
}
// A tiny icon image whose only byte of pixel data identifies it.
Bytes Icon(uint8_t tag) {
    // A 6-byte directory header and the first 8 bytes of its entry; the image size 1 and offset 22
    // complete it, and 6 + 16 = 22 is where the tag lands.
    Bytes b = {0, 0, 1, 0, 1, 0, 32, 32, 0, 0, 1, 0, 32, 0};
    Put32(b, 1);
    Put32(b, 22);
    b.push_back(tag);
    return Chunk("icon", b);
}
Bytes Ani(const std::vector<Bytes>& chunks) {
    Bytes body = {'A', 'C', 'O', 'N'};
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return Chunk("RIFF", body);
}
Bytes Fram(int n) {
    std::vector<Bytes> icons;
    // Frame i ends in the byte 0xA0 + i, so a test can tell which icon a frame holds.
    for (int i = 0; i < n; ++i) icons.push_back(Icon(uint8_t(0xA0 + i)));
    return List("fram", icons);
}

TEST(AniFile, StepsBindToFramesThroughTheSequenceReadSoFar) {
    // Steps are bound when the frame list is read. A sequence that comes later changes nothing,
    // and one before the header is dropped, so both fall back to step n showing frame n; a step
    // beyond the last frame gets ANI_NO_FRAME.
    const Bytes seq = Chunk("seq ", Words({0, 1, 0, 2}));
    const struct {
        const char* what;
        Bytes file;
        std::vector<int> steps;
    } cases[] = {
        {"sequence before frames", Ani({Anih(3, 4, 6), seq, Fram(3)}), {0, 1, 0, 2}},
        {"sequence after frames", Ani({Anih(3, 4, 6), Fram(3), seq}), {0, 1, 2, ANI_NO_FRAME}},
        {"entry naming no frame", Ani({Anih(3, 3, 6), Chunk("seq ", Words({0, 5, 2})), Fram(3)}), {0, ANI_NO_FRAME, 2}},
        {"longer sequence chunk", Ani({Anih(2, 2, 6), Chunk("seq ", Words({1, 0, 1, 1})), Fram(2)}), {1, 0}},
        {"sequence before header", Ani({seq, Anih(2, 2, 6), Fram(2)}), {0, 1}},
    };
    for (const auto& c : cases) {
        AniFile ani;
        std::string error;
        ASSERT_TRUE(ParseAniFile(c.file, ani, &error)) << c.what << ": " << error;
        EXPECT_EQ(ani.stepFrames, c.steps) << c.what;
    }
    AniFile ani;
    ASSERT_TRUE(ParseAniFile(cases[0].file, ani));
    EXPECT_EQ(ani.header.nFrames, 3u);
    ASSERT_EQ(ani.frames.size(), 3u);
    EXPECT_EQ(ani.frames[2].back(), 0xA2);  // each frame keeps its own icon image
}

TEST(AniFile, RatesGiveStepTimes) {
    AniFile ani;
    ASSERT_TRUE(ParseAniFile(Ani({Anih(1, 3, 10), Chunk("rate", Words({6, 1, 0})), Fram(1)}), ani));
    EXPECT_EQ(ani.StepDuration(0), 100u);
    // Sixtieths become milliseconds rounded down: 1 * 1000 / 60 = 16.67 gives 16, and the 10
    // further down gives 166.
    EXPECT_EQ(ani.StepDuration(1), 16u);
    EXPECT_EQ(ani.StepDuration(2), 0u);
    EXPECT_EQ(ani.StepDuration(3), 0u);  // no such step
    ASSERT_TRUE(ParseAniFile(Ani({Anih(1, 2, 10), Fram(1)}), ani));
    EXPECT_EQ(ani.StepDuration(1), 166u);  // the header's rate for every step
    ASSERT_TRUE(ParseAniFile(Ani({Chunk("rate", Words({6})), Anih(1, 1, 3), Fram(1)}), ani));
    EXPECT_EQ(ani.StepDuration(0), 50u);  // a rate chunk before the header has no table to fill
}

TEST(AniFile, TitleAndArtistAreCut) {
    AniFile ani;
    const Bytes longTitle(100, 'T');
    // The INFO list stands before the header, so the texts must be read without waiting for it.
    ASSERT_TRUE(ParseAniFile(
        Ani({List("INFO", {Chunk("INAM", longTitle), Chunk("IART", Bytes(25, 'A'))}), Anih(1, 1, 1), Fram(1)}), ani));
    EXPECT_EQ(ani.title, std::string(80, 'T'));
    EXPECT_EQ(ani.artist, std::string(20, 'A'));
}

TEST(AniFile, MalformedFilesAreRefused) {
    Bytes titleTooLong = List("INFO", {Chunk("INAM", Bytes(8, 'x'))});
    titleTooLong[16] = 200;  // INAM says 200 bytes inside a list of 16
    Bytes pastEnd = Ani({Anih(1, 1, 1), Fram(1)});
    // The sizes written in the chunks stay as they were, so they now reach 3 bytes beyond the
    // data.
    pastEnd.resize(pastEnd.size() - 3);
    Bytes notAcon = Ani({Anih(1, 1, 1), Fram(1)});
    // Byte 8 is the first letter of the form type, after "RIFF" and the size.
    notAcon[8] = 'W';
    // The step count 0x40000000 would need a table of 4 GiB at 4 bytes a step, so it has to be
    // refused and not allocated.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"raw bitmap frames", Ani({Anih(1, 1, 1, 0), Fram(1)})},
        {"no frames declared", Ani({Anih(0, 1, 1), Fram(1)})},
        {"title longer than its list", Ani({Anih(1, 1, 1), titleTooLong})},
        {"chunk past the end", pastEnd},
        {"not ACON", notAcon},
        {"empty", {}},
        {"absurd step count", Ani({Anih(1, 0x40000000, 1), Fram(1)})},
        {"list without type", Ani({Chunk("LIST", {1, 2})})},
    };
    for (const auto& c : cases) {
        AniFile ani;
        std::string error;
        EXPECT_FALSE(ParseAniFile(c.file, ani, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(AniFile, EveryPrefixIsSafe) {
    const Bytes file = Ani({List("INFO", {Chunk("INAM", Bytes(5, 'n'))}), Anih(3, 4, 6),
                            Chunk("seq ", Words({0, 1, 0, 2})), Chunk("rate", Words({1, 2, 3, 4})), Fram(3)});
    for (size_t n = 0; n <= file.size(); ++n) {
        AniFile ani;
        const bool ok = ParseAniFile(std::span(file).first(n), ani);
        // A cut file may be refused or accepted; if accepted, the header's count must match the
        // frames really held, since users of the result may index by it.
        if (ok) {
            EXPECT_EQ(ani.header.nFrames, ani.frames.size());
            EXPECT_LE(ani.frames.size(), 3u);
        }
    }
}

TEST(IconDirectory, ResourceFormAndBounds) {
    // A cursor of two entries; the second has its hotspot at (5, 7).
    Bytes cur = {0, 0, 2, 0, 2, 0};
    for (int i = 0; i < 2; ++i) {
        // A cursor entry keeps its hotspot in the two fields where an icon has planes and bit
        // count.
        const Bytes e = {uint8_t(16 << i), uint8_t(16 << i), 0, 0, uint8_t(i ? 5 : 0), 0, uint8_t(i ? 7 : 0), 0};
        cur.insert(cur.end(), e.begin(), e.end());
        Put32(cur, 4);
        Put32(cur, 38 + 4 * i);
    }
    // Two 4-byte images follow the 6 + 2 * 16 = 38 bytes of directory, at 38 and 42, so the data
    // ends at 46.
    cur.resize(46, 0xEE);
    const auto dir = ParseIconDirectory(cur);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->type, 2);
    EXPECT_EQ(dir->entries[1].planes, 5);
    EXPECT_EQ(dir->entries[1].bitCount, 7);
    const Bytes res = BuildResourceDirectory(cur, *dir);
    ASSERT_EQ(res.size(), 6u + 14u * 2);
    // Cursor entries: 16-bit width and height, planes and bit count 0, size, identifier = offset.
    const Bytes second(res.begin() + 20, res.end());
    // The second entry starts at 6 + 14 = 20, and its identifier 42 is the image's offset in the
    // cursor file.
    EXPECT_EQ(second, (Bytes{32, 0, 32, 0, 0, 0, 0, 0, 4, 0, 0, 0, 42, 0}));
    Bytes outside = cur;
    // This is the offset field of the second entry; 44 + 4 = 48 exceeds the 46 bytes present.
    outside[6 + 16 + 12] = 44;  // the second image would run past the data
    std::string error;
    EXPECT_FALSE(ParseIconDirectory(outside, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ParseIconDirectory(Bytes{0, 0, 1, 0, 0, 0}));  // no entries
}

}  // namespace
