// PNG through libpng, reading from memory. libpng reports errors by longjmp: every object that owns
// memory lives in the context, outside the frame that calls setjmp, so nothing is skipped on the way out.
#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "render/PictureDecoders.h"

namespace {

// One PNG decode in a single shared state. Decode checks the signature and hands this context to
// libpng, whose read and error callbacks get it back as their user pointer. ReadPng then picks a
// layout from the header: opaque pictures are read straight into the rows of `dib`, those with
// transparency into `rgba`. Decode turns `rgba` into `dib` pixels once libpng is torn down, and
// reports failures from `message`.
struct PngContext {
    std::span<const uint8_t> data;
    size_t pos = 0;
    char message[160] = "PNG data is corrupt";
    PackedDib dib;
    std::vector<uint8_t> rgba;  // transparent pictures are read here, then composed
    std::vector<png_bytep> rows;
    std::string error;
    uint8_t background[3] = {kPngDefaultBackground, kPngDefaultBackground, kPngDefaultBackground};
    bool keepAlpha = false;  // transparent pictures become 32 bits with their alpha instead of composed
};

void ReadFromMemory(png_structp png, png_bytep out, size_t n) {
    auto* ctx = static_cast<PngContext*>(png_get_io_ptr(png));
    // `pos` never passes the end, so the subtraction cannot wrap, as `pos + n` could for a huge
    // `n`. png_error does not return, so the copy below runs only for bytes that exist.
    if (n > ctx->data.size() - ctx->pos) png_error(png, "PNG data is cut short");
    std::memcpy(out, ctx->data.data() + ctx->pos, n);
    ctx->pos += n;
}

void OnError(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(ctx->message, sizeof ctx->message, "PNG: %s", message);
    // libpng requires that an error handler never return; this lands in ReadPng's setjmp, which
    // then returns false.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Scales a sample of `depth` bits to 0..255, rounding to nearest: at depth 2, 1 becomes (255 + 1)
// / 3 = 85 and 3 becomes 255. At depth 16 the high byte is kept, just as png_set_strip_16 does
// with the pixels.
uint8_t ScaleSample(unsigned v, int depth) {
    if (depth >= 16) return uint8_t(v >> 8);
    const unsigned max = (1u << depth) - 1;
    return uint8_t(max ? (v * 255 + max / 2) / max : 0);
}

// Everything between setjmp and the last libpng call; no object with a destructor is created here.
bool ReadPng(PngContext& ctx, png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &ctx, ReadFromMemory);
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    if (!PictureSizeAllowed(width, height, 32, &ctx.error)) {
        std::snprintf(ctx.message, sizeof ctx.message, "%s", ctx.error.c_str());
        return false;
    }
    const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_colorp palette = nullptr;
    int paletteSize = 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE && !png_get_PLTE(png, info, &palette, &paletteSize)) paletteSize = 0;

    png_color_16p bkgd = nullptr;
    if (png_get_bKGD(png, info, &bkgd) && bkgd) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            // An index outside the palette leaves the default background; a missing palette has
            // size 0 and so always ends here.
            if (bkgd->index < paletteSize) {
                ctx.background[0] = palette[bkgd->index].red;
                ctx.background[1] = palette[bkgd->index].green;
                ctx.background[2] = palette[bkgd->index].blue;
            }
        } else if (colorType & PNG_COLOR_MASK_COLOR) {
            ctx.background[0] = ScaleSample(bkgd->red, depth);
            ctx.background[1] = ScaleSample(bkgd->green, depth);
            ctx.background[2] = ScaleSample(bkgd->blue, depth);
        } else {
            ctx.background[0] = ctx.background[1] = ctx.background[2] = ScaleSample(bkgd->gray, depth);
        }
    }

    const bool compose = alpha || trns;
    uint16_t outBits = compose && ctx.keepAlpha ? 32 : 24;
    if (compose) {
        // Whatever the source type, these three leave eight-bit red, green, blue, alpha: palette
        // and low-depth samples are widened, tRNS becomes an alpha channel and grey is tripled.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
    } else if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // Bitmaps hold 1, 4 or 8 bits per index but not 2, so two-bit indices are unpacked to a
        // byte each. The other depths are packed leftmost pixel first in both formats and go in
        // unchanged.
        if (depth == 2) png_set_packing(png);
        outBits = depth == 2 ? 8 : uint16_t(depth);
    } else if (colorType == PNG_COLOR_TYPE_GRAY) {
        if (depth > 1 && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        png_set_strip_16(png);
        outBits = depth == 1 ? 1 : 8;
    } else {
        png_set_strip_16(png);
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    // Every transformation must be requested before this call, which makes png_get_rowbytes report
    // the transformed row size checked below.
    png_read_update_info(png, info);

    const uint32_t colors = outBits <= 8 ? (1u << outBits) : 0;
    ctx.dib = PackedDib::Create(int32_t(width), int32_t(height), outBits, colors, &ctx.error);
    if (ctx.dib.empty()) {
        std::snprintf(ctx.message, sizeof ctx.message, "%s", ctx.error.c_str());
        return false;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE && !compose) {
        for (int i = 0; i < paletteSize && uint32_t(i) < colors; ++i)
            ctx.dib.SetColor(uint32_t(i), palette[i].red, palette[i].green, palette[i].blue);
    } else if (outBits == 1) {
        ctx.dib.SetColor(1, 255, 255, 255);
    } else if (outBits == 8) {
        for (uint32_t i = 0; i < 256; ++i) ctx.dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
    }

    ctx.rows.resize(height);
    if (compose) {
        // Checked before any pixel is written, since libpng writes this many bytes through each
        // row pointer.
        if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");
        ctx.rgba.resize(size_t(width) * 4 * height);
        for (png_uint_32 y = 0; y < height; ++y) ctx.rows[y] = ctx.rgba.data() + size_t(y) * width * 4;
    } else {
        if (png_get_rowbytes(png, info) > ctx.dib.stride()) png_error(png, "unexpected row layout");
        for (png_uint_32 y = 0; y < height; ++y) ctx.rows[y] = ctx.dib.row(int32_t(y));
    }
    png_read_image(png, ctx.rows.data());
    png_read_end(png, nullptr);  // a file cut before its end chunk is refused like any other cut
    return true;
}

PictureResult Decode(std::span<const uint8_t> data, bool keepAlpha) {
    // The size test comes first because png_sig_cmp reads eight bytes. They are not consumed:
    // `pos` stays 0 and libpng reads the signature again.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return PictureResult::Fail("not a PNG file");
    PngContext ctx;
    ctx.data = data;
    ctx.keepAlpha = keepAlpha;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &ctx, OnError, OnWarning);
    if (!png) return PictureResult::Fail("out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return PictureResult::Fail("out of memory");
    }
    bool ok = false;
    // The vectors grow in ReadPng itself, between libpng calls, so the exception does not unwind
    // through libpng's frames and the read struct is still destroyed below.
    try {
        ok = ReadPng(ctx, png, info);
    } catch (const std::bad_alloc&) {
        std::snprintf(ctx.message, sizeof ctx.message, "out of memory");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return PictureResult::Fail(ctx.message);
    bool composed = false;  // a pixel that is not opaque was composed onto the background
    if (!ctx.rgba.empty()) {
        const int32_t w = ctx.dib.width();
        for (int32_t y = 0; y < ctx.dib.height(); ++y) {
            const uint8_t* s = ctx.rgba.data() + size_t(y) * size_t(w) * 4;
            uint8_t* d = ctx.dib.row(y);
            // Only red and blue change places here. `composed` stays false, and DecodePng sets the
            // flags after looking at the alpha values.
            if (ctx.keepAlpha) {
                for (int32_t x = 0; x < w; ++x, s += 4, d += 4) d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
                continue;
            }
            for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
                const unsigned a = s[3];
                composed = composed || a != 255;
                // Adding 127 rounds to nearest: sample 200 with alpha 128 on background 255 gives
                // (25600 + 32385 + 127) / 255 = 227.
                for (int c = 0; c < 3; ++c)  // output is blue, green, red
                    d[c] = uint8_t((s[2 - c] * a + ctx.background[2 - c] * (255 - a) + 127) / 255);
            }
        }
    }
    return PictureResult{std::move(ctx.dib), {}, composed};
}

}  // namespace

PictureResult DecodePng(std::span<const uint8_t> data) { return Decode(data, false); }

// A picture with an alpha channel or tRNS stays at 32 bits here even if every pixel is opaque.
PictureResult DecodePngWithAlpha(std::span<const uint8_t> data) { return Decode(data, true); }

// Tries the 32-bit form first and keeps it only if some pixel is not fully opaque. Otherwise the
// file is decoded a second time, to 24 bits.
PictureResult DecodePng(std::span<const uint8_t> data, bool keepAlpha) {
    if (!keepAlpha) return Decode(data, false);
    PictureResult r = Decode(data, true);
    if (!r || r.dib.bitCount() != 32) return r;  // no transparency: the same picture either way
    for (int32_t y = 0; y < r.dib.height(); ++y) {
        const uint8_t* p = r.dib.row(y);
        for (int32_t x = 0; x < r.dib.width(); ++x)
            if (p[4 * size_t(x) + 3] != 255) {
                r.alpha = r.composed = true;
                return r;
            }
    }
    return Decode(data, false);  // transparency that no pixel uses: the picture as composed
}
