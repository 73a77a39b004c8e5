#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace lumeo::downloads {

// Reduces a page-suggested name to a plain file name (no folders, no hidden traversal).
std::string sanitize_name(std::string_view suggested);

// First of "name.ext", "name (1).ext", "name (2).ext", ... that does not exist yet.
std::string unique_name(std::string_view name,
                        const std::function<bool(const std::string&)>& exists);

} // namespace lumeo::downloads
