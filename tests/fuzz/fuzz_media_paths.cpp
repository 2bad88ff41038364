// The media name rules on any stored name: the resolving against a sub-folder of the project folder, the
// extension and drive rules, and the search of a disc's case-insensitive names, in a small project folder made
// at start-up in the temporary folder. A name resolves to a usable one exactly when it designates, component by
// component without regard to ASCII case, a regular file of the project folder whose extension the kind accepts;
// a name holding a NUL byte is judged up to it, as the system's file functions see it.
// Input: a byte choosing the kind and the sub-folder, then the name. Names that climb out of the project folder
// ("..") are skipped, so that the fuzzer does not wander the machine's file system.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/MediaPaths.h"
#include "seed_corpus.h"

namespace {

namespace fs = std::filesystem;

// The project folder's files, relative to it, as the disc names them.
constexpr const char* kFiles[] = {
    "Pictures/Logo.BMP", "Pictures/photo.Jpeg", "Pictures/sub/x.png", "Pictures/noext", "Pictures/a.b.GIF",
    "Sounds/a.WAV", "Sounds/b.mid", "Texts/read me.txt", "Cursors/c.cur", "Cursors/d.ANI", "top.txt",
};
constexpr const char* kDirectories[] = {"Pictures/Dir.bmp", "Sounds/empty"};

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

const std::string& Root() {
    // Kept until the process ends: the removal at exit runs after static objects are destroyed.
    static const std::string& root = *new std::string([] {
        const fs::path dir = fs::temp_directory_path() / ("fuzz_media_" + std::to_string(getpid()));
        fs::remove_all(dir);
        for (const char* f : kFiles) {
            fs::create_directories((dir / f).parent_path());
            std::ofstream(dir / f) << "x";
        }
        for (const char* d : kDirectories) fs::create_directories(dir / d);
        std::atexit([] { std::error_code ec; fs::remove_all(Root(), ec); });
        return dir.string() + "/";
    }());
    return root;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// What the search should find for a name below the root: its components without the empty ones and the "."
// ones, which name the folder before them (after a file, or a name that is not there, nothing is found: "").
std::string Normalized(std::string_view rel) {
    static const std::set<std::string> folders = [] {
        std::set<std::string> s{""};
        for (const char* f : kFiles)
            for (std::string_view p = f; p.find('/') != std::string_view::npos;) {
                p = p.substr(0, p.rfind('/'));
                s.insert(Lower(p));
            }
        for (const char* d : kDirectories) s.insert(Lower(d));
        return s;
    }();
    std::string out;
    size_t i = 0;
    while (i <= rel.size()) {
        size_t end = i;
        while (end < rel.size() && !IsSeparator(rel[end])) ++end;
        const std::string_view c = rel.substr(i, end - i);
        i = end + 1;
        if (c == "." && folders.count(out) == 0) return "";
        if (c.empty() || c == ".") continue;
        if (!out.empty()) out += '/';
        out += Lower(c);
    }
    return out;
}

bool Accepted(MediaKind kind, std::string_view ext) {
    const std::string e = Lower(ext);
    switch (kind) {
        case MediaKind::Any: return true;
        case MediaKind::Picture:
            for (const char* p : {"bmp", "dib", "jpg", "jpeg", "gif", "png", "ico", "tif", "tiff", "tga", "pcx", "wmf", "emf"})
                if (e == p) return true;
            return false;
        case MediaKind::Wave: return e == "wav" || e == "mid" || e == "mp3" || e == "rmi";
        case MediaKind::Cursor: return e == "cur";
        case MediaKind::AnimatedCursor: return e == "ani";
        case MediaKind::Text: return e == "txt";
    }
    return false;
}

}  // namespace

// Seeds: a name of each kind in its own sub-folder (the first byte is kind + 6 * sub-folder).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    WriteSeedCorpus(*argc, *argv, "seed_media_", [] {
        auto seed = [](int selector, const char* name) { return std::string(1, char(selector)) + name; };
        return std::vector<std::string>{seed(1, "LOGO.bmp"),      seed(1, "sub\\X.PNG"), seed(8, "a.wav"),
                                        seed(17, "read me.txt"), seed(21, "c.cur"),      seed(22, "D.ani"),
                                        seed(0, ".\\logo.BMP"),   seed(7, "D:\\x.bmp")};
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const MediaKind kind = MediaKind(data[0] % 6);
    static constexpr std::string_view kSubs[] = {PICTURES_FOLDER, SOUNDS_FOLDER, TEXTS_FOLDER, CURSORS_FOLDER};
    const std::string_view sub = kSubs[(data[0] / 6) % 4];
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    if (name.find("..") != std::string::npos) return 0;

    // The plain rules.
    const std::string_view ext = LastExtension(name);
    if (ext.size() > name.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) std::abort();
    if (std::any_of(ext.begin(), ext.end(), [](char c) { return c == '.' || IsSeparator(c); })) std::abort();
    if (HasDrivePart(name) != (name.size() >= 2 && name[1] == ':')) std::abort();
    const std::string folder = MediaFolder(Root(), sub);
    if (folder != Root() + std::string(sub) + "\\") std::abort();
    std::string resolved = "kept";
    ResolvePath(folder, name, resolved);
    const std::string expected = name.empty() ? "kept" : HasDrivePart(name) ? name : folder + name;
    if (resolved != expected) std::abort();
    std::string aliased = name;
    ResolvePath(folder, aliased, aliased);
    if (!name.empty() && aliased != expected) std::abort();

    // The media pass's rule against the project folder's files.
    std::string stored = name;
    const bool usable = ResolveMediaName(stored, folder, kind);
    if (usable != !stored.empty() || (usable && stored != expected)) std::abort();
    bool designated = false;
    const std::string seen = name.substr(0, name.find('\0'));  // what the system's file functions are given
    if (!seen.empty() && !HasDrivePart(seen)) {
        static const std::set<std::string> files = [] {
            std::set<std::string> s;
            for (const char* f : kFiles) s.insert(Lower(f));
            return s;
        }();
        // The file is found component by component, doubled and trailing separators skipped; the kind goes by
        // the name's own last component (after a trailing separator there is none).
        const std::string rel = Normalized(std::string(sub) + "\\" + seen);
        const size_t slash = seen.find_last_of("\\/");
        const std::string_view last = std::string_view(seen).substr(slash == std::string::npos ? 0 : slash + 1);
        const size_t dot = last.rfind('.');
        designated = files.count(rel) != 0 &&
                     (kind == MediaKind::Any || (dot != std::string::npos && Accepted(kind, last.substr(dot + 1))));
    }
    if (usable != designated) std::abort();
    if (usable) {
        const std::string located = LocateFile(stored);
        struct stat st;
        if (located.compare(0, Root().size(), Root()) != 0 || stat(located.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            std::abort();
    }
    return 0;
}
