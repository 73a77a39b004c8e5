// Navigation glue: the rules live in url_policy; this reads what the engine tells about each
// navigation, carries the verdict out and hands addresses over to the desktop.

#include <gio/gio.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "core/context_menu.h"
#include "platform/application_impl.h"

namespace lumeo::platform {

using url_policy::verdict;
using url_policy::window_kind;

namespace {

// Launches still in flight; the process lingers briefly on exit so none is lost.
int pending_launches = 0;

void on_launched(GObject*, GAsyncResult* res, gpointer data) {
    // The count drops before the result is checked, so a failed launch also stops holding up exit.
    --pending_launches;
    // Takes ownership of the address copied in open_with_default_handler.
    gchar_ptr address(static_cast<gchar*>(data));
    GError* err = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(res, &err)) {
        std::fprintf(stderr, "lumeo-dravo: could not open %s: %s\n", address.get(), err->message);
        g_error_free(err);
    }
}

// A right click: the engine's menu keeps its editing, spelling and copying entries only (no
// Back, Reload or Open Link, which would leave or restart the Workspace); with none left, no
// menu is shown at all.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    // Builds two parallel lists: the items, and a name for each. A separator is named "separator",
    // a stock action by its enum nick, and an item with no known action by "".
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
    // The enum class reference is dropped here, after the names have been looked up.
    g_type_class_unref(actions);
    // The kept entries are an ordered subsequence of the offered ones: matched in one pass.
    const std::vector<std::string> kept = context_menu::filter(names);
    std::size_t next = 0;
    // Walks the items in order and keeps an item only when its name equals the next kept name.
    // With names [copy, separator, reload, paste] and kept [copy, separator, paste], only reload
    // is removed. Equal names are matched in order.
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (next < kept.size() && names[i] == kept[next])
            ++next;
        else
            webkit_context_menu_remove(menu, items[i]);
    }
    // TRUE suppresses the menu, which happens when every entry was removed.
    return kept.empty() ? TRUE : FALSE;
}

// follow returns FALSE so the engine goes ahead. Any other verdict ignores the request, and
// hand_over also opens the address on the desktop.
gboolean apply(WebKitPolicyDecision* decision, verdict v, std::string_view uri) {
    if (v == verdict::follow)
        return FALSE;
    webkit_policy_decision_ignore(decision);
    if (v == verdict::hand_over)
        open_with_default_handler(std::string(uri));
    return TRUE;
}

gboolean decide(std::string_view scheme, window_kind kind, WebKitPolicyDecision* decision,
                WebKitPolicyDecisionType type) {
    // Navigation requests are judged by their address and by whether a user gesture started them.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string_view uri = raw ? raw : "";
        const bool gesture = webkit_navigation_action_is_user_gesture(action);
        return apply(decision, url_policy::on_navigation(scheme, kind, uri, gesture), uri);
    }
    // Every other decision type is left to the engine.
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // Only the response for the main frame's own document is judged; subresources and subframes
    // pass.
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response))
        return FALSE;
    const gchar* raw =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    std::string_view uri = raw ? raw : "";
    return apply(decision, url_policy::on_main_frame_response(scheme, kind, uri), uri);
}

gboolean keep_on_failure(std::string_view scheme, window_kind kind, const gchar* raw, GError* err) {
    std::string_view uri = raw ? raw : "";
    // True when the load was cancelled or stopped by a policy decision, for example after apply
    // ignored a navigation. err is dereferenced, so it must not be null.
    const bool stopped_here =
        g_error_matches(err, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        err->domain == WEBKIT_POLICY_ERROR;
    switch (url_policy::on_main_frame_failure(scheme, kind, uri, stopped_here)) {
    // FALSE lets the engine show its error page, while TRUE suppresses it.
    case verdict::follow:
        return FALSE;
    case verdict::hand_over:
        open_with_default_handler(std::string(uri));
        return TRUE;
    case verdict::refuse:
        return TRUE;
    }
    // Reached only if the verdict holds a value outside the three cases handled above.
    return TRUE;
}

// The window kind is fixed at compile time, so each kind gets its own plain function that can be
// passed as a GCallback.
template <window_kind kind>
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    return decide(static_cast<application::impl*>(data)->context.config.scheme, kind, decision,
                  type);
}

template <window_kind kind>
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* err, gpointer data) {
    return keep_on_failure(static_cast<application::impl*>(data)->context.config.scheme, kind, uri,
                           err);
}

void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    // Zoom is held at 1.0. Resetting it fires this notification again, but the level is then 1.0,
    // so the loop stops after one round.
    if (webkit_web_view_get_zoom_level(view) != 1.0)
        webkit_web_view_set_zoom_level(view, 1.0);
}

} // namespace

// The launch runs asynchronously with the default display's launch context. The address is copied
// because the callback runs after this string may be gone.
void open_with_default_handler(const std::string& address) {
    object_ptr<GdkAppLaunchContext> launch(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    // The count rises before the launch starts, so run() waits for it even if the launch completes
    // quickly.
    ++pending_launches;
    g_app_info_launch_default_for_uri_async(address.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()),
                                            nullptr, on_launched, g_strdup(address.c_str()));
}

// application::run polls this on exit, for up to five seconds.
bool launches_pending() {
    return pending_launches > 0;
}

// Wires one view's navigation rules for its window kind. The context menu filter needs no data, so
// it gets nullptr.
void guard_navigation(WebKitWebView* view, application::impl* app, window_kind kind) {
    const bool in_main = kind == window_kind::main;
    g_signal_connect(view, "decide-policy",
                     in_main ? G_CALLBACK(on_decide_policy<window_kind::main>)
                             : G_CALLBACK(on_decide_policy<window_kind::child>),
                     app);
    g_signal_connect(view, "load-failed",
                     in_main ? G_CALLBACK(on_load_failed<window_kind::main>)
                             : G_CALLBACK(on_load_failed<window_kind::child>),
                     app);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), app);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

} // namespace lumeo::platform
