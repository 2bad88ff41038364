// Timing helpers the Windows benchmarks share: a monotonic clock in seconds, medians, round-robin timing of
// several steps, pumping the thread's messages, and a started player process.
#pragma once
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double Seconds() {
    static LARGE_INTEGER f{};
    if (!f.QuadPart) QueryPerformanceFrequency(&f);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(f.QuadPart);
}

// The median, or -1 for no value.
inline double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of `repeats` timings of each step, the steps run in turn within each repeat, so that every figure
// sees the same load of a shared machine. `untimed[k]`, when given, runs before each run of step k, untimed.
inline std::vector<double> RoundRobin(int repeats, const std::vector<std::function<void()>>& steps,
                                      const std::vector<std::function<void()>>& untimed = {}) {
    std::vector<std::vector<double>> t(steps.size());
    for (int i = 0; i < repeats; ++i)
        for (size_t k = 0; k < steps.size(); ++k) {
            if (k < untimed.size() && untimed[k]) untimed[k]();
            const double t0 = Seconds();
            steps[k]();
            t[k].push_back(Seconds() - t0);
        }
    std::vector<double> medians;
    for (auto& each : t) medians.push_back(Median(each));
    return medians;
}

inline void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// A program started with a command line, terminated and waited for at the end of the scope.
struct Process {
    PROCESS_INFORMATION pi{};
    bool Start(const std::string& commandLine) {
        STARTUPINFOA si{sizeof si};
        std::string cmd = commandLine;
        return CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi) != 0;
    }
    void Stop() {
        if (!pi.hProcess) return;
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 10000);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        pi = {};
    }
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Stop(); }
};

}  // namespace bench
