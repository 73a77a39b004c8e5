// Child windows: what the page opens (stored web pages, written documents) shows in a window of
// its own that runs no script and reaches nothing outside.

#include <string_view>

#include "platform/application_impl.h"

namespace lumeo::platform {

using url_policy::verdict;
using url_policy::window_kind;

namespace {

void on_child_ready(WebKitWebView* child, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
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

void on_child_close(WebKitWebView* child, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(child));
    gtk_widget_destroy(GTK_IS_WINDOW(top) ? top : GTK_WIDGET(child));
}

GtkWidget* create_child(application::impl* app, WebKitWebView* parent,
                        WebKitNavigationAction* action, window_kind opener) {
    const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string_view uri = raw ? raw : "";
    const bool gesture = webkit_navigation_action_is_user_gesture(action);
    switch (url_policy::on_new_window(app->context.config.scheme, opener, uri, gesture)) {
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
                                               "user-content-manager", app->child_content.get(),
                                               "settings", app->child_settings.get(), nullptr));
    g_signal_connect(child, "ready-to-show", G_CALLBACK(on_child_ready), app);
    g_signal_connect(child, "close", G_CALLBACK(on_child_close), app);
    guard_navigation(child, app, window_kind::child);
    allow_child_windows(child, app, window_kind::child);
    return GTK_WIDGET(child);
}

template <window_kind opener>
GtkWidget* on_create(WebKitWebView* parent, WebKitNavigationAction* action, gpointer data) {
    return create_child(static_cast<application::impl*>(data), parent, action, opener);
}

} // namespace

void allow_child_windows(WebKitWebView* view, application::impl* app, window_kind opener) {
    g_signal_connect(view, "create",
                     opener == window_kind::main ? G_CALLBACK(on_create<window_kind::main>)
                                                 : G_CALLBACK(on_create<window_kind::child>),
                     app);
}

} // namespace lumeo::platform
