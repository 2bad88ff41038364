#include "render/PictureType.h"

#include <cctype>

namespace {
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

int GetPictureType(std::string_view fileName) {
    // The extension is what follows the last dot of the last path component (a dot in a folder name
    // does not count), as the system's path splitting finds it.
    const size_t slash = fileName.find_last_of("\\/:");
    const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const size_t dot = base.rfind('.');
    if (dot == std::string_view::npos) return PICTURE_NONE;
    const std::string_view ext = base.substr(dot + 1);
    static constexpr struct {
        std::string_view ext;
        int type;
    } kTable[] = {
        {"bmp", PICTURE_BMP},  {"dib", PICTURE_BMP},  {"gif", PICTURE_GIF},       {"jpg", PICTURE_JPEG},
        {"jpeg", PICTURE_JPEG}, {"png", PICTURE_PNG}, {"ico", PICTURE_ICO},       {"tiff", PICTURE_TIFF},
        {"tif", PICTURE_TIFF}, {"tga", PICTURE_TGA},  {"pcx", PICTURE_PCX},       {"wmf", PICTURE_METAFILE},
        {"emf", PICTURE_METAFILE},
    };
    for (const auto& e : kTable)
        if (EqualsNoCase(ext, e.ext)) return e.type;
    return PICTURE_NONE;
}
