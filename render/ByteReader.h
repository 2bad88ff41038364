// Little-endian reads from untrusted bytes: every read is checked against the end of the data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// Assembles the value byte by byte, so it works at any alignment. It checks nothing: two bytes
// must be readable at `p`. The bytes 34 12 give 0x1234.
inline uint16_t Le16(const uint8_t* p) noexcept { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) noexcept {
    // Each byte is widened before its shift, since a top byte of 0x80 or more moved up 24 bits
    // would not fit a signed int.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) noexcept : data_(data) {}

    size_t pos() const noexcept { return pos_; }
    size_t remaining() const noexcept { return data_.size() - pos_; }
    // Compares with what is left instead of adding to the position, so a huge `n` cannot wrap
    // round and pass.
    bool has(size_t n) const noexcept { return n <= remaining(); }
    const uint8_t* here() const noexcept { return data_.data() + pos_; }

    bool skip(size_t n) noexcept {
        if (!has(n)) return false;
        pos_ += n;
        return true;
    }
    // The end itself is a valid target and leaves nothing to read.
    bool seek(size_t to) noexcept {
        if (to > data_.size()) return false;
        pos_ = to;
        return true;
    }
    bool u8(uint8_t& v) noexcept {
        if (!has(1)) return false;
        v = data_[pos_++];
        return true;
    }
    bool u16(uint16_t& v) noexcept {
        if (!has(2)) return false;
        v = Le16(here());
        pos_ += 2;
        return true;
    }
    bool u32(uint32_t& v) noexcept {
        if (!has(4)) return false;
        v = Le32(here());
        pos_ += 4;
        return true;
    }

private:
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
};
