// Doubles round the same on every build. The 32-bit Windows programs compute on the x87 unit (a Pentium of
// 1995 has no SSE2), whose registers hold 64-bit mantissas unless told otherwise: a path sample or a gradient
// band could then land one pixel off the 64-bit build's. The programs link the C runtime's start-up that sets
// 53-bit precision (cmake/Warnings.cmake); a thread that computes sets it on entry, as a new thread starts with
// whatever the system gives it.
#pragma once
#if defined(__i386__) && defined(_WIN32)
#include <float.h>
inline void UseDoublePrecision() { _control87(_PC_53, _MCW_PC); }
inline bool HasDoublePrecision() { return (_control87(0, 0) & _MCW_PC) == _PC_53; }
#else
inline void UseDoublePrecision() {}
inline bool HasDoublePrecision() { return true; }
#endif
