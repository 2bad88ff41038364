// vdxmap PROJECT.VDX -o MAP.html [--vdxrender PATH]
// One self-contained page that shows a whole project at a glance: every screen's picture (drawn by vdxrender
// under Wine, embedded as a data: URI), an arrow for every move between screens (a button's next, previous or
// go-to, and the same at the end of a path or an icon's run), each screen's buttons and what they do, and the
// findings of vdxcheck where they occur (unreachable screens marked). vdxrender.exe is taken from
// --vdxrender, $AUTORUN_VDXRENDER, the build trees beside this program or its checkout's newest release folder
// (sibling::Find); it runs through
// $AUTORUN_WINE (default: wine) on the X display, or on a virtual one (Xvfb) started for the run when there is
// none.
// Exit codes: 0 written, 1 a screen could not be drawn (the page is written all the same), 2 usage or system
// error.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "actions/ActionText.h"
#include "tools/ProjectCheck.h"
#include "tools/RenderArgs.h"
#include "objects/ObjectBox.h"
#include "tools/SiblingPrograms.h"
#include "tools/ToolHelp.h"

namespace fs = std::filesystem;

namespace {

// Reads and checks one project, has its screens drawn one after another, then works out in main
// where pictures and arrows go and writes the result as HTML. Screen indices tie the stages
// together: shots, scale, findings and cards are looked up by the same zero-based number. TargetOf
// decides where an action leads, for the arrows as well as for the wording on the cards, and
// Listed decides which objects appear, so the two views agree. Arrow layout takes two passes,
// because the height of the bands depends on how many lanes the first pass has handed out. The
// page is built in memory and reaches its final name only once it is complete.
constexpr const char* kHelp =
    "usage: vdxmap PROJECT.VDX -o MAP.html [--vdxrender PATH]\n"
    "One HTML page of the whole project: every screen's picture with its buttons numbered, an arrow for every\n"
    "move between screens, each screen's buttons and what they do, and vdxcheck's findings.\n"
    "\n"
    "  -o MAP.html       the page to write\n"
    "  --vdxrender PATH  the vdxrender.exe that draws the screens (default: $AUTORUN_VDXRENDER, else\n"
    "                    build/win64|win32/bin beside this program's build tree, which\n"
    "                    `bash scripts/build.sh` makes, else the newest release/VERSION of its checkout)\n"
    "\n"
    "The screens are drawn under Wine ($AUTORUN_WINE, default wine), in a virtual display (Xvfb) when there is\n"
    "no display. Exit 0 written, 1 a screen could not be drawn (the page is written all the same), 2 usage error.\n"
    "\n"
    "example: vdxmap disc/MYDISC.VDX -o map.html\n";

// Returns the exit code for a usage error, so main can leave with "return Usage()".
int Usage() {
    std::cerr << "usage: vdxmap PROJECT.VDX -o MAP.html [--vdxrender PATH]   (vdxmap --help: options, example)\n";
    return 2;
}

// --- page text ------------------------------------------------------------------------------------------

std::string Html(const std::string& utf8) {
    // Works byte by byte, which UTF-8 allows: the bytes of a multi-byte character are all 0x80 or
    // above and cannot match one of these ASCII cases. Both kinds of quote are replaced too, so
    // the result also fits inside an attribute. Use it once per text; a second pass would turn
    // "&lt;" into "&amp;lt;".
    std::string out;
    for (char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Text from the project (Windows-1252) for the page.
std::string Text(const std::string& ansi) { return Html(AnsiToUtf8(ansi)); }

// Packs three bytes into 24 bits and emits them as four 6-bit digits; missing bytes at the end
// count as zero and their digits become "=". The single byte 0x4D gives n = 0x4D0000, digits 19
// and 16, and so "TQ==". Empty input gives an empty string.
std::string Base64(const std::vector<uint8_t>& data) {
    static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups of three, the exact output length: 4 bytes give (4 + 2) / 3 * 4 =
    // 8 characters.
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t n = uint32_t(data[i]) << 16 | (i + 1 < data.size() ? uint32_t(data[i + 1]) << 8 : 0) |
                           (i + 2 < data.size() ? uint32_t(data[i + 2]) : 0);
        out += k[n >> 18 & 63];
        out += k[n >> 12 & 63];
        out += i + 1 < data.size() ? k[n >> 6 & 63] : '=';
        out += i + 2 < data.size() ? k[n & 63] : '=';
    }
    return out;
}

// --- what the project does ---------------------------------------------------------------------------------

struct Move {
    // Both are zero-based screen indices that TargetOf has checked against the screen list. They
    // may be equal, when a screen names itself as its target.
    int from, to;
    size_t object;     // position in the screen's object list
    std::string kind;  // next, previous, goto
    bool atEnd;        // at the end of a path's or an icon's run, not on a click
    // Plain UTF-8, not yet escaped; it goes through Html when the arrow is written. Empty for
    // moves at the end of a run and for buttons without text.
    std::string label;
};

// The outcome of drawing one screen. While ok is false, the layout leaves w and h alone and the
// page shows a box with the error in place of the picture. w and h are the picture's own pixels,
// before scaling to the column.
struct Shot {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> png;
    int w = 0, h = 0;
};

// Returns HTML with the name already escaped, so it must not pass through Html again. The index is
// not checked here: s has to be a valid screen, which holds for main's loops and for a TargetOf
// result of 0 or more.
std::string ScreenLabel(const CAutorunDocRecord& doc, int s) {
    return std::to_string(s) + " · " + Text(doc.m_listScreens[size_t(s)].m_strName);
}

// Returns HTML for the card's list. Paths and icons are named after the event that triggers their
// action, since they act at the end of their run and not on a click.
std::string ObjectName(const CGraphicObjectRecord& o) {
    if (o.m_nKind == ObjectKind::Path) return "end of path";
    if (o.m_nKind == ObjectKind::AniIcon) return "end of icon run";
    const std::string text = AnsiToUtf8(o.m_strText);
    return text.empty() ? "button" : "“" + Html(text) + "”";
}

// The screen an object's action leads to (-1: none, or a code that changes no screen).
int TargetOf(const CAutorunDocRecord& doc, int s, const CGraphicObjectRecord& o, std::string& kind) {
    // The screen count is the upper limit for the check at the end, which catches "previous" on
    // the first screen (-1) and "next" on the last. With 3 screens, "next" on screen 2 gives 3 and
    // so returns -1.
    const int n = int(doc.m_listScreens.size());
    int target = -1;
    // kind is filled in even when the target then turns out not to exist, so callers must go by
    // the returned index. For actions that change no screen it is left untouched.
    switch (actions::EffectOf(o.m_nAction)) {
        case actions::Effect::PreviousScreen: kind = "previous", target = s - 1; break;
        case actions::Effect::NextScreen: kind = "next", target = s + 1; break;
        case actions::Effect::NamedScreen:
            kind = "goto", target = FindScreenByName(doc.m_listScreens, o.m_strTarget);
            break;
        default: return -1;
    }
    return target >= 0 && target < n ? target : -1;
}

// What the object's action does, in words for the page (HTML).
std::string ActionWords(const CAutorunDocRecord& doc, int s, const CGraphicObjectRecord& o) {
    // Needed only because TargetOf has to write it somewhere; the wording below follows the effect
    // itself.
    std::string kind;
    const int target = TargetOf(doc, s, o, kind);
    // The three effects that change screens each have a second wording for target -1, so a button
    // that leads nowhere is still described on its card although it gets no arrow. Names and
    // targets are escaped by Text or ScreenLabel, and the result goes into the page as it is.
    switch (actions::EffectOf(o.m_nAction)) {
        case actions::Effect::PreviousScreen:
            return target >= 0 ? "previous screen → " + ScreenLabel(doc, target) : "previous screen (none: does nothing)";
        case actions::Effect::NextScreen:
            return target >= 0 ? "next screen → " + ScreenLabel(doc, target) : "next screen (none: does nothing)";
        case actions::Effect::NamedScreen:
            return target >= 0 ? "go to → " + ScreenLabel(doc, target)
                               : "go to “" + Text(o.m_strTarget) + "” (no such screen)";
        case actions::Effect::RunProgram:
            return "starts “" + Text(o.m_strTarget) + "”" +
                   (o.m_strParameters.empty() ? "" : " " + Text(o.m_strParameters));
        case actions::Effect::OpenFolder: return "opens the disc's folder";
        case actions::Effect::OpenDocument: return "opens “" + Text(o.m_strTarget) + "”";
        case actions::Effect::Quit: return "ends the player";
        case actions::Effect::StartAnimation: return "starts animation " + std::to_string(o.m_nAnimationID);
        default: return "no action";
    }
}

// Errors and warnings of vdxcheck, told apart on the page.
std::string FindingClass(const projectcheck::Finding& f) {
    // An error gets the class "finding" alone, which the style sheet colours red. Other severities
    // add their word as a second class, as in "finding warning", and .finding.warning and
    // .finding.info override the colour. The words and those selectors have to stay the same.
    return std::string("finding") + (f.severity == projectcheck::Severity::Error ? "" : " ") +
           (f.severity == projectcheck::Severity::Error ? "" : projectcheck::SeverityWord(f.severity));
}

// Decides what counts as an entry for the moves, the numbers on the pictures and the cards. The
// three loops must all use it, or the numbers on a picture no longer match the numbered list below
// it. A button counts even when its action does nothing.
bool Listed(const CGraphicObjectRecord& o) {
    if (o.m_nKind == ObjectKind::Button) return true;
    // Paths and icons move on by themselves when their run ends.
    const auto e = actions::EffectOf(o.m_nAction);
    // A path or icon whose action is something else, such as starting an animation, is left out:
    // it neither leads away from the screen nor ends the player.
    return (o.m_nKind == ObjectKind::Path || o.m_nKind == ObjectKind::AniIcon) &&
           (e == actions::Effect::PreviousScreen || e == actions::Effect::NextScreen ||
            e == actions::Effect::NamedScreen || e == actions::Effect::Quit);
}

// --- drawing the screens --------------------------------------------------------------------------------------

Shot Render(const std::vector<std::string>& wine, const fs::path& vdxrender, const fs::path& project, int index,
            const fs::path& scratch) {
    Shot shot;
    // The index in the name keeps the screens apart in the shared scratch folder, so a picture
    // left by one screen cannot be taken for the result of the next.
    const fs::path out = scratch / ("screen" + std::to_string(index) + ".png");
    std::vector<std::string> cmd = wine;
    // The Wine command comes first, then the renderer and its three arguments: project, screen
    // index and output file. The two file arguments are passed in the form WinePath gives them,
    // while this program goes on using the native path in out.
    cmd.insert(cmd.end(), {vdxrender.string(), sibling::WinePath(project), std::to_string(index), sibling::WinePath(out)});
    const int code = sibling::Run(cmd, true);
    std::ifstream in(out, std::ios::binary);
    // Both conditions are needed: an exit code of 0 does not prove that the file exists, and a
    // file may have been left by a run that failed. A negative code is reported as a failure to
    // start.
    if (code != 0 || !in) {
        shot.error = code < 0 ? "vdxrender could not be started" : "vdxrender failed (exit " + std::to_string(code) + ")";
        return shot;
    }
    shot.png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A PNG begins with an 8-byte signature, then the IHDR chunk: 4 bytes length, 4 bytes type at
    // offset 12, width at 16 and height at 20. The 24 bytes asked for here are what the two be32
    // reads below touch.
    if (shot.png.size() < 24 || shot.png[12] != 'I' || shot.png[13] != 'H') {
        shot.error = "vdxrender wrote no PNG";
        return shot;
    }
    // PNG stores its numbers with the high byte first. The bytes 00 00 02 80 give 2 * 256 + 128 =
    // 640.
    auto be32 = [&](size_t at) {
        return int(uint32_t(shot.png[at]) << 24 | uint32_t(shot.png[at + 1]) << 16 | uint32_t(shot.png[at + 2]) << 8 |
                   uint32_t(shot.png[at + 3]));
    };
    shot.w = be32(16), shot.h = be32(20);
    // The layout divides by w to get the scale, so a picture without a positive width must not
    // count as drawn.
    shot.ok = shot.w > 0 && shot.h > 0;
    return shot;
}

// --- the page ------------------------------------------------------------------------------------------------

constexpr int kColumn = 300;  // width of a screen's column
// The style sheet repeats this value as the column gap of .cards, and kMargin as its side padding.
// They must change together, or the cards no longer stand under their pictures.
constexpr int kGap = 90;      // between columns: room for the next and previous arrows
constexpr int kMargin = 40;
constexpr int kPerRow = 3;    // screens a row: 2 * kMargin + 3 * kColumn + 2 * kGap = 1160 pixels, within a
                              // window 1400 wide with its scroll bar

const char* kStyle = R"(
body{margin:0;font:14px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,Helvetica,Arial,sans-serif;color:#1d2433;background:#eef1f6}
header{padding:18px 40px 10px;background:#1d2433;color:#fff}
header h1{margin:0 0 4px;font-size:20px;font-weight:600}
header p{margin:0;color:#b9c2d3}
header .findings{margin:8px 0 0;padding:0;list-style:none;color:#ffb4a8}
.legend{display:flex;gap:18px;padding:10px 40px;font-size:12px;color:#4a5468}
.legend span::before{content:"";display:inline-block;width:18px;height:3px;margin-right:6px;vertical-align:middle;background:var(--c)}
.board{position:relative}
.board svg{position:absolute;left:0;top:0;overflow:visible}
.shot{position:absolute;display:flex;align-items:center;justify-content:center}
.frame{position:relative;box-shadow:0 2px 10px rgba(29,36,51,.25);border-radius:3px;
 background:repeating-conic-gradient(#d9dde5 0 25%,#fff 0 50%) 0 0/16px 16px}
.frame img{display:block}
.frame .hot{position:absolute;border:1.5px solid #ff9d00;border-radius:2px;box-sizing:border-box}
.frame .hot b{position:absolute;left:-9px;top:-9px;min-width:18px;height:18px;border-radius:9px;background:#ff9d00;
 color:#fff;font-size:11px;line-height:18px;text-align:center}
.missing{width:260px;height:120px;display:flex;align-items:center;justify-content:center;background:#fff3f1;
 color:#b3261e;border:1px dashed #b3261e;border-radius:3px;padding:8px;text-align:center}
.cards{display:grid;align-items:start;gap:24px 90px;padding:0 40px 40px}
.shot .caption{position:absolute;left:0;top:-20px;font-size:12px;font-weight:600;color:#4a5468}
.card{background:#fff;border-radius:6px;padding:10px 12px;box-shadow:0 1px 4px rgba(29,36,51,.12);box-sizing:border-box}
.card h2{margin:0 0 6px;font-size:15px}
.card h2 .n{display:inline-block;min-width:22px;padding:0 5px;margin-right:6px;border-radius:4px;background:#1d2433;color:#fff;text-align:center}
.tag{display:inline-block;font-size:11px;padding:0 6px;border-radius:8px;background:#e3e8f1;color:#4a5468;margin-right:4px}
.tag.bad{background:#b3261e;color:#fff}
.card.unreachable{outline:2px dashed #b3261e}
.card ol{margin:6px 0 0;padding-left:22px}
.card li{margin:2px 0}
.card .what{color:#4a5468}
.finding{color:#b3261e}
.finding.warning{color:#9a6700}
.finding.info{color:#2f6fd6}
ul.findings{margin:6px 0 0;padding-left:18px}
text.label{font-size:11px;paint-order:stroke;stroke:#eef1f6;stroke-width:4px}
)";

// One row of the colour table. kind is the key that ColourOf looks up and also the end of the
// arrowhead's id ("head-next"); words is the legend's text.
struct Colour {
    const char* kind;
    const char* value;
    const char* words;
};
const Colour kColours[] = {{"next", "#2e8b57", "next screen"},
                           {"previous", "#2f6fd6", "previous screen"},
                           {"goto", "#e07b00", "go to a screen by name"},
                           {"end", "#8a3fd1", "at the end of a path or icon run"}};

const char* ColourOf(const Move& m) {
    // A move at the end of a run takes the "end" colour whatever its kind, so a path leading to
    // the next screen is purple and not green. The page builds the same key when it picks the
    // arrowhead.
    const std::string key = m.atEnd ? "end" : m.kind;
    for (const Colour& c : kColours)
        if (key == c.kind) return c.value;
    return "#555";
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
    std::string projectArg, outArg, rendererArg;
    // An option takes its value only if another argument follows. A trailing "-o" therefore falls
    // through to the branch for unknown options and ends in the usage message, as does a second
    // file name.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-o" && i + 1 < argc) {
            outArg = argv[++i];
        } else if (a == "--vdxrender" && i + 1 < argc) {
            rendererArg = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return Usage();
        } else if (projectArg.empty()) {
            projectArg = a;
        } else {
            return Usage();
        }
    }
    if (projectArg.empty() || outArg.empty()) return Usage();

    // Comes before the file is read, so that a non-empty hint is printed in place of the reader's
    // own error.
    if (const std::string hint = ProjectJsonHint(projectArg, "vdxmap"); !hint.empty()) {
        std::cerr << "vdxmap: " << hint << "\n";
        return 2;
    }
    ProjectReadResult read;
    std::string error;
    // A non-zero result is passed on as this program's exit code, so the reader decides between
    // the codes.
    if (const int code = projectcheck::ReadProjectFile(projectArg, read, error)) {
        std::cerr << "vdxmap: " << projectArg << ": " << error << "\n";
        return code;
    }
    // Refers into read, which therefore has to stay alive and unchanged until the page is built.
    const CAutorunDocRecord& doc = read.doc;
    projectcheck::Checker checker(doc, projectcheck::ProjectFolderOf(projectArg));
    checker.Run();

    const fs::path vdxrender =
        sibling::Find(rendererArg, sibling::Env("AUTORUN_VDXRENDER"), "vdxrender.exe", {"win64", "win32"}, argv[0]);
    std::error_code ec;
    // The error_code form keeps is_regular_file from throwing. An empty path and a path that is no
    // file get different messages, since the second usually means that a name given by the user is
    // wrong.
    if (vdxrender.empty() || !fs::is_regular_file(vdxrender, ec)) {
        std::cerr << "vdxmap: "
                  << (vdxrender.empty() ? "no vdxrender.exe found: " + sibling::BuildHint(argv[0]) + ";"
                                        : vdxrender.string() + " is no file;")
                  << " name it with --vdxrender PATH or $AUTORUN_VDXRENDER\n";
        return 2;
    }
    const std::vector<std::string> wine = sibling::WineCommand();
    // vdxrender draws each screen through a hidden window, which Wine makes on an X display.
    sibling::VirtualDisplay display;
    // display is declared outside the if so that it lives on through the Render calls; why is
    // needed only for the message.
    if (std::string why; !display.Ensure(why)) {
        std::cerr << "vdxmap: " << why << "\n";
        return 2;
    }

    // mkdtemp overwrites the six X's in place with the name it chose, so this must be a writable
    // array and not a pointer to a literal.
    char scratchName[] = "/tmp/vdxmap-XXXXXX";
    if (!mkdtemp(scratchName)) {
        std::cerr << "vdxmap: cannot make a scratch folder\n";
        return 2;
    }
    // Removes the scratch folder and its pictures on whichever return main takes from here on. The
    // error_code form of remove_all keeps a failed removal from throwing out of the destructor.
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(dir, e);
        }
    } cleanup{scratchName};

    const int n = int(doc.m_listScreens.size());
    const fs::path project = fs::absolute(projectArg, ec);
    std::vector<Shot> shots;
    bool allDrawn = true;
    for (int s = 0; s < n; ++s) {
        // A screen that failed is stored as well. Position s in shots must remain screen s, and
        // the loop goes on so that one bad screen does not cost the others their pictures.
        shots.push_back(Render(wine, vdxrender, project, s, cleanup.dir));
        if (!shots.back().ok) {
            allDrawn = false;
            std::cerr << "vdxmap: screen " << s << ": " << shots.back().error << "\n";
        }
    }

    // Moves between screens, and the findings by screen.
    std::vector<Move> moves;
    for (int s = 0; s < n; ++s) {
        const auto& objects = doc.m_listScreens[size_t(s)].m_listObjects;
        for (size_t i = 0; i < objects.size(); ++i) {
            const CGraphicObjectRecord& o = objects[i];
            if (!Listed(o)) continue;
            std::string kind;
            const int target = TargetOf(doc, s, o, kind);
            // A button that leads nowhere gets no arrow; its card still lists it.
            if (target < 0) continue;
            const bool atEnd = o.m_nKind != ObjectKind::Button;
            // Several buttons leading to the same screen give several moves; they are drawn side
            // by side and not merged. Routes and drawn arrows later keep pointers into this list,
            // so nothing may be added once routing has begun.
            moves.push_back({s, target, i, kind, atEnd, AnsiToUtf8(atEnd ? std::string() : o.m_strText)});
        }
    }
    // Keyed by screen, with -1 for findings about the project as a whole. It holds pointers into
    // the checker's list, which has to stay in place until the page is finished.
    std::map<int, std::vector<const projectcheck::Finding*>> findings;
    std::vector<bool> unreachable(size_t(n), false);
    for (const auto& f : checker.Findings()) {
        findings[f.screen].push_back(&f);
        // Recognised by the exact wording of the finding. If the checker's text changes, the
        // finding is still listed, but the card loses its mark and its outline.
        if (f.screen >= 0 && !f.object && f.problem == "no action leads to this screen") unreachable[size_t(f.screen)] = true;
    }

    // Geometry: the pictures in rows of kPerRow columns (the page fits a window kPageWidth wide), each scaled
    // to its column; between rows, bands whose lanes carry the arrows. An arrow between neighbours of a row
    // runs straight across their gap; any other leaves its screen downwards (forward) or upwards (backward)
    // into the band beside the row, runs along a lane of its own, down or up a gap between columns into the
    // band beside the target's row, and enters the target from below or above.
    int boxH = 120;
    std::vector<double> scale(size_t(n), 1.0);
    for (int s = 0; s < n; ++s) {
        if (!shots[size_t(s)].ok) continue;
        // Only shrinks: a picture narrower than the column keeps its size. One of 640 x 480 gets
        // 300 / 640 = 0.46875 and becomes 300 x 225, which raises the common row height from 120
        // to 225.
        scale[size_t(s)] = std::min(1.0, double(kColumn) / shots[size_t(s)].w);
        boxH = std::max(boxH, int(shots[size_t(s)].h * scale[size_t(s)] + 0.5));
    }
    // The outer max keeps this at 1 for a project without screens, since it is used as a divisor
    // below.
    const int perRow = std::max(1, std::min(n, kPerRow));
    // Rounds up: 7 screens at 3 a row give (7 + 2) / 3 = 3 rows.
    const int rows = std::max(1, (n + perRow - 1) / perRow);
    auto rowOf = [&](int s) { return s / perRow; };
    // With three to a row, screen 4 is in column 1 and starts at 40 + 1 * 390 = 430.
    auto colX = [&](int s) { return kMargin + (s % perRow) * (kColumn + kGap); };
    // Band b lies above row b (band `rows` below the last row); lanes are handed out per band.
    std::vector<int> lanes(size_t(rows) + 1, 0), gapLanes(size_t(perRow) + 1, 0);
    // The lanes one arrow has been given. exitBand -1 means a straight line between neighbours;
    // entryBand -1 with an exit band means that the target is in the same row and one lane serves
    // for leaving and entering.
    struct Route {
        const Move* m;
        int exitBand = -1, exitLane = 0, entryBand = -1, entryLane = 0, gap = -1, gapLane = 0, parallel = 0;
    };
    std::vector<Route> routes;
    std::map<std::pair<int, int>, int> parallel;
    for (const Move& m : moves) {
        Route r{&m};
        // Counts earlier moves with the same start and target, so that each is shifted a little
        // from the last. The pair is ordered: 0 to 1 and 1 to 0 are counted apart.
        r.parallel = parallel[{m.from, m.to}]++;
        const bool forward = m.to > m.from;
        const bool neighbours = std::abs(m.to - m.from) == 1 && rowOf(m.to) == rowOf(m.from);
        if (!neighbours) {
            // Band numbers follow the rows: band r is above row r and band r + 1 below it. With
            // three to a row, a move from 1 to 5 leaves row 0 through band 1 and enters row 1
            // through band 1 as well, on a second lane. A move to the same screen loops through
            // the band above it.
            r.exitBand = m.from == m.to ? rowOf(m.from) : rowOf(m.from) + (forward ? 1 : 0);
            r.exitLane = lanes[size_t(r.exitBand)]++;
            if (rowOf(m.to) != rowOf(m.from)) {
                r.entryBand = rowOf(m.to) + (forward ? 0 : 1);
                r.entryLane = lanes[size_t(r.entryBand)]++;
                r.gap = m.to % perRow;  // the gap left of the target's column
                r.gapLane = gapLanes[size_t(r.gap)]++;
            }
        }
        routes.push_back(r);
    }
    constexpr int kLane = 12;
    std::vector<int> bandTop(static_cast<size_t>(rows) + 1), rowTop(static_cast<size_t>(rows));
    int y = 0;
    // Runs after all lanes have been handed out, since a band grows with them. The inner minimum
    // of 48 holds up to two lanes; three need 24 + 12 * 3 = 60. The least height of 24 still
    // leaves room for the captions, which stand 20 pixels above the pictures.
    for (int b = 0; b <= rows; ++b) {
        bandTop[size_t(b)] = y;
        y += std::max(b == 0 || b == rows ? 24 : 48, 24 + kLane * lanes[size_t(b)]);
        if (b < rows) rowTop[size_t(b)] = y, y += boxH;
    }
    const int boardH = y;
    const int width = 2 * kMargin + perRow * kColumn + (perRow - 1) * kGap;
    // The first lane is 14 pixels below the top of its band and the others follow 12 apart,
    // matching the kLane allowance in the band's height.
    auto laneY = [&](int band, int lane) { return bandTop[size_t(band)] + 14 + kLane * lane; };
    // The gap left of column `gap`; left of the first column, the page's margin.
    auto gapX = [&](int gap, int lane) {
        // Spreads five lanes over 36 pixels around the middle of the gap: gap 1 runs from 340 to
        // 430, and its lanes stand at 367 to 403. In the margin they stand at 6 to 30. The modulo
        // keeps higher lanes inside the gap by starting again, so lane 5 has the same x as lane 0.
        return gap == 0 ? 6.0 + 6 * (lane % 5) : kMargin + gap * (kColumn + kGap) - kGap / 2.0 - 18 + 9 * (lane % 5);
    };
    // A finished arrow: d is the SVG path data, and lx, ly the middle of its label's baseline.
    struct Drawn {
        const Move* m;
        std::string d;
        double lx, ly;
    };
    std::vector<Drawn> drawn;
    for (const Route& r : routes) {
        const Move& m = *r.m;
        const bool forward = m.to > m.from;
        std::ostringstream d;
        if (r.exitBand < 0) {
            // Straight across the gap: forward arrows above the row's middle, backward ones below it.
            const double yy = rowTop[size_t(rowOf(m.from))] + boxH / 2.0 + (forward ? -14.0 - 12.0 * r.parallel : 14.0 + 12.0 * r.parallel);
            // Starts 6 pixels outside one column and stops 8 short of the other, which leaves
            // space for the arrowhead. From screen 0 to 1 that is x 346 to 422; the way back runs
            // from 424 to 348, lower down.
            const double x1 = forward ? colX(m.from) + kColumn + 6 : colX(m.from) - 6;
            const double x2 = forward ? colX(m.to) - 8 : colX(m.to) + kColumn + 8;
            d << "M" << x1 << "," << yy << " L" << x2 << "," << yy;
            drawn.push_back({&m, d.str(), (x1 + x2) / 2, yy - 4});
            continue;
        }
        // Leaves below (forward) or above (backward, and a screen's move to itself) its picture.
        const bool down = forward;
        // Exits and entries are set on opposite sides of the picture's middle, so an arrow leaving
        // and one arriving at the same edge do not cover each other.
        const double x1 = colX(m.from) + kColumn / 2.0 + (down ? 20 : -20) + 6 * r.parallel;
        const double y1 = down ? rowTop[size_t(rowOf(m.from))] + boxH : rowTop[size_t(rowOf(m.from))];
        const double lane1 = laneY(r.exitBand, r.exitLane);
        // The extra -60 applies to a screen's move to itself: it leaves at 20 left of the middle
        // and returns at 40 left of it, a loop 20 pixels wide beside the place where other arrows
        // arrive.
        const double x2 = colX(m.to) + kColumn / 2.0 + (down ? -20 : 20) + (m.from == m.to ? -60 : 0) + 6 * r.parallel;
        double labelX = (x1 + x2) / 2, labelY = lane1 - 3;
        d << "M" << x1 << "," << y1 << " L" << x1 << "," << lane1;
        double enterY;
        if (r.entryBand < 0) {
            d << " L" << x2 << "," << lane1;
            // Within a row the arrow comes back to the edge it left by: below for a forward move,
            // above for a backward one.
            enterY = down ? rowTop[size_t(rowOf(m.to))] + boxH + 2 : rowTop[size_t(rowOf(m.to))] - 2;
        } else {
            // Down or up through the gap, so the line does not cross the pictures. If 1 to 5 is
            // the only move among six screens with rows 120 high, the path is M600,144 L600,158
            // L757,158 L757,170 L950,170 L950,190: out below screen 1, along lane 0, down gap 2,
            // along lane 1 and into screen 5 from above.
            const double gx = gapX(r.gap, r.gapLane);
            const double lane2 = laneY(r.entryBand, r.entryLane);
            d << " L" << gx << "," << lane1 << " L" << gx << "," << lane2 << " L" << x2 << "," << lane2;
            labelX = (x1 + gx) / 2;
            // Opposite to the case within a row: a forward move reaches the lower row from above,
            // a backward one reaches the higher row from below. This has to agree with the choice
            // of entryBand.
            enterY = down ? rowTop[size_t(rowOf(m.to))] - 2 : rowTop[size_t(rowOf(m.to))] + boxH + 2;
        }
        d << " L" << x2 << "," << enterY;
        drawn.push_back({&m, d.str(), labelX, labelY});
    }

    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>"
         << Html(fs::path(projectArg).filename().string()) << " — screen map</title>\n"
         << "<link rel=\"icon\" href=\"data:,\">\n<style>" << kStyle << "</style></head>\n<body>\n<header><h1>"
         << Html(fs::path(projectArg).filename().string()) << "</h1><p>"
         << projectcheck::Count(size_t(n), "screen", "screens") << ", "
         << projectcheck::Count(moves.size(), "move", "moves") << " between them, "
         << projectcheck::Count(checker.Findings().size(), "finding", "findings") << "</p>";
    // Tested with count, because operator[] would add an empty entry and the header would get an
    // empty list.
    if (findings.count(-1)) {
        page << "<ul class=\"findings\">";
        for (const auto* f : findings[-1])
            page << "<li class=\"" << FindingClass(*f) << "\" data-screen=\"-1\">" << Html(f->problem) << "</li>";
        page << "</ul>";
    }
    page << "</header>\n<div class=\"legend\">";
    for (const Colour& c : kColours) page << "<span style=\"--c:" << c.value << "\">" << c.words << "</span>";
    page << "<span style=\"--c:#ff9d00\">numbered: the screen's buttons</span></div>\n";

    // Sized in pixels like the arrows' coordinates, with pictures and SVG both placed from its top
    // left corner, so one set of numbers serves for both.
    page << "<div class=\"board\" style=\"width:" << width << "px;height:" << boardH << "px\">\n";
    for (int s = 0; s < n; ++s) {
        const Shot& shot = shots[size_t(s)];
        page << "<div class=\"shot\" style=\"left:" << colX(s) << "px;top:" << rowTop[size_t(rowOf(s))]
             << "px;width:" << kColumn << "px;height:" << boxH << "px\"><span class=\"caption\">"
             << ScreenLabel(doc, s) << "</span>";
        // Takes the picture's place in the same box, so the arrows to and from this screen still
        // end where they should. The card below is written as usual.
        if (!shot.ok) {
            page << "<div class=\"missing\" data-screen=\"" << s << "\">screen " << s << " could not be drawn: "
                 << Html(shot.error) << "</div></div>\n";
            continue;
        }
        // The same factor that went into boxH, so the scaled picture is no higher than its box.
        const double f = scale[size_t(s)];
        const int w = int(shot.w * f + 0.5), h = int(shot.h * f + 0.5);
        page << "<div class=\"frame\" style=\"width:" << w << "px;height:" << h << "px\">"
             << "<img class=\"screen-picture\" data-screen=\"" << s << "\" width=\"" << w << "\" height=\"" << h
             << "\" alt=\"screen " << s << "\" src=\"data:image/png;base64," << Base64(shot.png) << "\">";
        int number = 0;
        const auto& objects = doc.m_listScreens[size_t(s)].m_listObjects;
        for (size_t i = 0; i < objects.size(); ++i) {
            const CGraphicObjectRecord& o = objects[i];
            if (!Listed(o)) continue;
            // Counted before paths and icons are skipped: they have no box on the picture but do
            // take a number in the card's list. With button, path, button, the boxes read 1 and 3,
            // as the list does.
            ++number;
            if (o.m_nKind != ObjectKind::Button) continue;
            // Where the player puts the button: its points, not the stored bounds' right and bottom.
            const Rect r = BoundsAtOpen(o);
            // data-box keeps the project's own coordinates, while the style holds them scaled to
            // the shrunken picture. At a scale of 0.46875, a left edge of 100 is placed at 46.
            page << "<div class=\"hot\" data-object=\"" << i << "\" data-box=\"" << r.left << "," << r.top << ","
                 << r.right << "," << r.bottom << "\" style=\"left:" << int(r.left * f) << "px;top:"
                 << int(r.top * f) << "px;width:" << int((r.right - r.left) * f) << "px;height:"
                 << int((r.bottom - r.top) * f) << "px\"><b>" << number << "</b></div>";
        }
        page << "</div></div>\n";
    }

    // The arrows, in board coordinates.
    page << "<svg width=\"" << width << "\" height=\"" << boardH << "\" viewBox=\"0 0 " << width << " " << boardH
         << "\" aria-label=\"moves between screens\">\n<defs>";
    // One arrowhead per colour, since the marker is filled with a colour of its own and does not
    // take over the stroke of the line that uses it.
    for (const Colour& c : kColours)
        page << "<marker id=\"head-" << c.kind << "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" "
             << "markerHeight=\"7\" orient=\"auto-start-reverse\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" << c.value
             << "\"/></marker>";
    page << "</defs>\n";
    for (const Drawn& a : drawn) {
        const Move& m = *a.m;
        const std::string key = m.atEnd ? "end" : m.kind;
        // A button without text is labelled with the kind of its move, so the tooltip and the
        // label are not left empty.
        const std::string label = m.atEnd ? "path end" : m.label.empty() ? m.kind : m.label;
        page << "<g><title>screen " << m.from << " → screen " << m.to << ": " << Html(label) << "</title>"
             << "<path class=\"arrow\" data-from=\"" << m.from << "\" data-to=\"" << m.to << "\" data-kind=\""
             << m.kind << "\" data-at-end=\"" << (m.atEnd ? 1 : 0) << "\" data-object=\"" << m.object << "\" d=\""
             << a.d << "\" fill=\"none\" stroke=\"" << ColourOf(m) << "\" stroke-width=\"2\" stroke-linejoin=\"round\" marker-end=\"url(#head-"
             << key << ")\"/>";
        // The same test that chose a straight line during routing, turned round. Neighbours get no
        // printed label, only the tooltip, because their short arrow lies in a gap of 90 pixels.
        if (std::abs(m.to - m.from) != 1 || rowOf(m.to) != rowOf(m.from))
            page << "<text class=\"label\" x=\"" << a.lx << "\" y=\"" << a.ly << "\" text-anchor=\"middle\" fill=\""
                 << ColourOf(m) << "\">" << Html(label) << "</text>";
        page << "</g>\n";
    }
    page << "</svg>\n</div>\n";

    // One card per screen under its picture: the buttons and the findings.
    page << "<div class=\"cards\" style=\"grid-template-columns:repeat(" << perRow << "," << kColumn << "px)\">\n";
    std::ostringstream cards;
    for (int s = 0; s < n; ++s) {
        const CViewObjectRecord& screen = doc.m_listScreens[size_t(s)];
        cards << "<section class=\"card" << (unreachable[size_t(s)] ? " unreachable" : "") << "\" data-screen=\"" << s
              << "\"" << (unreachable[size_t(s)] ? " data-unreachable=\"1\"" : "") << "><h2><span class=\"n\">" << s << "</span>"
              << Text(screen.m_strName) << "</h2>";
        // Shows the picture's real size, not the size it has on the page.
        if (shots[size_t(s)].ok)
            cards << "<span class=\"tag\">" << shots[size_t(s)].w << " × " << shots[size_t(s)].h << "</span>";
        if (screen.m_nShape == 1) cards << "<span class=\"tag\">shaped</span>";
        if (unreachable[size_t(s)]) cards << "<span class=\"tag bad\">unreachable</span>";
        cards << "<ol>";
        const auto& objects = screen.m_listObjects;
        // One flag per finding of this screen, in the same order. findings[s] adds an empty list
        // for a screen that has none, so the loops below need no special case.
        std::vector<bool> shown(findings[s].size(), false);
        for (size_t i = 0; i < objects.size(); ++i) {
            const CGraphicObjectRecord& o = objects[i];
            if (!Listed(o)) continue;
            cards << "<li data-object=\"" << i << "\"><b>" << ObjectName(o) << "</b> <span class=\"what\">"
                  << ActionWords(doc, s, o) << "</span>";
            // -1 stands for a button without a pop-up.
            if (o.m_nKind == ObjectKind::Button && o.m_nPopupID != -1)
                cards << " <span class=\"tag\">pop-up " << o.m_nPopupID << "</span>";
            for (size_t k = 0; k < findings[s].size(); ++k) {
                const auto* f = findings[s][k];
                // Findings about this object are printed below it and marked as shown. Those about
                // the whole screen, or about an object that is not listed, stay unmarked and
                // follow at the end of the card.
                if (f->object && size_t(*f->object) == i) {
                    cards << "<div class=\"" << FindingClass(*f) << "\" data-screen=\"" << s << "\">"
                          << Html(f->problem) << "</div>";
                    shown[k] = true;
                }
            }
            cards << "</li>";
        }
        cards << "</ol>";
        bool any = false;
        for (size_t k = 0; k < findings[s].size(); ++k) {
            if (shown[k]) continue;
            const auto* f = findings[s][k];
            // Opens the list only at the first finding left over, so a card without any gets no
            // empty list; any also tells whether it has to be closed.
            if (!any) cards << "<ul class=\"findings\">";
            any = true;
            // A finding that names an object is preceded by its place, because here it no longer
            // stands below the object it concerns.
            cards << "<li class=\"" << FindingClass(*f) << "\" data-screen=\"" << s << "\">"
                  << (f->object ? Html(projectcheck::Where(doc, s, f->object)) + ": " : std::string())
                  << Html(f->problem) << "</li>";
        }
        if (any) cards << "</ul>";
        cards << "</section>\n";
    }
    page << cards.str() << "</div>\n</body></html>\n";

    const fs::path out = outArg;
    // Written beside the target and then renamed, so an earlier map stays whole if writing fails.
    // Being in the same folder keeps the rename within one file system.
    const fs::path temp = out.string() + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary);
        f << page.str();
        // Flushing here brings out errors that would otherwise stay hidden until the stream
        // closes, such as a full disk. It also catches a file that could not be opened. The
        // surrounding block closes the stream before the rename.
        if (!f.flush()) {
            std::cerr << "vdxmap: cannot write " << temp.string() << "\n";
            fs::remove(temp, ec);
            return 2;
        }
    }
    fs::rename(temp, out, ec);
    if (ec) {
        // The message has to come before the remove, which overwrites ec with its own result.
        std::cerr << "vdxmap: cannot write " << out.string() << ": " << ec.message() << "\n";
        fs::remove(temp, ec);
        return 2;
    }
    std::cout << out.string() << ": " << projectcheck::Count(size_t(n), "screen", "screens") << ", "
              << projectcheck::Count(moves.size(), "move", "moves") << ", "
              << projectcheck::Count(checker.Findings().size(), "finding", "findings") << "\n";
    return allDrawn ? 0 : 1;
}
