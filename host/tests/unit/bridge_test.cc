/*
 * Drives the bridge dispatcher with shell.open messages and records every address its opener
 * callback receives, so each test can check both the reply and whether anything was opened.
 * open_message builds a well-formed message, which the cases then break one field at a time. The
 * fixture's window defaults to main, which holds the shell.open grant.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/url_policy.h"

namespace {

using lumeo::bridge::message;

message open_message(std::string path) {
    message m;
    m.cmd_kind = message::kind::string;
    m.cmd = "shell.open";
    m.path_kind = message::kind::string;
    m.path = std::move(path);
    return m;
}

struct bridge_fixture : ::testing::Test {
    std::vector<std::string> opened;
    // The opener only appends to opened, so nothing is ever launched.
    lumeo::bridge::dispatcher dispatcher{lumeo::compiled_permissions(),
                                         [this](const std::string& a) { opened.push_back(a); }};

    lumeo::bridge::reply open(const std::string& path, const std::string& window = "main") {
        return dispatcher.handle(window, open_message(path));
    }
};

} // namespace

TEST_F(bridge_fixture, OpensValidAddressExactlyOnce) {
    auto reply = open("https://doi.org/10.1000/xyz");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(opened, std::vector<std::string>{"https://doi.org/10.1000/xyz"});
}

// Every refusal returns the same rejection_message, whatever the cause: a host starting with a
// hyphen, a file or javascript scheme, an empty address, an uppercase scheme, or a multibyte
// character inside the host.
TEST_F(bridge_fixture, RefusedAddressesOpenNothing) {
    for (std::string path : {"https://-bad.example", "file:///etc/passwd", "javascript:alert(1)",
                             "", "HTTPS://x.y", "https://a\xE2\x80\xA8z"}) {
        auto reply = open(path);
        EXPECT_FALSE(reply.ok) << path;
        EXPECT_EQ(reply.error, lumeo::url_policy::rejection_message()) << path;
    }
    EXPECT_TRUE(opened.empty());
}

// Addresses that match the pattern but would be dangerous in a shell reach the opener as one
// unchanged string.
TEST_F(bridge_fixture, HostileAddressesPassThroughUnchanged) {
    // The policy only says yes or no. A passed address reaches the opener exactly as given,
    // including shell characters, whitespace, a newline or non-ASCII bytes.
    for (std::string address :
         {"https://x.y/a;rm -rf ~", "https://x.y/$(rm -rf ~)", "https://x.y/`id`",
          "https://x.y/\"'quoted' \"", "https://x.y/a b\tc", "https://x.y/\nnext line",
          "mailto:a@b?subject=$(id)&body=x;y", "https://x.y/\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80"}) {
        opened.clear();
        auto reply = open(address);
        ASSERT_TRUE(reply.ok) << address << ": " << reply.error;
        EXPECT_EQ(opened, std::vector<std::string>{address});
    }
}

// Each case changes one field of a good message. The error only has to contain the expected
// fragment, so wording around it may change.
TEST_F(bridge_fixture, MalformedMessagesAreAnsweredNotOpened) {
    auto with = [](auto change) {
        message m = open_message("https://a.b");
        change(m);
        return m;
    };
    const std::vector<std::pair<message, std::string>> cases = {
        {with([](message& m) { m.is_object = false; }), "invalid message: expected an object"},
        {with([](message& m) { m.cmd_kind = message::kind::missing; }),
         "invalid message: cmd must be a string"},
        {with([](message& m) { m.cmd_kind = message::kind::other; }),
         "invalid message: cmd must be a string"},
        {with([](message& m) { m.cmd = "shell.exec"; }), "unknown command: shell.exec"},
        {with([](message& m) { m.path_kind = message::kind::missing; }), "path is required"},
        {with([](message& m) { m.path_kind = message::kind::other; }), "path must be a string"},
        {with([](message& m) { m.path = std::string("https://a.b\0x", 13); }), "NUL"},
        {with([](message& m) { m.path = "mailto:a@b.org?attach=/etc/passwd"; }),
         "\"attach\" is not allowed"},
    };
    for (const auto& [m, expected] : cases) {
        auto reply = dispatcher.handle("main", m);
        EXPECT_FALSE(reply.ok) << expected;
        EXPECT_NE(reply.error.find(expected), std::string::npos)
            << expected << " -> " << reply.error;
    }
    // None of the malformed messages may reach the opener.
    EXPECT_TRUE(opened.empty());
}

// The child label has no shell.open grant, so the reply says so and the opener is never called.
TEST_F(bridge_fixture, WindowsWithoutTheGrantAreRefused) {
    auto reply = open("https://doi.org/10.1000/xyz", "child");
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.error.find("not allowed"), std::string::npos);
    EXPECT_TRUE(opened.empty());
}
