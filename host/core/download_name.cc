#include "download_name.h"

namespace lumeo::downloads {

std::string sanitize_name(std::string_view suggested) {
    size_t slash = suggested.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? suggested : suggested.substr(slash + 1));
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (name.empty() || name == "." || name == "..")
        return "download";
    return name;
}

std::string unique_name(std::string_view name,
                        const std::function<bool(const std::string&)>& exists) {
    std::string candidate(name);
    if (!exists(candidate))
        return candidate;
    // The counter goes before the extension; a leading dot is part of the stem, not an extension.
    size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string_view::npos)
        dot = name.size();
    std::string_view stem = name.substr(0, dot);
    std::string_view ext = name.substr(dot);
    for (unsigned n = 1;; ++n) {
        candidate = std::string(stem) + " (" + std::to_string(n) + ")" + std::string(ext);
        if (!exists(candidate))
            return candidate;
    }
}

} // namespace lumeo::downloads
