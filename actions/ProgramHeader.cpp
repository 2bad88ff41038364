#include "actions/ProgramHeader.h"

namespace actions {

namespace {

uint16_t Word(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t Dword(std::span<const uint8_t> b, size_t at) { return uint32_t(Word(b, at)) | uint32_t(Word(b, at + 2)) << 16; }

}  // namespace

ProgramHeader ReadProgramHeader(std::span<const uint8_t> b) {
    ProgramHeader h;
    if (b.size() < 2 || b[0] != 'M' || b[1] != 'Z') return h;
    h.kind = ProgramKind::Dos;
    // The newer header's offset lies at 0x3C of the DOS header; a DOS program has none, or one that points
    // nowhere.
    constexpr size_t kNewHeaderOffset = 0x3C;
    if (b.size() < kNewHeaderOffset + 4) return h;
    const uint32_t at = Dword(b, kNewHeaderOffset);
    if (at < kNewHeaderOffset + 4 || at > b.size() || b.size() - at < 2) return h;
    if (b[at] == 'N' && b[at + 1] == 'E') {
        h.kind = ProgramKind::Win16;
        return h;
    }
    if (b.size() - at < 4 || b[at] != 'P' || b[at + 1] != 'E' || b[at + 2] != 0 || b[at + 3] != 0) return h;
    // "PE\0\0", the file header (20 bytes: the machine first), then the optional header: its magic, and the
    // subsystem version at 48 (the same place in both forms); 52 bytes of it are needed.
    h.kind = ProgramKind::Cut;
    const size_t file = size_t(at) + 4, optional = file + 20;
    if (b.size() - file < 20 + 52) return h;
    const uint16_t magic = Word(b, optional);
    if (magic != 0x10B && magic != 0x20B) return h;
    h.kind = ProgramKind::Pe;
    h.machine = Word(b, file);
    h.pe32Plus = magic == 0x20B;
    h.subsystemMajor = Word(b, optional + 48);
    h.subsystemMinor = Word(b, optional + 50);
    return h;
}

}  // namespace actions
