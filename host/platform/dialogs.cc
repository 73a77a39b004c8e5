// The page's questions (alert, confirm, prompt, before-unload) in the product's own dialogs; a
// close that waited for the answer is decided once the dialog is gone.

#include <string>

#include "platform/application_impl.h"

namespace lumeo::platform {

namespace {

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

// The engine's own dialogs are titled with the page's address; ours carry the product's name.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* request, gpointer data) {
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
    auto* state = new dialog_state{webkit_script_dialog_ref(request), nullptr, w};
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
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), state);
    g_signal_connect(dialog, "destroy", G_CALLBACK(on_dialog_destroyed), state);
    gtk_widget_show(dialog);
    return TRUE;
}

} // namespace

void show_dialogs(main_window* w) {
    g_signal_connect(w->view, "script-dialog", G_CALLBACK(on_script_dialog), w);
}

} // namespace lumeo::platform
