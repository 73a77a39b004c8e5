// Lumeo Dravo: native windows showing the compiled-in Workspace page, one process per user.
#include <cstdio>

#include "core/app_context.h"
#include "platform/gtk_webkit.h"

int main() {
    auto context = lumeo::make_app_context(lumeo::compiled_resources());
    if (!context) {
        std::fprintf(stderr, "lumeo-dravo: invalid compiled-in context: %s\n",
                     context.error_message().c_str());
        return 101;
    }
    auto app = lumeo::platform::application::create(std::move(context).value());
    if (!app) {
        std::fprintf(stderr, "Lumeo Dravo failed to run: %s\n", app.error_message().c_str());
        return 101;
    }
    return app.value()->run();
}
