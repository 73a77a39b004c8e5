#include "platform/gtk_webkit.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/attachments.h"
#include "core/context_menu.h"
#include "core/download_name.h"
#include "core/page_event.h"
#include "core/page_store.h"
#include "core/url_policy.h"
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

// Launches still in flight; the process lingers briefly on exit so none is lost.
int pending_launches = 0;

void on_launched(GObject*, GAsyncResult* res, gpointer data) {
    --pending_launches;
    gchar_ptr address(static_cast<gchar*>(data));
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(res, &err)) {
        std::fprintf(stderr, "lumeo-dravo: could not open %s: %s\n", address.get(), err->message);
        g_error_free(err);
    }
}

void drop_expected_gl_warning(const gchar* domain, GLogLevelFlags level, const gchar* message,
                              gpointer data) {
    if (!std::string_view(message ? message : "").starts_with("Disabled hardware acceleration"))
        g_log_default_handler(domain, level, message, data);
}

void enable_feature(WebKitSettings* settings, std::string_view identifier) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (identifier == webkit_feature_get_identifier(feature))
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
}

// A right click: the engine's menu keeps its editing, spelling and copying entries only (no
// Back, Reload or Open Link, which would leave or restart the Workspace); with none left, no
// menu is shown at all.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    auto* actions = static_cast<GEnumClass*>(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
    std::vector<WebKitContextMenuItem*> items;
    std::vector<std::string> names;
    for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(l->data);
        items.push_back(item);
        if (webkit_context_menu_item_is_separator(item)) {
            names.emplace_back("separator");
            continue;
        }
        GEnumValue* v = g_enum_get_value(actions, webkit_context_menu_item_get_stock_action(item));
        names.emplace_back(v ? v->value_nick : "");
    }
    g_type_class_unref(actions);
    // The kept entries are an ordered subsequence of the offered ones: matched in one pass.
    const std::vector<std::string> kept = context_menu::filter(names);
    std::size_t next = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (next < kept.size() && names[i] == kept[next])
            ++next;
        else
            webkit_context_menu_remove(menu, items[i]);
    }
    return kept.empty() ? TRUE : FALSE;
}

std::string download_folder() {
    const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special && *special)
        return special;
    gchar_ptr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    return fallback.get();
}

// The exact bytes of a script string (NUL included), as UTF-8.
std::string string_bytes(JSCValue* value) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string text(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
    return text;
}

bool is_plain_object(JSCValue* value) {
    return jsc_value_is_object(value) && !jsc_value_is_array(value) &&
           !jsc_value_is_function(value);
}

// Reads the two fields the host needs from the page's message value.
bridge::message read_message(JSCValue* value) {
    using kind = bridge::message::kind;
    bridge::message m;
    if (!is_plain_object(value)) {
        m.is_object = false;
        return m;
    }
    auto field = [](JSCValue* holder, const char* name, std::string& text) {
        object_ptr<JSCValue> v(jsc_value_object_get_property(holder, name));
        if (!v || jsc_value_is_undefined(v.get()))
            return kind::missing;
        if (!jsc_value_is_string(v.get()))
            return kind::other;
        text = string_bytes(v.get());
        return kind::string;
    };
    m.cmd_kind = field(value, "cmd", m.cmd);
    object_ptr<JSCValue> args(jsc_value_object_get_property(value, "args"));
    if (args && is_plain_object(args.get())) {
        m.path_kind = field(args.get(), "path", m.path);
        m.id_kind = field(args.get(), "id", m.id);
        m.data_kind = field(args.get(), "data", m.data);
    }
    return m;
}

} // namespace detail

using detail::gchar_ptr;
using detail::object_ptr;
using url_policy::verdict;
using url_policy::window_kind;

void open_with_default_handler(const std::string& address) {
    object_ptr<GdkAppLaunchContext> launch(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    ++detail::pending_launches;
    g_app_info_launch_default_for_uri_async(address.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()),
                                            nullptr, detail::on_launched,
                                            g_strdup(address.c_str()));
}

struct main_window {
    application::impl* owner = nullptr;
    int index = 0;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool page_loaded = false;
    GtkWidget* dialog = nullptr; // the page's open dialog, if any
    bool close_asked = false;    // a close is waiting for the page's answer
    // The engine's close signal is not the page's last word (see on_view_close).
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

    void build_shared();
    void build_web_context();
    void build_content();
    WebKitSettings* make_settings(bool javascript);
    main_window* open_main_window(bool automated = false);
    main_window* find_window(int index);
    void report_download(WebKitDownload* download, bool ok, const std::string& reason);

    gboolean decide(window_kind kind, WebKitPolicyDecision* decision,
                    WebKitPolicyDecisionType type);
    gboolean keep_on_failure(window_kind kind, const gchar* uri, GError* err);
    GtkWidget* create_child(WebKitWebView* parent, WebKitNavigationAction* action,
                            window_kind opener);

    static void on_activate(GApplication*, gpointer data);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer data);
    static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data);
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer data);
    static void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                 gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data);
    static gboolean on_child_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer data);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* err,
                                   gpointer data);
    static gboolean on_child_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* err,
                                         gpointer data);
    static void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer);
    static GtkWidget* on_create(WebKitWebView* parent, WebKitNavigationAction* action,
                                gpointer data);
    static GtkWidget* on_child_create(WebKitWebView* parent, WebKitNavigationAction* action,
                                      gpointer data);
    static void on_child_ready(WebKitWebView* child, gpointer data);
    static void on_child_close(WebKitWebView* child, gpointer);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data);
    static void on_view_close(WebKitWebView*, gpointer data);
    void close_unless_kept(main_window* w);
    static void on_window_destroyed(GtkWidget* widget, gpointer data);
    static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data);
    static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data);
    static gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer);
    static void on_download_failed(WebKitDownload* download, GError* err, gpointer data);
    static void on_download_finished(WebKitDownload* download, gpointer data);
};

WebKitSettings* application::impl::make_settings(bool javascript) {
    WebKitSettings* s = webkit_settings_new();
    webkit_settings_set_enable_javascript(s, javascript);
    webkit_settings_set_javascript_can_access_clipboard(s, TRUE);
    // The Workspace opens windows after awaiting work too, not only straight from a click.
    webkit_settings_set_javascript_can_open_windows_automatically(s, javascript);
    webkit_settings_set_enable_developer_extras(s, FALSE);
    // The Workspace draws with CSS and 2D canvas only: software rendering starts noticeably
    // faster (no GL set-up in the web process) and behaves the same on every machine.
    webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_write_console_messages_to_stdout(s, observe.console_to_stdout);
    // navigator.storage (persist/estimate) and clipboard reads the Workspace relies on.
    detail::enable_feature(s, "StorageAPI");
    detail::enable_feature(s, "StorageAPIEstimate");
    detail::enable_feature(s, "DOMPasteAllowed");
    return s;
}

void application::impl::build_web_context() {
    const std::string& id = context.config.identifier;
    gchar_ptr data_dir(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
    gchar_ptr cache_dir(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
    dispatcher.set_attachments_folder(std::filesystem::path(data_dir.get()) / attachments::folder_name);
    object_ptr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    web_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    // One local single-page app: the browser-sized page and resource caches buy nothing.
    webkit_web_context_set_cache_model(web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Deliberately not registered as local/secure/CORS-enabled: the default keeps lumeo://app a
    // normal origin whose own fetches, workers and IndexedDB work.
    webkit_web_context_register_uri_scheme(web_context.get(), context.config.scheme.c_str(),
                                           on_scheme_request, this, nullptr);
    g_signal_connect(web_context.get(), "download-started", G_CALLBACK(on_download_started), this);
    if (observe.automation) {
        webkit_web_context_set_automation_allowed(web_context.get(), TRUE);
        g_signal_connect(web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                         this);
    }
}

void application::impl::build_content() {
    // The handler lives only in an isolated world injected into the top lumeo://app frame, so
    // neither subframes nor foreign origins can post to it; the page reaches it through the
    // __HOST__ shim, which relays over a private DOM-event channel. A page-world handler could
    // not tell which frame sent a message, so it could not be scoped at all.
    content.reset(webkit_user_content_manager_new());
    const std::string world(bridge_world);
    const std::string handler(bridge_handler);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content.get(), handler.c_str(), world.c_str());
    std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_message), this);

    const std::string own_pages = context.config.scheme + "://app/*";
    const gchar* allow[] = {own_pages.c_str(), nullptr};
    auto add = [&](const std::string& source, const char* in_world) {
        WebKitUserScript* script =
            in_world ? webkit_user_script_new_for_world(
                           source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, in_world, allow, nullptr)
                     : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow,
                                              nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        webkit_user_script_unref(script);
    };
    add(context.bridge_isolated_script, world.c_str());
    add(context.link_script, world.c_str());
    add(context.bridge_main_script, nullptr);

    if (!observe.extra_page_script.empty())
        add(observe.extra_page_script, nullptr);
    if (!observe.probe_handler.empty()) {
        webkit_user_content_manager_register_script_message_handler(content.get(),
                                                                    observe.probe_handler.c_str());
        std::string probe_signal = "script-message-received::" + observe.probe_handler;
        g_signal_connect(content.get(), probe_signal.c_str(), G_CALLBACK(on_probe_message), this);
    }

    // Requested for windows the page opens; see create_child for why the scripts guard
    // themselves.
    child_content.reset(webkit_user_content_manager_new());
}

// Built with the first window, so a start that only hands over to a running process builds
// nothing.
void application::impl::build_shared() {
    if (web_context)
        return;
    build_web_context();
    build_content();
    settings.reset(make_settings(true));
    // Child windows show stored web pages: those must never run script.
    child_settings.reset(make_settings(false));
    icon.reset(gdk_pixbuf_new_from_data(context.icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                        context.icon.width, context.icon.height,
                                        context.icon.width * 4, nullptr, nullptr));
}

main_window* application::impl::open_main_window(bool automated) {
    build_shared();
    const window_config& wc = context.config.windows.front();
    auto entry = std::make_unique<main_window>();
    main_window* w = entry.get();
    w->owner = this;
    w->index = windows_opened++;
    windows.push_back(std::move(entry));

    w->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                           "user-content-manager", content.get(), "settings",
                                           settings.get(), "is-controlled-by-automation", automated,
                                           nullptr));
    g_signal_connect(w->view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w);
    g_signal_connect(w->view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(w->view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
    g_signal_connect(w->view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w);
    g_signal_connect(w->view, "context-menu", G_CALLBACK(detail::on_context_menu), nullptr);
    if (!automated)
        g_signal_connect(w->view, "script-dialog", G_CALLBACK(on_script_dialog), w);

    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(w->window), wc.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(w->window), wc.width, wc.height);
    gtk_window_set_resizable(GTK_WINDOW(w->window), wc.resizable);
    gtk_window_set_decorated(GTK_WINDOW(w->window), wc.decorated);
    gtk_window_set_icon(GTK_WINDOW(w->window), icon.get());
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
    g_signal_connect(w->window, "delete-event", G_CALLBACK(on_delete), w);
    g_signal_connect(w->window, "destroy", G_CALLBACK(on_window_destroyed), w);
    // The application runs as long as one of its main windows is open; child windows are not
    // added, so they never keep it alive on their own.
    gtk_application_add_window(gtk_app, GTK_WINDOW(w->window));

    webkit_web_view_load_uri(w->view, context.config.start_url.c_str());
    gtk_widget_show_all(w->window);
    return w;
}

main_window* application::impl::find_window(int index) {
    for (auto& w : windows)
        if (w->index == index)
            return w.get();
    return nullptr;
}

void application::impl::on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<impl*>(data);
    if (!self->observe.automation) {
        self->open_main_window();
        return;
    }
    // The context meets the driver when it is made; the driver then asks for the windows.
    self->build_shared();
    if (!self->held) {
        g_application_hold(G_APPLICATION(self->gtk_app));
        self->held = true;
    }
}

void application::impl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                              gpointer data) {
    auto* self = static_cast<impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context.config.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(self->context.config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, guint64(major), guint64(minor), guint64(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

WebKitWebView* application::impl::on_automation_create_view(WebKitAutomationSession*,
                                                            gpointer data) {
    auto* self = static_cast<impl*>(data);
    main_window* w = self->open_main_window(true);
    // From now on the open windows keep the application running, as in the product.
    if (self->held) {
        self->held = false;
        g_application_release(G_APPLICATION(self->gtk_app));
    }
    return w->view;
}

// Closing asks the page first, so its before-unload confirmation is shown and honoured; the
// window goes when the view answers with its close signal.
gboolean application::impl::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* w = static_cast<main_window*>(data);
    // The page is already asking something (perhaps this very question): show that instead.
    if (w->dialog) {
        gtk_window_present(GTK_WINDOW(w->dialog));
        return TRUE;
    }
    // A page that is merely busy answers later; one that still does not answer when asked a
    // second time cannot ask anything, so the window goes.
    if (w->close_asked && !webkit_web_view_get_is_web_process_responsive(w->view))
        return FALSE;
    w->close_asked = true;
    w->answer = main_window::unload_answer::none;
    w->close_signalled = false;
    webkit_web_view_try_close(w->view);
    return TRUE;
}

// Carries out a close the page has not objected to.
void application::impl::close_unless_kept(main_window* w) {
    if (!w->close_signalled || w->dialog)
        return; // not asked, or the page's open question decides
    w->close_signalled = false;
    if (w->answer == main_window::unload_answer::stay)
        return;
    gtk_widget_destroy(w->window);
}

// The engine gives the page only 50 ms to answer a close request (again after its question is
// answered) and then closes anyway, so on a busy machine a page's "stay" was overruled, or its
// question never shown. The signal is therefore checked: the window stays while the page's
// question is open or after it was answered "stay"; otherwise one round trip through the web
// process lets a question still on its way arrive first (it is answered before the trip ends).
void application::impl::on_view_close(WebKitWebView* view, gpointer data) {
    auto* w = static_cast<main_window*>(data);
    w->close_signalled = true;
    if (w->dialog || w->answer == main_window::unload_answer::stay) {
        w->owner->close_unless_kept(w);
        return;
    }
    const int index = w->index;
    impl* self = w->owner;
    struct trip {
        impl* self;
        int index;
    };
    webkit_web_view_evaluate_javascript(
        view, "0", -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<trip> t(static_cast<trip*>(data));
            // A failure (e.g. a crashed page) also means nothing more will be asked.
            JSCValue* value =
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, nullptr);
            if (value)
                g_object_unref(value);
            if (main_window* w = t->self->find_window(t->index))
                t->self->close_unless_kept(w);
        },
        new trip{self, index});
}

void application::impl::on_window_destroyed(GtkWidget*, gpointer data) {
    auto* w = static_cast<main_window*>(data);
    // Its dialog goes first, while the record it clears is still there; the view, destroyed
    // after its window, must not call back into the record either.
    if (w->dialog)
        gtk_widget_destroy(w->dialog);
    g_signal_handlers_disconnect_by_data(w->view, w);
    impl* self = w->owner;
    auto& list = self->windows;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [w](const std::unique_ptr<main_window>& e) { return e.get() == w; }),
               list.end());
}

void application::impl::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<impl*>(data);
    auto fail = [&](const std::string& why) {
        GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
    };
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri.starts_with(self->context.config.scheme + "://app/"))
        return fail("unknown host in " + std::string(uri));
    const gchar* raw_path = webkit_uri_scheme_request_get_path(request);
    auto path = percent_decode(raw_path ? raw_path : "/");
    if (!path)
        return fail("malformed path in " + std::string(uri));
    auto file = self->context.store.load(*path);
    if (!file)
        return fail(file.error_message());

    auto* owned = new served_file(std::move(file).value());
    GBytes* bytes = g_bytes_new_with_free_func(
        owned->bytes.data(), owned->bytes.size(),
        [](gpointer p) { delete static_cast<served_file*>(p); }, owned);
    const gint64 length = gint64(owned->bytes.size());
    object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    object_ptr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_content_type(response.get(), owned->mime.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    // Visible headers too: Response.headers and WebAssembly.instantiateStreaming read them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", owned->mime.c_str());
    soup_message_headers_set_content_length(headers, length);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean application::impl::on_message(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer data) {
    auto* self = static_cast<impl*>(data);
    bridge::reply answer = self->dispatcher.handle(self->window_label, detail::read_message(value));
    JSCContext* js = jsc_value_get_context(value);
    object_ptr<JSCValue> result(jsc_value_new_object(js, nullptr, nullptr));
    object_ptr<JSCValue> ok(jsc_value_new_boolean(js, answer.ok));
    jsc_value_object_set_property(result.get(), "ok", ok.get());
    if (!answer.ok) {
        object_ptr<JSCValue> text(jsc_value_new_string(js, answer.error.c_str()));
        jsc_value_object_set_property(result.get(), "error", text.get());
    }
    if (answer.value) {
        object_ptr<JSCValue> v(jsc_value_new_string(js, answer.value->c_str()));
        jsc_value_object_set_property(result.get(), "value", v.get());
    }
    webkit_script_message_reply_return_value(reply, result.get());
    return TRUE;
}

// This API generation still hands plain script messages over wrapped in a WebKitJavascriptResult.
void application::impl::on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* message,
                                         gpointer data) {
    auto* self = static_cast<impl*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    gchar_ptr text(jsc_value_is_string(value) ? jsc_value_to_string(value)
                                              : jsc_value_to_json(value, 0));
    if (self->observe.on_probe_message)
        self->observe.on_probe_message(text ? text.get() : "null");
}

namespace detail {

gboolean apply(WebKitPolicyDecision* decision, verdict v, std::string_view uri) {
    if (v == verdict::follow)
        return FALSE;
    webkit_policy_decision_ignore(decision);
    if (v == verdict::hand_over)
        open_with_default_handler(std::string(uri));
    return TRUE;
}

} // namespace detail

// The rules themselves live in url_policy; this only reads what the engine tells about each
// navigation and carries the verdict out.
gboolean application::impl::decide(window_kind kind, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type) {
    const std::string& scheme = context.config.scheme;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string_view uri = raw ? raw : "";
        const bool gesture = webkit_navigation_action_is_user_gesture(action);
        return detail::apply(decision, url_policy::on_navigation(scheme, kind, uri, gesture), uri);
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
        return FALSE;
    const gchar* raw =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    std::string_view uri = raw ? raw : "";
    return detail::apply(decision, url_policy::on_main_frame_response(scheme, kind, uri), uri);
}

gboolean application::impl::keep_on_failure(window_kind kind, const gchar* raw, GError* err) {
    std::string_view uri = raw ? raw : "";
    const bool stopped_here =
        g_error_matches(err, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        err->domain == WEBKIT_POLICY_ERROR;
    switch (url_policy::on_main_frame_failure(context.config.scheme, kind, uri, stopped_here)) {
    case verdict::follow:
        return FALSE;
    case verdict::hand_over:
        open_with_default_handler(std::string(uri));
        return TRUE;
    case verdict::refuse:
        return TRUE;
    }
    return TRUE;
}

gboolean application::impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer data) {
    return static_cast<impl*>(data)->decide(window_kind::main, decision, type);
}

gboolean application::impl::on_child_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                                   WebKitPolicyDecisionType type, gpointer data) {
    return static_cast<impl*>(data)->decide(window_kind::child, decision, type);
}

gboolean application::impl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* err,
                                           gpointer data) {
    return static_cast<impl*>(data)->keep_on_failure(window_kind::main, uri, err);
}

gboolean application::impl::on_child_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                                 GError* err, gpointer data) {
    return static_cast<impl*>(data)->keep_on_failure(window_kind::child, uri, err);
}

void application::impl::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<main_window*>(data);
    if (event == WEBKIT_LOAD_FINISHED && !w->page_loaded) {
        w->page_loaded = true;
        if (w->owner->observe.on_page_loaded)
            w->owner->observe.on_page_loaded(w->index);
    }
}

void application::impl::on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

GtkWidget* application::impl::create_child(WebKitWebView* parent, WebKitNavigationAction* action,
                                           window_kind opener) {
    const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view uri = raw ? raw : "";
    const bool gesture = webkit_navigation_action_is_user_gesture(action);
    switch (url_policy::on_new_window(context.config.scheme, opener, uri, gesture)) {
    case verdict::hand_over:
        open_with_default_handler(std::string(uri));
        return nullptr;
    case verdict::refuse:
        return nullptr;
    case verdict::follow:
        break;
    }
    // Related, so the opener can script (document.write) into it. WebKit makes a related view
    // share the opener's user scripts whatever content manager is passed, so the scripts check
    // window.opener themselves and lumeo:// loads are refused for children; the settings
    // (JavaScript off) do apply, so nothing the child shows can run script.
    auto* child = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", parent,
                                               "user-content-manager", child_content.get(),
                                               "settings", child_settings.get(), nullptr));
    g_signal_connect(child, "ready-to-show", G_CALLBACK(on_child_ready), this);
    g_signal_connect(child, "close", G_CALLBACK(on_child_close), this);
    g_signal_connect(child, "decide-policy", G_CALLBACK(on_child_decide_policy), this);
    g_signal_connect(child, "load-failed", G_CALLBACK(on_child_load_failed), this);
    g_signal_connect(child, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
    g_signal_connect(child, "create", G_CALLBACK(on_child_create), this);
    g_signal_connect(child, "context-menu", G_CALLBACK(detail::on_context_menu), nullptr);
    return GTK_WIDGET(child);
}

GtkWidget* application::impl::on_create(WebKitWebView* parent, WebKitNavigationAction* action,
                                        gpointer data) {
    return static_cast<impl*>(data)->create_child(parent, action, window_kind::main);
}

GtkWidget* application::impl::on_child_create(WebKitWebView* parent, WebKitNavigationAction* action,
                                              gpointer data) {
    return static_cast<impl*>(data)->create_child(parent, action, window_kind::child);
}

void application::impl::on_child_ready(WebKitWebView* child, gpointer data) {
    auto* self = static_cast<impl*>(data);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(child), &geometry);
    gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 960,
                                geometry.height > 0 ? geometry.height : 720);
    gtk_window_set_title(GTK_WINDOW(window), self->context.config.product_name.c_str());
    gtk_window_set_icon(GTK_WINDOW(window), self->icon.get());
    g_signal_connect(child, "notify::title",
                     G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, gpointer w) {
                         const gchar* title = webkit_web_view_get_title(v);
                         if (title && *title)
                             gtk_window_set_title(GTK_WINDOW(w), title);
                     }),
                     window);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(child));
    gtk_widget_show_all(window);
}

void application::impl::on_child_close(WebKitWebView* child, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(child));
    gtk_widget_destroy(GTK_IS_WINDOW(top) ? top : GTK_WIDGET(child));
}

namespace detail {

struct dialog_state {
    WebKitScriptDialog* request;
    GtkWidget* entry;
    main_window* window;
};

void on_dialog_response(GtkDialog* widget, gint response, gpointer data) {
    auto* state = static_cast<dialog_state*>(data);
    const bool accepted = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(state->request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(state->request, accepted);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(state->request, accepted);
        state->window->answer =
            accepted ? main_window::unload_answer::leave : main_window::unload_answer::stay;
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        // Not setting a text answers the prompt with null, as Cancel does in a browser.
        if (accepted)
            webkit_script_dialog_prompt_set_text(state->request,
                                                 gtk_entry_get_text(GTK_ENTRY(state->entry)));
        break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        break;
    }
    gtk_widget_destroy(GTK_WIDGET(widget));
}

void on_dialog_destroyed(GtkWidget*, gpointer data) {
    auto* state = static_cast<dialog_state*>(data);
    // The page has answered whatever was asked of it.
    main_window* w = state->window;
    w->dialog = nullptr;
    w->close_asked = false;
    webkit_script_dialog_close(state->request);
    webkit_script_dialog_unref(state->request);
    delete state;
    // A close the engine signalled while the question was open is decided now, once this
    // dialog is gone.
    if (w->close_signalled) {
        struct later {
            application::impl* self;
            int index;
        };
        g_idle_add(
            [](gpointer data) -> gboolean {
                std::unique_ptr<later> l(static_cast<later*>(data));
                if (main_window* w = l->self->find_window(l->index))
                    l->self->close_unless_kept(w);
                return G_SOURCE_REMOVE;
            },
            new later{w->owner, w->index});
    }
}

} // namespace detail

// The engine's own dialogs are titled with the page's address; ours carry the product's name.
gboolean application::impl::on_script_dialog(WebKitWebView*, WebKitScriptDialog* request,
                                             gpointer data) {
    auto* w = static_cast<main_window*>(data);
    const auto type = webkit_script_dialog_get_dialog_type(request);
    const gchar* raw = webkit_script_dialog_get_message(request);
    std::string message = raw ? raw : "";
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM && message.empty())
        message = "Leave this page? Changes may not be saved.";
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(w->window), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "%s", message.c_str());
    const std::string& title = w->owner->context.config.product_name;
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    if (w->owner->observe.on_dialog)
        w->owner->observe.on_dialog(title, message);
    auto* state = new detail::dialog_state{webkit_script_dialog_ref(request), nullptr, w};
    w->dialog = dialog;
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        // Staying is the safe answer, so it is the default.
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Stay on Page", GTK_RESPONSE_CANCEL,
                               "Leave Page", GTK_RESPONSE_OK, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
        state->entry = gtk_entry_new();
        const gchar* text = webkit_script_dialog_prompt_get_default_text(request);
        gtk_entry_set_text(GTK_ENTRY(state->entry), text ? text : "");
        gtk_entry_set_activates_default(GTK_ENTRY(state->entry), TRUE);
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
        gtk_container_add(GTK_CONTAINER(area), state->entry);
        gtk_widget_show(state->entry);
    }
        [[fallthrough]];
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL, "OK",
                               GTK_RESPONSE_OK, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        break;
    }
    g_signal_connect(dialog, "response", G_CALLBACK(detail::on_dialog_response), state);
    g_signal_connect(dialog, "destroy", G_CALLBACK(detail::on_dialog_destroyed), state);
    gtk_widget_show(dialog);
    return TRUE;
}

namespace detail {

constexpr const char* download_window_key = "lumeo-window";
constexpr const char* download_suggested_key = "lumeo-suggested";
constexpr const char* download_file_key = "lumeo-file";
constexpr const char* download_reported_key = "lumeo-reported";
constexpr const char* download_failure_key = "lumeo-failure";

void set_text(WebKitDownload* download, const char* key, const std::string& text) {
    g_object_set_data_full(G_OBJECT(download), key, g_strdup(text.c_str()), g_free);
}

// The engine's message for a failed write is only "cancelled": look at the folder instead.
std::string explain_failure(WebKitDownload* download, const char* engine_message) {
    const std::string folder = download_folder();
    downloads::folder_state state;
    if (g_access(folder.c_str(), W_OK) != 0) {
        state.writable = false;
        state.write_error = g_strerror(errno);
    }
    object_ptr<GFile> dir(g_file_new_for_path(folder.c_str()));
    object_ptr<GFileInfo> fs(g_file_query_filesystem_info(
        dir.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, nullptr));
    if (fs && g_file_info_has_attribute(fs.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE))
        state.free_bytes =
            g_file_info_get_attribute_uint64(fs.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
    WebKitURIResponse* response = webkit_download_get_response(download);
    const std::uint64_t expected = response ? webkit_uri_response_get_content_length(response) : 0;
    const std::uint64_t needed =
        std::max<std::uint64_t>(expected, webkit_download_get_received_data_length(download));
    return downloads::failure_reason(folder, state, needed, engine_message ? engine_message : "");
}

std::string get_text(WebKitDownload* download, const char* key) {
    auto* text = static_cast<const gchar*>(g_object_get_data(G_OBJECT(download), key));
    return text ? text : "";
}

} // namespace detail

// Tells the page that started a download what became of it, in its own world, where the
// Workspace listens. Only a main window still showing the Workspace hears it.
void application::impl::report_download(WebKitDownload* download, bool ok,
                                        const std::string& reason) {
    if (g_object_get_data(G_OBJECT(download), detail::download_reported_key))
        return;
    g_object_set_data(G_OBJECT(download), detail::download_reported_key, GINT_TO_POINTER(1));
    gpointer tag = g_object_get_data(G_OBJECT(download), detail::download_window_key);
    main_window* w = tag ? find_window(GPOINTER_TO_INT(tag) - 1) : nullptr;
    if (!w)
        return;
    const gchar* current = webkit_web_view_get_uri(w->view);
    if (!current || !std::string_view(current).starts_with(context.config.scheme + ":"))
        return;
    page_event::download_outcome outcome;
    outcome.suggested = detail::get_text(download, detail::download_suggested_key);
    if (outcome.suggested.empty()) {
        WebKitURIResponse* response = webkit_download_get_response(download);
        const gchar* name =
            response ? webkit_uri_response_get_suggested_filename(response) : nullptr;
        outcome.suggested = name ? name : "";
    }
    outcome.file = detail::get_text(download, detail::download_file_key);
    outcome.ok = ok;
    outcome.error = reason;
    const std::string script = page_event::download_script(outcome);
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void application::impl::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                            gpointer data) {
    auto* self = static_cast<impl*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    for (auto& w : self->windows)
        if (w->view == view)
            g_object_set_data(G_OBJECT(download), detail::download_window_key,
                              GINT_TO_POINTER(w->index + 1));
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), data);
}

gboolean application::impl::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                                  gpointer) {
    const std::string folder = detail::download_folder();
    // The engine would only say "cancelled"; the page is told what the user can act on.
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0 || g_access(folder.c_str(), W_OK) != 0) {
        const std::string why = g_strerror(errno);
        detail::set_text(download, detail::download_suggested_key, suggested ? suggested : "");
        detail::set_text(download, detail::download_failure_key,
                         "the download folder cannot be written (" + folder + ": " + why + ")");
        webkit_download_cancel(download);
        return TRUE;
    }
    const std::string name = downloads::unique_name(
        downloads::sanitize_name(suggested ? suggested : ""), [&](const std::string& candidate) {
            gchar_ptr path(g_build_filename(folder.c_str(), candidate.c_str(), nullptr));
            return g_file_test(path.get(), G_FILE_TEST_EXISTS) != FALSE;
        });
    gchar_ptr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    detail::set_text(download, detail::download_suggested_key, suggested ? suggested : "");
    gchar_ptr shown(g_filename_display_basename(path.get()));
    detail::set_text(download, detail::download_file_key, shown.get());
    // This API generation takes a file URI as the destination.
    gchar_ptr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void application::impl::on_download_failed(WebKitDownload* download, GError* err, gpointer data) {
    auto* self = static_cast<impl*>(data);
    g_object_set_data(G_OBJECT(download), "lumeo-failed", GINT_TO_POINTER(1));
    std::string reason = detail::get_text(download, detail::download_failure_key);
    if (reason.empty())
        reason = detail::explain_failure(download, err->message);
    std::fprintf(stderr, "lumeo-dravo: download failed: %s\n", reason.c_str());
    self->report_download(download, false, reason);
    if (self->observe.on_download_failed)
        self->observe.on_download_failed(reason);
}

void application::impl::on_download_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<impl*>(data);
    if (g_object_get_data(G_OBJECT(download), "lumeo-failed"))
        return;
    self->report_download(download, true, "");
    if (!self->observe.on_download_finished)
        return;
    const gchar* destination = webkit_download_get_destination(download);
    gchar_ptr path(destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr);
    self->observe.on_download_finished(path ? path.get() : (destination ? destination : ""));
}

application::application() = default;

application::~application() {
    if (!m_impl)
        return;
    // Destroying a window removes it from the list.
    while (!m_impl->windows.empty())
        gtk_widget_destroy(m_impl->windows.back()->window);
    if (m_impl->gtk_app)
        g_object_unref(m_impl->gtk_app);
}

result<std::unique_ptr<application>> application::create(app_context context, hooks observe,
                                                         bool unique) {
    if (context.config.windows.empty())
        return error{"no window is configured"};
    // Nothing in the host draws with GL (see the acceleration policy), so spare GDK probing GL
    // visuals at start-up. Only for GDK's own initialisation: a user's GDK_GL still wins, and
    // the variable is gone again before web processes or launched handlers inherit it.
    const bool set_gl = g_getenv("GDK_GL") == nullptr;
    if (set_gl) {
        g_setenv("GDK_GL", "disable", TRUE);
        // WebKit then reports, once, that it cannot use GL: expected here, so not shown.
        g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, detail::drop_expected_gl_warning, nullptr);
    }
    gdk_set_program_class(context.config.identifier.c_str());
    // No argv: the product takes no command-line arguments, GTK's included.
    const bool display = gtk_init_check(nullptr, nullptr);
    if (set_gl)
        g_unsetenv("GDK_GL");
    if (!display)
        return error{"cannot open the display"};
    g_set_prgname(context.config.identifier.c_str());
    g_set_application_name(context.config.product_name.c_str());

    std::unique_ptr<application> app(new application());
    app->m_impl = std::make_unique<impl>(std::move(context), std::move(observe), unique);
    impl& d = *app->m_impl;
    const std::string id = d.context.config.identifier;
    // On a session bus the application's name makes it unique; a second start's activation
    // reaches the first process, which opens another main window.
    d.gtk_app = gtk_application_new(id.c_str(), unique ? G_APPLICATION_DEFAULT_FLAGS
                                                       : G_APPLICATION_NON_UNIQUE);
    g_signal_connect(d.gtk_app, "activate", G_CALLBACK(impl::on_activate), &d);
    GError* err = nullptr;
    if (!g_application_register(G_APPLICATION(d.gtk_app), nullptr, &err)) {
        std::string message = err ? err->message : "cannot register the application";
        if (err)
            g_error_free(err);
        return error{message};
    }
    if (!unique || g_application_get_is_remote(G_APPLICATION(d.gtk_app)))
        return app;
    // Without a session bus (or beside a process started without one) the lock in the user's
    // runtime folder keeps the same promise.
    auto lock = instance_lock::acquire(id, [&d] {
        if (!d.running)
            return false;
        g_application_activate(G_APPLICATION(d.gtk_app));
        return true;
    });
    if (!lock)
        return error{lock.error_message()};
    d.lock = std::move(lock).value();
    d.handed_over = d.lock->taken() == instance_lock::role::handed_over;
    return app;
}

int application::run() {
    impl& d = *m_impl;
    if (d.handed_over)
        return 0;
    // A remote instance only activates the first process and returns at once.
    d.running = true;
    const int status = g_application_run(G_APPLICATION(d.gtk_app), 0, nullptr);
    d.running = false;
    if (d.lock)
        d.lock->release();
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (detail::pending_launches > 0 && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10 * 1000);
    return d.exit_code != 0 ? d.exit_code : status;
}

void application::quit(int exit_code) {
    m_impl->exit_code = exit_code;
    g_application_quit(G_APPLICATION(m_impl->gtk_app));
}

void application::call_in_page(int window, const std::string& body,
                               std::function<void(result<std::string>)> done) {
    main_window* w = m_impl->find_window(window);
    if (!w) {
        done(error{"no main window " + std::to_string(window)});
        return;
    }
    auto* callback = new std::function<void(result<std::string>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        w->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<std::function<void(result<std::string>)>> cb(
                static_cast<std::function<void(result<std::string>)>*>(data));
            GError* err = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), res, &err);
            if (!value) {
                std::string message = err ? err->message : "unknown failure";
                if (err)
                    g_error_free(err);
                (*cb)(error{message});
                return;
            }
            gchar_ptr json(jsc_value_to_json(value, 0));
            g_object_unref(value);
            (*cb)(std::string(json ? json.get() : "null"));
        },
        callback);
}

} // namespace lumeo::platform
