#include "url_policy.h"

namespace lumeo::url_policy {

namespace detail {

// ECMAScript \w without the u flag.
bool is_word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// ECMAScript `.` refuses exactly these: LF, CR, U+2028 and U+2029 (E2 80 A8/A9 in UTF-8).
bool starts_with_line_terminator(std::string_view rest) {
    if (rest.empty())
        return true;
    if (rest[0] == '\n' || rest[0] == '\r')
        return true;
    return rest.size() >= 3 && static_cast<unsigned char>(rest[0]) == 0xE2 &&
           static_cast<unsigned char>(rest[1]) == 0x80 &&
           (static_cast<unsigned char>(rest[2]) == 0xA8 ||
            static_cast<unsigned char>(rest[2]) == 0xA9);
}

} // namespace detail

bool matches_open_pattern(std::string_view address) {
    // Backtracking can shrink \w+ to one character, so the pattern reduces to: a prefix, one
    // word character, then any one character that `.` accepts.
    for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
        if (!address.starts_with(prefix))
            continue;
        std::string_view rest = address.substr(prefix.size());
        if (!rest.empty() && detail::is_word(rest[0]) &&
            !detail::starts_with_line_terminator(rest.substr(1)))
            return true;
    }
    return false;
}

std::string rejection_message() {
    return "Scoped command argument at position 0 was found, but failed regex validation " +
           std::string(open_pattern);
}

bool is_external_scheme(std::string_view uri) {
    for (std::string_view prefix : {"http:", "https:", "mailto:", "tel:"})
        if (uri.starts_with(prefix))
            return true;
    return false;
}

} // namespace lumeo::url_policy
