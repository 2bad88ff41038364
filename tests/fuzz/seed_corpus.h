// Seeds made by the project's own code, written at start-up into the corpus folder so that a run reaches
// every record without checked-in binaries.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Writes each seed as `<prefix><index>` into the first folder named on the command line (the one libFuzzer
// writes to), leaving files already there alone. Call from LLVMFuzzerInitialize; `makeSeeds` runs only when
// there is such a folder.
template <typename MakeSeeds>
void WriteSeedCorpus(int argc, char** argv, const char* prefix, MakeSeeds makeSeeds) {
    namespace fs = std::filesystem;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::error_code ec;
        if (arg[0] == '-' || !fs::is_directory(arg, ec)) continue;
        const std::vector<std::string> seeds = makeSeeds();
        for (size_t n = 0; n < seeds.size(); ++n) {
            const fs::path file = fs::path(arg) / (prefix + std::to_string(n));
            if (fs::exists(file, ec)) continue;
            std::ofstream(file, std::ios::binary).write(seeds[n].data(), std::streamsize(seeds[n].size()));
        }
        return;
    }
}
