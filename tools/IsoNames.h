// The names a disc image's ISO 9660 directories hold, as xorriso writes them at interchange level 1 (vdxdisc's
// -iso-level 1): what a system that reads no Joliet names (Windows NT 3.51) sees. Each name: its characters
// (one for each character of the UTF-8 name) in upper case, every one that is not a letter, digit or '_' made
// '_', the part before the last dot cut to 8 and the part after it to 3, folders as files. Names of one folder
// that come out equal are numbered: in the order of their own names, each takes the first free name made of
// its first 8 - d characters, a number of d digits (from 0; one digit first, more while they do not suffice)
// and its extension.
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/TextFile.h"

namespace isonames {

inline char DChar(char16_t c) {
    if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') return char(c);
    return '_';
}

// One name alone, before the folder's names are made different.
inline std::string Level1Name(std::string_view utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    std::u16string chars;  // a pair of surrogates is one character
    for (size_t i = 0; i < wide.size(); ++i) {
        const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size();
        chars += pair ? u'_' : wide[i];
        if (pair) ++i;
    }
    size_t dot = chars.rfind(u'.');
    // A name that is all extension keeps it as its extension up to 3 characters (".env" is ".ENV"); a longer one
    // is a name without extension (".profile" is "_PROFILE").
    if (dot == 0 && chars.size() > 4) dot = std::u16string::npos;
    const std::u16string name = chars.substr(0, dot), ext = dot == std::u16string::npos ? u"" : chars.substr(dot + 1);
    std::string out;
    for (size_t i = 0; i < name.size() && i < 8; ++i) out += DChar(name[i]);
    if (!ext.empty()) {
        out += '.';
        for (size_t i = 0; i < ext.size() && i < 3; ++i) out += DChar(ext[i]);
    }
    return out;
}

// The ISO 9660 name of each entry of one folder (its name in UTF-8, as on the publisher's disk -> ISO name).
inline std::map<std::string, std::string> FolderNames(const std::vector<std::string>& entries) {
    struct Node {
        std::string name, iso;
    };
    std::vector<Node> nodes;
    for (const std::string& e : entries) nodes.push_back({e, Level1Name(e)});
    std::sort(nodes.begin(), nodes.end(),
              [](const Node& a, const Node& b) { return a.iso != b.iso ? a.iso < b.iso : a.name < b.name; });
    std::set<std::string> taken;
    for (const Node& n : nodes) taken.insert(n.iso);
    for (size_t i = 0; i < nodes.size(); ++i) {
        size_t j = i;
        while (j + 1 < nodes.size() && nodes[j + 1].iso == nodes[i].iso) ++j;
        if (j == i) continue;
        for (int digits = 1; digits < 8; ++digits) {
            const std::string first = nodes[i].iso;  // the first one of them is renamed on the way
            const size_t dot = first.rfind('.');
            std::string name = first.substr(0, dot);
            const std::string ext = dot == std::string::npos ? "" : first.substr(dot);
            name.resize(std::min(name.size(), size_t(8 - digits)));
            int limit = 1;
            for (int d = 0; d < digits; ++d) limit *= 10;
            bool ok = true;
            int change = 0;
            for (size_t k = i; k <= j && ok; ++k) {
                std::string candidate;
                for (;;) {
                    std::string number = std::to_string(change);
                    number.insert(0, size_t(digits) - std::min(number.size(), size_t(digits)), '0');
                    candidate = name + number + ext;
                    if (++change > limit) {
                        ok = false;
                        break;
                    }
                    if (!taken.count(candidate)) break;
                }
                if (!ok) break;
                taken.erase(nodes[k].iso);
                nodes[k].iso = candidate;
                taken.insert(candidate);
            }
            if (ok) break;
        }
        i = j;
    }
    std::map<std::string, std::string> out;
    for (const Node& n : nodes) out[n.name] = n.iso;
    return out;
}

}  // namespace isonames
