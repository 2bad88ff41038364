/*
 * Builds the result in one pass over the format, appending arguments to the output, which is never
 * scanned again.
 */
#include "base/TextFormat.h"

std::string FormatStrings(std::string_view format, std::initializer_list<std::string_view> args) {
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && next != args.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        // A '%' that starts no known pair is copied alone; the next character is then examined
        // afresh.
        out += format[i];
    }
    return out;
}
