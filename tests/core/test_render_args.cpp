// vdxrender's command line: the three forms, and a clear refusal of every wrong value.
#include <gtest/gtest.h>

#include "tools/RenderArgs.h"

namespace {

TEST(RenderArgs, FormsGiveTheirMomentsAndFrameCounts) {
    struct Case {
        std::vector<std::string> args;
        // -1 means that no --at was given. It cannot be 0, because --at 0 is a real request, as
        // the second row shows.
        long long atMs;
        // Both this and frames stay 0 without --frames. With it, frames is FPS times SECONDS
        // rounded up: 60 * 10 gives 600, and 1 * 0.001 still gives 1.
        int fps;
        long long frames;
    };
    // Each row needs at least three arguments, since the failure messages below index up to
    // args[2], and must end in the same three operands, which the loop compares with constants.
    const Case cases[] = {
        {{"P.VDX", "2", "out.png"}, -1, 0, 0},
        {{"--at", "0", "P.VDX", "2", "out.png"}, 0, 0, 0},
        {{"--at", "1500", "P.VDX", "2", "out.png"}, 1500, 0, 0},
        {{"--frames", "10", "2", "P.VDX", "2", "out.png"}, -1, 10, 20},
        {{"--frames", "10", "0.25", "P.VDX", "2", "out.png"}, -1, 10, 3},  // 0, 100, 200 ms: ceil(2.5)
        {{"--frames", "3", "1", "P.VDX", "2", "out.png"}, -1, 3, 3},
        {{"--frames", "1", ".001", "P.VDX", "2", "out.png"}, -1, 1, 1},    // the first frame at least
        {{"--frames", "60", "10", "P.VDX", "2", "out.png"}, -1, 60, 600},  // the bound itself
    };
    for (const Case& c : cases) {
        const RenderArgsResult r = ParseRenderArgs(c.args);
        // ASSERT ends the test at the first refused row, because the lines below dereference
        // r.args.
        ASSERT_TRUE(r.args) << c.args[0] << " " << c.args[1] << ": " << r.error;
        EXPECT_EQ(r.args->atMs, c.atMs) << c.args[1];
        EXPECT_EQ(r.args->fps, c.fps) << c.args[1];
        EXPECT_EQ(r.args->frames, c.frames) << c.args[1] << " " << c.args[2];
        EXPECT_EQ(r.args->project, "P.VDX");
        EXPECT_EQ(r.args->index, 2);
        EXPECT_EQ(r.args->out, "out.png");
    }
}

TEST(RenderArgs, AButtonStateStandsAnywhereBeforeOrAmongTheOthers) {
    struct Case {
        std::vector<std::string> args;
        RenderState state;
        // -1 goes with RenderState::None; 0 is an id that can be asked for, as in the --popup 0
        // row.
        int id;
        long long atMs;
    };
    // The rows put the state option before --at, after it and behind the operands, so its position
    // must not disturb how the rest is read.
    const Case cases[] = {
        {{"--hover", "4", "P.VDX", "2", "out.png"}, RenderState::Hover, 4, -1},
        {{"--at", "1500", "--pressed", "7", "P.VDX", "2", "out.png"}, RenderState::Pressed, 7, 1500},
        {{"--popup", "0", "--at", "0", "P.VDX", "2", "out.png"}, RenderState::Popup, 0, 0},
        {{"P.VDX", "2", "out.png", "--hover", "9"}, RenderState::Hover, 9, -1},
        {{"P.VDX", "2", "out.png"}, RenderState::None, -1, -1},
    };
    for (const Case& c : cases) {
        const RenderArgsResult r = ParseRenderArgs(c.args);
        ASSERT_TRUE(r.args) << c.args[0] << ": " << r.error;
        EXPECT_EQ(r.args->state, c.state) << c.args[0];
        EXPECT_EQ(r.args->stateId, c.id) << c.args[0];
        EXPECT_EQ(r.args->atMs, c.atMs) << c.args[0];
        EXPECT_EQ(r.args->project, "P.VDX");
        EXPECT_EQ(r.args->out, "out.png");
    }
}

TEST(RenderArgs, WrongValuesAreRefusedWithWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        // A part of the expected message, so the wording around it can change without breaking the
        // row.
        const char* says;
    };
    // Too few words give the usage text, a wrong value its own message. --frames 10 P.VDX 0 o.png
    // is one word short, as SECONDS is missing. --hover takes the next word as its id, so P.VDX
    // there is a bad id. 60 * 10.001 = 600.06 rounds up to 601, one past the limit.
    const Case cases[] = {
        {{}, "usage:"},
        {{"P.VDX", "0"}, "usage:"},
        {{"--at", "5", "P.VDX", "0"}, "usage:"},
        {{"--frames", "10", "P.VDX", "0", "o.png"}, "usage:"},
        {{"--at", "-5", "P.VDX", "0", "o.png"}, "MS must be"},
        {{"--at", "1e3", "P.VDX", "0", "o.png"}, "MS must be"},
        {{"--frames", "0", "2", "P.VDX", "0", "o.png"}, "FPS must be a whole number of frames a second from 1 to 60"},
        {{"--frames", "61", "2", "P.VDX", "0", "o.png"}, "FPS must be"},
        {{"--frames", "2.5", "2", "P.VDX", "0", "o.png"}, "FPS must be"},
        {{"--frames", "10", "0", "P.VDX", "0", "o.png"}, "SECONDS must be a number above 0"},
        {{"--frames", "10", "0.0001", "P.VDX", "0", "o.png"}, "SECONDS must be"},
        {{"--frames", "10", "-1", "P.VDX", "0", "o.png"}, "SECONDS must be"},
        {{"--frames", "10", "nan", "P.VDX", "0", "o.png"}, "SECONDS must be"},
        {{"--frames", "10", ".", "P.VDX", "0", "o.png"}, "SECONDS must be"},
        {{"--frames", "60", "10.001", "P.VDX", "0", "o.png"}, "make 601 frames; at most 600"},
        {{"--frames", "1", "999999", "P.VDX", "0", "o.png"}, "at most 600"},
        {{"P.VDX", "-1", "o.png"}, "INDEX must be"},
        {{"P.VDX", "x", "o.png"}, "INDEX must be"},
        {{"--hover", "P.VDX", "0", "o.png"}, "--hover takes the id of a button"},
        {{"--popup", "-3", "P.VDX", "0", "o.png"}, "--popup takes the id"},
        {{"P.VDX", "0", "o.png", "--pressed"}, "--pressed takes the id"},
        {{"--hover", "1", "--pressed", "1", "P.VDX", "0", "o.png"}, "give one of --hover, --pressed and --popup"},
    };
    for (const Case& c : cases) {
        const RenderArgsResult r = ParseRenderArgs(c.args);
        // Labelled with the expected message, because the first row has no args[0] to print.
        EXPECT_FALSE(r.args) << c.says;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

}  // namespace
