// Picture fixtures for the decoder tests: made once per build tree by make_pictures.sh (ImageMagick),
// in a folder named after the script's contents so that a changed script makes them again.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "render/PackedDib.h"

namespace picture_fixtures {

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

inline const std::filesystem::path& Dir() {
    static const std::filesystem::path dir = [] {
        namespace fs = std::filesystem;
        const fs::path script = fs::path(AUTORUN_FIXTURES) / "pictures" / "make_pictures.sh";
        std::ifstream in(script);
        std::stringstream text;
        text << in.rdbuf();
        char tag[32];
        std::snprintf(tag, sizeof tag, "%016zx", std::hash<std::string>{}(text.str()));
        const fs::path final = fs::path(AUTORUN_TOOLS_DIR).parent_path() / "test-pictures" / tag;
        if (fs::exists(final / "done")) return final;
        // Several test processes may start at once: each writes its own folder and the first rename wins.
        const fs::path temp = final.string() + ".tmp" + std::to_string(getpid());
        fs::remove_all(temp);
        fs::create_directories(temp);
        const std::string cmd = "bash '" + script.string() + "' '" + temp.string() + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return fs::path();
        std::ofstream(temp / "done") << "ok";
        std::error_code ec;
        fs::rename(temp, final, ec);
        if (ec) fs::remove_all(temp);
        return final;
    }();
    return dir;
}

inline std::string Path(const char* name) { return (Dir() / name).string(); }

// A 24-bit picture in memory, each pixel given by a function of (x, y) returning 0x00BBGGRR.
template <typename F>
PackedDib MakeDib(int w, int h, F colour) {
    PackedDib dib = PackedDib::Create(w, h, 24, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = dib.row(y) + 3 * x;
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    return dib;
}

}  // namespace picture_fixtures
