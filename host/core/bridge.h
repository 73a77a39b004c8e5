#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "config.h"

namespace lumeo::json {
struct value;
}

namespace lumeo::bridge {

// Hands an address to the desktop's default handler; the address is one opaque argument.
using opener = std::function<void(const std::string& address)>;

struct reply {
    bool ok = true;
    std::string error;

    std::string to_json() const;
    static reply success() { return {}; }
    static reply failure(std::string text) { return {false, std::move(text)}; }
};

// Turns one page message {id, cmd, args} into exactly one reply.
class dispatcher {
public:
    dispatcher(permission_table permissions, opener open);

    reply handle(std::string_view window_label, std::string_view message_json) const;

private:
    reply shell_open(const json::value* args) const;

    permission_table m_permissions;
    opener m_open;
};

} // namespace lumeo::bridge
