/*
 * Tables of the record fields that hold media file names, with the kind and sub-folder of each, so
 * that code can loop over them instead of naming fields per class. ObjectMediaFields picks the
 * table by class, and ResolveObjectMedia runs its rows for one folder through ResolveMediaName,
 * which rewrites or empties the names in the record. The tables are static constants, so the
 * returned spans stay valid.
 */
#include "document/MediaTable.h"

namespace {

using R = CGraphicObjectRecord;

constexpr ObjectMediaField kImage[] = {
    {"m_strPicture", &R::m_strPicture, MediaKind::Picture, PICTURES_FOLDER, false},
};
// The last value ties the row to m_bTextFromFile: while that is zero, m_strText is not treated as
// a file name and stays untouched.
constexpr ObjectMediaField kText[] = {
    {"m_strText", &R::m_strText, MediaKind::Text, TEXTS_FOLDER, true},
};
constexpr ObjectMediaField kButton[] = {
    {"m_strPicture", &R::m_strPicture, MediaKind::Picture, PICTURES_FOLDER, false},
    {"m_strPicture2", &R::m_strPicture2, MediaKind::Picture, PICTURES_FOLDER, false},
    {"m_strPicture3", &R::m_strPicture3, MediaKind::Picture, PICTURES_FOLDER, false},
    {"m_strText", &R::m_strText, MediaKind::Text, TEXTS_FOLDER, true},
    {"m_strHoverSound", &R::m_strHoverSound, MediaKind::Wave, SOUNDS_FOLDER, false},
    {"m_strClickSound", &R::m_strClickSound, MediaKind::Wave, SOUNDS_FOLDER, false},
    {"m_strCursor", &R::m_strCursor, MediaKind::Cursor, CURSORS_FOLDER, false},
};
// The animation file is looked up in the pictures folder, not the cursors folder, although its
// kind is AnimatedCursor.
constexpr ObjectMediaField kAniIcon[] = {
    {"m_strAniFile", &R::m_strAniFile, MediaKind::AnimatedCursor, PICTURES_FOLDER, false},
    {"m_strAniSound", &R::m_strAniSound, MediaKind::Wave, SOUNDS_FOLDER, false},
};

constexpr ScreenMediaField kScreen[] = {
    {"m_strEnterSound", &CViewObjectFields::m_strEnterSound, MediaKind::Wave, SOUNDS_FOLDER},
    {"m_strExitSound", &CViewObjectFields::m_strExitSound, MediaKind::Wave, SOUNDS_FOLDER},
    {"m_strBackground", &CViewObjectFields::m_strBackground, MediaKind::Picture, PICTURES_FOLDER},
    {"m_strCursor", &CViewObjectFields::m_strCursor, MediaKind::Cursor, CURSORS_FOLDER},
};

}  // namespace

// A class without a table gets an empty span, so loops over it do nothing. A new class with media
// needs a table and a case here.
std::span<const ObjectMediaField> ObjectMediaFields(ArchiveClass cls) {
    switch (cls) {
        case ArchiveClass::GraphicImage: return kImage;
        case ArchiveClass::GraphicText: return kText;
        case ArchiveClass::ControlButton: return kButton;
        case ArchiveClass::GraphicAniIcon: return kAniIcon;
        default: return {};
    }
}

std::span<const ScreenMediaField> ScreenMediaFields() { return kScreen; }

bool IsMediaNameInUse(const CGraphicObjectRecord& obj, const ObjectMediaField& f) {
    if (f.onlyWhenTextFromFile && !obj.m_bTextFromFile) return false;
    return !(obj.*f.name).empty();
}

// `folderPath` must be the path of `folderName`, ending in a separator. Run it once per folder: a
// resolved name without a drive part would get the folder prefixed again. For a button, "Sounds"
// touches only the hover and click sounds.
void ResolveObjectMedia(CGraphicObjectRecord& obj, std::string_view folderName, std::string_view folderPath) {
    for (const ObjectMediaField& f : ObjectMediaFields(obj.m_classId))
        if (f.folder == folderName && IsMediaNameInUse(obj, f)) ResolveMediaName(obj.*f.name, folderPath, f.kind);
}
