// The application: starts GTK, hands a second start over to the running process, runs until
// the last main window closes. Each job's signals are wired in its own file (application_impl.h
// lists them).

#include "platform/gtk_webkit.h"

#include <string_view>

#include "platform/application_impl.h"

namespace lumeo::platform {

namespace {

void drop_expected_gl_warning(const gchar* domain, GLogLevelFlags level, const gchar* message,
                              gpointer data) {
    if (!std::string_view(message ? message : "").starts_with("Disabled hardware acceleration"))
        g_log_default_handler(domain, level, message, data);
}

void on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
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

} // namespace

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
        g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, drop_expected_gl_warning, nullptr);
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
    g_signal_connect(d.gtk_app, "activate", G_CALLBACK(on_activate), &d);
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
    while (launches_pending() && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10 * 1000);
    return d.exit_code != 0 ? d.exit_code : status;
}

void application::quit(int exit_code) {
    m_impl->exit_code = exit_code;
    g_application_quit(G_APPLICATION(m_impl->gtk_app));
}

} // namespace lumeo::platform
