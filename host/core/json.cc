/*
 * Parses JSON text into the value tree declared in json.h and escapes strings back into JSON
 * literals. parse runs a one-shot reader that moves a single offset forward through the caller's
 * text. parse_value looks at the first non-space character and hands off to the object, array,
 * string or number routine; objects and arrays call parse_value again, one level deeper, for each
 * item. Arrays and objects sit behind shared pointers, so copying a value shares its children.
 * Every error message carries the offset where reading stopped.
 */
#include "json.h"

#include <cstdlib>

namespace lumeo::json {

// Any alternative other than an object yields null, including null, arrays and strings.
const object* value::as_object() const {
    auto* p = std::get_if<std::shared_ptr<object>>(&data);
    return p ? p->get() : nullptr;
}

const value* value::find(std::string_view key) const {
    const object* o = as_object();
    if (!o)
        return nullptr;
    // The map's std::less<> comparator is transparent, so the string_view key is compared directly
    // without building a std::string.
    auto it = o->find(key);
    return it == o->end() ? nullptr : &it->second;
}

namespace detail {

// Nesting guard so hostile input cannot exhaust the stack.
constexpr int max_depth = 64;

class reader {
public:
    explicit reader(std::string_view text) : m_text(text) {}

    // Exactly one value is allowed, followed only by whitespace: "1 2" parses 1, then fails with
    // trailing characters at offset 2.
    result<value> document() {
        auto v = parse_value(0);
        if (!v)
            return v;
        skip_space();
        if (m_pos != m_text.size())
            return fail("unexpected trailing characters");
        return v;
    }

private:
    // The offset is m_pos as it stands when called, which may lie past the start of the bad token,
    // for example after the digits a bad number already consumed.
    error fail(const std::string& what) const {
        return error{"malformed JSON at offset " + std::to_string(m_pos) + ": " + what};
    }

    // Only the four JSON whitespace characters are skipped; a form feed is left in place and then
    // fails as an unexpected character.
    void skip_space() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\n' || m_text[m_pos] == '\r'))
            ++m_pos;
    }

    // m_pos never exceeds the text size, so substr cannot throw; near the end it returns a shorter
    // view that compares unequal, and nothing is consumed.
    bool take(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    result<value> parse_value(int depth) {
        // The top-level value has depth 0 and each enclosing array or object adds one. A value
        // inside 65 brackets is therefore refused, while 65 nested empty arrays still parse
        // because "[]" returns without reading an item.
        if (depth > max_depth)
            return fail("nesting too deep");
        skip_space();
        if (m_pos >= m_text.size())
            return fail("unexpected end");
        char c = m_text[m_pos];
        if (c == '{')
            return parse_object(depth);
        if (c == '[')
            return parse_array(depth);
        if (c == '"') {
            auto s = parse_string();
            if (!s)
                return error{s.error_message()};
            return value{std::move(s).value()};
        }
        // Literals match as prefixes, so "trueish" consumes "true" and the leftover "ish" then
        // fails as trailing text or a missing separator.
        if (take("true"))
            return value{true};
        if (take("false"))
            return value{false};
        if (take("null"))
            return value{nullptr};
        // A leading '+' or '.' does not start a number and falls through to the
        // unexpected-character error.
        if (c == '-' || (c >= '0' && c <= '9'))
            return parse_number();
        return fail("unexpected character");
    }

    // The shape is checked first: optional minus, digits, optional fraction, optional exponent
    // with sign. Only then is the span converted, so "-1.5e3" becomes -1500, while "1." and "1e"
    // fail because each part needs at least one digit.
    result<value> parse_number() {
        size_t start = m_pos;
        auto digits = [&] {
            size_t from = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')
                ++m_pos;
            return m_pos > from;
        };
        if (m_text[m_pos] == '-')
            ++m_pos;
        if (!digits())
            return fail("bad number");
        if (m_pos < m_text.size() && m_text[m_pos] == '.') {
            ++m_pos;
            if (!digits())
                return fail("bad number");
        }
        if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
            ++m_pos;
            if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-'))
                ++m_pos;
            if (!digits())
                return fail("bad number");
        }
        // The copy is needed because strtod reads up to a NUL, and the view does not end where the
        // number does.
        std::string number(m_text.substr(start, m_pos - start));
        return value{std::strtod(number.c_str(), nullptr)};
    }

    // Encodes a code point as one to four UTF-8 bytes; U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) then
    // 0xA9 (0x80 | 0x29).
    static void append_utf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }

    // Reads exactly four hex digits, most significant first, so "00e9" gives 0xE9. It fails if
    // fewer than four remain or a digit is not hex; in that case m_pos has already moved past the
    // digits read.
    bool hex4(unsigned& out) {
        if (m_pos + 4 > m_text.size())
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char h = m_text[m_pos++];
            out <<= 4;
            if (h >= '0' && h <= '9')
                out |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                out |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                out |= unsigned(h - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // Expects m_pos on the opening quote and returns the decoded bytes. Raw bytes from 0x20 up,
    // including non-ASCII, are copied unchanged.
    result<std::string> parse_string() {
        ++m_pos; // opening quote
        std::string out;
        while (true) {
            if (m_pos >= m_text.size())
                return fail("unterminated string");
            char c = m_text[m_pos++];
            if (c == '"')
                return out;
            // JSON requires control characters inside strings to be escaped, so a raw tab or
            // newline here is an error.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return fail("unterminated escape");
            char e = m_text[m_pos++];
            switch (e) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned cp = 0;
                if (!hex4(cp))
                    return fail("bad unicode escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // Pair with a following low surrogate; a lone one becomes U+FFFD.
                    size_t mark = m_pos;
                    unsigned low = 0;
                    if (m_text.substr(m_pos, 2) == "\\u" && (m_pos += 2, hex4(low)) &&
                        low >= 0xDC00 && low <= 0xDFFF) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        m_pos = mark;
                        cp = 0xFFFD;
                    }
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low surrogate with no high surrogate before it is also replaced.
                    cp = 0xFFFD;
                }
                append_utf8(out, cp);
                break;
            }
            default:
                return fail("bad escape");
            }
        }
    }

    // Expects m_pos on '['. A trailing comma, as in "[1,]", fails because parse_value then sees
    // ']'.
    result<value> parse_array(int depth) {
        ++m_pos;
        auto items = std::make_shared<array>();
        skip_space();
        if (take("]"))
            return value{items};
        while (true) {
            auto item = parse_value(depth + 1);
            if (!item)
                return item;
            items->push_back(std::move(item).value());
            skip_space();
            if (take("]"))
                return value{items};
            if (!take(","))
                return fail("expected ',' or ']'");
        }
    }

    // Expects m_pos on '{'. Assigning by key means a repeated member name keeps only its last
    // value.
    result<value> parse_object(int depth) {
        ++m_pos;
        auto members = std::make_shared<object>();
        skip_space();
        if (take("}"))
            return value{members};
        while (true) {
            skip_space();
            // The quote is checked here because parse_string skips its first character without
            // looking at it.
            if (m_pos >= m_text.size() || m_text[m_pos] != '"')
                return fail("expected member name");
            auto key = parse_string();
            if (!key)
                return error{key.error_message()};
            skip_space();
            if (!take(":"))
                return fail("expected ':'");
            auto item = parse_value(depth + 1);
            if (!item)
                return item;
            (*members)[std::move(key).value()] = std::move(item).value();
            skip_space();
            if (take("}"))
                return value{members};
            if (!take(","))
                return fail("expected ',' or '}'");
        }
    }

    // Only a view is held, so the text must outlive the reader; parse meets this by using a
    // temporary reader within the call.
    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace detail

result<value> parse(std::string_view text) {
    return detail::reader(text).document();
}

std::string quote(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

} // namespace lumeo::json
