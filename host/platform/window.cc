// Main windows: each shows the Workspace in its own view; closing one asks its page first.

#include <algorithm>

#include "platform/application_impl.h"

namespace lumeo::platform {

namespace {

// Closing asks the page first, so its before-unload confirmation is shown and honoured; the
// window goes when the view answers with its close signal.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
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

// The engine gives the page only 50 ms to answer a close request (again after its question is
// answered) and then closes anyway, so on a busy machine a page's "stay" was overruled, or its
// question never shown. The signal is therefore checked: the window stays while the page's
// question is open or after it was answered "stay"; otherwise one round trip through the web
// process lets a question still on its way arrive first (it is answered before the trip ends).
void on_view_close(WebKitWebView* view, gpointer data) {
    auto* w = static_cast<main_window*>(data);
    w->close_signalled = true;
    if (w->dialog || w->answer == main_window::unload_answer::stay) {
        w->owner->close_unless_kept(w);
        return;
    }
    const int index = w->index;
    application::impl* self = w->owner;
    struct trip {
        application::impl* self;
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

void on_window_destroyed(GtkWidget*, gpointer data) {
    auto* w = static_cast<main_window*>(data);
    // Its dialog goes first, while the record it clears is still there; the view, destroyed
    // after its window, must not call back into the record either.
    if (w->dialog)
        gtk_widget_destroy(w->dialog);
    g_signal_handlers_disconnect_by_data(w->view, w);
    application::impl* self = w->owner;
    auto& list = self->windows;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [w](const std::unique_ptr<main_window>& e) { return e.get() == w; }),
               list.end());
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* w = static_cast<main_window*>(data);
    if (event == WEBKIT_LOAD_FINISHED && !w->page_loaded) {
        w->page_loaded = true;
        if (w->owner->observe.on_page_loaded)
            w->owner->observe.on_page_loaded(w->index);
    }
}

} // namespace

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
    guard_navigation(w->view, this, url_policy::window_kind::main);
    allow_child_windows(w->view, this, url_policy::window_kind::main);
    g_signal_connect(w->view, "load-changed", G_CALLBACK(on_load_changed), w);
    g_signal_connect(w->view, "close", G_CALLBACK(on_view_close), w);
    if (!automated)
        show_dialogs(w);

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

// Carries out a close the page has not objected to.
void application::impl::close_unless_kept(main_window* w) {
    if (!w->close_signalled || w->dialog)
        return; // not asked, or the page's open question decides
    w->close_signalled = false;
    if (w->answer == main_window::unload_answer::stay)
        return;
    gtk_widget_destroy(w->window);
}

} // namespace lumeo::platform
