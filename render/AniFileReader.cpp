#include "render/AniFileReader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "render/Effects.h"
#include "render/PictureLoader.h"

HICON CAniFileReader::MakeFrameIcon(std::vector<uint8_t>& frame) {
    const auto dir = ParseIconDirectory(frame);
    if (!dir) return nullptr;
    std::vector<uint8_t> resource = BuildResourceDirectory(frame, *dir);
    const int id = LookupIconIdFromDirectory(resource.data(), dir->type == 1);
    // The answer is an offset's low 16 bits: take the entry it names, with its full offset.
    const IconDirEntry* chosen = nullptr;
    for (const IconDirEntry& e : dir->entries)
        if (id > 0 && (e.offset & 0xFFFF) == DWORD(id)) {
            chosen = &e;
            break;
        }
    if (!chosen) return nullptr;
    const DWORD o = chosen->offset, n = DWORD(frame.size());
    if (dir->type == 1) return CreateIconFromResource(frame.data() + o, n - o, TRUE, 0x00030000);
    // A cursor image starts with its hotspot: build that form in a copy, the frame stays as read.
    std::vector<uint8_t> cursor(4 + (n - o));
    const uint16_t hot[2] = {chosen->planes, chosen->bitCount};
    std::memcpy(cursor.data(), hot, 4);
    std::memcpy(cursor.data() + 4, frame.data() + o, n - o);
    return CreateIconFromResource(cursor.data(), DWORD(cursor.size()), FALSE, 0x00030000);
}

BOOL CAniFileReader::Parse(const BYTE* data, DWORD length) {
    Reset();
    if (!ParseAniFile(std::span<const uint8_t>(data, length), m_file)) {
        Reset();
        return FALSE;
    }
    // Room first, and each handle owned before it is stored: a list that cannot grow frees the handle made.
    m_icons.reserve(m_file.frames.size());
    for (auto& frame : m_file.frames) {
        UniqueIcon icon(MakeFrameIcon(frame));
        m_icons.push_back(std::move(icon));
    }
    return TRUE;
}

BOOL CAniFileReader::Load(const char* file, BOOL iconsOnly, BOOL keepAlpha) {
    Reset();
    m_bIconsOnly = iconsOnly;
    try {
        std::vector<uint8_t> bytes;
        if (file && ReadWholeFile(file, bytes)) {
            if (!Parse(bytes.data(), DWORD(bytes.size()))) return FALSE;
        }
        if (!iconsOnly) {
            m_pictures.reserve(size_t(std::max(GetStepCount(), 0)));
            for (int i = 0; i < GetStepCount(); ++i) {
                HICON icon = GetStepIcon(i);
                m_pictures.emplace_back(keepAlpha && icon ? FramePictureWithAlpha(i) : nullptr);
                if (!m_pictures.back()) m_pictures.back() = icon ? IconToDib(icon, ICON_KEY, 0) : nullptr;
            }
        }
    } catch (const std::bad_alloc&) {
        // As a file that cannot be read: no steps now, and the name stays for the next opening.
        Reset();
    }
    return TRUE;
}

void CAniFileReader::Reset() {
    m_icons.clear();
    m_pictures.clear();
    m_file = AniFile{};
}

std::unique_ptr<CDib> CAniFileReader::FramePictureWithAlpha(int step) const {
    const int frame = m_file.stepFrames[size_t(step)];
    if (frame < 0 || size_t(frame) >= m_file.frames.size()) return nullptr;
    return IconFileAlphaPicture(m_file.frames[size_t(frame)]);
}

HICON CAniFileReader::GetStepIcon(int step) const {
    if (step < 0 || size_t(step) >= m_file.stepFrames.size()) return nullptr;
    const int frame = m_file.stepFrames[size_t(step)];
    return frame >= 0 && size_t(frame) < m_icons.size() ? m_icons[size_t(frame)].get() : nullptr;
}

CDib* CAniFileReader::GetStepPicture(int step) const {
    if (step < 0 || size_t(step) >= m_pictures.size()) return nullptr;
    return m_pictures[size_t(step)].get();
}
