// Where a project's media files are found, and which files count as which kind of medium.
// Names are stored as the authoring tool wrote them on Windows: backslashes, any letter case. On
// Windows they are used as they are; elsewhere (the native tools) they are looked up the way a disc's
// case-insensitive file system answers them.
#pragma once
#include <string>
#include <string_view>

// The four sub-folders of the project folder.
inline constexpr std::string_view PICTURES_FOLDER = "Pictures";
inline constexpr std::string_view SOUNDS_FOLDER = "Sounds";
inline constexpr std::string_view TEXTS_FOLDER = "Texts";
inline constexpr std::string_view CURSORS_FOLDER = "Cursors";

// A kind of media file, named by the extension the player asks for ("bmp", "wav", ...).
enum class MediaKind {
    Any,             // existence only
    Picture,         // "bmp": BMP DIB JPG JPEG GIF PNG ICO TIF TIFF TGA PCX WMF EMF
    Wave,            // "wav": WAV MID MP3 RMI
    Cursor,          // "cur": CUR
    AnimatedCursor,  // "ani": ANI
    Text,            // "txt": TXT
};

// The extension that names a kind ("bmp" for pictures); "" for Any.
std::string_view MediaKindName(MediaKind kind);

// True when the name starts with a drive part as the system's path splitting finds one: any
// character followed by ':' ("D:"). A UNC name ("\\server\share\x") has no drive part.
bool HasDrivePart(std::string_view name);

// The extension after the last dot of the name's last component, without the dot; "" when none.
std::string_view LastExtension(std::string_view name);

// A sub-folder of the project folder: folder + sub + "\" (the folder already ends in a separator).
std::string MediaFolder(std::string_view projectFolder, std::string_view sub);

// Empty name: result unchanged. A name with a drive part: the name itself. Otherwise folder + name,
// joined as they are (no separator added or removed).
void ResolvePath(std::string_view folder, std::string_view name, std::string& result);

// FALSE for an empty name. Any: the file exists. A kind: the last extension is one the kind
// accepts (any letter case) and the file exists. A directory is never a media file. A name holding a NUL
// (a project string may) is judged up to it, as the system's file functions see it.
bool IsMediaFile(std::string_view name, MediaKind kind);

// The media pass's rule for one stored name: resolve it against the folder, then empty it unless it
// names an existing file of the kind. Returns whether the name is usable (not empty afterwards).
bool ResolveMediaName(std::string& name, std::string_view folder, MediaKind kind);

// The existing regular file a name designates (up to a NUL it may hold), as a path this process can open: on
// Windows the name itself; elsewhere each component ('\' or '/' separated) is matched without regard to ASCII
// letter case, an exact match first. "" when nothing matches (or for a drive name off Windows).
std::string LocateFile(std::string_view name);
