/*
 * Maps a Windows version to a project's bit, tests that bit against the allowed set, and words the
 * refusal. SystemBitFor makes the decision that SystemAllowed rests on; the names come from one
 * table, whose order is also the order of the list in the refusal.
 */
#include "base/SystemCheck.h"

#include "base/TextFormat.h"

namespace {
struct SystemEntry {
    uint32_t bit;
    std::string_view name;      // first sentence
    std::string_view listName;  // list of allowed systems
};
constexpr SystemEntry kSystems[] = {
    {SYSTEM_WIN95, "Windows 95", "Windows 95;"},
    {SYSTEM_WIN98, "Windows 98", "Windows 98;"},
    {SYSTEM_WINME, "Windows Me", "Windows Me;"},
    {SYSTEM_NT351, "Windows NT 3.51", "Windows NT 3.51;"},
    {SYSTEM_NT40, "Windows NT 4.0", "Windows NT 4.0;"},
    {SYSTEM_WIN2000, "Windows 2000", "Windows 2000;"},
    {SYSTEM_WINXP, "Windows XP", "Windows XP"},
};

}  // namespace

// The platform is consulted only for 4.0, which Windows 95 and NT 4.0 share. Any 3.x counts as NT
// 3.51, and major versions from 6 on have no bit.
std::optional<uint32_t> SystemBitFor(const SystemVersion& v) {
    switch (v.major) {
    case 3: return SYSTEM_NT351;
    case 4:
        if (v.minor == 0) {
            if (v.platformId == 1) return SYSTEM_WIN95;
            if (v.platformId == 2) return SYSTEM_NT40;
            return std::nullopt;
        }
        if (v.minor == 10) return SYSTEM_WIN98;
        if (v.minor == 90) return SYSTEM_WINME;
        return std::nullopt;
    case 5:
        if (v.minor == 0) return SYSTEM_WIN2000;
        if (v.minor == 1) return SYSTEM_WINXP;
        return std::nullopt;
    default: return std::nullopt;
    }
}

bool SystemAllowed(const SystemVersion& version, uint32_t systems) {
    auto bit = SystemBitFor(version);
    // An empty set refuses every system that has a bit, while one without a bit still passes.
    return !bit || (systems & 0xFF & *bit) != 0;
}

std::string_view SystemName(uint32_t bit) {
    for (const auto& s : kSystems)
        if (s.bit == bit) return s.name;
    return {};
}

std::string ComposeSystemRefusal(std::string_view format, std::string_view projectMessage, uint32_t runningBit,
                                 uint32_t systems) {
    if (!projectMessage.empty()) return std::string(projectMessage);
    std::string text = FormatStrings(format, {SystemName(runningBit)});
    for (const auto& s : kSystems)
        if (systems & 0xFF & s.bit) text += s.listName;
    // Every list name but the last in the table brings its own semicolon. Set 0x03 gives "Windows
    // 95;Windows 98;", which ends as "Windows 95;Windows 98."; set 0x60 ends in "Windows XP" and
    // only gains the full stop.
    if (!text.empty() && text.back() == ';') text.pop_back();
    if (!text.empty()) text += '.';
    return text;
}

bool SystemHasMsimg32(const SystemVersion& v) { return (v.major == 4 && v.minor > 0) || v.major >= 5; }
