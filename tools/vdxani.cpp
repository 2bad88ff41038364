// vdxani FRAMES... -o OUT.ani [--rate JIFFIES] [--hotspot X,Y]: an animated cursor file for an animated icon
// (or a cursor), one step per frame in the order given. Frames are PNG (transparency kept) or BMP pictures of
// one size, at most 256 x 256. Exit codes: 0 written, 1 the frames cannot make a file, 2 usage or system error.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/AniBuild.h"
#include "tools/RenderArgs.h"
#include "tools/ToolHelp.h"

namespace {

// Turns a list of still pictures into one animated cursor file, in three stages that each end the
// run at their first error. The arguments are sorted into frame paths and options, each picture is
// loaded in command-line order, and the whole file is built in memory before the disk is touched.
// Bad pictures therefore leave an existing OUT as it was. Errors go to standard error, the closing
// summary to standard output.
constexpr const char* kUsage = "usage: vdxani FRAME.png|bmp... -o OUT.ani [--rate JIFFIES] [--hotspot X,Y]\n"
                               "  JIFFIES: sixtieths of a second each frame shows (default 6)";

constexpr const char* kHelp =
    "usage: vdxani FRAME.png|bmp... -o OUT.ani [--rate JIFFIES] [--hotspot X,Y]\n"
    "An animated cursor file (for an animated icon or a cursor) from frames of one size, at most 256 x 256:\n"
    "one step per frame in the order given; PNG frames keep their transparency, BMP frames are opaque.\n"
    "\n"
    "  -o OUT.ani        the file to write\n"
    "  --rate JIFFIES    sixtieths of a second each frame shows (default 6: ten frames a second)\n"
    "  --hotspot X,Y     the cursor's hot spot, pixels from the top-left corner (default 0,0)\n"
    "\n"
    "Exit 0 written, 1 the frames cannot make a file, 2 usage or system error.\n"
    "\n"
    "example: vdxani spin1.png spin2.png spin3.png spin4.png -o disc/Pictures/spinner.ani --rate 4\n";

// Hands `code` back so that a caller can report and leave main in one return statement.
int Fail(const std::string& text, int code) {
    std::fprintf(stderr, "vdxani: %s\n", text.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before parsing, so help is given even when the other arguments are wrong.
    if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
    std::vector<std::string> inputs;
    std::string out;
    anibuild::Options opt;
    // An option that takes a value moves `i` past it, so the value is not read as a frame. When
    // repeated, the last one wins.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "-o" && hasValue) {
            out = argv[++i];
        } else if (a == "--rate" && hasValue) {
            const auto rate = WholeNumberArg(argv[++i], 1, anibuild::kMaxRate);
            if (!rate) return Fail("--rate takes a whole number of sixtieths of a second from 1 to " +
                                       std::to_string(anibuild::kMaxRate), 2);
            opt.rate = uint32_t(*rate);
        } else if (a == "--hotspot" && hasValue) {
            const std::string v = argv[++i];
            const size_t comma = v.find(',');
            // "3,4" gives x = 3 and y = 4. Without a comma, y stays empty and the check below
            // refuses the value; "3,4,5" fails too, because "4,5" is not all digits.
            const auto x = WholeNumberArg(v.substr(0, comma), 0, anibuild::kMaxSide - 1);
            const auto y = comma == std::string::npos ? std::nullopt
                                                      : WholeNumberArg(v.substr(comma + 1), 0, anibuild::kMaxSide - 1);
            if (!x || !y) return Fail("--hotspot takes X,Y: two whole numbers of pixels from the top-left corner", 2);
            opt.hotX = int(*x), opt.hotY = int(*y);
        } else if (a.size() > 1 && a[0] == '-') {
            // Also reached by -o, --rate or --hotspot as the last argument, with no value after
            // it. A lone "-" counts as a frame path.
            return Fail(kUsage, 2);
        } else {
            inputs.push_back(a);
        }
    }
    if (out.empty()) return Fail(kUsage, 2);
    if (inputs.empty()) return Fail("no frames given\n" + std::string(kUsage), 2);

    std::vector<anibuild::Frame> frames;
    std::string error;
    for (const std::string& path : inputs) {
        auto frame = anibuild::LoadFrame(path, &error);
        if (!frame) return Fail(error, 1);
        frames.push_back(std::move(*frame));
    }
    const auto file = anibuild::BuildAni(frames, opt, &error);
    if (!file) return Fail(error, 1);
    // Written whole to a temporary name first, so that a failed write leaves no half file under OUT.
    const std::string temp = out + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return Fail("cannot write " + temp, 2);
    const bool written = std::fwrite(file->data(), 1, file->size(), f) == file->size();
    // fclose comes first in the test so that the file is closed even after a short write; it can
    // itself fail while flushing buffered bytes.
    if (std::fclose(f) != 0 || !written) {
        std::remove(temp.c_str());
        return Fail("cannot write " + temp, 2);
    }
    // On Windows rename refuses an existing target, so the old OUT goes first, once the new file
    // is complete and closed.
    std::remove(out.c_str());
    if (std::rename(temp.c_str(), out.c_str()) != 0) {
        std::remove(temp.c_str());
        return Fail("cannot write " + out, 2);
    }
    std::printf("%s: %zu frames of %d x %d, %u/60 s each\n", out.c_str(), frames.size(), frames[0].width,
                frames[0].height, opt.rate);
    return 0;
}
