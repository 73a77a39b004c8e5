/*
 * Keeps only the context-menu actions named in a fixed list and rebuilds the dividers between
 * them.
 */
#include "core/context_menu.h"

#include <algorithm>
#include <array>

namespace lumeo::context_menu {

namespace {

constexpr std::array<std::string_view, 24> kept = {
    // editing
    "cut", "copy", "paste", "paste-as-plain-text", "delete", "select-all", "input-methods",
    "unicode", "insert-emoji", "font-menu", "bold", "italic", "underline", "outline",
    // spelling
    "spelling-guess", "no-guesses-found", "ignore-spelling", "learn-spelling", "ignore-grammar",
    // copying what is under the pointer
    "copy-link-to-clipboard", "copy-image-to-clipboard", "copy-image-url-to-clipboard",
    "copy-video-link-to-clipboard", "copy-audio-link-to-clipboard"};

} // namespace

bool keeps(std::string_view action) {
    return std::find(kept.begin(), kept.end(), action) != kept.end();
}

// A separator only sets a pending flag, and only once something is kept; the divider is emitted
// before the next kept entry. For example separator, copy, separator, separator, reload, paste,
// separator becomes copy, separator, paste.
std::vector<std::string> filter(const std::vector<std::string>& actions) {
    std::vector<std::string> out;
    bool divider_pending = false;
    for (const auto& a : actions) {
        if (a == "separator") {
            divider_pending = !out.empty();
            continue;
        }
        if (!keeps(a))
            continue;
        if (divider_pending)
            out.emplace_back("separator");
        divider_pending = false;
        out.push_back(a);
    }
    return out;
}

} // namespace lumeo::context_menu
