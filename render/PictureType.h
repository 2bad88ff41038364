// Picture format codes, chosen from a file name's last extension.
#pragma once
#include <string_view>

enum PictureType : int {
    PICTURE_BMP = 0,
    PICTURE_GIF = 1,
    PICTURE_JPEG = 2,
    PICTURE_PNG = 3,
    PICTURE_ICO = 4,
    PICTURE_TIFF = 5,
    PICTURE_TGA = 6,
    PICTURE_PCX = 7,
    PICTURE_METAFILE = 9,  // WMF and EMF, played through GDI
    PICTURE_NONE = 10,
};

int GetPictureType(std::string_view fileName);
