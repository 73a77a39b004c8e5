#pragma once

// What the platform files share: the application's state and the entry point of each job. Only
// files in host/platform/ include this; the rest of the host sees gtk_webkit.h.
//
//   gtk_webkit.cc     the application: start, hand-over to a running process, run, quit
//   window.cc         main windows and their lifecycle (close asks the page first)
//   web_context.cc    the shared web context, page scripts and bridge, the scheme server
//   navigation.cc     navigation verdicts, hand-over to the desktop, context menu, zoom
//   child_windows.cc  windows the page opens (stored web pages)
//   dialogs.cc        the page's alert, confirm, prompt and before-unload questions
//   downloads.cc      where downloads go and what the page is told about them
//   automation.cc     the WebDriver session and the test probe's observation points

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "core/url_policy.h"
#include "platform/gtk_webkit.h"
#include "platform/single_instance.h"

namespace lumeo::platform {

namespace detail {

struct gfree_deleter {
    void operator()(void* p) const { g_free(p); }
};
using gchar_ptr = std::unique_ptr<gchar, gfree_deleter>;

struct unref_deleter {
    void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T> using object_ptr = std::unique_ptr<T, unref_deleter>;

} // namespace detail

using detail::gchar_ptr;
using detail::object_ptr;

struct main_window {
    application::impl* owner = nullptr;
    int index = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool page_loaded = false;
    GtkWidget* dialog = nullptr; // the page's open dialog, if any
    bool close_asked = false;    // a close is waiting for the page's answer
    // The engine's close signal is not the page's last word (see on_view_close in window.cc).
    enum class unload_answer { none, stay, leave } answer = unload_answer::none;
    bool close_signalled = false;
};

struct application::impl {
    app_context context;
    hooks observe;
    bool unique = true;
    bridge::dispatcher dispatcher;
    std::string window_label;

    GtkApplication* gtk_app = nullptr;
    std::unique_ptr<instance_lock> lock;
    bool handed_over = false; // another process of this user opens the window
    bool running = false;
    bool held = false; // automation: alive until the driver's first window

    // Shared by every main window: one web context, so one storage process and one store.
    object_ptr<WebKitWebContext> web_context;
    object_ptr<WebKitUserContentManager> content;
    object_ptr<WebKitUserContentManager> child_content;
    object_ptr<WebKitSettings> settings;
    object_ptr<WebKitSettings> child_settings;
    object_ptr<GdkPixbuf> icon;
    std::vector<std::unique_ptr<main_window>> windows; // open main windows, oldest first
    int windows_opened = 0;
    int exit_code = 0;

    impl(app_context ctx, hooks h, bool u)
        : context(std::move(ctx)), observe(std::move(h)), unique(u),
          dispatcher(context.permissions, open_with_default_handler),
          window_label(context.config.windows.front().label) {}

    // window.cc
    main_window* open_main_window(bool automated = false);
    main_window* find_window(int index);
    void close_unless_kept(main_window* w);

    // web_context.cc: the context, scripts, settings and icon every window shares.
    void build_shared();
};

// navigation.cc: a view's navigations, load failures, context menu and zoom follow the rules of
// its kind of window.
void guard_navigation(WebKitWebView* view, application::impl* app, url_policy::window_kind kind);
// Whether a hand-over to the desktop is still on its way (the process waits for it on exit).
bool launches_pending();

// child_windows.cc: windows the view asks for become child windows, or are handed over.
void allow_child_windows(WebKitWebView* view, application::impl* app,
                         url_policy::window_kind opener);

// dialogs.cc: the window's page asks its questions in the product's own dialogs.
void show_dialogs(main_window* w);

// downloads.cc: every download of the context is placed and reported.
void handle_downloads(application::impl* app);

// automation.cc: the context meets a WebDriver session, and the probe's page messages arrive.
void allow_automation(application::impl* app);
void listen_to_probe(application::impl* app);

} // namespace lumeo::platform
