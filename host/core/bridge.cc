#include "bridge.h"

#include "json.h"
#include "url_policy.h"

namespace lumeo::bridge {

std::string reply::to_json() const {
    if (ok)
        return R"({"ok":true})";
    return R"({"ok":false,"error":)" + json::quote(error) + "}";
}

dispatcher::dispatcher(permission_table permissions, opener open)
    : m_permissions(std::move(permissions)), m_open(std::move(open)) {}

reply dispatcher::handle(std::string_view window_label, std::string_view message_json) const {
    auto message = json::parse(message_json);
    if (!message)
        return reply::failure("invalid message: " + message.error_message());
    const json::value& m = message.value();
    if (!m.is_object())
        return reply::failure("invalid message: expected an object");
    const json::value* cmd = m.find("cmd");
    if (!cmd || !cmd->is_string())
        return reply::failure("invalid message: cmd must be a string");
    const std::string& name = *cmd->as_string();
    if (name != commands::shell_open)
        return reply::failure("unknown command: " + name);
    if (!m_permissions.allows(window_label, name))
        return reply::failure("command " + name + " is not allowed in window " +
                              std::string(window_label));
    return shell_open(m.find("args"));
}

reply dispatcher::shell_open(const json::value* args) const {
    const json::value* path = args ? args->find("path") : nullptr;
    if (!path)
        return reply::failure("invalid arguments for shell.open: path is required");
    if (!path->is_string())
        return reply::failure("invalid arguments for shell.open: path must be a string");
    const std::string& address = *path->as_string();
    if (!url_policy::matches_open_pattern(address))
        return reply::failure(url_policy::rejection_message());
    // C-string APIs downstream would cut the address at a NUL and open something else.
    if (address.find('\0') != std::string::npos)
        return reply::failure("invalid arguments for shell.open: path contains a NUL character");
    // "with" is deliberately ignored: a page never chooses the program that runs.
    m_open(address);
    return reply::success();
}

} // namespace lumeo::bridge
