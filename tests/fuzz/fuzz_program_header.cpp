// The header of a program an action starts, as the publisher's check reads it: any bytes give one of the kinds
// and read nothing outside them (AddressSanitizer), and a kind is only given for the bytes that make it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actions/ProgramHeader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's size, so that a read past its end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    const actions::ProgramHeader h = actions::ReadProgramHeader(bytes);
    const bool mz = size >= 2 && data[0] == 'M' && data[1] == 'Z';
    if ((h.kind == actions::ProgramKind::NotProgram) == mz) std::abort();
    if (h.kind != actions::ProgramKind::Pe && (h.machine || h.pe32Plus || h.subsystemMajor || h.subsystemMinor))
        std::abort();
    if (h.kind == actions::ProgramKind::Pe || h.kind == actions::ProgramKind::Cut) {
        uint32_t at;
        std::memcpy(&at, data + 0x3C, 4);  // little-endian hosts only, as the fuzzers run
        if (std::memcmp(data + at, "PE\0\0", 4) != 0) std::abort();
    }
    return 0;
}
