#pragma once

// Kept files: PDFs the page asks the host to keep, stored under one folder and named by the
// SHA-256 of their bytes. The page names a file only by that id, never by a path, so nothing it
// sends can point outside the folder. Writes go to a temporary file that is renamed into place,
// so a failed or interrupted write never leaves a partial file under a valid id.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace lumeo::attachments {

inline constexpr std::string_view folder_name = "attachments";
// Larger files are refused before any write: the bridge carries them whole.
inline constexpr std::size_t max_bytes = 512u * 1024u * 1024u;

// SHA-256 of `bytes` as 64 lowercase hex digits.
std::string sha256_hex(std::span<const unsigned char> bytes);

// Whether `id` is a kept file's id: exactly 64 lowercase hex digits.
bool is_valid_id(std::string_view id);

// The kept file `id` under `folder`; an error for anything that is not an id.
result<std::filesystem::path> file_path(const std::filesystem::path& folder, std::string_view id);

// Keeps `bytes` under `folder` (made if missing) and returns its id. Keeping the same bytes
// again writes nothing and returns the same id.
result<std::string> keep(const std::filesystem::path& folder, std::span<const unsigned char> bytes);

// The bytes of kept file `id`.
result<std::vector<unsigned char>> read(const std::filesystem::path& folder, std::string_view id);

// Removes kept file `id`; removing a file already gone succeeds.
status remove(const std::filesystem::path& folder, std::string_view id);

// Standard base64 (with padding), as the page's bridge carries bytes.
std::string base64_encode(std::span<const unsigned char> bytes);
result<std::vector<unsigned char>> base64_decode(std::string_view text);

} // namespace lumeo::attachments
