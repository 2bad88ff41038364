// The cursor a file gives.
#pragma once
#include <windows.h>

#include <string>

#include "base/Handles.h"

// The cursor of a .cur file (32 x 32, default size); null for any other file, a missing one or one that
// does not load.
UniqueCursor LoadCursorFile(const std::string& file);
