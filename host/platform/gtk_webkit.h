#pragma once

// The only part of the host that knows GTK and WebKitGTK; its interface stays toolkit-free.

#include <functional>
#include <memory>
#include <string>

#include "core/app_context.h"
#include "core/bridge.h"
#include "core/result.h"

namespace lumeo::platform {

// Observation points for the test probe; the product leaves them all empty.
struct hooks {
    std::string extra_page_script; // page world, top frame, document start
    std::string probe_handler;     // page-world message handler name, empty for none
    bool console_to_stdout = false;
    std::function<void(const std::string& message)> on_probe_message;
    // Once per main window, when its first page has loaded; windows count from 0.
    std::function<void(int window)> on_page_loaded;
    std::function<void(const std::string& path)> on_download_finished;
    std::function<void(const std::string& message)> on_download_failed;
    std::function<void(const std::string& title, const std::string& message)> on_dialog;
    // WebDriver: the context allows automation, and main windows are made only when the
    // driver asks for one (views it controls, whose dialogs it answers itself).
    bool automation = false;
};

// Opens an address with the desktop's default handler through GIO, without a shell.
void open_with_default_handler(const std::string& address);

class application {
public:
    // With `unique`, a start while another process of this user runs hands over to it (that
    // process opens another main window) and this one's run() returns 0 at once.
    static result<std::unique_ptr<application>> create(app_context context, hooks observe = {},
                                                       bool unique = true);
    ~application();

    // Runs until the last main window closes; returns the process exit code.
    int run();
    void quit(int exit_code);

    // Runs `body` as an async function in the page world of a main window; JSON of its value.
    void call_in_page(int window, const std::string& body,
                      std::function<void(result<std::string>)> done);

    struct impl;

private:
    application();
    std::unique_ptr<impl> m_impl;
};

} // namespace lumeo::platform
