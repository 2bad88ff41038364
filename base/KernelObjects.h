// Named kernel objects that belong to one owner only, and a semaphore's unit held for a scope.
#pragma once
#include <windows.h>

#include <string>
#include <utility>

#include "base/Handles.h"

// A semaphore or manual-reset event under `name`, or, when that name is already taken (by another
// program's object of any type), an unnamed one: an object found under a name is never shared by mistake.
// Null only when the system cannot make one at all.
UniqueKernelHandle CreateOwnSemaphore(const std::string& name, LONG initial, LONG maximum);
UniqueKernelHandle CreateOwnEvent(const std::string& name);

// The single-instance claim: creates the semaphore `name` (count 1, maximum 1) in one call, so that of two
// starts at the same moment exactly one wins. `othersRunning` is set when the name already existed; the
// returned handle is then null. An empty name gives an unnamed semaphore, which never meets another.
UniqueKernelHandle ClaimInstance(const std::string& name, bool& othersRunning);

// One unit of a semaphore, held from the moment it is obtained and given back exactly once, on every path
// out of the holder's scope (an exception on the way included). Empty when it was not obtained.
class SemaphoreTurn {
public:
    SemaphoreTurn() noexcept = default;
    // Tries `semaphore` without waiting.
    static SemaphoreTurn Try(HANDLE semaphore) noexcept;
    // Waits for `semaphore`, or, when `stop` (may be null) is signalled first, obtains nothing.
    static SemaphoreTurn WaitUnlessStopped(HANDLE semaphore, HANDLE stop) noexcept;

    SemaphoreTurn(SemaphoreTurn&& o) noexcept : m_semaphore(std::exchange(o.m_semaphore, nullptr)) {}
    SemaphoreTurn& operator=(SemaphoreTurn&& o) noexcept {
        if (this != &o) {
            Release();
            m_semaphore = std::exchange(o.m_semaphore, nullptr);
        }
        return *this;
    }
    SemaphoreTurn(const SemaphoreTurn&) = delete;
    SemaphoreTurn& operator=(const SemaphoreTurn&) = delete;
    ~SemaphoreTurn() { Release(); }

    explicit operator bool() const noexcept { return m_semaphore != nullptr; }
    // Gives the unit back now (nothing when none is held).
    void Release() noexcept {
        if (HANDLE s = std::exchange(m_semaphore, nullptr)) ReleaseSemaphore(s, 1, nullptr);
    }

private:
    explicit SemaphoreTurn(HANDLE held) noexcept : m_semaphore(held) {}
    HANDLE m_semaphore = nullptr;
};
