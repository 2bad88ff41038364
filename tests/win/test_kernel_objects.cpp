// The single-instance claim and the kernel objects a window keeps to itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/KernelObjects.h"

namespace {

// Starts at the same moment: of every round, exactly one claims the name and the others see it taken.
TEST(SingleInstance, OfSimultaneousStartsExactlyOneRuns) {
    constexpr int kRounds = 40, kStarts = 4;
    for (int round = 0; round < kRounds; ++round) {
        // The process id keeps two runs of the test program from meeting on a name, and the round
        // number keeps one round from meeting another.
        const std::string name = "claim_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(round);
        std::atomic<int> ready{0};
        std::vector<UniqueKernelHandle> claims(kStarts);
        // Elements are char because each thread writes its own through a pointer, which the packed
        // std::vector<bool> cannot give.
        std::vector<char> others(kStarts);
        struct Start {
            std::atomic<int>* ready;
            const std::string* name;
            UniqueKernelHandle* claim;
            char* other;
        };
        // CreateThread takes a plain function pointer, so the lambda captures nothing and gets its
        // data through Start.
        auto proc = [](LPVOID p) -> DWORD {
            auto* s = static_cast<Start*>(p);
            ++*s->ready;
            // Holds each thread until all four have counted themselves in, so that the claims
            // overlap.
            while (s->ready->load() < kStarts) {}
            bool taken = false;
            *s->claim = ClaimInstance(*s->name, taken);
            *s->other = taken;
            return 0;
        };
        // Win32 threads: the player's toolchain has no std::thread (see docs/old-windows.md).
        std::vector<Start> args(kStarts);
        std::vector<UniqueKernelHandle> threads;
        for (int i = 0; i < kStarts; ++i) {
            args[i] = Start{&ready, &name, &claims[i], &others[i]};
            threads.emplace_back(CreateThread(nullptr, 0, proc, &args[i], 0, nullptr));
            ASSERT_TRUE(threads.back());
        }
        // After these waits the plain claims and flags can be read without a lock. The winner's
        // handle stays in claims until the round ends, so a late thread still finds the name
        // taken.
        for (auto& t : threads) WaitForSingleObject(t.get(), INFINITE);
        int winners = 0;
        for (int i = 0; i < kStarts; ++i) {
            winners += claims[i] ? 1 : 0;
            EXPECT_NE(bool(claims[i]), bool(others[i])) << "round " << round << ": a start neither ran nor gave way";
        }
        ASSERT_EQ(winners, 1) << "round " << round;
    }
}

TEST(SingleInstance, EmptyNameNeverMeetsAnother) {
    bool taken = true;
    // taken starts out true, so the check below shows that the call cleared it.
    UniqueKernelHandle a = ClaimInstance("", taken);
    EXPECT_TRUE(a && !taken);
    // The first claim is still held here.
    UniqueKernelHandle b = ClaimInstance("", taken);
    EXPECT_TRUE(b && !taken);
}

TEST(SingleInstance, GivesWayWhileTheFirstRunsAndNotAfter) {
    const std::string name = "again_" + std::to_string(GetCurrentProcessId());
    bool taken = false;
    UniqueKernelHandle first = ClaimInstance(name, taken);
    ASSERT_TRUE(first && !taken);
    EXPECT_FALSE(ClaimInstance(name, taken));
    EXPECT_TRUE(taken);
    first.reset();
    // taken is still true from the refused claim, so this call has to clear it.
    EXPECT_TRUE(ClaimInstance(name, taken));
    EXPECT_FALSE(taken);
}

}  // namespace
