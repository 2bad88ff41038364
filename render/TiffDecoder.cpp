// TIFF through libtiff, reading from memory: whatever libtiff can turn into RGBA.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "render/PictureDecoders.h"

namespace {

struct TiffSource {
    std::span<const uint8_t> data;
    uint64_t pos = 0;
};

tmsize_t ReadProc(thandle_t h, void* out, tmsize_t n) {
    auto* src = static_cast<TiffSource*>(h);
    if (n <= 0 || src->pos >= src->data.size()) return 0;
    const uint64_t take = std::min<uint64_t>(uint64_t(n), src->data.size() - src->pos);
    std::memcpy(out, src->data.data() + src->pos, size_t(take));
    src->pos += take;
    return tmsize_t(take);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }
toff_t SeekProc(thandle_t h, toff_t off, int whence) {
    auto* src = static_cast<TiffSource*>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = src->pos;
    else if (whence == SEEK_END) base = src->data.size();
    const uint64_t to = base + off;
    if (to < base) return toff_t(-1);
    src->pos = to;  // reads past the end return nothing
    return to;
}
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<TiffSource*>(h)->data.size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};

}  // namespace

PictureResult DecodeTiff(std::span<const uint8_t> data) {
    if (data.size() < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return PictureResult::Fail("not a TIFF file");
    // libtiff would print its complaints; the caller gets our own message instead.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    TiffSource src{data, 0};
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpen("picture", "rm", &src, ReadProc, WriteProc, SeekProc,
                                                         CloseProc, SizeProc, MapProc, UnmapProc));
    if (!tif) return PictureResult::Fail("TIFF header is corrupt or cut short");
    uint32_t w = 0, h = 0;
    if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h))
        return PictureResult::Fail("TIFF has no picture size");
    std::string error;
    if (!PictureSizeAllowed(w, h, 32, &error)) return PictureResult::Fail(error);
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tif.get(), message)) return PictureResult::Fail(std::string("TIFF: ") + message);
    PackedDib dib = PackedDib::Create(int32_t(w), int32_t(h), 24, 0, &error);
    if (dib.empty()) return PictureResult::Fail(error);
    std::vector<uint32_t> raster;
    try {
        raster.resize(size_t(w) * h);
    } catch (const std::bad_alloc&) {
        return PictureResult::Fail("out of memory");
    }
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 1))
        return PictureResult::Fail("TIFF data is cut short or corrupt");
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* s = raster.data() + size_t(y) * w;
        uint8_t* d = dib.row(int32_t(y));
        for (uint32_t x = 0; x < w; ++x, d += 3) {
            const uint32_t p = s[x];
            // libtiff delivers premultiplied colour: add the grey that shows through.
            const unsigned under = (255 - TIFFGetA(p)) * kPngDefaultBackground / 255;
            d[0] = uint8_t(std::min(255u, TIFFGetB(p) + under));
            d[1] = uint8_t(std::min(255u, TIFFGetG(p) + under));
            d[2] = uint8_t(std::min(255u, TIFFGetR(p) + under));
        }
    }
    return PictureResult{std::move(dib), {}};
}
