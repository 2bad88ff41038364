// Which stored name of which screen or object class is which kind of media file, in which folder. The
// player's media pass and vdxcheck both go by this one table, so they cannot disagree.
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "document/MediaPaths.h"
#include "document/Records.h"

struct ObjectMediaField {
    std::string_view field;                     // the field's name, e.g. "m_strPicture"
    std::string CGraphicObjectRecord::*name;
    MediaKind kind;
    std::string_view folder;                    // PICTURES_FOLDER ...
    bool onlyWhenTextFromFile;                  // the name is a file only when m_bTextFromFile is set
};

struct ScreenMediaField {
    std::string_view field;
    std::string CViewObjectFields::*name;
    MediaKind kind;
    std::string_view folder;
};

// The names an object of this class resolves in the media pass, in pass order (pictures, texts, sounds,
// cursors). Empty for classes that resolve nothing; the spline's node sounds are kNodeSoundField.
std::span<const ObjectMediaField> ObjectMediaFields(ArchiveClass cls);

// The screen's own names: entry and exit sound, background picture, cursor.
std::span<const ScreenMediaField> ScreenMediaFields();

// Every node of a spline but the last resolves its sound (the last node starts no segment).
inline constexpr std::string_view kNodeSoundField = "m_strSound";
inline constexpr MediaKind kNodeSoundKind = MediaKind::Wave;
inline constexpr std::string_view kNodeSoundFolder = SOUNDS_FOLDER;

// True when the object's name in `f` takes part in the media pass (not empty; a text only from a file).
bool IsMediaNameInUse(const CGraphicObjectRecord& obj, const ObjectMediaField& f);

// The media pass's rule for every name of the object that lives in `folderName`: resolved against
// `folderPath`, emptied unless it names an existing file of its kind.
void ResolveObjectMedia(CGraphicObjectRecord& obj, std::string_view folderName, std::string_view folderPath);
