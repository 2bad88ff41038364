#include "screen/ScreenInput.h"

#include "document/MediaPaths.h"

UniqueCursor LoadCursorFile(const std::string& file) {
    if (!IsMediaFile(file, MediaKind::Cursor)) return UniqueCursor();
    return UniqueCursor(static_cast<HCURSOR>(
        LoadImageA(nullptr, file.c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE | LR_DEFAULTSIZE)));
}
