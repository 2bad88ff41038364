// Prints the random-path table's digests (tests/core/spline_table.h) as computed by this build: on the main
// thread and on a worker thread started as the animation workers are, whose entry sets the precision the
// same way (the table's first kWorkerPaths paths: the emulated machine computes slowly). The 32-bit and 64-bit
// programs' outputs must be the same, line for line.
//   spline_table.exe            one line per path ("INDEX DIGEST"), then "table DIGEST", "gradients DIGEST" (the
//                               random gradient table's) and "worker DIGEST"
#include <windows.h>

#include <process.h>

#include <cinttypes>
#include <cstdio>

#include "base/FloatPrecision.h"
#include "tests/core/gradient_table.h"
#include "tests/core/spline_table.h"

namespace {

constexpr int kWorkerPaths = 500;

unsigned __stdcall Worker(void* result) {
    UseDoublePrecision();
    *static_cast<uint64_t*>(result) = spline_table::TableDigest(nullptr, kWorkerPaths);
    return 0;
}

}  // namespace

int main() {
    std::printf("precision %s\n", HasDoublePrecision() ? "53" : "other");
    std::vector<uint64_t> paths;
    const uint64_t table = spline_table::TableDigest(&paths);
    for (size_t i = 0; i < paths.size(); ++i) std::printf("%u %016" PRIx64 "\n", unsigned(i), paths[i]);
    std::printf("table %016" PRIx64 "\n", table);
    std::printf("gradients %016" PRIx64 "\n", gradient_table::TableDigest());
    uint64_t worker = 0;
    const uintptr_t thread = _beginthreadex(nullptr, 0, Worker, &worker, 0, nullptr);
    if (!thread) return 2;
    WaitForSingleObject(reinterpret_cast<HANDLE>(thread), INFINITE);
    CloseHandle(reinterpret_cast<HANDLE>(thread));
    std::printf("worker %016" PRIx64 "\n", worker);
    return 0;
}
