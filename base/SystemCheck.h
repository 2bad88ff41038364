// Which Windows versions a project allows, and the refusal shown on any other.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum SystemBit : uint32_t {
    SYSTEM_WIN95 = 0x01,
    SYSTEM_WIN98 = 0x02,
    SYSTEM_WINME = 0x04,
    SYSTEM_NT351 = 0x08,
    SYSTEM_NT40 = 0x10,
    SYSTEM_WIN2000 = 0x20,
    SYSTEM_WINXP = 0x40,
};

// The running system as the version query reports it.
struct SystemVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t platformId = 0;  // 1 = Windows 9x family, 2 = NT family
};

// The project's bit for a system; none for systems the project cannot restrict (always allowed).
std::optional<uint32_t> SystemBitFor(const SystemVersion& version);

// True when a project with this system set may run on the given version.
bool SystemAllowed(const SystemVersion& version, uint32_t systems);

// Name of a system bit in the refusal's first sentence ("Windows XP"); empty for an unknown bit.
std::string_view SystemName(uint32_t bit);

// Composes the refusal. `projectMessage` (the project's own text) wins when not empty; otherwise
// `format` (string 32384 in the user's language, one "%s") gets the running system's name and the list
// of the allowed systems is appended.
std::string ComposeSystemRefusal(std::string_view format, std::string_view projectMessage, uint32_t runningBit,
                                 uint32_t systems);

// The system that loads MSIMG32.DLL: 98/Me (4.x with x > 0) and every version from 5 on.
bool SystemHasMsimg32(const SystemVersion& version);
