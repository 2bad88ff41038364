// bench_response PLAYER.EXE PROJECT.VDX [PRESSES] [SOAK_PRESSES]
// The project (bench/run_input_bench.sh writes it) has two screens, "A" (0x336699) and "B" (0x993366),
// 320x240, centred, each with a 100x40 button at client (10, 10): A's goes to the next screen, B's to the
// previous one; on each a picture travels a looping path that starts with the screen, below the centre. A third
// screen, "C" (0x339966), shows nothing that moves (the runner measures the processor time there and on A).
// Figures, printed, never a failure:
//   response: a pointer press (SendInput) on the button -> the other screen's first paint (its centre pixel on
//             the desktop turns to its colour), median over PRESSES, against process start -> first paint of
//             screen B (median of 9 starts), in the same run;
//   soak:     SOAK_PRESSES presses back and forth: the player's GDI and USER object counts (GetGuiResources)
//             and its handle count (GetProcessHandleCount) before and after, and its memory (working set,
//             committed), which still tells a leak where the system answers the counts with 0.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCommon.h"

using bench::Median;
using bench::Seconds;

namespace {

const COLORREF kColour[2] = {RGB(0x99, 0x66, 0x33), RGB(0x66, 0x33, 0x99)};
const char* const kName[2] = {"A", "B"};

struct Player : bench::Process {
    bool Start(const std::string& exe, const std::string& project, int index) {
        return bench::Process::Start("\"" + exe + "\" " + project + " -" + std::to_string(index));
    }
};

// The window of screen `which` once its centre shows its colour, or null after `limit` seconds.
HWND WaitPainted(int which, double limit) {
    HDC screen = GetDC(nullptr);
    const double t0 = Seconds();
    HWND found = nullptr;
    while (Seconds() - t0 < limit) {
        HWND wnd = FindWindowA(nullptr, kName[which]);
        RECT rc;
        if (wnd && IsWindowVisible(wnd) && GetWindowRect(wnd, &rc) &&
            GetPixel(screen, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2) == kColour[which]) {
            found = wnd;
            break;
        }
        Sleep(0);
    }
    ReleaseDC(nullptr, screen);
    return found;
}

void Press(HWND wnd) {
    POINT pt{60, 30};
    ClientToScreen(wnd, &pt);
    SetCursorPos(pt.x, pt.y);
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

struct Counts {
    DWORD gdi, user, handles;
    SIZE_T workingSet, privateBytes;
};

Counts Measure(HANDLE process) {
    Counts c{GetGuiResources(process, GR_GDIOBJECTS), GetGuiResources(process, GR_USEROBJECTS), 0, 0, 0};
    if (!GetProcessHandleCount(process, &c.handles)) c.handles = 0;
    PROCESS_MEMORY_COUNTERS_EX m{};
    m.cb = sizeof m;
    if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) {
        c.workingSet = m.WorkingSetSize;
        c.privateBytes = m.PagefileUsage;
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_response PLAYER.EXE PROJECT.VDX [PRESSES] [SOAK_PRESSES]\n");
        return 2;
    }
    const std::string exe = argv[1], project = argv[2];
    const int presses = argc > 3 ? std::atoi(argv[3]) : 50;
    const int soak = argc > 4 ? std::atoi(argv[4]) : 1000;

    std::vector<double> starts;
    for (int i = 0; i < 9; ++i) {
        Player p;
        const double t0 = Seconds();
        if (!p.Start(exe, project, 1)) break;
        if (WaitPainted(1, 30)) starts.push_back(Seconds() - t0);
    }
    const double start = Median(starts);

    Player p;
    if (!p.Start(exe, project, 0) || !WaitPainted(0, 30)) {
        std::printf("the player did not show screen A\n");
        return 0;
    }
    std::vector<double> responses;
    int current = 0, misses = 0;
    for (int i = 0; i < presses; ++i) {
        HWND wnd = WaitPainted(current, 10);
        if (!wnd) break;
        Sleep(50);  // the window settles (hover highlight, sounds) before the timed press
        const double t0 = Seconds();
        Press(wnd);
        if (WaitPainted(1 - current, 10)) {
            responses.push_back(Seconds() - t0);
            current = 1 - current;
        } else {
            ++misses;
        }
    }
    const double response = Median(responses);
    std::printf("start-up to first paint of screen B: median %.1f ms over %zu starts\n", start * 1e3, starts.size());
    std::printf("press on Next/Previous to the other screen's first paint: median %.1f ms over %zu presses"
                " (%d without a change)\n", response * 1e3, responses.size(), misses);
    if (start > 0 && response > 0) std::printf("response / start-up: %.3f\n", response / start);

    // Soak: the counts after a first round trip (lazy one-time allocations done) and after the presses.
    const Counts before = Measure(p.pi.hProcess);
    int done = 0;
    for (int i = 0; i < soak; ++i) {
        HWND wnd = WaitPainted(current, 10);
        if (!wnd) break;
        Press(wnd);
        if (!WaitPainted(1 - current, 10)) break;
        current = 1 - current;
        ++done;
    }
    Sleep(500);
    const Counts after = Measure(p.pi.hProcess);
    std::printf("soak, %d of %d presses answered (screens changed with their paths running)%s\n", done, soak,
                done == soak ? "" : ": the player stopped answering");
    std::printf("soak, %d presses: GDI objects %lu -> %lu, USER objects %lu -> %lu, handles %lu -> %lu\n", done,
                before.gdi, after.gdi, before.user, after.user, before.handles, after.handles);
    if (!before.gdi && !after.gdi) std::printf("(GetGuiResources answers 0 under this system)\n");
    std::printf("soak, memory: working set %.1f -> %.1f MB, committed %.1f -> %.1f MB\n",
                double(before.workingSet) / 1048576.0, double(after.workingSet) / 1048576.0,
                double(before.privateBytes) / 1048576.0, double(after.privateBytes) / 1048576.0);
    return 0;
}
