/*
 * Holds the compiled-in configuration and the bridge grants. compiled_config builds its app_config
 * on the first call and returns that same object afterwards; compiled_permissions grants the
 * "main" window all four bridge commands, which allows then checks.
 */
#include "config.h"

namespace lumeo {

const app_config& compiled_config() {
    // A function-local static, so the lambda runs once and concurrent first calls wait for it.
    static const app_config config = [] {
        app_config c;
        c.product_name = "Lumeo Dravo";
        c.version = "1.0.0";
        c.identifier = "com.lumeo.dravo";
        c.scheme = "lumeo";
        c.start_url = "lumeo://app/home.html";
        c.windows.push_back(window_config{.label = "main",
                                          .title = "Lumeo Dravo",
                                          .width = 1280,
                                          .height = 800,
                                          .resizable = true,
                                          .decorated = true,
                                          .maximized = false});
        return c;
    }();
    return config;
}

void permission_table::grant(std::string window_label, std::string command) {
    m_grants.emplace_back(std::move(window_label), std::move(command));
}

// Linear scan of the grants; an empty table allows nothing and a duplicate grant changes nothing.
bool permission_table::allows(std::string_view window_label, std::string_view command) const {
    for (const auto& [label, granted] : m_grants)
        if (label == window_label && granted == command)
            return true;
    return false;
}

permission_table compiled_permissions() {
    permission_table table;
    table.grant("main", std::string(commands::shell_open));
    for (auto cmd :
         {commands::attachments_put, commands::attachments_get, commands::attachments_remove})
        table.grant("main", std::string(cmd));
    return table;
}

} // namespace lumeo
