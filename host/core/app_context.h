#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config.h"
#include "page_store.h"
#include "result.h"

namespace lumeo {

inline constexpr int window_icon_size = 16;

struct icon_image {
    int width = 0;
    int height = 0;
    std::span<const unsigned char> rgba; // width * height * 4 bytes, straight alpha
};

// The raw material the build compiles into the executable.
struct embedded_resources {
    std::span<const packed_entry> page_index;
    std::span<const std::byte> page_blob;
    std::span<const unsigned char> window_icon_rgba;
    std::string_view bridge_main_script;
    std::string_view bridge_isolated_script;
    std::string_view link_script;
};

struct app_context {
    app_config config;
    permission_table permissions;
    page_store store;
    icon_image icon;
    std::string bridge_main_script;     // page world: defines __HOST__
    std::string bridge_isolated_script; // bridge world: relays to the handler
    std::string link_script;            // bridge world: external links
};

// Name of the isolated script world that alone holds the message handler.
inline constexpr std::string_view bridge_world = "lumeo-bridge";
inline constexpr std::string_view bridge_handler = "lumeo";

// Validates the embedded resources and binds the scripts to a fresh private channel token.
result<app_context> make_app_context(const embedded_resources& resources);

// The resources linked into this executable.
embedded_resources compiled_resources();

namespace detail {
std::string bind_channel(std::string_view script, std::string_view token);
result<std::string> random_token();
} // namespace detail

} // namespace lumeo
