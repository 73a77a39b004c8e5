#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "result.h"

namespace lumeo::json {

// Small JSON reader for bridge messages; the host needs no more than this.
struct value;
using object = std::map<std::string, value, std::less<>>;
using array = std::vector<value>;

struct value {
    std::variant<std::nullptr_t, bool, double, std::string, std::shared_ptr<array>,
                 std::shared_ptr<object>>
        data = nullptr;

    bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
    bool is_string() const { return std::holds_alternative<std::string>(data); }
    bool is_object() const { return std::holds_alternative<std::shared_ptr<object>>(data); }
    const std::string* as_string() const { return std::get_if<std::string>(&data); }
    const object* as_object() const;
    // Member lookup on an object; null when absent or not an object.
    const value* find(std::string_view key) const;
};

result<value> parse(std::string_view text);

// Quotes and escapes a UTF-8 string as a JSON string literal.
std::string quote(std::string_view text);

} // namespace lumeo::json
