// GIF through our giflib path, as the player decodes it: any bytes give a picture or a reason. A picture is
// 8 bits on the logical screen grown to hold the first image (both read from the file here), and a file cut
// short gives no picture or the same one. Start-up writes small seeds made with giflib's writer (global and
// local colour tables, interlace, a transparent colour, an image placed inside a larger screen).
#include <gif_lib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "picture_fuzz.h"
#include "seed_corpus.h"

namespace {

uint16_t Le16At(std::span<const uint8_t> d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }

struct Layout {
    int64_t screenW = 0, screenH = 0, left = 0, top = 0, width = 0, height = 0;
};

// The logical screen and the first image descriptor, skipping the colour table and the extensions.
bool FindFirstImage(std::span<const uint8_t> d, Layout& l) {
    if (d.size() < 13) return false;
    l.screenW = Le16At(d, 6), l.screenH = Le16At(d, 8);
    size_t at = 13 + ((d[10] & 0x80) ? 3u << ((d[10] & 7) + 1) : 0);
    while (at < d.size()) {
        const uint8_t type = d[at++];
        if (type == 0x2C) {
            if (at + 9 > d.size()) return false;
            l.left = Le16At(d, at), l.top = Le16At(d, at + 2), l.width = Le16At(d, at + 4), l.height = Le16At(d, at + 6);
            return true;
        }
        if (type != 0x21 || at >= d.size()) return false;
        ++at;  // the extension's code, then its blocks up to an empty one
        while (at < d.size() && d[at] != 0) at += 1 + size_t(d[at]);
        ++at;
    }
    return false;
}

struct Seed {
    int screenW, screenH, left, top, w, h;
    bool interlace, localMap, transparent;
};

std::string WriteGif(const Seed& s) {
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, [](GifFileType* g, const GifByteType* d, int n) {
        static_cast<std::string*>(g->UserData)->append(reinterpret_cast<const char*>(d), size_t(n));
        return n;
    }, &err);
    if (!gif) return {};
    GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* global = GifMakeMapObject(4, colors);
    ColorMapObject* local = s.localMap ? GifMakeMapObject(2, colors + 2) : nullptr;
    EGifSetGifVersion(gif, s.transparent);
    EGifPutScreenDesc(gif, s.screenW, s.screenH, 2, 1, global);
    if (s.transparent) {
        const GifByteType control[4] = {1, 0, 0, 2};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, s.left, s.top, s.w, s.h, s.interlace, local);
    std::vector<GifPixelType> line(size_t(s.w));
    for (int y = 0; y < s.h; ++y) {
        for (int x = 0; x < s.w; ++x) line[size_t(x)] = GifPixelType((x + y) % (s.localMap ? 2 : 4));
        EGifPutLine(gif, line.data(), s.w);
    }
    EGifCloseFile(gif, &err);
    GifFreeMapObject(global);
    if (local) GifFreeMapObject(local);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_gif_", [] {
        const Seed seeds[] = {
            {5, 3, 0, 0, 5, 3, false, false, false},
            {12, 10, 2, 3, 9, 5, true, true, true},
            {4, 4, 3, 1, 6, 6, false, false, true},  // an image larger than its screen
        };
        std::vector<std::string> out;
        for (const Seed& s : seeds) out.push_back(WriteGif(s));
        return out;
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const PictureResult r = DecodePicture(PICTURE_GIF, input);
    CheckDecoded(r, input);
    if (!r) return 0;
    if (r.dib.bitCount() != 8 || r.dib.colors() != 256) std::abort();
    Layout l;
    if (!FindFirstImage(input, l)) std::abort();  // giflib found one where the format puts it
    if (r.dib.width() != std::max(l.screenW, l.left + l.width) || r.dib.height() != std::max(l.screenH, l.top + l.height))
        std::abort();
    CheckCut([](std::span<const uint8_t> b) { return DecodeGif(b); }, r, input);
    return 0;
}
