/*
 * Holds either a value or an error; callers test it with ok() or in a boolean context before
 * reading value() or error_message(), since std::get on the other alternative throws
 * std::bad_variant_access. status is a result with no value, made by success().
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumeo {

// Carries a failure's description; failures cross the C callback boundary as values.
struct error {
    std::string message;
};

template <typename T> class result {
public:
    // Both constructors are implicit, so a function can simply return a T or an error{...}.
    result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    result(error e) : m_state(std::in_place_index<1>, std::move(e)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    // Called as std::move(r).value() to move the value out instead of copying it.
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const std::string& error_message() const { return std::get<1>(m_state).message; }

private:
    std::variant<T, error> m_state;
};

struct unit {};

using status = result<unit>;

inline status success() {
    return unit{};
}

} // namespace lumeo
