#include "screen/Focus.h"

namespace focus {

bool IsNavigationKey(unsigned key) {
    return key == KEY_DOWN || key == KEY_RIGHT || key == KEY_UP || key == KEY_LEFT || key == KEY_TAB;
}

bool IsAccessWord(std::string_view typed) {
    if (typed.size() != ACCESS_WORD.size()) return false;
    for (size_t i = 0; i < typed.size(); ++i) {
        char c = typed[i];
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if (c != ACCESS_WORD[i]) return false;
    }
    return true;
}

}  // namespace focus
