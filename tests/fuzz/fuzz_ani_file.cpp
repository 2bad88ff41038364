// The animated-cursor parser on arbitrary bytes: a file or a reason, never a crash; what it accepts
// keeps its invariants, and every frame's icon directory and image are taken apart safely too. Start-up writes
// seeds made by vdxani's writer into the corpus folder.
#include <cstdlib>

#include "picture_fuzz.h"
#include "picture_seeds.h"
#include "render/AniFile.h"
#include "seed_corpus.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_ani_", picture_seeds::AniSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AniFile ani;
    std::string error;
    if (!ParseAniFile(std::span<const uint8_t>(data, size), ani, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (ani.header.nFrames != ani.frames.size() || ani.rates.size() != ani.stepFrames.size()) std::abort();
    for (int f : ani.stepFrames)
        if (f != ANI_NO_FRAME && (f < 0 || size_t(f) >= ani.frames.size())) std::abort();
    if (ani.title.size() > 80 || ani.artist.size() > 20) std::abort();
    for (const auto& frame : ani.frames) {
        if (const auto dir = ParseIconDirectory(frame)) {
            if (BuildResourceDirectory(frame, *dir).size() != 6 + 14 * dir->entries.size()) std::abort();
        }
        CheckDecoded(DecodeIco(frame), frame);
    }
    return 0;
}
