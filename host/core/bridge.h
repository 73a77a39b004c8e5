#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config.h"

namespace lumeo::bridge {

// Hands an address to the desktop's default handler; the address is one opaque argument.
using opener = std::function<void(const std::string& address)>;

struct reply {
    bool ok = true;
    std::string error;
    std::optional<std::string> value; // the command's answer, when it has one

    static reply success() { return {}; }
    static reply failure(std::string text) { return {false, std::move(text), std::nullopt}; }
};

// One page message {id, cmd, args}, as far as the host reads it. The platform fills it from the
// engine's value, so no text is parsed here.
struct message {
    enum class kind { missing, string, other };

    bool is_object = true;
    kind cmd_kind = kind::missing;
    std::string cmd;
    kind path_kind = kind::missing; // missing also when args is absent or not an object
    std::string path;               // exact bytes, NUL included
    kind id_kind = kind::missing;   // args.id of the kept-file commands
    std::string id;
    kind data_kind = kind::missing; // args.data: a file's bytes in base64
    std::string data;
};

// Turns one page message into exactly one reply.
class dispatcher {
public:
    dispatcher(permission_table permissions, opener open);

    reply handle(std::string_view window_label, const message& m) const;

    // Where kept files live; until it is set, the kept-file commands fail.
    void set_attachments_folder(std::filesystem::path folder) { m_attachments = std::move(folder); }

private:
    reply shell_open(const message& m) const;
    reply attachments(const message& m) const;

    permission_table m_permissions;
    opener m_open;
    std::filesystem::path m_attachments;
};

} // namespace lumeo::bridge
