// Our own BMP decoder on arbitrary bytes.
#include "picture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    CheckDecoded(DecodeBmp(input), input);
    return 0;
}
