// GIF through giflib, reading from memory: the first image, on its logical screen.
#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <cstring>
#include <vector>

#include "render/PictureDecoders.h"

namespace {

struct GifSource {
    std::span<const uint8_t> data;
    // Bytes already handed out; it never passes data.size(), so the subtraction in ReadFromMemory
    // cannot wrap.
    size_t pos = 0;
};

// giflib's read callback. Near the end of the data it returns fewer bytes than asked, which giflib
// takes as a read failure, so a truncated file ends in an error and not in a read past the span.
int ReadFromMemory(GifFileType* gif, GifByteType* out, int n) {
    auto* src = static_cast<GifSource*>(gif->UserData);
    const size_t take = std::min<size_t>(size_t(std::max(n, 0)), src->data.size() - src->pos);
    std::memcpy(out, src->data.data() + src->pos, take);
    src->pos += take;
    return int(take);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int err = 0;
        DGifCloseFile(gif, &err);
    }
};

}  // namespace

PictureResult DecodeGif(std::span<const uint8_t> data) {
    if (data.size() < 6 || std::memcmp(data.data(), "GIF", 3) != 0) return PictureResult::Fail("not a GIF file");
    // Declared before the handle, so it outlives it: giflib keeps only a pointer to it.
    GifSource src{data, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, ReadFromMemory, &err));
    if (!gif) return PictureResult::Fail("GIF header is corrupt or cut short");

    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return PictureResult::Fail("GIF data is cut short or corrupt");
        if (type == TERMINATE_RECORD_TYPE) return PictureResult::Fail("GIF file holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            // giflib gives a sub-block with its length in ext[0] and its data from ext[1], so the
            // fourth data byte, the transparent index, is ext[4].
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR)
                return PictureResult::Fail("GIF extension is corrupt");
            // Graphic control: the transparent index of the image that follows.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
            // The remaining sub-blocks must be read up to the null one before the next record type
            // can be asked for.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR)
                    return PictureResult::Fail("GIF extension is corrupt");
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return PictureResult::Fail("GIF image header is corrupt");
        const GifImageDesc& img = gif->Image;
        std::string error;
        if (!PictureSizeAllowed(img.Width, img.Height, 8, &error)) return PictureResult::Fail(error);
        // The logical screen, grown to hold the image when it says less.
        const int64_t cw = std::max<int64_t>(gif->SWidth, int64_t(img.Left) + img.Width);
        // In 64 bits the sum cannot overflow. A screen 100 high with an image 20 high at top 90
        // becomes 110 high.
        const int64_t ch = std::max<int64_t>(gif->SHeight, int64_t(img.Top) + img.Height);
        // Checked again because the screen or the image's offset can make the canvas far larger
        // than the image.
        if (!PictureSizeAllowed(cw, ch, 8, &error)) return PictureResult::Fail(error);
        PackedDib dib = PackedDib::Create(int32_t(cw), int32_t(ch), 8, 256, &error);
        if (dib.empty()) return PictureResult::Fail(error);
        // The image's own colour table wins over the file's shared one; with neither, the indices
        // become a grey ramp.
        const ColorMapObject* map = img.ColorMap ? img.ColorMap : gif->SColorMap;
        if (map && map->Colors) {
            for (int i = 0; i < map->ColorCount && i < 256; ++i)
                dib.SetColor(uint32_t(i), map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
        } else {
            for (uint32_t i = 0; i < 256; ++i) dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
        }
        // What the image does not cover shows the transparent colour, or else the background colour.
        const uint8_t fill = uint8_t(transparent >= 0 ? transparent : gif->SBackGroundColor);
        for (int32_t y = 0; y < dib.height(); ++y) std::memset(dib.row(y), fill, size_t(dib.width()));

        std::vector<GifPixelType> line(size_t(img.Width));
        // Each call decodes the next line in file order, so only the destination row y may vary.
        // The canvas covers Left + Width, so the copy stays inside the row.
        auto readRow = [&](int y) -> bool {
            if (DGifGetLine(gif.get(), line.data(), img.Width) == GIF_ERROR) return false;
            uint8_t* row = dib.row(img.Top + y);
            std::memcpy(row + img.Left, line.data(), line.size());
            return true;
        };
        if (img.Interlace) {
            // Interlaced lines come in four passes. For a height of 10 they fill rows 0, 8, then
            // 4, then 2, 6, then 1, 3, 5, 7, 9.
            static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = kStart[pass]; y < img.Height; y += kStep[pass])
                    if (!readRow(y)) return PictureResult::Fail("GIF data is cut short or corrupt");
        } else {
            for (int y = 0; y < img.Height; ++y)
                if (!readRow(y)) return PictureResult::Fail("GIF data is cut short or corrupt");
        }
        // Returning here leaves any later images unread.
        return PictureResult{std::move(dib), {}};
    }
}
