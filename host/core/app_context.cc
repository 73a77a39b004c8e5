/*
 * Checks the embedded resources and builds the app_context the host runs on. make_app_context
 * rejects a page store that fails validation or lacks /home.html, an icon of the wrong size and
 * any empty script. It then draws one random token and writes it into both bridge scripts through
 * bind_channel, so the two share one channel name per run.
 */
#include "app_context.h"

#include <random>

namespace lumeo {

namespace detail {

// Replaces each @CHANNEL@ with token, searching again from just past the last match; "a@CHANNEL@b"
// with token "x7" gives "ax7b", and a script with no marker comes back unchanged.
std::string bind_channel(std::string_view script, std::string_view token) {
    static constexpr std::string_view marker = "@CHANNEL@";
    std::string out;
    size_t from = 0;
    for (size_t at; (at = script.find(marker, from)) != std::string_view::npos;
         from = at + marker.size()) {
        out.append(script.substr(from, at - from));
        out.append(token);
    }
    out.append(script.substr(from));
    return out;
}

// Builds 32 hex digits from eight random_device draws, taking the four lowest nibbles of each,
// lowest first: a draw ending in 0x1234 adds "4321". A thrown exception becomes an error result.
result<std::string> random_token() {
    try {
        std::random_device device;
        static const char hex[] = "0123456789abcdef";
        std::string token;
        for (int i = 0; i < 8; ++i) {
            unsigned word = device();
            for (int j = 0; j < 4; ++j, word >>= 4)
                token += hex[word & 0xF];
        }
        return token;
    } catch (const std::exception& e) {
        return error{std::string("no entropy for the bridge channel: ") + e.what()};
    }
}

} // namespace detail

result<app_context> make_app_context(const embedded_resources& resources) {
    page_store store(resources.page_index, resources.page_blob);
    if (auto checked = store.validate(); !checked)
        return error{checked.error_message()};
    if (!store.find("/home.html"))
        return error{"the page store has no /home.html"};
    // With window_icon_size 16 the blob must be exactly 16 * 16 * 4 = 1024 bytes.
    if (resources.window_icon_rgba.size() != size_t(window_icon_size * window_icon_size * 4))
        return error{"the window icon is not " + std::to_string(window_icon_size) + "x" +
                     std::to_string(window_icon_size) + " RGBA"};
    for (std::string_view script :
         {resources.bridge_main_script, resources.bridge_isolated_script, resources.link_script})
        if (script.empty())
            return error{"an embedded host script is missing"};
    auto token = detail::random_token();
    if (!token)
        return error{token.error_message()};

    return app_context{
        .config = compiled_config(),
        .permissions = compiled_permissions(),
        .store = store,
        .icon = {window_icon_size, window_icon_size, resources.window_icon_rgba},
        .bridge_main_script = detail::bind_channel(resources.bridge_main_script, token.value()),
        .bridge_isolated_script =
            detail::bind_channel(resources.bridge_isolated_script, token.value()),
        .link_script = std::string(resources.link_script),
    };
}

} // namespace lumeo
