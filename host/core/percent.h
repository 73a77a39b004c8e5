#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumeo {

// Decodes %XX escapes; nullopt for a malformed escape or an encoded NUL, which no path or
// header name the host reads may carry.
std::optional<std::string> percent_decode(std::string_view text);

} // namespace lumeo
