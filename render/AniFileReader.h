// CAniFileReader: the frames of an animated cursor file as icon or cursor handles, one per frame,
// and (unless told to keep icons only) one prepared picture per step of the file's sequence.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "base/Handles.h"
#include "render/AniFile.h"
#include "render/Dib.h"

class CAniFileReader {
public:
    CAniFileReader() = default;
    ~CAniFileReader() { Reset(); }
    CAniFileReader(const CAniFileReader&) = delete;
    CAniFileReader& operator=(const CAniFileReader&) = delete;

    // A file that cannot be opened leaves the reader empty and still succeeds; one that cannot be
    // parsed fails.
    // With `keepAlpha`, a step whose frame has its own alpha gets a picture with it (CDib::HasOwnAlpha).
    BOOL Load(const char* file, BOOL iconsOnly, BOOL keepAlpha = FALSE);
    BOOL Parse(const BYTE* data, DWORD length);
    void Reset();

    int GetStepCount() const { return int(m_file.StepCount()); }
    HICON GetStepIcon(int step) const;
    CDib* GetStepPicture(int step) const;
    // Milliseconds: rate * 1000 / 60, unsigned; 0 without a rate table.
    DWORD GetStepDuration(int step) const { return step < 0 ? 0 : m_file.StepDuration(size_t(step)); }
    const AniFile& GetFile() const { return m_file; }

    // The icon or cursor handle for one "icon" chunk's bytes (an icon or cursor file image), or null.
    static HICON MakeFrameIcon(std::vector<uint8_t>& frame);

private:
    // The picture of the step's frame with its own alpha, or null when the frame has none.
    std::unique_ptr<CDib> FramePictureWithAlpha(int step) const;

    AniFile m_file;
    std::vector<UniqueIcon> m_icons;               // one per frame
    std::vector<std::unique_ptr<CDib>> m_pictures;  // one per step, or none
    BOOL m_bIconsOnly = TRUE;
};
