#include "platform/gtk_webkit.h"

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "core/download_name.h"
#include "core/page_store.h"
#include "core/url_policy.h"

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

// Hands a navigation target to the desktop only if the open command itself would accept it.
void open_if_allowed(std::string_view uri) {
    if (url_policy::is_external_scheme(uri) && url_policy::matches_open_pattern(uri) &&
        uri.find('\0') == std::string_view::npos)
        open_with_default_handler(std::string(uri));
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

std::string download_folder() {
    const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special && *special)
        return special;
    gchar_ptr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    return fallback.get();
}

} // namespace detail

using detail::gchar_ptr;
using detail::object_ptr;

void open_with_default_handler(const std::string& address) {
    object_ptr<GdkAppLaunchContext> launch(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    ++detail::pending_launches;
    g_app_info_launch_default_for_uri_async(address.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()),
                                            nullptr, detail::on_launched,
                                            g_strdup(address.c_str()));
}

struct application::impl {
    app_context context;
    hooks observe;
    bridge::dispatcher dispatcher;
    std::string window_label;

    object_ptr<WebKitWebContext> web_context;
    object_ptr<WebKitUserContentManager> content;
    object_ptr<WebKitUserContentManager> child_content;
    object_ptr<WebKitSettings> settings;
    object_ptr<WebKitSettings> child_settings;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    int exit_code = 0;
    bool page_loaded = false;

    impl(app_context ctx, hooks h)
        : context(std::move(ctx)), observe(std::move(h)),
          dispatcher(context.permissions, open_with_default_handler),
          window_label(context.config.windows.front().label) {}

    void build();
    void build_web_context();
    void build_content();
    void build_window();
    WebKitSettings* make_settings(bool javascript);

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
    static void on_child_ready(WebKitWebView* child, gpointer data);
    static void on_child_close(WebKitWebView* child, gpointer);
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

    const gchar* allow[] = {"lumeo://app/*", nullptr};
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

    // Requested for windows the page opens; see on_create for why the scripts guard themselves.
    child_content.reset(webkit_user_content_manager_new());
}

void application::impl::build_window() {
    const window_config& wc = context.config.windows.front();
    settings.reset(make_settings(true));
    // Child windows show stored web pages: those must never run script.
    child_settings.reset(make_settings(false));

    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                        "user-content-manager", content.get(), "settings",
                                        settings.get(), nullptr));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), this);
    g_signal_connect(view, "create", G_CALLBACK(on_create), this);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), wc.width, wc.height);
    gtk_window_set_resizable(GTK_WINDOW(window), wc.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), wc.decorated);
    object_ptr<GdkPixbuf> icon(gdk_pixbuf_new_from_data(
        context.icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, context.icon.width,
        context.icon.height, context.icon.width * 4, nullptr, nullptr));
    gtk_window_set_icon(GTK_WINDOW(window), icon.get());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         static_cast<impl*>(data)->window = nullptr;
                         gtk_main_quit();
                     }),
                     this);

    webkit_web_view_load_uri(view, context.config.start_url.c_str());
    gtk_widget_show_all(window);
}

void application::impl::build() {
    build_web_context();
    build_content();
    build_window();
}

void application::impl::on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<impl*>(data);
    auto fail = [&](const std::string& why) {
        GError* err = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why.c_str());
        webkit_uri_scheme_request_finish_error(request, err);
        g_error_free(err);
    };
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri.starts_with("lumeo://app/"))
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
    gchar_ptr text(jsc_value_is_string(value) ? jsc_value_to_string(value)
                                              : jsc_value_to_json(value, 0));
    bridge::reply answer = self->dispatcher.handle(self->window_label, text ? text.get() : "");
    std::string json = answer.to_json();
    object_ptr<JSCValue> result(
        jsc_value_new_from_json(jsc_value_get_context(value), json.c_str()));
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

std::string_view navigation_target(WebKitPolicyDecision* decision) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    return uri ? uri : "";
}

// Mail and phone links can never render in a frame: hand them over at once.
gboolean hand_over_mail_and_phone(WebKitPolicyDecision* decision, std::string_view uri) {
    if (!uri.starts_with("mailto:") && !uri.starts_with("tel:"))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    open_if_allowed(uri);
    return TRUE;
}

// What a window's main frame may show: the main window only the Workspace, a child window only
// written, blob and data documents.
using shows_fn = bool (*)(std::string_view uri);
bool main_window_shows(std::string_view uri) {
    return uri.starts_with("lumeo:");
}
bool child_window_shows(std::string_view uri) {
    return !url_policy::is_external_scheme(uri) && !uri.starts_with("file:") &&
           !uri.starts_with("lumeo:");
}

// Navigation policies do not say which frame navigates, so web addresses are let through to
// the response, where the main frame can be told apart, and stopped there (or at the failure,
// when there is no network). Frames inside the page may show the web.
gboolean keep_main_frame(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                         shows_fn shows) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
        return hand_over_mail_and_phone(decision, navigation_target(decision));
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
        return FALSE;
    const gchar* raw =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    std::string_view uri = raw ? raw : "";
    if (shows(uri))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    open_if_allowed(uri);
    return TRUE;
}

// A main-frame load that failed outside what the window shows keeps the current document
// instead of an error page; a web address that could not be reached still goes to the desktop.
gboolean keep_document_on_failure(const gchar* raw_uri, GError* err, shows_fn shows) {
    std::string_view uri = raw_uri ? raw_uri : "";
    if (shows(uri))
        return FALSE;
    const bool stopped_here =
        g_error_matches(err, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        err->domain == WEBKIT_POLICY_ERROR;
    if (!stopped_here)
        open_if_allowed(uri);
    return TRUE;
}

} // namespace detail

gboolean application::impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer) {
    return detail::keep_main_frame(decision, type, detail::main_window_shows);
}

gboolean application::impl::on_child_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                                   WebKitPolicyDecisionType type, gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        std::string_view uri = detail::navigation_target(decision);
        // Never the Workspace's own pages (related views share its user scripts) nor local
        // files, in any frame.
        if (uri.starts_with("lumeo:") || uri.starts_with("file:")) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return detail::keep_main_frame(decision, type, detail::child_window_shows);
}

gboolean application::impl::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* err,
                                           gpointer) {
    return detail::keep_document_on_failure(uri, err, detail::main_window_shows);
}

gboolean application::impl::on_child_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri,
                                                 GError* err, gpointer) {
    return detail::keep_document_on_failure(uri, err, detail::child_window_shows);
}

void application::impl::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<impl*>(data);
    if (event == WEBKIT_LOAD_FINISHED && !self->page_loaded) {
        self->page_loaded = true;
        if (self->observe.on_page_loaded)
            self->observe.on_page_loaded();
    }
}

void application::impl::on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

GtkWidget* application::impl::on_create(WebKitWebView* parent, WebKitNavigationAction* action,
                                        gpointer data) {
    auto* self = static_cast<impl*>(data);
    std::string_view uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (url_policy::is_external_scheme(uri) || uri.starts_with("file:")) {
        detail::open_if_allowed(uri);
        return nullptr;
    }
    // Related, so the opener can script (document.write) into it. WebKit makes a related view
    // share the opener's user scripts whatever content manager is passed, so the scripts check
    // window.opener themselves and lumeo:// loads are refused for children; the settings
    // (JavaScript off) do apply, so nothing the child shows can run script.
    auto* child = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", parent,
                                               "user-content-manager", self->child_content.get(),
                                               "settings", self->child_settings.get(), nullptr));
    g_signal_connect(child, "ready-to-show", G_CALLBACK(on_child_ready), self);
    g_signal_connect(child, "close", G_CALLBACK(on_child_close), self);
    g_signal_connect(child, "decide-policy", G_CALLBACK(on_child_decide_policy), self);
    g_signal_connect(child, "load-failed", G_CALLBACK(on_child_load_failed), self);
    g_signal_connect(child, "notify::zoom-level", G_CALLBACK(on_zoom_changed), self);
    g_signal_connect(child, "create", G_CALLBACK(on_create), self);
    return GTK_WIDGET(child);
}

void application::impl::on_child_ready(WebKitWebView* child, gpointer data) {
    auto* self = static_cast<impl*>(data);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkRectangle geometry{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(child), &geometry);
    gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 960,
                                geometry.height > 0 ? geometry.height : 720);
    gtk_window_set_title(GTK_WINDOW(window), self->context.config.product_name.c_str());
    if (self->window)
        gtk_window_set_icon(GTK_WINDOW(window), gtk_window_get_icon(GTK_WINDOW(self->window)));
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

void application::impl::on_download_started(WebKitWebContext*, WebKitDownload* download,
                                            gpointer data) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), data);
}

gboolean application::impl::on_decide_destination(WebKitDownload* download, gchar* suggested,
                                                  gpointer) {
    const std::string folder = detail::download_folder();
    g_mkdir_with_parents(folder.c_str(), 0755);
    const std::string name = downloads::unique_name(
        downloads::sanitize_name(suggested ? suggested : ""), [&](const std::string& candidate) {
            gchar_ptr path(g_build_filename(folder.c_str(), candidate.c_str(), nullptr));
            return g_file_test(path.get(), G_FILE_TEST_EXISTS) != FALSE;
        });
    gchar_ptr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    // This API generation takes a file URI as the destination.
    gchar_ptr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void application::impl::on_download_failed(WebKitDownload* download, GError* err, gpointer data) {
    auto* self = static_cast<impl*>(data);
    g_object_set_data(G_OBJECT(download), "lumeo-failed", GINT_TO_POINTER(1));
    std::fprintf(stderr, "lumeo-dravo: download failed: %s\n", err->message);
    if (self->observe.on_download_failed)
        self->observe.on_download_failed(err->message);
}

void application::impl::on_download_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<impl*>(data);
    if (g_object_get_data(G_OBJECT(download), "lumeo-failed") ||
        !self->observe.on_download_finished)
        return;
    const gchar* destination = webkit_download_get_destination(download);
    gchar_ptr path(destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr);
    self->observe.on_download_finished(path ? path.get() : (destination ? destination : ""));
}

application::application() = default;

application::~application() {
    if (m_impl && m_impl->window)
        gtk_widget_destroy(m_impl->window);
}

result<std::unique_ptr<application>> application::create(app_context context, hooks observe) {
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
    app->m_impl = std::make_unique<impl>(std::move(context), std::move(observe));
    app->m_impl->build();
    return app;
}

int application::run() {
    gtk_main();
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (detail::pending_launches > 0 && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10 * 1000);
    return m_impl->exit_code;
}

void application::quit(int exit_code) {
    m_impl->exit_code = exit_code;
    if (m_impl->window)
        gtk_widget_destroy(m_impl->window);
    else
        gtk_main_quit();
}

void application::call_in_page(const std::string& body,
                               std::function<void(result<std::string>)> done) {
    auto* callback = new std::function<void(result<std::string>)>(std::move(done));
    webkit_web_view_call_async_javascript_function(
        m_impl->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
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
