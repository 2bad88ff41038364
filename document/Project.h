// Reading and writing a whole project file, and the document's portable helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "document/Archive.h"
#include "document/Records.h"

inline constexpr std::string_view kProjectSignature = "VELDRANOSTRIMAX";

enum class ProjectStatus {
    Ok,
    BadFile,      // wrong signature or a version above 2.00: refused without a message
    FormatError,  // "Unexpected file format."
    OpenFailed,   // "Failed to open document."
};

struct ProjectReadResult {
    ProjectStatus status = ProjectStatus::Ok;
    CAutorunDocRecord doc;  // empty unless status is Ok
    std::string detail;     // what exactly was wrong (for tools; the player shows only its own message)
    size_t errorOffset = 0; // byte offset where it was found
    bool Ok() const { return status == ProjectStatus::Ok; }
};

// The player's own message for a status; empty for Ok and BadFile (refused silently).
std::string_view ProjectStatusMessage(ProjectStatus status);

// Reads a project file held in memory. Zero bytes is "no data": success, initial header values, no screens.
// Null entries and back references in the screen list, an object list or a node array, an object of a class
// that does not belong in its list, and a point list whose count is negative or above its capacity are
// refused with the format error, so every screen, object and node of a result is distinct and complete.
ProjectReadResult ReadProject(std::span<const uint8_t> bytes);
// The same for a file of `size` bytes pulled through a bounded window, so that the file is never held whole
// next to its records (`windowBytes` at a time). A source that ends before `size` bytes gives the format error.
ProjectReadResult ReadProject(size_t size, ArchiveSource source, size_t windowBytes = 64 * 1024);

// Writes the record as a project file. Items that only files above version 1.01 store (the objects'
// animation id and the value before it, the spline's node array) are written when the record's version is
// above 1.01, as the reader expects them. Throws std::invalid_argument for a record no file can hold
// (a point-list count below 0 or above the capacity, an object of a class that is not a graphic class).
std::vector<uint8_t> WriteProject(const CAutorunDocRecord& doc, WriteForm form = {});

// Smallest number of bytes the records take in a file (the tag included), used to refuse counts that the
// rest of a file cannot hold before anything is allocated.
inline constexpr size_t kMinScreenBytes = 2 + 165;  // tag + screen record with an empty object list
inline constexpr size_t kMinObjectBytes = 2 + 346;  // tag + common record of a 1.01 file, no slots
inline constexpr size_t kMinNodeBytes = 2 + 49;     // tag + node record with an empty sound

// The project folder of OnOpenDocument: drive and directory of `path` ('\' or '/' separate), ending in a
// backslash. "D:\disc\a.vdx" -> "D:\disc\", "\\server\share\a.vdx" -> "\\server\share\", "a.vdx" -> "\".
std::string ProjectFolderFromPath(std::string_view path);

// "%s%s\\" with the folder and "Pictures".
std::string GetPicturesFolder(std::string_view folder);

// 0-based index of the first screen whose m_strName equals `name` byte for byte, or -1. Works on a list of
// screens or of pointers to screens.
template <class Screens>
int FindScreenByName(const Screens& screens, std::string_view name) {
    int index = 0;
    for (const auto& screen : screens) {
        const auto& s = [&]() -> const auto& {
            if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(screen)>>) return *screen;
            else return screen;
        }();
        if (std::string_view(s.m_strName) == name) return index;
        ++index;
    }
    return -1;
}
