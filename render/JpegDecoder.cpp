// JPEG through libjpeg(-turbo), reading from memory. Errors leave libjpeg by longjmp into ReadJpeg,
// which creates no object with a destructor; the bitmap lives in the context.
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

#include "render/PictureDecoders.h"

namespace {

// mgr has to stay the first member: libjpeg hands the callbacks only a pointer to it, and they
// cast that back to the whole struct. The 8 extra bytes in message leave room for the "JPEG: "
// prefix.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 8];
};

// libjpeg's error_exit must not return, so this stores the text and then jumps back to the setjmp
// in ReadJpeg.
void OnError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::snprintf(err->message, sizeof err->message, "JPEG: %s", text);
    std::longjmp(err->jump, 1);
}

// Data that ends early is only a warning to libjpeg, which pads the picture with grey: refuse it.
void OnMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings, the others trace output. Both are swallowed silently unless
    // the warning is the premature end of data.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "JPEG data is cut short");
        std::longjmp(err->jump, 1);
    }
}

// Owned by DecodeJpeg's frame, below the setjmp, so a longjmp skips none of these destructors and
// the buffers are freed normally.
struct JpegContext {
    PackedDib dib;
    std::vector<uint8_t> line;  // one CMYK row
    std::string error;
};

bool ReadJpeg(JpegContext& ctx, jpeg_decompress_struct& cinfo, JpegError& err, std::span<const uint8_t> data) {
    // Armed before the first libjpeg call, since any of them may jump. A jump lands here with a
    // nonzero value and err.message already filled in.
    if (setjmp(err.jump)) return false;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (!PictureSizeAllowed(cinfo.image_width, cinfo.image_height, 24, &ctx.error)) {
        std::snprintf(err.message, sizeof err.message, "%s", ctx.error.c_str());
        return false;
    }
    const bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // libjpeg converts YCCK to CMYK but not CMYK to RGB, so that step is done by hand below.
    // JCS_EXT_BGR, a libjpeg-turbo extension, gives the byte order of a 24-bit DIB, so rows decode
    // straight into the bitmap.
    cinfo.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    ctx.dib = PackedDib::Create(int32_t(cinfo.output_width), int32_t(cinfo.output_height), grey ? 8 : 24,
                                grey ? 256 : 0, &ctx.error);
    if (ctx.dib.empty()) {
        std::snprintf(err.message, sizeof err.message, "%s", ctx.error.c_str());
        return false;
    }
    // An identity palette makes each grey sample its own colour index.
    if (grey)
        for (uint32_t i = 0; i < 256; ++i) ctx.dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
    const JDIMENSION w = cinfo.output_width;
    if (cmyk) ctx.line.resize(size_t(w) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* row = ctx.dib.row(int32_t(cinfo.output_scanline));
        if (!cmyk) {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&cinfo, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = {ctx.line.data()};
        jpeg_read_scanlines(&cinfo, rows, 1);
        // CMYK as Adobe writes it, with inverted samples: red = C * K / 255 and so on.
        const uint8_t* s = ctx.line.data();
        for (JDIMENSION x = 0; x < w; ++x, s += 4) {
            // Blue comes from Y, green from M and red from C, to give BGR order. With inverted
            // samples C = 200 and K = 128, red is 200 * 128 / 255 = 100.
            row[3 * x] = uint8_t(s[2] * s[3] / 255);
            row[3 * x + 1] = uint8_t(s[1] * s[3] / 255);
            row[3 * x + 2] = uint8_t(s[0] * s[3] / 255);
        }
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

PictureResult DecodeJpeg(std::span<const uint8_t> data) {
    if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8) return PictureResult::Fail("not a JPEG file");
    JpegContext ctx;
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to free if creation fails
    // early.
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnError;
    err.mgr.emit_message = OnMessage;
    std::snprintf(err.message, sizeof err.message, "JPEG data is corrupt");
    bool ok = false;
    // Only our own allocations throw here, the bitmap and the CMYK row; libjpeg reports its own
    // through OnError.
    try {
        ok = ReadJpeg(ctx, cinfo, err, data);
    } catch (const std::bad_alloc&) {
        std::snprintf(err.message, sizeof err.message, "out of memory");
    }
    // The single release point for success, libjpeg errors, refused sizes and exceptions alike.
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return PictureResult::Fail(err.message);
    return PictureResult{std::move(ctx.dib), {}};
}
