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

std::string failure_reason(std::string_view folder, const folder_state& state, std::uint64_t needed,
                           std::string_view engine_message) {
    if (!state.writable)
        return "the download folder cannot be written (" + std::string(folder) + ": " +
               state.write_error + ")";
    // The engine removes what it had written, so the room counted here is at most a little more
    // than at the failure; a file system this close to full is the likeliest cause.
    constexpr std::uint64_t slack = 256 * 1024;
    if (state.free_bytes && *state.free_bytes < needed + slack)
        return "no space left in the download folder (" + std::string(folder) + ")";
    return std::string(engine_message);
}

} // namespace lumeo::downloads
