// The command line of vdxrender, checked without Win32 (so that its rules are tested natively).
#pragma once
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

inline constexpr const char* kRenderUsage =
    "usage: vdxrender [--at MS | --frames FPS SECONDS] [--hover ID | --pressed ID | --popup ID] PROJECT.VDX INDEX "
    "OUT.png";
// The options of vdxrender.exe, shared with the native vdxrender that runs it under Wine.
inline constexpr const char* kRenderOptionsHelp =
    "Draws screen INDEX (from 0) of a project with the player's own painting code into a PNG.\n"
    "\n"
    "  --at MS              the screen MS milliseconds after it opened (its paths and animated icons advanced)\n"
    "  --frames FPS SECONDS an animated PNG of the screen's first SECONDS at FPS frames a second (1 to 60)\n"
    "  --hover ID           button ID highlighted (with its pop-up when that has no delay)\n"
    "  --pressed ID         button ID pressed\n"
    "  --popup ID           button ID highlighted with its pop-up shown, as after the pop-up's delay\n";
inline constexpr int kRenderMaxFps = 60;
// Every frame reads and draws the project afresh: the bound keeps a run to minutes.
inline constexpr long long kRenderMaxFrames = 600;

// The look of one button as the pointer gives it (ids are object ids of the screen).
enum class RenderState { None, Hover, Pressed, Popup };

struct RenderArgs {
    long long atMs = -1;    // --at MS; -1: the screen as it opens, nothing advanced
    int fps = 0;            // --frames: frames a second, 0 without --frames
    long long frames = 0;   // --frames: how many (the first at 0 ms, frame k at k * 1000 / fps)
    std::string project;
    long index = 0;
    std::string out;
    RenderState state = RenderState::None;  // --hover, --pressed, --popup
    int stateId = -1;
};

// The arguments or, when they are wrong, the message to print (exit code 2).
struct RenderArgsResult {
    std::optional<RenderArgs> args;
    std::string error;
};

// A whole decimal number (digits only) within [low, high].
inline std::optional<long long> WholeNumberArg(const std::string& text, long long low, long long high) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (errno || v < low || v > high) return std::nullopt;
    return v;
}

// SECONDS: a decimal number ("2", "2.5", ".25") as whole milliseconds above 0; no sign, no exponent, no finer
// than a millisecond.
inline std::optional<long long> SecondsArgMs(const std::string& text) {
    std::string whole = text, fraction;
    if (const size_t dot = whole.find('.'); dot != std::string::npos) {
        fraction = whole.substr(dot + 1);
        whole = whole.substr(0, dot);
    }
    if ((whole.empty() && fraction.empty()) || fraction.size() > 3 || whole.size() > 6) return std::nullopt;
    for (char c : whole + fraction)
        if (c < '0' || c > '9') return std::nullopt;
    const long long ms = (whole.empty() ? 0 : std::stoll(whole)) * 1000 +
                         (fraction.empty() ? 0 : std::stoll((fraction + "00").substr(0, 3)));
    if (ms <= 0) return std::nullopt;
    return ms;
}

// Takes one --hover / --pressed / --popup ID out of `args`, wherever it stands; false with `error` set when it
// is given twice, without an id, or with one that is not a whole number.
inline bool TakeRenderStateArg(std::vector<std::string>& args, RenderArgs& r, std::string& error) {
    static const std::pair<const char*, RenderState> kStates[] = {
        {"--hover", RenderState::Hover}, {"--pressed", RenderState::Pressed}, {"--popup", RenderState::Popup}};
    for (size_t i = 0; i < args.size(); ++i) {
        for (const auto& [name, state] : kStates) {
            if (args[i] != name) continue;
            if (r.state != RenderState::None) {
                error = "give one of --hover, --pressed and --popup";
                return false;
            }
            const auto id = i + 1 < args.size() ? WholeNumberArg(args[i + 1], 0, INT32_MAX) : std::nullopt;
            if (!id) {
                error = std::string(name) + " takes the id of a button (a whole number from 0)";
                return false;
            }
            r.state = state;
            r.stateId = int(*id);
            args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
            --i;
            break;
        }
    }
    return true;
}

// A project in its JSON form must be packed before it is drawn: the message that says so, or empty when
// `path` does not start like JSON.
inline std::string ProjectJsonHint(const std::string& path, const std::string& tool) {
    std::ifstream in(path, std::ios::binary);
    char c = 0;
    while (in.get(c) && (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\xEF' || c == '\xBB' || c == '\xBF')) {
    }
    if (!in || (c != '{' && c != '[')) return {};
    return path + " is a project in JSON form: pack it first (vdxpack " + path + " -o PROJECT.VDX), then give " +
           tool + " PROJECT.VDX";
}

// `args` without the program's name.
inline RenderArgsResult ParseRenderArgs(std::vector<std::string> args) {
    RenderArgs r;
    auto fail = [](std::string text) { return RenderArgsResult{std::nullopt, std::move(text)}; };
    if (std::string error; !TakeRenderStateArg(args, r, error)) return fail(error);
    if (!args.empty() && args[0] == "--at") {
        if (args.size() != 5) return fail(kRenderUsage);
        const auto ms = WholeNumberArg(args[1], 0, INT64_MAX / 2);
        if (!ms) return fail("MS must be a number of milliseconds from 0");
        r.atMs = *ms;
        args.erase(args.begin(), args.begin() + 2);
    } else if (!args.empty() && args[0] == "--frames") {
        if (args.size() != 6) return fail(kRenderUsage);
        const auto fps = WholeNumberArg(args[1], 1, kRenderMaxFps);
        if (!fps) return fail("FPS must be a whole number of frames a second from 1 to " + std::to_string(kRenderMaxFps));
        const auto ms = SecondsArgMs(args[2]);
        if (!ms) return fail("SECONDS must be a number above 0 with at most three decimals, e.g. 2 or 2.5");
        r.fps = int(*fps);
        // Frames at 0, 1000 / fps, ... before the end of the span.
        r.frames = (*ms * r.fps + 999) / 1000;
        if (r.frames > kRenderMaxFrames)
            return fail(args[1] + " frames a second for " + args[2] + " s make " + std::to_string(r.frames) +
                        " frames; at most " + std::to_string(kRenderMaxFrames));
        args.erase(args.begin(), args.begin() + 3);
    }
    if (args.size() != 3) return fail(kRenderUsage);
    const auto index = WholeNumberArg(args[1], 0, INT32_MAX);
    if (!index) return fail("INDEX must be a screen number from 0");
    r.project = args[0];
    r.index = long(*index);
    r.out = args[2];
    return RenderArgsResult{r, {}};
}
