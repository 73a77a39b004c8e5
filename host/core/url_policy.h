#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumeo::url_policy {

// The address pattern the open command accepts, in ECMAScript syntax.
inline constexpr std::string_view open_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// Same answer as `new RegExp(open_pattern).test(address)` on the UTF-8 form of the address.
bool matches_open_pattern(std::string_view address);

// The exact text a refused address is rejected with.
std::string rejection_message();

// True for schemes the desktop's default handlers take over (http, https, mailto, tel).
bool is_external_scheme(std::string_view uri);

// For a mailto: address carrying a header field other than to, cc, bcc, subject and body (names
// compared as a mail program reads them: percent-decoded, any case), the refusal text; else none.
std::optional<std::string> mail_refusal(std::string_view address);

// An address the desktop may receive: it matches the open pattern, holds no NUL and carries no
// other mail header fields.
bool may_hand_over(std::string_view address);

// Which window a navigation happens in: the Workspace's own windows, or a window it opened
// (stored web pages and other written documents).
enum class window_kind { main, child };

enum class verdict {
    follow,    // the engine goes on as usual
    refuse,    // stopped; nothing is loaded and nothing handed over
    hand_over, // stopped; the address goes to the desktop's default handler
};

// The rules below take the app-internal scheme (e.g. "lumeo") the host serves the page from.

// A navigation action in any frame of a window, before anything is requested.
verdict on_navigation(std::string_view scheme, window_kind window, std::string_view uri,
                      bool user_gesture);

// The answer to a window's top document request arrived. Navigation actions cannot tell the top
// frame from an inner one, so a main window's web address is stopped here.
verdict on_main_frame_response(std::string_view scheme, window_kind window, std::string_view uri);

// A window's top document failed to load; `stopped_here` when the host itself stopped it.
// follow: the engine shows its error; refuse: the current document stays.
verdict on_main_frame_failure(std::string_view scheme, window_kind window, std::string_view uri,
                              bool stopped_here);

// A page asks for a new window (window.open, target="_blank"); follow creates a child window.
verdict on_new_window(std::string_view scheme, window_kind opener, std::string_view uri,
                      bool user_gesture);

} // namespace lumeo::url_policy
