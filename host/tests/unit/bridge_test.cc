#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/json.h"
#include "core/url_policy.h"

namespace {

struct bridge_fixture : ::testing::Test {
    std::vector<std::string> opened;
    lumeo::bridge::dispatcher dispatcher{lumeo::compiled_permissions(),
                                         [this](const std::string& a) { opened.push_back(a); }};

    lumeo::bridge::reply open(const std::string& path_json, const std::string& window = "main") {
        return dispatcher.handle(window, R"({"id":1,"cmd":"shell.open","args":{"path":)" +
                                             path_json + "}}");
    }
};

} // namespace

TEST_F(bridge_fixture, OpensValidAddressExactlyOnce) {
    auto reply = open(R"("https://doi.org/10.1000/xyz")");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.to_json(), R"({"ok":true})");
    EXPECT_EQ(opened, std::vector<std::string>{"https://doi.org/10.1000/xyz"});
}

TEST_F(bridge_fixture, RefusedAddressesOpenNothing) {
    for (std::string path :
         {R"("https://-bad.example")", R"("file:///etc/passwd")", R"j("javascript:alert(1)")j",
          R"("")", R"("HTTPS://x.y")", R"("https://a\u2028b")"}) {
        auto reply = open(path);
        EXPECT_FALSE(reply.ok) << path;
        EXPECT_EQ(reply.error, lumeo::url_policy::rejection_message()) << path;
    }
    EXPECT_TRUE(opened.empty());
}

// Addresses that match the pattern but would be dangerous in a shell reach the opener as one
// unchanged string; decoding the JSON must not alter a byte.
TEST_F(bridge_fixture, HostileAddressesPassThroughUnchanged) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("https://x.y/a;rm -rf ~")", "https://x.y/a;rm -rf ~"},
        {R"j("https://x.y/$(rm -rf ~)")j", "https://x.y/$(rm -rf ~)"},
        {R"("https://x.y/`id`")", "https://x.y/`id`"},
        {R"("https://x.y/\"'quoted' \"")", "https://x.y/\"'quoted' \""},
        {R"("https://x.y/a b\tc")", "https://x.y/a b\tc"},
        {R"("https://x.y/\nnext line")", "https://x.y/\nnext line"},
        {R"j("mailto:a@b?subject=$(id)&body=x;y")j", "mailto:a@b?subject=$(id)&body=x;y"},
        {R"("https://x.y/\u00e9t\u00e9/\ud83d\ude00")",
         "https://x.y/\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80"},
        {R"("https://x.y/été")", "https://x.y/\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& [json, expected] : cases) {
        opened.clear();
        auto reply = open(json);
        ASSERT_TRUE(reply.ok) << json << ": " << reply.error;
        ASSERT_EQ(opened.size(), 1u) << json;
        EXPECT_EQ(opened[0], expected) << json;
    }
}

TEST_F(bridge_fixture, MalformedMessagesAreAnsweredNotOpened) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "invalid message"},
        {"{", "invalid message"},
        {R"({"id":1,"cmd":"shell.open","args":{"path":"https://a.b"}} trailing)",
         "invalid message"},
        {"[1,2]", "invalid message: expected an object"},
        {R"({"id":1,"args":{}})", "invalid message: cmd must be a string"},
        {R"({"id":1,"cmd":7})", "invalid message: cmd must be a string"},
        {R"({"id":1,"cmd":"shell.exec","args":{"path":"https://a.b"}})",
         "unknown command: shell.exec"},
        {R"({"id":1,"cmd":"shell.open"})", "path is required"},
        {R"({"id":1,"cmd":"shell.open","args":{}})", "path is required"},
        {R"({"id":1,"cmd":"shell.open","args":"https://a.b"})", "path is required"},
        {R"({"id":1,"cmd":"shell.open","args":{"path":42}})", "path must be a string"},
        {R"({"id":1,"cmd":"shell.open","args":{"path":["https://a.b"]}})", "path must be a string"},
        {R"({"id":1,"cmd":"shell.open","args":{"path":null}})", "path must be a string"},
        {R"({"id":1,"cmd":"shell.open","args":{"path":"https://a.b\u0000x"}})", "NUL"},
    };
    for (const auto& [message, expected] : cases) {
        auto reply = dispatcher.handle("main", message);
        EXPECT_FALSE(reply.ok) << message;
        EXPECT_NE(reply.error.find(expected), std::string::npos)
            << message << " -> " << reply.error;
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(bridge_fixture, WindowsWithoutTheGrantAreRefused) {
    auto reply = open(R"("https://doi.org/10.1000/xyz")", "child");
    EXPECT_FALSE(reply.ok);
    EXPECT_NE(reply.error.find("not allowed"), std::string::npos);
    EXPECT_TRUE(opened.empty());
}

TEST_F(bridge_fixture, WithArgumentIsIgnored) {
    auto reply = dispatcher.handle(
        "main",
        R"({"id":1,"cmd":"shell.open","args":{"path":"https://a.b","with":"/bin/sh -c id"}})");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(opened, std::vector<std::string>{"https://a.b"});
}

TEST(BridgeReply, ErrorTextRoundTripsThroughJson) {
    const std::string text = "quote \" backslash \\ newline \n tab \t bell \x07 \xC3\xA9";
    auto reply = lumeo::bridge::reply::failure(text);
    auto parsed = lumeo::json::parse(reply.to_json());
    ASSERT_TRUE(parsed.ok()) << reply.to_json();
    ASSERT_NE(parsed.value().find("error"), nullptr);
    EXPECT_EQ(*parsed.value().find("error")->as_string(), text);
}

TEST(Json, RejectsMalformedAndHostileInput) {
    for (const std::string& text :
         std::vector<std::string>{"{\"a\":}", "{\"a\" 1}", "[1,]", "\"unterminated",
                                  "\"bad \\x escape\"", "\"\\u12\"", "01x", "-", "1.", "1e", "tru",
                                  "\"ctl \x01\"", std::string(100, '[') + std::string(100, ']')})
        EXPECT_FALSE(lumeo::json::parse(text).ok()) << text;
    for (const std::string& text :
         std::vector<std::string>{"{}", "[]", "null", " 1.5e3 ", "{\"a\":[true,false,null,\"x\"]}",
                                  std::string(50, '[') + std::string(50, ']')})
        EXPECT_TRUE(lumeo::json::parse(text).ok()) << text;
}

TEST(Json, LoneSurrogatesBecomeReplacementCharacters) {
    auto v = lumeo::json::parse(R"(["\ud800x", "\udc00", "\ud800\u0041"])");
    ASSERT_TRUE(v.ok());
    const auto& items = *std::get<std::shared_ptr<lumeo::json::array>>(v.value().data);
    EXPECT_EQ(*items[0].as_string(), "\xEF\xBF\xBDx");
    EXPECT_EQ(*items[1].as_string(), "\xEF\xBF\xBD");
    EXPECT_EQ(*items[2].as_string(), "\xEF\xBF\xBD"
                                     "A");
}
