// PCX files, decoded by our own code.
#include <algorithm>
#include <vector>

#include "render/ByteReader.h"
#include "render/PictureDecoders.h"

namespace {

// Run-length stream: a byte with both top bits set repeats the next byte (low six bits) times.
// Runs may continue from one scan line into the next.
class PcxStream {
public:
    // The stream only views `data`, so those bytes must outlive it.
    PcxStream(std::span<const uint8_t> data, bool encoded) : data_(data), encoded_(encoded) {}
    // Fills exactly `n` bytes, or returns false when the data ends first, with part of `out`
    // possibly written. The rest of a run waits in `run_` for the next call: a run of 10 with 4
    // bytes wanted writes 4 and keeps 6.
    bool Read(uint8_t* out, size_t n) {
        while (n > 0) {
            if (run_ > 0) {
                const size_t take = std::min<size_t>(run_, n);
                std::fill_n(out, take, value_);
                out += take, n -= take, run_ -= take;
                continue;
            }
            if (pos_ >= data_.size()) return false;
            const uint8_t c = data_[pos_++];
            if (encoded_ && (c & 0xC0) == 0xC0) {
                if (pos_ >= data_.size()) return false;
                // 0xC5 0x07 gives five bytes of 7, so a literal of 0xC0 or above has to be stored
                // as a run. A count of zero writes nothing but still consumes both bytes, so the
                // loop advances.
                run_ = c & 0x3F;
                value_ = data_[pos_++];
            } else {
                *out++ = c;
                --n;
            }
        }
        return true;
    }

private:
    std::span<const uint8_t> data_;
    bool encoded_;
    size_t pos_ = 0;
    size_t run_ = 0;
    uint8_t value_ = 0;
};

}  // namespace

PictureResult DecodePcx(std::span<const uint8_t> data) {
    if (data.size() < 128 || data[0] != 0x0A) return PictureResult::Fail("not a PCX file");
    const uint8_t version = data[1], encoding = data[2], bits = data[3], planes = data[65];
    const uint16_t xMin = Le16(&data[4]), yMin = Le16(&data[6]), xMax = Le16(&data[8]), yMax = Le16(&data[10]);
    const uint16_t bytesPerLine = Le16(&data[66]);
    if (xMax < xMin || yMax < yMin) return PictureResult::Fail("PCX picture has no pixels");
    const int32_t w = xMax - xMin + 1, h = yMax - yMin + 1;
    uint16_t outBits;
    if (bits == 1 && planes == 1) outBits = 1;
    else if (bits == 1 && planes >= 2 && planes <= 4) outBits = 4;
    else if (bits == 8 && planes == 1) outBits = 8;
    else if (bits == 8 && (planes == 3 || planes == 4)) outBits = 24;
    else return PictureResult::Fail("unsupported PCX pixel layout");
    if (encoding > 1) return PictureResult::Fail("unknown PCX encoding");
    std::string error;
    if (!PictureSizeAllowed(w, h, outBits, &error)) return PictureResult::Fail(error);
    // Keeps the reads of pixel x below inside their own plane: 10 one-bit pixels with 1 byte per
    // line are refused, since 8 < 10.
    if (uint64_t(bytesPerLine) * 8 < uint64_t(w) * bits) return PictureResult::Fail("PCX line length is too short");

    std::span<const uint8_t> body = data.subspan(128);
    const uint8_t* palette256 = nullptr;
    if (outBits == 8) {
        // The 256-colour palette closes the file, after a 12; the pixel data ends before it.
        if (body.size() >= 769 && body[body.size() - 769] == 0x0C) {
            palette256 = body.data() + body.size() - 768;
            body = body.first(body.size() - 769);
        } else if (version >= 5) {
            return PictureResult::Fail("PCX colour palette is missing");
        }
    }
    const uint64_t lineBytes = uint64_t(bytesPerLine) * planes;
    const uint64_t total = lineBytes * uint64_t(h);
    // A run of up to 63 bytes costs two: refuse before allocating when the data cannot fill the picture.
    if (uint64_t(body.size()) < (encoding ? (total + 62) / 63 * 2 : total))
        return PictureResult::Fail("PCX pixel data is cut short");

    const uint32_t colors = outBits <= 8 ? (1u << outBits) : 0;
    PackedDib dib = PackedDib::Create(w, h, outBits, colors, &error);
    if (dib.empty()) return PictureResult::Fail(error);
    if (outBits == 1) {
        // Entry 0 stays black because Create zeroes the table.
        dib.SetColor(1, 255, 255, 255);
    } else if (outBits == 4) {
        for (uint32_t i = 0; i < 16; ++i) dib.SetColor(i, data[16 + 3 * i], data[17 + 3 * i], data[18 + 3 * i]);
    } else if (outBits == 8) {
        for (uint32_t i = 0; i < 256; ++i) {
            // Without a palette, which only versions below 5 get past the check above, the values
            // are taken as grey levels.
            if (palette256) dib.SetColor(i, palette256[3 * i], palette256[3 * i + 1], palette256[3 * i + 2]);
            else dib.SetColor(i, uint8_t(i), uint8_t(i), uint8_t(i));
        }
    }

    PcxStream stream(body, encoding == 1);
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int32_t y = 0; y < h; ++y) {
        // The size check above reckons with the longest runs, so data with shorter ones can still
        // run out here; the rows done so far are then dropped.
        if (!stream.Read(line.data(), line.size())) return PictureResult::Fail("PCX pixel data is cut short");
        uint8_t* d = dib.row(y);
        const uint8_t* plane0 = line.data();
        if (outBits == 1 || outBits == 8) {
            // Copies only the bytes that hold pixels, (10 + 7) / 8 = 2 for ten one-bit pixels; a
            // file line may be longer than the bitmap's row.
            std::copy_n(plane0, size_t((int64_t(w) * outBits + 7) / 8), d);
        } else if (outBits == 4) {
            for (int32_t x = 0; x < w; ++x) {
                unsigned index = 0;
                // Plane p supplies bit p of the index. Pixel 10 is bit 0x20 of byte 1 in each
                // plane; set in planes 0 and 2, it gives index 5.
                for (unsigned p = 0; p < planes; ++p)
                    if (line[p * bytesPerLine + x / 8] & (0x80 >> (x % 8))) index |= 1u << p;
                // Two pixels share a byte, the even one in the high half, so the OR relies on the
                // rows Create zeroed.
                d[x / 2] |= uint8_t(x % 2 == 0 ? index << 4 : index);
            }
        } else {
            // The file line holds whole planes of red, green and blue, while the bitmap wants blue
            // first in each pixel. A fourth plane is read with the line but ignored.
            for (int32_t x = 0; x < w; ++x) {
                d[3 * x + 2] = line[x];
                d[3 * x + 1] = line[bytesPerLine + x];
                d[3 * x] = line[2 * size_t(bytesPerLine) + x];
            }
        }
    }
    return PictureResult{std::move(dib), {}};
}
