// The web context every main window shares, the page's scripts and bridge, and the server of
// the app's own scheme, which answers from the page store compiled into the executable.

#include <filesystem>
#include <string_view>

#include "core/attachments.h"
#include "core/page_store.h"
#include "core/percent.h"
#include "platform/application_impl.h"

namespace lumeo::platform {

namespace {

void enable_feature(WebKitSettings* settings, std::string_view identifier) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (identifier == webkit_feature_get_identifier(feature))
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
    }
    webkit_feature_list_unref(features);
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

WebKitSettings* make_settings(const hooks& observe, bool javascript) {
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
    enable_feature(s, "StorageAPI");
    enable_feature(s, "StorageAPIEstimate");
    enable_feature(s, "DOMPasteAllowed");
    return s;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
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

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* self = static_cast<application::impl*>(data);
    bridge::reply answer = self->dispatcher.handle(self->window_label, read_message(value));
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

void build_web_context(application::impl* app) {
    const std::string& id = app->context.config.identifier;
    gchar_ptr data_dir(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
    gchar_ptr cache_dir(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
    app->dispatcher.set_attachments_folder(std::filesystem::path(data_dir.get()) /
                                           attachments::folder_name);
    object_ptr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    app->web_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    // One local single-page app: the browser-sized page and resource caches buy nothing.
    webkit_web_context_set_cache_model(app->web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Deliberately not registered as local/secure/CORS-enabled: the default keeps lumeo://app a
    // normal origin whose own fetches, workers and IndexedDB work.
    webkit_web_context_register_uri_scheme(app->web_context.get(),
                                           app->context.config.scheme.c_str(), on_scheme_request,
                                           app, nullptr);
    handle_downloads(app);
    if (app->observe.automation)
        allow_automation(app);
}

void build_content(application::impl* app) {
    // The handler lives only in an isolated world injected into the top lumeo://app frame, so
    // neither subframes nor foreign origins can post to it; the page reaches it through the
    // __HOST__ shim, which relays over a private DOM-event channel. A page-world handler could
    // not tell which frame sent a message, so it could not be scoped at all.
    app->content.reset(webkit_user_content_manager_new());
    const std::string world(bridge_world);
    const std::string handler(bridge_handler);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        app->content.get(), handler.c_str(), world.c_str());
    std::string signal = "script-message-with-reply-received::" + handler;
    g_signal_connect(app->content.get(), signal.c_str(), G_CALLBACK(on_message), app);

    const std::string own_pages = app->context.config.scheme + "://app/*";
    const gchar* allow[] = {own_pages.c_str(), nullptr};
    auto add = [&](const std::string& source, const char* in_world) {
        WebKitUserScript* script =
            in_world ? webkit_user_script_new_for_world(
                           source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, in_world, allow, nullptr)
                     : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow,
                                              nullptr);
        webkit_user_content_manager_add_script(app->content.get(), script);
        webkit_user_script_unref(script);
    };
    add(app->context.bridge_isolated_script, world.c_str());
    add(app->context.link_script, world.c_str());
    add(app->context.bridge_main_script, nullptr);

    if (!app->observe.extra_page_script.empty())
        add(app->observe.extra_page_script, nullptr);
    if (!app->observe.probe_handler.empty())
        listen_to_probe(app);

    // Requested for windows the page opens; see child_windows.cc for why the scripts guard
    // themselves.
    app->child_content.reset(webkit_user_content_manager_new());
}

} // namespace

// Built with the first window, so a start that only hands over to a running process builds
// nothing.
void application::impl::build_shared() {
    if (web_context)
        return;
    build_web_context(this);
    build_content(this);
    settings.reset(make_settings(observe, true));
    // Child windows show stored web pages: those must never run script.
    child_settings.reset(make_settings(observe, false));
    icon.reset(gdk_pixbuf_new_from_data(context.icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                        context.icon.width, context.icon.height,
                                        context.icon.width * 4, nullptr, nullptr));
}

} // namespace lumeo::platform
