#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumeo {

struct window_config {
    std::string label;
    std::string title;
    int width = 0;
    int height = 0;
    bool resizable = true;
    bool decorated = true;
    bool maximized = false;
};

struct app_config {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string scheme;
    std::string start_url;
    std::vector<window_config> windows;
};

// Everything is compiled in: the product reads no arguments, environment or files.
const app_config& compiled_config();

namespace commands {
inline constexpr std::string_view shell_open = "shell.open";
inline constexpr std::string_view attachments_put = "attachments.put";
inline constexpr std::string_view attachments_get = "attachments.get";
inline constexpr std::string_view attachments_remove = "attachments.remove";
} // namespace commands

// Which window may call which bridge command.
class permission_table {
public:
    void grant(std::string window_label, std::string command);
    bool allows(std::string_view window_label, std::string_view command) const;

private:
    std::vector<std::pair<std::string, std::string>> m_grants;
};

permission_table compiled_permissions();

} // namespace lumeo
