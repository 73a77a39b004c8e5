// Test and benchmark driver: the real host plus observation hooks. Never installed.
//
//   lumeo-dravo-probe [--scenario FILE]... [--expect-downloads N] [--timeout SECONDS]
//                     [--pause MS] [--stay] [--ready] [--exit-when-ready] [--console]
//                     [--fixture-page] [--unique] [--each-window] [--page-script FILE]
//
// --unique makes the probe a single-instance application like the product (by default probes
// never meet each other); --each-window runs the i-th scenario in the i-th main window once its
// page has loaded, instead of all of them one after another in the first window.
// --pause leaves time between scenarios, e.g. for a navigation one of them set off to be refused
// (WebKit drops a scenario call that is pending while a navigation starts).
// Prints one line per event on stdout: RESULT <json>, ERROR <text>, DOWNLOADED <path>,
// DOWNLOAD-FAILED <text>, DIALOG <title>: <message>, READY <epoch ms>, TIMEOUT.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "platform/gtk_webkit.h"

namespace lumeo {
embedded_resources fixture_resources();
}

namespace {

// Reports once the Workspace's first view is laid out and two frames have been painted.
constexpr const char* ready_script = R"JS(
(() => {
    const shown = () => {
        const view = document.getElementById('view-search');
        if (!view) return false;
        const box = view.getBoundingClientRect();
        return box.width > 0 && box.height > 0 && getComputedStyle(view).visibility !== 'hidden';
    };
    const poll = () => {
        if (shown())
            requestAnimationFrame(() => requestAnimationFrame(() =>
                window.webkit.messageHandlers.probe.postMessage('ready')));
        else
            requestAnimationFrame(poll);
    };
    poll();
})();
)JS";

void say(const std::string& line) {
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenarios;
    int expect_downloads = 0;
    int timeout = 20;
    bool ready = false;
    bool exit_when_ready = false;
    bool console = false;
    bool stay = false;
    bool fixture_page = false;
    bool unique = false;
    bool each_window = false;
    std::string page_script;
    int pause_ms = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--scenario") {
            std::ifstream in(next());
            std::stringstream text;
            text << in.rdbuf();
            scenarios.push_back(text.str());
            if (scenarios.back().empty()) {
                std::cerr << "probe: empty or missing scenario\n";
                return 2;
            }
        } else if (arg == "--page-script") {
            // Runs at document start in the page's world, e.g. to point it at the fake services.
            std::ifstream in(next());
            std::stringstream text;
            text << in.rdbuf();
            page_script = text.str();
            if (page_script.empty()) {
                std::cerr << "probe: empty or missing page script\n";
                return 2;
            }
        } else if (arg == "--expect-downloads") {
            expect_downloads = std::atoi(next().c_str());
        } else if (arg == "--timeout") {
            timeout = std::atoi(next().c_str());
        } else if (arg == "--ready") {
            ready = true;
        } else if (arg == "--exit-when-ready") {
            ready = exit_when_ready = true;
        } else if (arg == "--stay") {
            stay = true; // keep running after the scenario, e.g. to be killed
        } else if (arg == "--pause") {
            pause_ms = std::atoi(next().c_str());
        } else if (arg == "--fixture-page") {
            fixture_page = true;
        } else if (arg == "--unique") {
            unique = true;
        } else if (arg == "--each-window") {
            each_window = true;
        } else if (arg == "--console") {
            console = true;
        } else {
            std::cerr << "probe: unknown argument " << arg << "\n";
            return 2;
        }
    }

    auto context = lumeo::make_app_context(fixture_page ? lumeo::fixture_resources()
                                                        : lumeo::compiled_resources());
    if (!context) {
        std::cerr << "probe: " << context.error_message() << "\n";
        return 101;
    }

    lumeo::platform::application* app = nullptr;
    int downloads_done = 0;
    size_t next_scenario = 0;
    bool scenario_done = scenarios.empty();
    int scenario_code = 0;
    auto maybe_finish = [&] {
        if (scenario_done && downloads_done >= expect_downloads && !ready && !stay)
            app->quit(scenario_code);
    };

    lumeo::platform::hooks hooks;
    hooks.console_to_stdout = console;
    hooks.extra_page_script = page_script;
    if (ready) {
        hooks.extra_page_script += ready_script;
        hooks.probe_handler = "probe";
        hooks.on_probe_message = [&](const std::string&) {
            say("READY " + std::to_string(g_get_real_time() / 1000));
            if (exit_when_ready)
                app->quit(0);
        };
    }
    hooks.on_download_finished = [&](const std::string& path) {
        say("DOWNLOADED " + path);
        ++downloads_done;
        maybe_finish();
    };
    hooks.on_dialog = [&](const std::string& title, const std::string& message) {
        say("DIALOG " + title + ": " + message);
    };
    hooks.on_download_failed = [&](const std::string& message) {
        say("DOWNLOAD-FAILED " + message);
    };
    // Scenarios run one after another in the same page, so a later one can inspect what an
    // earlier one left behind (e.g. after a refused navigation).
    std::function<void()> run_next = [&] {
        if (next_scenario == scenarios.size()) {
            scenario_done = true;
            maybe_finish();
            return;
        }
        app->call_in_page(0, scenarios[next_scenario++], [&](lumeo::result<std::string> value) {
            if (value) {
                say("RESULT " + value.value());
            } else {
                say("ERROR " + value.error_message());
                scenario_code = 1;
            }
            if (pause_ms <= 0 || next_scenario == scenarios.size()) {
                run_next();
                return;
            }
            g_timeout_add(
                guint(pause_ms),
                [](gpointer data) -> gboolean {
                    (*static_cast<std::function<void()>*>(data))();
                    return G_SOURCE_REMOVE;
                },
                &run_next);
        });
    };
    int scenarios_answered = 0;
    hooks.on_page_loaded = [&](int window) {
        if (!each_window) {
            if (window == 0)
                run_next();
            return;
        }
        if (size_t(window) >= scenarios.size())
            return;
        app->call_in_page(window, scenarios[size_t(window)], [&](lumeo::result<std::string> value) {
            if (value) {
                say("RESULT " + value.value());
            } else {
                say("ERROR " + value.error_message());
                scenario_code = 1;
            }
            scenario_done = ++scenarios_answered == int(scenarios.size());
            maybe_finish();
        });
    };

    auto created = lumeo::platform::application::create(std::move(context).value(), hooks, unique);
    if (!created) {
        std::cerr << "probe failed to run: " << created.error_message() << "\n";
        return 101;
    }
    app = created.value().get();
    if (timeout > 0)
        g_timeout_add_seconds(
            guint(timeout),
            [](gpointer data) -> gboolean {
                say("TIMEOUT");
                static_cast<lumeo::platform::application*>(data)->quit(3);
                return G_SOURCE_REMOVE;
            },
            app);
    return app->run();
}
