// What a program file's header says about the Windows that can start it: read from its first bytes, no Win32.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace actions {

enum class ProgramKind {
    NotProgram,  // no "MZ": no executable header at all
    Dos,         // an MS-DOS program (no newer header after the DOS one)
    Win16,       // a 16-bit Windows program ("NE" header)
    Pe,          // a Windows program of 32 or 64 bits ("PE" header, read whole)
    Cut,         // a "PE" header that the bytes end inside
};

// The PE header's machine values the player's Windows know.
inline constexpr uint16_t MACHINE_I386 = 0x014C;
inline constexpr uint16_t MACHINE_AMD64 = 0x8664;

struct ProgramHeader {
    ProgramKind kind = ProgramKind::NotProgram;
    // Pe only: the processor (MACHINE_...), 64-bit optional header (PE32+), and the oldest Windows version
    // its loader accepts (MajorSubsystemVersion.MinorSubsystemVersion: 4.0 for 95 and NT 4.0, 5.0 for 2000).
    uint16_t machine = 0;
    bool pe32Plus = false;
    uint16_t subsystemMajor = 0, subsystemMinor = 0;
};

// How many of a file's first bytes ReadProgramHeader is given: the headers of every real program lie well
// inside them.
inline constexpr size_t PROGRAM_HEADER_BYTES = 64 * 1024;

// Reads the headers from the start of a file (all of it, or its first PROGRAM_HEADER_BYTES).
ProgramHeader ReadProgramHeader(std::span<const uint8_t> bytes);

}  // namespace actions
