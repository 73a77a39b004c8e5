#include "page_event.h"

#include <cstdint>

namespace lumeo::page_event {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
size_t utf8_sequence(std::string_view s) {
    // Callers must pass non-empty text, since b(0) is read unchecked; cont checks its own bounds.
    // Leads 0xC0 and 0xC1 and overlong, surrogate or above-U+10FFFF forms return 0. The euro sign
    // E2 82 AC returns 3.
    const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto cont = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
    const unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if ((c == 0xE0 && b(1) < 0xA0) || (c == 0xED && b(1) >= 0xA0)) // overlong, surrogate
            return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if ((c == 0xF0 && b(1) < 0x90) || (c == 0xF4 && b(1) >= 0x90))
            return 0;
        return 4;
    }
    return 0;
}

} // namespace

std::string string_literal(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    while (!text.empty()) {
        const size_t n = utf8_sequence(text);
        if (n == 0) {
            out += "\\ufffd";
            text.remove_prefix(1);
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[0]);
        // Masking off the low bit matches both 0xA8 and 0xA9 as the third byte.
        if (n == 3 && c == 0xE2 && static_cast<unsigned char>(text[1]) == 0x80 &&
            (static_cast<unsigned char>(text[2]) & 0xFE) == 0xA8) {
            // U+2028/U+2029 end a line in older script grammars.
            out += static_cast<unsigned char>(text[2]) == 0xA8 ? "\\u2028" : "\\u2029";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '<' || c < 0x20 || c == 0x7F) {
            // '<' too, so the text can never close a script element it might end up in.
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out + "\"";
}

std::string download_script(const download_outcome& outcome) {
    // The error text is emptied on success, so an ok outcome never reports a leftover reason.
    return "window.dispatchEvent(new CustomEvent('lumeo-download', {detail: {suggested: " +
           string_literal(outcome.suggested) + ", file: " + string_literal(outcome.file) +
           ", ok: " + (outcome.ok ? "true" : "false") +
           ", error: " + string_literal(outcome.ok ? "" : outcome.error) + "}}));";
}

} // namespace lumeo::page_event
