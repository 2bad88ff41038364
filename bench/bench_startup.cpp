// bench_startup PLAYER.EXE PROJECT.VDX MINIMAL.EXE [RUNS]
// Time from process start to the first screen painted, for the player (on a project whose first screen is
// a plain 0x336699 window titled "bench") and for a minimal Win32 window program painting the same colour,
// under the same system. "Painted" = the window's centre pixel on the desktop has that colour. Prints the
// medians and their ratio; never fails on speed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchCommon.h"

using bench::Median;
using bench::Seconds;

namespace {

// Seconds from CreateProcess to the painted window, or a negative value after 30 s.
double TimeToPaint(const std::string& commandLine) {
    bench::Process process;  // ended at the return
    const double t0 = Seconds();
    if (!process.Start(commandLine)) return -1;
    double result = -1;
    HDC screen = GetDC(nullptr);
    while (Seconds() - t0 < 30) {
        HWND wnd = FindWindowA(nullptr, "bench");
        RECT rc;
        if (wnd && IsWindowVisible(wnd) && GetWindowRect(wnd, &rc) &&
            GetPixel(screen, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2) == RGB(0x99, 0x66, 0x33)) {
            result = Seconds() - t0;
            break;
        }
        Sleep(1);
    }
    ReleaseDC(nullptr, screen);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_startup PLAYER.EXE PROJECT.VDX MINIMAL.EXE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 7;
    const std::string player = std::string("\"") + argv[1] + "\" " + argv[2];
    const std::string minimal = std::string("\"") + argv[3] + "\"";
    std::vector<double> tp, tm;
    for (int i = 0; i < runs; ++i) {  // interleaved, so that both see the same machine load
        const double a = TimeToPaint(minimal), b = TimeToPaint(player);
        if (a > 0) tm.push_back(a);
        if (b > 0) tp.push_back(b);
    }
    const double m = Median(tm), p = Median(tp);
    std::printf("start to first paint: minimal window %.1f ms, player %.1f ms (%zu/%d runs), ratio %.2f (target <= 1.3)\n",
                m * 1e3, p * 1e3, tp.size(), runs, m > 0 ? p / m : 0.0);
    return tp.empty() || tm.empty() ? 1 : 0;
}
