// The host as WebDriver drives it: the product's code with automation allowed on its web
// context. Built only with the tests and never installed; WebKitWebDriver starts it.
//
// Environment (read by this executable only, never by the product):
//   LUMEO_TEST_SETTINGS  a JSON object given to the page as window.__LUMEO_SETTINGS__, so the
//                        Workspace talks to the fake services instead of the real ones
//   LUMEO_TEST_CONSOLE   when set, the page's console messages go to stdout
#include <glib.h>

#include <cstdio>
#include <string>

#include "core/app_context.h"
#include "platform/gtk_webkit.h"

namespace {

// The settings enter as a string literal parsed by the page, so no text of theirs is ever
// read as script.
std::string settings_script(const char* json) {
    if (!json || !*json)
        return "";
    std::string literal = "\"";
    for (const char* c = json; *c; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (*c == '"' || *c == '\\' || u < 0x20 || *c == '<') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            literal += buf;
        } else {
            literal += *c;
        }
    }
    literal += "\"";
    return "window.__LUMEO_SETTINGS__ = JSON.parse(" + literal + ");";
}

} // namespace

int main() {
    auto context = lumeo::make_app_context(lumeo::compiled_resources());
    if (!context) {
        std::fprintf(stderr, "lumeo-dravo-webdriver: %s\n", context.error_message().c_str());
        return 101;
    }
    lumeo::platform::hooks hooks;
    hooks.automation = true;
    hooks.extra_page_script = settings_script(g_getenv("LUMEO_TEST_SETTINGS"));
    hooks.console_to_stdout = g_getenv("LUMEO_TEST_CONSOLE") != nullptr;
    // A private instance: each driver session gets its own process, never a running one's.
    auto app = lumeo::platform::application::create(std::move(context).value(), hooks, false);
    if (!app) {
        std::fprintf(stderr, "lumeo-dravo-webdriver failed to run: %s\n",
                     app.error_message().c_str());
        return 101;
    }
    return app.value()->run();
}
