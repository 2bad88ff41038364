/*
 * Keeps one version record for the process, queried on first use; the test setter overwrites that
 * same record, so references handed out earlier show the new values.
 */
#include "base/RunningSystem.h"

#include <windows.h>

namespace {
SystemVersion QuerySystemVersion() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);  // 148 bytes
    SystemVersion v;
    // A failed query leaves zeros, for which SystemBitFor finds no bit.
    if (GetVersionExA(&info)) v = {info.dwMajorVersion, info.dwMinorVersion, info.dwPlatformId};
    return v;
}

SystemVersion& Current() {
    static SystemVersion version = QuerySystemVersion();
    return version;
}
}  // namespace

const SystemVersion& RunningSystemVersion() { return Current(); }

void SetRunningSystemVersionForTest(const SystemVersion& version) { Current() = version; }
