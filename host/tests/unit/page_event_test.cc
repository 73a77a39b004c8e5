/*
 * Checks how page_event turns host strings into JavaScript. string_literal must give a
 * double-quoted literal that stays a single literal whatever bytes it gets. download_script wraps
 * a download's outcome in a lumeo-download CustomEvent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/page_event.h"

using lumeo::page_event::string_literal;

TEST(PageEvent, StringLiterals) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"LumeoArchive (1).Lumeo", R"("LumeoArchive (1).Lumeo")"},
        {"", R"("")"},
        {"\xD9\x81\xD8\xA7\xDB\x8C\xD9\x84.doc", "\"\xD9\x81\xD8\xA7\xDB\x8C\xD9\x84.doc\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
        // hostile: quotes, backslashes, line ends and markup never leave the literal
        {R"(a"); alert(1); ("b)", R"("a\"); alert(1); (\"b")"},
        {"a\\\"b", R"("a\\\"b")"},
        {"a\nb\rc\td\x01\x7F", R"("a\u000ab\u000dc\u0009d\u0001\u007f")"},
        {"</script><script>x", R"("\u003c/script>\u003cscript>x")"},
        {"a\xE2\x80\xA8\x62\xE2\x80\xA9", R"("a\u2028b\u2029")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        // not UTF-8 (file names are bytes): each stray byte becomes U+FFFD
        {"a\xFF\x62", R"("a\ufffdb")"},
        {"\xC3", R"("\ufffd")"},
        {"\xE0\x80\x80", R"("\ufffd\ufffd\ufffd")"},           // overlong
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},           // surrogate
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // beyond U+10FFFF
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(string_literal(text), expected) << text;
}

// The fields are suggested name, chosen file, ok and error. With ok true the error comes out empty
// even though "ignored" was given. With ok false the error goes through string_literal, so its
// quotes are escaped, while single quotes stay as they are.
TEST(PageEvent, DownloadScript) {
    EXPECT_EQ(lumeo::page_event::download_script(
                  {"LumeoArchive.Lumeo", "LumeoArchive (1).Lumeo", true, "ignored"}),
              "window.dispatchEvent(new CustomEvent('lumeo-download', {detail: {suggested: "
              "\"LumeoArchive.Lumeo\", file: \"LumeoArchive (1).Lumeo\", ok: true, error: "
              "\"\"}}));");
    EXPECT_EQ(lumeo::page_event::download_script(
                  {"a'b.doc", "a'b.doc", false, "Error opening file: \"No space\""}),
              "window.dispatchEvent(new CustomEvent('lumeo-download', {detail: {suggested: "
              "\"a'b.doc\", file: \"a'b.doc\", ok: false, error: \"Error opening file: "
              "\\\"No space\\\"\"}}));");
}
