#pragma once

#include <string>
#include <string_view>

namespace lumeo::url_policy {

// The address pattern the open command accepts, in ECMAScript syntax.
inline constexpr std::string_view open_pattern = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// Same answer as `new RegExp(open_pattern).test(address)` on the UTF-8 form of the address.
bool matches_open_pattern(std::string_view address);

// The exact text a refused address is rejected with.
std::string rejection_message();

// True for schemes the desktop's default handlers take over (http, https, mailto, tel).
bool is_external_scheme(std::string_view uri);

} // namespace lumeo::url_policy
