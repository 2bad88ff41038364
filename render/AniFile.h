// Animated cursor files (RIFF "ACON"): header, display rates, sequence, the frames' icon or cursor
// images and the steps they are bound to. Portable; the Win32 reader makes icon handles from the frames.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The "anih" chunk, in file order.
struct AniHeader {
    uint32_t cbSize = 0;
    uint32_t nFrames = 0;  // after parsing: the number of frames actually read
    uint32_t nSteps = 0;
    uint32_t iWidth = 0;
    uint32_t iHeight = 0;
    uint32_t iBitCount = 0;
    uint32_t nPlanes = 0;
    uint32_t iDispRate = 0;  // sixtieths of a second
    uint32_t bfAttributes = 0;
};
static_assert(sizeof(AniHeader) == 36);

inline constexpr uint32_t ANI_FLAG_ICON = 1;  // frames are icon or cursor images, not raw bitmaps
inline constexpr int ANI_NO_FRAME = -1;

struct AniFile {
    AniHeader header;
    std::vector<uint32_t> rates;        // per step, sixtieths of a second
    std::vector<uint32_t> sequence;     // per step, the frame index it shows
    std::vector<int> stepFrames;        // per step, index into frames or ANI_NO_FRAME
    std::vector<std::vector<uint8_t>> frames;  // each "icon" chunk's bytes, in file order
    std::string title;   // "INAM", at most 80 bytes
    std::string artist;  // "IART", at most 20 bytes

    size_t StepCount() const noexcept { return stepFrames.size(); }
    // Display time of a step in milliseconds: rate * 1000 / 60, unsigned; 0 without a rate.
    uint32_t StepDuration(size_t step) const noexcept {
        return step < rates.size() ? uint32_t(rates[step] * 1000u / 60u) : 0;
    }
};

// Parses a whole file. Fails (with a reason) on anything but RIFF "ACON", on an "anih" chunk without the
// icon flag or without frames, on a title or artist longer than the rest of its list, and on any chunk
// or list that runs past the end of the data.
bool ParseAniFile(std::span<const uint8_t> data, AniFile& out, std::string* error = nullptr);

// The directory at the start of an icon or cursor file image.
struct IconDirEntry {
    uint8_t width = 0, height = 0, colorCount = 0;
    uint16_t planes = 0;    // cursors: hotspot x
    uint16_t bitCount = 0;  // cursors: hotspot y
    uint32_t bytes = 0, offset = 0;
};
struct IconDirectory {
    uint16_t type = 0;  // 1 icon, 2 cursor
    std::vector<IconDirEntry> entries;
};

// Every entry's image must lie inside `data`, after the directory.
std::optional<IconDirectory> ParseIconDirectory(std::span<const uint8_t> data, std::string* error = nullptr);

// The resource form of the directory that the system's best-image lookup reads: 6 header bytes, then 14
// bytes per entry whose identifier is the low 16 bits of the entry's image offset.
std::vector<uint8_t> BuildResourceDirectory(std::span<const uint8_t> data, const IconDirectory& dir);
