// Automation: a WebDriver session asks for the main windows it drives, and the test probe hears
// the page and runs script in it. The product turns none of this on.

#include <cstdio>

#include "platform/application_impl.h"

namespace lumeo::platform {

namespace {

// Answers the driver's create-web-view request by opening a fresh main window and giving the
// driver its view, so every window in an automated run is one the driver asked for.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
    main_window* w = self->open_main_window(true);
    // From now on the open windows keep the application running, as in the product.
    if (self->held) {
        // Clearing the flag before releasing makes only the first requested view drop the hold
        // that on_activate took; a later request finds held false and leaves the use count alone.
        self->held = false;
        g_application_release(G_APPLICATION(self->gtk_app));
    }
    return w->view;
}

// Tells the driver which product and version it is talking to, then routes its window requests to
// on_automation_create_view with the same impl pointer.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->context.config.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // The version is read as up to three unsigned numbers, and missing parts stay 0: "2.5.1" gives
    // 2, 5, 1, while "2.5" gives 2, 5, 0. sscanf stops at the first field it cannot read, so a
    // version that does not start with a number leaves all three at 0.
    std::sscanf(self->context.config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, guint64(major), guint64(minor), guint64(micro));
    webkit_automation_session_set_application_info(session, info);
    // This drops the reference that webkit_application_info_new returned, once the info has been
    // handed to the session.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// This API generation still hands plain script messages over wrapped in a WebKitJavascriptResult.
void on_probe_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(message);
    // A string is passed on as it is, and any other value is passed as compact JSON, so an object
    // {a: 1} arrives as {"a":1}. If no text could be produced, the hook receives "null".
    gchar_ptr text(jsc_value_is_string(value) ? jsc_value_to_string(value)
                                              : jsc_value_to_json(value, 0));
    if (self->observe.on_probe_message)
        self->observe.on_probe_message(text ? text.get() : "null");
}

} // namespace

// Turns automation on for the shared web context and waits for a driver to start a session. The
// impl pointer is the data for every callback that follows.
void allow_automation(application::impl* app) {
    webkit_web_context_set_automation_allowed(app->web_context.get(), TRUE);
    g_signal_connect(app->web_context.get(), "automation-started",
                     G_CALLBACK(on_automation_started), app);
}

void listen_to_probe(application::impl* app) {
    const std::string& name = app->observe.probe_handler;
    // Page script posts through window.webkit.messageHandlers.<name>.postMessage. The detailed
    // signal below delivers only this handler's messages.
    webkit_user_content_manager_register_script_message_handler(app->content.get(), name.c_str());
    std::string probe_signal = "script-message-received::" + name;
    g_signal_connect(app->content.get(), probe_signal.c_str(), G_CALLBACK(on_probe_message), app);
}

// An unknown window index is reported at once, before this function returns. Otherwise the answer
// arrives later, from the main loop.
void application::call_in_page(int window, const std::string& body,
                               std::function<void(result<std::string>)> done) {
    main_window* w = m_impl->find_window(window);
    if (!w) {
        done(error{"no main window " + std::to_string(window)});
        return;
    }
    // The callback goes to the heap because the C callback can only carry a plain pointer. The
    // unique_ptr in the lambda takes it back, so it is freed after exactly one call on either
    // path.
    auto* callback = new std::function<void(result<std::string>)>(std::move(done));
    // A length of -1 means the body ends at its nul. The four nullptrs mean no arguments, the
    // default page world, no source URI and no cancellable.
    webkit_web_view_call_async_javascript_function(
        w->view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<std::function<void(result<std::string>)>> cb(
                static_cast<std::function<void(result<std::string>)>*>(data));
            GError* err = nullptr;
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(source), res, &err);
            // The engine may fail without setting an error, hence the fallback text. The error is
            // freed before the callback runs.
            if (!value) {
                std::string message = err ? err->message : "unknown failure";
                if (err)
                    g_error_free(err);
                (*cb)(error{message});
                return;
            }
            // The result is serialised as JSON and the JSCValue released. If no JSON text comes
            // back, the callback receives "null".
            gchar_ptr json(jsc_value_to_json(value, 0));
            g_object_unref(value);
            (*cb)(std::string(json ? json.get() : "null"));
        },
        callback);
}

} // namespace lumeo::platform
