// Our own PCX decoder on arbitrary bytes, through the player's choice of decoder by type. Start-up writes small
// seeds of each layout (tests/fuzz/picture_seeds.h) into the corpus folder.
#include "picture_fuzz.h"
#include "picture_seeds.h"
#include "seed_corpus.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_pcx_", picture_seeds::PcxSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const PictureResult r = DecodePicture(PICTURE_PCX, input);
    CheckDecoded(r, input);
    return 0;
}
