// vdxrender [--exe PATH] [--at MS | --frames FPS SECONDS] [--hover ID | --pressed ID | --popup ID] PROJECT.VDX
//           INDEX OUT.png
// The publisher's vdxrender on this machine: runs the Windows vdxrender.exe (which draws with the player's own
// painting code) under Wine, with the same arguments, its file names given as Wine names them. vdxrender.exe is
// taken from --exe, $AUTORUN_VDXRENDER, the build trees beside this program or its checkout's newest release
// folder, as vdxmap takes it; Wine is $AUTORUN_WINE (default: wine). Without an X display, a virtual one (Xvfb) is started for
// the run and stopped after it.
// Exit codes: those of vdxrender.exe (0 written, 1 the screen cannot be drawn, 2 usage or system error).
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tools/RenderArgs.h"
#include "tools/SiblingPrograms.h"
#include "tools/ToolHelp.h"

namespace fs = std::filesystem;

namespace {

const std::string kHelp = std::string(
    "usage: vdxrender [--exe PATH] [--at MS | --frames FPS SECONDS] [--hover ID | --pressed ID | --popup ID]\n"
    "                 PROJECT.VDX INDEX OUT.png\n") + kRenderOptionsHelp +
    "  --exe PATH           the vdxrender.exe to run (default: $AUTORUN_VDXRENDER, else build/win64|win32/bin\n"
    "                       beside this program's build tree, which `bash scripts/build.sh` makes, else the\n"
    "                       newest release/VERSION of its checkout)\n"
    "\n"
    "Runs vdxrender.exe under Wine ($AUTORUN_WINE, default wine), in a virtual display (Xvfb) when there is no\n"
    "display. Media the screen cannot show are listed on stderr. Exit 0 written, 1 not drawn, 2 usage error.\n"
    "\n"
    "example: vdxrender disc/MYDISC.VDX 0 welcome.png\n"
    "         vdxrender --frames 10 2.5 --hover 1 disc/MYDISC.VDX 3 motion.png\n";

int Fail(const std::string& text) {
    std::cerr << "vdxrender: " << text << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (PrintHelpIfAsked(argc, argv, kHelp.c_str())) return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string exeArg;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--exe") continue;
        if (i + 1 >= args.size()) return Fail("--exe takes the path of vdxrender.exe");
        exeArg = args[i + 1];
        args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
        break;
    }
    const RenderArgsResult parsed = ParseRenderArgs(args);
    if (!parsed.args) return Fail(parsed.error + "\n(vdxrender --help shows every option and an example)");
    const RenderArgs& r = *parsed.args;
    if (const std::string hint = ProjectJsonHint(r.project, "vdxrender"); !hint.empty()) return Fail(hint);
    std::error_code ec;
    if (!fs::is_regular_file(r.project, ec)) return Fail("cannot open " + r.project + ": no such file");

    const fs::path exe =
        sibling::Find(exeArg, sibling::Env("AUTORUN_VDXRENDER"), "vdxrender.exe", {"win64", "win32"}, argv[0]);
    if (exe.empty() || !fs::is_regular_file(exe, ec))
        return Fail((exe.empty() ? "no vdxrender.exe found: " + sibling::BuildHint(argv[0]) + ";"
                                 : exe.string() + " is no file;") +
                    " name it with --exe PATH or $AUTORUN_VDXRENDER");

    // The same arguments, with the two file names as the Windows program sees them.
    std::vector<std::string> cmd = sibling::WineCommand();
    cmd.push_back(exe.string());
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hover" || args[i] == "--pressed" || args[i] == "--popup" || args[i] == "--at") {
            cmd.insert(cmd.end(), {args[i], args[i + 1]});
            ++i;
        } else if (args[i] == "--frames") {
            cmd.insert(cmd.end(), {args[i], args[i + 1], args[i + 2]});
            i += 2;
        }
    }
    cmd.insert(cmd.end(), {sibling::WinePath(r.project), std::to_string(r.index), sibling::WinePath(r.out)});

    sibling::VirtualDisplay display;
    std::string error;
    if (!display.Ensure(error)) return Fail(error);
    const int code = sibling::Run(cmd);
    if (code < 0) return Fail("cannot run " + cmd[0] + " (is Wine installed? $AUTORUN_WINE names another)");
    return code;
}
