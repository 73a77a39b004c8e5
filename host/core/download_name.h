#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumeo::downloads {

// Reduces a page-suggested name to a plain file name (no folders, no hidden traversal).
std::string sanitize_name(std::string_view suggested);

// First of "name.ext", "name (1).ext", "name (2).ext", ... that does not exist yet.
std::string unique_name(std::string_view name,
                        const std::function<bool(const std::string&)>& exists);

// What was found in the download folder after a download failed.
struct folder_state {
    bool writable = true;
    std::string write_error;                 // the system's words when it is not writable
    std::optional<std::uint64_t> free_bytes; // unknown when the file system does not say
};

// Why a download into `folder` failed, in words the user can act on: the folder cannot be
// written, or it has no room for `needed` bytes; else the engine's own message, which says
// little more than "cancelled".
std::string failure_reason(std::string_view folder, const folder_state& state, std::uint64_t needed,
                           std::string_view engine_message);

} // namespace lumeo::downloads
