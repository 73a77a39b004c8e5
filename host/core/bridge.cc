/*
 * Checks each page message and routes it to the kept-file commands or to shell.open, answering
 * every message with one reply. handle tests the shape, then the command name, then the window's
 * grant, so an unknown command is reported as unknown even in a window with no grants. attachments
 * calls the attachments functions on the folder set after construction; shell_open hands an
 * address that clears the url_policy checks to the opener.
 */
#include "bridge.h"

#include "attachments.h"
#include "url_policy.h"

namespace lumeo::bridge {

dispatcher::dispatcher(permission_table permissions, opener open)
    : m_permissions(std::move(permissions)), m_open(std::move(open)) {}

reply dispatcher::handle(std::string_view window_label, const message& m) const {
    if (!m.is_object)
        return reply::failure("invalid message: expected an object");
    if (m.cmd_kind != message::kind::string)
        return reply::failure("invalid message: cmd must be a string");
    bool kept = m.cmd == commands::attachments_put || m.cmd == commands::attachments_get ||
                m.cmd == commands::attachments_remove;
    if (m.cmd != commands::shell_open && !kept)
        return reply::failure("unknown command: " + m.cmd);
    // The grant must match the exact window label and command string.
    if (!m_permissions.allows(window_label, m.cmd))
        return reply::failure("command " + m.cmd + " is not allowed in window " +
                              std::string(window_label));
    return kept ? attachments(m) : shell_open(m);
}

// Fails every kept-file command while no folder is set. put decodes data and returns the new id;
// get and remove first require a valid id, and get returns the bytes base64-encoded.
reply dispatcher::attachments(const message& m) const {
    if (m_attachments.empty())
        return reply::failure("kept files are not available");
    if (m.cmd == commands::attachments_put) {
        if (m.data_kind != message::kind::string)
            return reply::failure("invalid arguments for " + m.cmd + ": data must be a string");
        auto bytes = attachments::base64_decode(m.data);
        if (!bytes)
            return reply::failure(bytes.error_message());
        auto id = attachments::keep(m_attachments, bytes.value());
        if (!id)
            return reply::failure("The PDF was not kept: " + id.error_message() + ".");
        reply r;
        r.value = std::move(id.value());
        return r;
    }
    if (m.id_kind != message::kind::string || !attachments::is_valid_id(m.id))
        return reply::failure("invalid arguments for " + m.cmd + ": id must be a kept file's id");
    if (m.cmd == commands::attachments_remove) {
        auto removed = attachments::remove(m_attachments, m.id);
        return removed ? reply::success() : reply::failure(removed.error_message());
    }
    auto bytes = attachments::read(m_attachments, m.id);
    if (!bytes)
        return reply::failure(bytes.error_message());
    reply r;
    r.value = attachments::base64_encode(bytes.value());
    return r;
}

reply dispatcher::shell_open(const message& m) const {
    if (m.path_kind == message::kind::missing)
        return reply::failure("invalid arguments for shell.open: path is required");
    if (m.path_kind != message::kind::string)
        return reply::failure("invalid arguments for shell.open: path must be a string");
    // The pattern check runs first, then the NUL and mail checks; only an address past all three
    // reaches m_open.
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
