/*
 * Unit tests for the address rules in url_policy. They cover which addresses pass the open
 * pattern, the exact refusal text, and agreement with the standard library's ECMAScript engine on
 * a generated set. They also cover which schemes count as external, which mailto header fields may
 * be handed over, and the verdict given per window kind for navigations, top-document responses,
 * failures and new windows. Each test calls the policy's free functions directly and shares no
 * state with the others.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/url_policy.h"

using lumeo::url_policy::matches_open_pattern;

TEST(UrlPolicy, AcceptsAndRefusesAddresses) {
    // valid
    for (std::string address : {"https://doi.org/10.1000/xyz", "http://a.b", "mailto:x@y",
                                "tel:123", "https://ab", "tel:12", "http://localhost:8080/x",
                                "https://x.y/path?q=1#frag", "mailto:first.last@example.org"})
        EXPECT_TRUE(matches_open_pattern(address)) << address;
    // invalid
    for (std::string address : {"https://-bad.example",
                                "file:///etc/passwd",
                                "javascript:alert(1)",
                                "",
                                "https://",
                                "https://a",
                                "HTTPS://x.y",
                                "Mailto:x@y",
                                "mailto:",
                                "mailto:x",
                                "tel:",
                                "ftp://x",
                                " https://x.y",
                                "https:/x.y",
                                "https://.x",
                                "data:text/html,hi",
                                "lumeo://app/x",
                                "https://a\nb",
                                "https://a\rb",
                                "https://a\xE2\x80\xA8z",
                                "https://a\xE2\x80\xA9z"})
        EXPECT_FALSE(matches_open_pattern(address)) << address;
    // hostile: the pattern only looks at the start, so these pass; the bridge tests show they
    // reach the opener unchanged as one argument
    for (std::string address :
         {"https://x.y/a;rm -rf ~", "https://x.y/$(rm -rf ~)", "https://x.y/`id`",
          "https://x.y/\"'q'", "https://x.y/a b", "https://x.y/\nline", "mailto:a@b;$(id)",
          "https://x.y/\xC3\xA9t\xC3\xA9", "tel:12\xE2\x80\xA8"})
        EXPECT_TRUE(matches_open_pattern(address)) << address;
    // hostile ones the pattern refuses: a separator right after the first word character
    for (std::string address : {"https://;rm -rf ~", "https://$(id)", "mailto:`id`", "https:// x",
                                "https://\xC3\xA9t\xC3\xA9", "tel:1\n2", "tel:1\xE2\x80\xA8"})
        EXPECT_FALSE(matches_open_pattern(address)) << address;
}

// The whole string is compared, so any change of wording or escaping fails here; each doubled
// backslash in the literal is a single backslash in the message.
TEST(UrlPolicy, RejectionTextIsExact) {
    EXPECT_EQ(lumeo::url_policy::rejection_message(),
              "Scoped command argument at position 0 was found, but failed regex validation "
              "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
}

// Every string up to length 4 over an alphabet that exercises each branch, checked against the
// ECMAScript engine of the standard library after each prefix.
TEST(UrlPolicy, AgreesWithEcmascriptRegexExhaustively) {
    // regex_search with the pattern's own ^ anchors only the start and leaves the tail open, which
    // is the behaviour matches_open_pattern is held to.
    const std::regex pattern(std::string(lumeo::url_policy::open_pattern), std::regex::ECMAScript);
    // Ten characters: three word characters, three separators, the two line terminators, and the /
    // and : that occur inside schemes.
    const std::string alphabet = "a_9-. \n\r/:";
    // Starting with the empty tail also tests every prefix on its own.
    std::vector<std::string> tails{""};
    // Each round extends only the tails of length len-1, so tails ends up holding every string of
    // length 0 to 4: 1+10+100+1000+10000 = 11111 strings.
    for (int len = 1; len <= 4; ++len) {
        std::vector<std::string> longer;
        // New strings go into a separate vector because pushing into tails while looping over it
        // could invalidate the loop's iterators.
        for (const auto& t : tails)
            if (t.size() == size_t(len - 1))
                for (char c : alphabet)
                    longer.push_back(t + c);
        // Appending only after the round keeps each round from extending strings it has just made.
        tails.insert(tails.end(), longer.begin(), longer.end());
    }
    // 7 prefixes times 11111 tails gives 77777 checks.
    int checked = 0;
    for (std::string prefix : {"mailto:", "tel:", "http://", "https://", "http:/", "ftp://", ""}) {
        for (const auto& tail : tails) {
            std::string address = prefix + tail;
            // ASSERT stops at the first disagreement, and the quotes make spaces and line breaks
            // in the failing address visible.
            ASSERT_EQ(matches_open_pattern(address), std::regex_search(address, pattern))
                << '"' << address << '"';
            ++checked;
        }
    }
    // Guards against the generator producing far fewer strings than intended.
    EXPECT_GT(checked, 10000);
}

TEST(UrlPolicy, ExternalSchemes) {
    for (std::string uri : {"http://x", "https://x", "mailto:a", "tel:1"})
        EXPECT_TRUE(lumeo::url_policy::is_external_scheme(uri)) << uri;
    for (std::string uri : {"lumeo://app/home.html", "about:blank", "blob:lumeo://app/1",
                            "file:///tmp", "javascript:1", "httpx://a"})
        EXPECT_FALSE(lumeo::url_policy::is_external_scheme(uri)) << uri;
}

// Field names are compared case-insensitively after percent-decoding ("%73ubject" reads as
// subject), and malformed escapes, empty names and NUL are refused. Empty segments from a leading
// or trailing & are skipped, and text after # is still checked as fields. Only & separates fields,
// so a second ? stays inside a value. tel: addresses are not checked for fields.
TEST(UrlPolicy, MailHeaderFields) {
    using lumeo::url_policy::may_hand_over;
    // valid: only the fields a person writes
    for (std::string address :
         {"mailto:a@b.org", "mailto:a@b.org?subject=Hi", "mailto:a@b.org?to=c@d.org&cc=e@f.org",
          "mailto:a@b.org?bcc=x@y.org&subject=a%20b&body=line%0Aline", "mailto:a@b.org?SUBJECT=x",
          "mailto:a@b.org?Body=x&", "mailto:a@b.org?&subject=x", "mailto:a@b.org?%73ubject=x",
          "tel:0049123?attach=x"})
        EXPECT_TRUE(may_hand_over(address)) << address;
    // invalid: any other field, however it is spelled
    for (std::string address :
         {"mailto:a@b.org?attach=/etc/passwd", "mailto:a@b.org?subject=x&attach=/etc/passwd",
          "mailto:a@b.org?ATTACH=/etc/passwd", "mailto:a@b.org?%61ttach=/etc/passwd",
          "mailto:a@b.org?attachment=x", "mailto:a@b.org?in-reply-to=x", "mailto:a@b.org?from=x",
          "mailto:a@b.org?attach", "mailto:a@b.org?subject=x#&attach=y",
          "mailto:a@b.org?%zzsubject=x", "mailto:a@b.org?subject%=x", "mailto:a@b.org?=x",
          "mailto:a@b.org?subject%00=x", "mailto:a@b.org?%00=x"})
        EXPECT_FALSE(may_hand_over(address)) << address;
    // hostile text inside allowed fields stays the mail program's text
    for (std::string address :
         {"mailto:a@b.org?subject=$(id)&body=`id`;rm", "mailto:a@b.org?body=a?attach=x"})
        EXPECT_TRUE(may_hand_over(address)) << address;
    // The explicit length of 26 keeps the embedded NUL and the "y" after it; building from the
    // bare literal would stop at the NUL.
    EXPECT_FALSE(may_hand_over(std::string("mailto:a@b.org?subject=x\0y", 26)));
    // The refusal quotes the field name as it was written, keeping "Attach" with its capital.
    EXPECT_EQ(*lumeo::url_policy::mail_refusal("mailto:a@b.org?Attach=/etc/passwd"),
              "Refused mailto: address: the header field \"Attach\" is not allowed (only to, cc, "
              "bcc, subject and body)");
}

// Verdicts depend on the window kind. Only the main window hands mailto: and tel: over, and only
// with a gesture. Pages in the configured scheme load only in the main window. Web addresses are
// followed on navigation and judged again when the response arrives.
TEST(UrlPolicy, NavigationRules) {
    using namespace lumeo::url_policy;
    // Short aliases keep each table row on one line.
    constexpr auto main = window_kind::main;
    constexpr auto child = window_kind::child;
    constexpr auto follow = verdict::follow;
    constexpr auto refuse = verdict::refuse;
    constexpr auto hand_over = verdict::hand_over;
    // Shared by the navigation table and the new-window table, which both take a gesture flag.
    struct nav_case {
        window_kind window;
        const char* uri;
        bool gesture;
        verdict expected;
    };
    // Navigation actions in any frame.
    for (const auto& c : std::vector<nav_case>{
             {main, "mailto:a@b.org?subject=x", true, hand_over},
             {main, "tel:0049123", true, hand_over},
             {main, "mailto:a@b.org", false, refuse},
             {main, "tel:0049123", false, refuse},
             {main, "mailto:a@b.org?attach=/etc/passwd", true, refuse},
             {main, "mailto:x", true, refuse}, // fails the open pattern
             {child, "mailto:a@b.org", true, refuse},
             {child, "tel:0049123", true, refuse},
             {main, "lumeo://app/home.html", false, follow},
             {main, "https://example.org/", false, follow}, // decided at the response
             {child, "lumeo://app/home.html", true, refuse},
             {child, "file:///etc/passwd", true, refuse},
             {child, "https://example.org/", true, follow},
             {child, "about:blank", false, follow},
             {child, "blob:lumeo://app/1", false, follow},
         })
        EXPECT_EQ(on_navigation("lumeo", c.window, c.uri, c.gesture), c.expected)
            << c.uri << (c.window == main ? " main" : " child") << c.gesture;
    // The configured scheme decides what is the app's own, not a fixed name.
    EXPECT_EQ(on_navigation("other", child, "lumeo://app/home.html", true), follow);
    // A child refuses only the configured scheme, compared as a whole name.
    EXPECT_EQ(on_navigation("other", child, "other://app/home.html", true), refuse);
    // "lumeox" is not "lumeo", so a child follows it.
    EXPECT_EQ(on_navigation("lumeo", child, "lumeox://app/home.html", true), follow);

    // Responses carry no gesture, so this table has no gesture field.
    struct doc_case {
        window_kind window;
        const char* uri;
        verdict expected;
    };
    // Answers to a window's top document.
    for (const auto& c : std::vector<doc_case>{
             {main, "lumeo://app/home.html", follow},
             {main, "https://example.org/page", hand_over},
             {main, "http://127.0.0.1:8080/x", hand_over},
             {main, "https://-bad.example", refuse},
             {main, "file:///etc/passwd", refuse},
             {main, "data:text/html,x", refuse},
             {main, "other://app/home.html", refuse},
             {child, "https://example.org/page", refuse},
             {child, "lumeo://app/home.html", refuse},
             {child, "about:blank", follow},
             {child, "data:text/html,x", follow},
         })
        EXPECT_EQ(on_main_frame_response("lumeo", c.window, c.uri), c.expected) << c.uri;

    // Failed top documents: the window keeps its document; an unreachable web address still
    // goes to the browser from the main window, never from a child.
    EXPECT_EQ(on_main_frame_failure("lumeo", main, "lumeo://app/missing", false), follow);
    // Even after a failure, the main window sends a web address to the browser.
    EXPECT_EQ(on_main_frame_failure("lumeo", main, "https://example.org/", false), hand_over);
    // The same address is refused when the last argument is true.
    EXPECT_EQ(on_main_frame_failure("lumeo", main, "https://example.org/", true), refuse);
    // A file: address is never handed over, even from the main window.
    EXPECT_EQ(on_main_frame_failure("lumeo", main, "file:///x", false), refuse);
    // A child never hands a failed web address over.
    EXPECT_EQ(on_main_frame_failure("lumeo", child, "https://example.org/", false), refuse);
    // about:blank stays followed in a child after a failure.
    EXPECT_EQ(on_main_frame_failure("lumeo", child, "about:blank", false), follow);

    // New windows.
    for (const auto& c : std::vector<nav_case>{
             {main, "https://example.org/", false, hand_over},
             {main, "https://-bad.example", false, refuse},
             {main, "mailto:a@b.org", true, hand_over},
             {main, "mailto:a@b.org", false, refuse},
             {main, "mailto:a@b.org?attach=/etc/passwd", true, refuse},
             {main, "file:///etc/passwd", true, refuse},
             {main, "", false, follow},
             {main, "about:blank", false, follow},
             {main, "lumeo://app/home.html", false, follow}, // the child then refuses to load it
             {child, "https://example.org/", true, refuse},
             {child, "mailto:a@b.org", true, refuse},
             {child, "file:///etc/passwd", true, refuse},
             {child, "about:blank", true, follow},
         })
        EXPECT_EQ(on_new_window("lumeo", c.window, c.uri, c.gesture), c.expected)
            << c.uri << (c.window == main ? " main" : " child") << c.gesture;
}
