// The causes of a failed file access and their message texts' string ids.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

enum class FileErrorCause {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
};

// Maps a system error code (GetLastError) to the cause the user is told about.
FileErrorCause FileErrorCauseFromSystemError(uint32_t error);

// Replaces every "%1" of a file-error text with the file's path.
std::wstring FormatFileError(std::wstring_view text, std::wstring_view path);
