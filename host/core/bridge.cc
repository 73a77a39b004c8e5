#include "bridge.h"

#include "url_policy.h"

namespace lumeo::bridge {

dispatcher::dispatcher(permission_table permissions, opener open)
    : m_permissions(std::move(permissions)), m_open(std::move(open)) {}

reply dispatcher::handle(std::string_view window_label, const message& m) const {
    if (!m.is_object)
        return reply::failure("invalid message: expected an object");
    if (m.cmd_kind != message::kind::string)
        return reply::failure("invalid message: cmd must be a string");
    if (m.cmd != commands::shell_open)
        return reply::failure("unknown command: " + m.cmd);
    if (!m_permissions.allows(window_label, m.cmd))
        return reply::failure("command " + m.cmd + " is not allowed in window " +
                              std::string(window_label));
    return shell_open(m);
}

reply dispatcher::shell_open(const message& m) const {
    if (m.path_kind == message::kind::missing)
        return reply::failure("invalid arguments for shell.open: path is required");
    if (m.path_kind != message::kind::string)
        return reply::failure("invalid arguments for shell.open: path must be a string");
    const std::string& address = m.path;
    if (!url_policy::matches_open_pattern(address))
        return reply::failure(url_policy::rejection_message());
    // C-string APIs downstream would cut the address at a NUL and open something else.
    if (address.find('\0') != std::string::npos)
        return reply::failure("invalid arguments for shell.open: path contains a NUL character");
    if (auto refusal = url_policy::mail_refusal(address))
        return reply::failure(*refusal);
    // "with" is deliberately ignored: a page never chooses the program that runs.
    m_open(address);
    return reply::success();
}

} // namespace lumeo::bridge
