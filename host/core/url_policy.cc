#include "url_policy.h"

#include <algorithm>
#include <array>

#include "percent.h"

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

bool is_mail_or_phone(std::string_view uri) {
    return uri.starts_with("mailto:") || uri.starts_with("tel:");
}

bool is_web(std::string_view uri) {
    return uri.starts_with("http:") || uri.starts_with("https:");
}

bool is_own(std::string_view scheme, std::string_view uri) {
    return !scheme.empty() && uri.starts_with(scheme) && uri.substr(scheme.size()).starts_with(':');
}

// What a child window may show: documents written into it, blobs, data and about: pages.
bool child_shows(std::string_view scheme, std::string_view uri) {
    return !is_external_scheme(uri) && !uri.starts_with("file:") && !is_own(scheme, uri);
}

// Percent-decoded and lower-cased, as a mail program compares header names; none if malformed.
std::optional<std::string> header_name(std::string_view raw) {
    auto name = percent_decode(raw);
    if (name)
        std::transform(name->begin(), name->end(), name->begin(),
                       [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
    return name;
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

std::optional<std::string> mail_refusal(std::string_view address) {
    if (!address.starts_with("mailto:"))
        return std::nullopt;
    const size_t query = address.find('?');
    if (query == std::string_view::npos)
        return std::nullopt;
    static constexpr std::array<std::string_view, 5> allowed = {"to", "cc", "bcc", "subject",
                                                                "body"};
    std::string_view rest = address.substr(query + 1);
    while (!rest.empty()) {
        const size_t end = rest.find('&');
        std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (field.empty())
            continue;
        std::string_view raw = field.substr(0, field.find('='));
        auto name = detail::header_name(raw);
        bool ok = name && std::find(allowed.begin(), allowed.end(), *name) != allowed.end();
        if (!ok) {
            std::string shown(raw.substr(0, 40));
            return "Refused mailto: address: the header field \"" + shown +
                   "\" is not allowed (only to, cc, bcc, subject and body)";
        }
    }
    return std::nullopt;
}

bool may_hand_over(std::string_view address) {
    return matches_open_pattern(address) && address.find('\0') == std::string_view::npos &&
           !mail_refusal(address);
}

verdict on_navigation(std::string_view scheme, window_kind window, std::string_view uri,
                      bool user_gesture) {
    if (detail::is_mail_or_phone(uri)) {
        // Mail and phone addresses never render in a frame: either handed over or dropped.
        // Child windows show stored pages, which must reach nothing outside; in the main window
        // only a person's click may start a mail or a call.
        if (window == window_kind::child || !user_gesture)
            return verdict::refuse;
        return may_hand_over(uri) ? verdict::hand_over : verdict::refuse;
    }
    // A related child shares the Workspace's user scripts, so its pages must never load there.
    if (window == window_kind::child && (detail::is_own(scheme, uri) || uri.starts_with("file:")))
        return verdict::refuse;
    return verdict::follow;
}

verdict on_main_frame_response(std::string_view scheme, window_kind window, std::string_view uri) {
    if (window == window_kind::child)
        return detail::child_shows(scheme, uri) ? verdict::follow : verdict::refuse;
    if (detail::is_own(scheme, uri))
        return verdict::follow;
    return detail::is_web(uri) && may_hand_over(uri) ? verdict::hand_over : verdict::refuse;
}

verdict on_main_frame_failure(std::string_view scheme, window_kind window, std::string_view uri,
                              bool stopped_here) {
    const bool shows = window == window_kind::child ? detail::child_shows(scheme, uri)
                                                    : detail::is_own(scheme, uri);
    if (shows)
        return verdict::follow;
    // A web address that could not be reached still goes to the browser, which can say why.
    if (window == window_kind::main && !stopped_here && detail::is_web(uri) && may_hand_over(uri))
        return verdict::hand_over;
    return verdict::refuse;
}

verdict on_new_window(std::string_view scheme, window_kind opener, std::string_view uri,
                      bool user_gesture) {
    if (opener == window_kind::child)
        return is_external_scheme(uri) || uri.starts_with("file:") ? verdict::refuse
                                                                   : verdict::follow;
    if (detail::is_mail_or_phone(uri))
        return on_navigation(scheme, opener, uri, user_gesture);
    if (detail::is_web(uri))
        return may_hand_over(uri) ? verdict::hand_over : verdict::refuse;
    if (uri.starts_with("file:"))
        return verdict::refuse;
    return verdict::follow;
}

} // namespace lumeo::url_policy
