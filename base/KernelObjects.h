// Named kernel objects that belong to one owner only.
#pragma once
#include <windows.h>

#include <string>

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
