// The running system's version: read once from the system, or set by a test.
#pragma once
#include "base/SystemCheck.h"

// The version the player acts on; the first call asks GetVersionEx.
const SystemVersion& RunningSystemVersion();

// Makes every later RunningSystemVersion() answer with `version` (tests of version-dependent paths).
void SetRunningSystemVersionForTest(const SystemVersion& version);
