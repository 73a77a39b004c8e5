#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "result.h"

namespace lumeo::brotli {

result<std::string> compress(std::span<const std::byte> input, int quality);
// expected_size guards against a corrupt store producing more or fewer bytes than recorded.
result<std::string> decompress(std::span<const std::byte> input, std::size_t expected_size);

} // namespace lumeo::brotli
