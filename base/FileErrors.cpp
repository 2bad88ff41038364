#include "base/FileErrors.h"

FileErrorCause FileErrorCauseFromSystemError(uint32_t error) {
    // System error codes (winerror.h), spelled out so that this stays portable.
    switch (error) {
    case 0: return FileErrorCause::none;
    case 2:    // ERROR_FILE_NOT_FOUND
    case 18:   // ERROR_NO_MORE_FILES
        return FileErrorCause::fileNotFound;
    case 3:    // ERROR_PATH_NOT_FOUND
    case 15:   // ERROR_INVALID_DRIVE
    case 17:   // ERROR_NOT_SAME_DEVICE
    case 34:   // ERROR_WRONG_DISK
    case 53:   // ERROR_BAD_NETPATH
    case 67:   // ERROR_BAD_NET_NAME
    case 123:  // ERROR_INVALID_NAME
    case 161:  // ERROR_BAD_PATHNAME
    case 206:  // ERROR_FILENAME_EXCED_RANGE
        return FileErrorCause::badPath;
    case 4:    // ERROR_TOO_MANY_OPEN_FILES
    case 36:   // ERROR_SHARING_BUFFER_EXCEEDED
        return FileErrorCause::tooManyOpenFiles;
    case 5:    // ERROR_ACCESS_DENIED
    case 12:   // ERROR_INVALID_ACCESS
    case 19:   // ERROR_WRITE_PROTECT
        return FileErrorCause::accessDenied;
    case 6:    // ERROR_INVALID_HANDLE
    case 11:   // ERROR_BAD_FORMAT
    case 26:   // ERROR_NOT_DOS_DISK
        return FileErrorCause::invalidFile;
    case 16:   // ERROR_CURRENT_DIRECTORY
        return FileErrorCause::removeCurrentDir;
    case 20:   // ERROR_BAD_UNIT
    case 21:   // ERROR_NOT_READY
    case 22:   // ERROR_BAD_COMMAND
    case 23:   // ERROR_CRC
    case 29:   // ERROR_WRITE_FAULT
    case 30:   // ERROR_READ_FAULT
    case 31:   // ERROR_GEN_FAILURE
    case 1117: // ERROR_IO_DEVICE
        return FileErrorCause::hardIO;
    case 24:   // ERROR_BAD_LENGTH
    case 25:   // ERROR_SEEK
    case 27:   // ERROR_SECTOR_NOT_FOUND
    case 131:  // ERROR_NEGATIVE_SEEK
        return FileErrorCause::badSeek;
    case 32:   // ERROR_SHARING_VIOLATION
        return FileErrorCause::sharingViolation;
    case 33:   // ERROR_LOCK_VIOLATION
        return FileErrorCause::lockViolation;
    case 38:   // ERROR_HANDLE_EOF
        return FileErrorCause::endOfFile;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
        return FileErrorCause::diskFull;
    case 82:   // ERROR_CANNOT_MAKE
        return FileErrorCause::directoryFull;
    default: return FileErrorCause::genericException;
    }
}

std::wstring FormatFileError(std::wstring_view text, std::wstring_view path) {
    std::wstring out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] == L'1') {
            out += path;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}
