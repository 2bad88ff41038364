/*
 * Matches key codes and typed text for the focus logic; the build's word is put in upper case
 * once, on first use.
 */
#include "screen/Focus.h"

#include "version.h"

namespace focus {

std::string_view AccessWord() {
    static const std::string word = [] {
        std::string w = AUTORUN_ACCESS_WORD;
        for (char& c : w)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        return w;
    }();
    return word;
}

bool IsNavigationKey(unsigned key) {
    return key == KEY_DOWN || key == KEY_RIGHT || key == KEY_UP || key == KEY_LEFT || key == KEY_TAB;
}

bool IsAccessWord(std::string_view typed) {
    const std::string_view word = AccessWord();
    // The whole text must match, so "xabc" fails for a word "ABC" even though it ends in it.
    if (typed.size() != word.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i) {
        char c = typed[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace focus
