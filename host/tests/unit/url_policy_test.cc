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

TEST(UrlPolicy, RejectionTextIsExact) {
    EXPECT_EQ(lumeo::url_policy::rejection_message(),
              "Scoped command argument at position 0 was found, but failed regex validation "
              "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+");
}

// Every string up to length 4 over an alphabet that exercises each branch, checked against the
// ECMAScript engine of the standard library after each prefix.
TEST(UrlPolicy, AgreesWithEcmascriptRegexExhaustively) {
    const std::regex pattern(std::string(lumeo::url_policy::open_pattern), std::regex::ECMAScript);
    const std::string alphabet = "a_9-. \n\r/:";
    std::vector<std::string> tails{""};
    for (int len = 1; len <= 4; ++len) {
        std::vector<std::string> longer;
        for (const auto& t : tails)
            if (t.size() == size_t(len - 1))
                for (char c : alphabet)
                    longer.push_back(t + c);
        tails.insert(tails.end(), longer.begin(), longer.end());
    }
    int checked = 0;
    for (std::string prefix : {"mailto:", "tel:", "http://", "https://", "http:/", "ftp://", ""}) {
        for (const auto& tail : tails) {
            std::string address = prefix + tail;
            ASSERT_EQ(matches_open_pattern(address), std::regex_search(address, pattern))
                << '"' << address << '"';
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST(UrlPolicy, ExternalSchemes) {
    for (std::string uri : {"http://x", "https://x", "mailto:a", "tel:1"})
        EXPECT_TRUE(lumeo::url_policy::is_external_scheme(uri)) << uri;
    for (std::string uri : {"lumeo://app/home.html", "about:blank", "blob:lumeo://app/1",
                            "file:///tmp", "javascript:1", "httpx://a"})
        EXPECT_FALSE(lumeo::url_policy::is_external_scheme(uri)) << uri;
}
