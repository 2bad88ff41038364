/*
 * Creates semaphores and events that are never another program's object, and takes single units of
 * a semaphore. Both creators go through CreateOwn, which reads the last error straight after the
 * call to tell a new object from an opened one. ClaimInstance makes the same test but gives up
 * instead of falling back to an unnamed object.
 */
#include "base/KernelObjects.h"

namespace {

// `create(name)` with the name, then without when the name belonged to someone else.
template <class Create>
UniqueKernelHandle CreateOwn(const std::string& name, Create create) {
    // Opening an existing object also returns a valid handle, so only the last error tells;
    // clearing it keeps a stale value from deciding.
    SetLastError(ERROR_SUCCESS);
    UniqueKernelHandle named(create(name.empty() ? nullptr : name.c_str()));
    if (named && GetLastError() != ERROR_ALREADY_EXISTS) return named;
    // Also reached with a null handle, as when the name belongs to an object of another type.
    named.reset();
    return UniqueKernelHandle(create(nullptr));
}

}  // namespace

UniqueKernelHandle CreateOwnSemaphore(const std::string& name, LONG initial, LONG maximum) {
    return CreateOwn(name, [&](const char* n) { return CreateSemaphoreA(nullptr, initial, maximum, n); });
}

UniqueKernelHandle CreateOwnEvent(const std::string& name) {
    return CreateOwn(name, [](const char* n) { return CreateEventA(nullptr, TRUE, FALSE, n); });
}

UniqueKernelHandle ClaimInstance(const std::string& name, bool& othersRunning) {
    SetLastError(ERROR_SUCCESS);
    UniqueKernelHandle h(CreateSemaphoreA(nullptr, 1, 1, name.empty() ? nullptr : name.c_str()));
    othersRunning = h && GetLastError() == ERROR_ALREADY_EXISTS;
    if (othersRunning) h.reset();
    return h;
}

SemaphoreTurn SemaphoreTurn::Try(HANDLE semaphore) noexcept {
    // A zero timeout returns at once; a count of zero and a failed wait both give an empty turn.
    if (!semaphore || WaitForSingleObject(semaphore, 0) != WAIT_OBJECT_0) return SemaphoreTurn();
    return SemaphoreTurn(semaphore);
}

SemaphoreTurn SemaphoreTurn::WaitUnlessStopped(HANDLE semaphore, HANDLE stop) noexcept {
    if (!semaphore) return SemaphoreTurn();
    if (!stop) return WaitForSingleObject(semaphore, INFINITE) == WAIT_OBJECT_0 ? SemaphoreTurn(semaphore) : SemaphoreTurn();
    // The stop first: when both are signalled the wait reports the stop and takes nothing.
    HANDLE gate[2] = {stop, semaphore};
    return WaitForMultipleObjects(2, gate, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 ? SemaphoreTurn(semaphore)
                                                                                   : SemaphoreTurn();
}
