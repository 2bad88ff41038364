// TIFF through libtiff, reading from memory: whatever libtiff can turn into RGBA.
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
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

// Reads the first directory's entries straight from the bytes, in the file's byte order (classic TIFF and
// BigTIFF). Only what libtiff hides is asked of it.
class TiffDirectory {
public:
    explicit TiffDirectory(std::span<const uint8_t> data) : m_data(data), m_big(U16(2) == 43) {
        m_dir = m_big ? U64(8) : U32(4);
        const uint64_t count = m_big ? U64(m_dir) : U16(m_dir);
        const uint64_t head = m_big ? 8 : 2;
        m_entries = 0;
        if (m_dir <= m_data.size() && head <= m_data.size() - m_dir)
            m_entries = std::min<uint64_t>(count, (m_data.size() - m_dir - head) / EntrySize());
        m_first = m_dir + head;
    }

    struct Entry {
        uint16_t type = 0;
        uint64_t count = 0;
        uint64_t valueAt = 0;  // where the entry's value field is
    };
    bool Find(uint16_t tag, Entry& e) const {
        for (uint64_t i = 0; i < m_entries; ++i) {
            const uint64_t at = m_first + i * EntrySize();
            if (U16(at) != tag) continue;
            e.type = U16(at + 2);
            e.count = m_big ? U64(at + 4) : U32(at + 4);
            e.valueAt = at + (m_big ? 12 : 8);
            return true;
        }
        return false;
    }
    uint64_t ShortValue(const Entry& e) const { return e.type == 4 ? U32(e.valueAt) : U16(e.valueAt); }
    // True when all of an array of SHORT values lies within the data (inline or at its offset).
    bool ShortsInFile(const Entry& e) const {
        if (e.count > (uint64_t(1) << 40)) return false;
        const uint64_t bytes = e.count * 2;
        if (bytes <= (m_big ? 8u : 4u)) return true;
        const uint64_t offset = m_big ? U64(e.valueAt) : U32(e.valueAt);
        return offset <= m_data.size() && bytes <= m_data.size() - offset;
    }

private:
    uint64_t EntrySize() const { return m_big ? 20 : 12; }
    uint64_t Byte(uint64_t at) const { return at < m_data.size() ? m_data[size_t(at)] : 0; }
    uint64_t Uint(uint64_t at, int n) const {
        uint64_t v = 0;
        const bool le = m_data[0] == 'I';
        for (int i = 0; i < n; ++i) v |= Byte(at + uint64_t(le ? i : n - 1 - i)) << (8 * i);
        return v;
    }
    uint16_t U16(uint64_t at) const { return uint16_t(Uint(at, 2)); }
    uint32_t U32(uint64_t at) const { return uint32_t(Uint(at, 4)); }
    uint64_t U64(uint64_t at) const { return Uint(at, 8); }

    std::span<const uint8_t> m_data;
    bool m_big;
    uint64_t m_dir = 0, m_first = 0, m_entries = 0;
};

// libtiff drops a colour map it cannot read (a file cut before it) and then shows an 8-bit palette picture
// as a grey ramp; such a picture is refused instead.
bool PaletteWithoutColourMap(std::span<const uint8_t> data) {
    const TiffDirectory dir(data);
    TiffDirectory::Entry photometric, map;
    if (!dir.Find(TIFFTAG_PHOTOMETRIC, photometric) || dir.ShortValue(photometric) != PHOTOMETRIC_PALETTE)
        return false;
    return !dir.Find(TIFFTAG_COLORMAP, map) || !dir.ShortsInFile(map);
}

// The compressions every build of the player decodes: those of the libtiff the Windows players link (built by
// scripts/setup.sh), whatever more the system's libtiff of a native build knows (old-style JPEG, PixarLog,
// LogLuv, JBIG, LZMA, ZSTD, WebP, LERC), so that vdxcheck accepts exactly what the player shows.
bool CompressionSupported(uint64_t compression) {
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
    case COMPRESSION_LZW:
    case COMPRESSION_JPEG:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_NEXT:
    case COMPRESSION_THUNDERSCAN:
        return true;
    default:
        return false;
    }
}

}  // namespace

PictureResult DecodeTiff(std::span<const uint8_t> data) { return DecodeTiff(data, false); }

PictureResult DecodeTiff(std::span<const uint8_t> data, bool keepAlpha) {
    if (data.size() < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
        return PictureResult::Fail("not a TIFF file");
    // libtiff would print its complaints; the caller gets our own message instead.
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
    {
        const TiffDirectory dir(data);
        TiffDirectory::Entry entry;
        const uint64_t compression = dir.Find(TIFFTAG_COMPRESSION, entry) ? dir.ShortValue(entry) : COMPRESSION_NONE;
        if (!CompressionSupported(compression))
            return PictureResult::Fail("TIFF compression " + std::to_string(compression) + " is not supported");
    }
    TiffSource src{data, 0};
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpen("picture", "rm", &src, ReadProc, WriteProc, SeekProc,
                                                         CloseProc, SizeProc, MapProc, UnmapProc));
    if (!tif) return PictureResult::Fail("TIFF header is corrupt or cut short");
    if (PaletteWithoutColourMap(data)) return PictureResult::Fail("TIFF colour map is missing or cut short");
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
    bool composed = false;
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* s = raster.data() + size_t(y) * w;
        uint8_t* d = dib.row(int32_t(y));
        for (uint32_t x = 0; x < w; ++x, d += 3) {
            const uint32_t p = s[x];
            // libtiff delivers premultiplied colour: add the grey that shows through.
            const unsigned under = (255 - TIFFGetA(p)) * kPngDefaultBackground / 255;
            composed = composed || TIFFGetA(p) != 255;
            d[0] = uint8_t(std::min(255u, TIFFGetB(p) + under));
            d[1] = uint8_t(std::min(255u, TIFFGetG(p) + under));
            d[2] = uint8_t(std::min(255u, TIFFGetR(p) + under));
        }
    }
    if (!keepAlpha || !composed) return PictureResult{std::move(dib), {}, composed};
    // The colours without the alpha libtiff multiplied in.
    PictureResult r;
    r.dib = PackedDib::Create(int32_t(w), int32_t(h), 32, 0, &r.error);
    if (!r) return PictureResult{std::move(dib), {}, composed};
    for (uint32_t y = 0; y < h; ++y) {
        const uint32_t* s = raster.data() + size_t(y) * w;
        uint8_t* d = r.dib.row(int32_t(y));
        for (uint32_t x = 0; x < w; ++x, d += 4) {
            const uint32_t p = s[x];
            const unsigned a = TIFFGetA(p);
            auto straight = [a](unsigned c) { return uint8_t(a ? std::min(255u, (c * 255 + a / 2) / a) : 0); };
            d[0] = straight(TIFFGetB(p)), d[1] = straight(TIFFGetG(p)), d[2] = straight(TIFFGetR(p)), d[3] = uint8_t(a);
        }
    }
    r.alpha = r.composed = true;
    return r;
}
