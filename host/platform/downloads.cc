// Downloads: each goes to the user's download folder under a name of its own, and the page that
// started it is told what became of it.

#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "core/download_name.h"
#include "core/page_event.h"
#include "platform/application_impl.h"

namespace lumeo::platform {

namespace {

// Uses the user's configured download directory when it is set and non-empty, and otherwise
// <home>/Downloads. The folder may not exist yet; on_decide_destination creates it.
std::string download_folder() {
    const gchar* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special && *special)
        return special;
    gchar_ptr fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
    return fallback.get();
}

// These keys keep per-download text and flags on the WebKitDownload itself, so the state travels
// with the download from one signal to the next. Values stored with set_text are freed along with
// the object.
constexpr const char* download_window_key = "lumeo-window";
constexpr const char* download_suggested_key = "lumeo-suggested";
constexpr const char* download_file_key = "lumeo-file";
constexpr const char* download_reported_key = "lumeo-reported";
constexpr const char* download_failure_key = "lumeo-failure";

void set_text(WebKitDownload* download, const char* key, const std::string& text) {
    // The text is copied, and setting the same key again frees the earlier copy.
    g_object_set_data_full(G_OBJECT(download), key, g_strdup(text.c_str()), g_free);
}

// The engine's message for a failed write is only "cancelled": look at the folder instead.
std::string explain_failure(WebKitDownload* download, const char* engine_message) {
    const std::string folder = download_folder();
    downloads::folder_state state;
    // errno is read straight after g_access, before any other call can overwrite it.
    if (g_access(folder.c_str(), W_OK) != 0) {
        state.writable = false;
        state.write_error = g_strerror(errno);
    }
    object_ptr<GFile> dir(g_file_new_for_path(folder.c_str()));
    object_ptr<GFileInfo> fs(g_file_query_filesystem_info(
        dir.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE, nullptr, nullptr));
    // Free space is left unset when the filesystem does not report it.
    if (fs && g_file_info_has_attribute(fs.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE))
        state.free_bytes =
            g_file_info_get_attribute_uint64(fs.get(), G_FILE_ATTRIBUTE_FILESYSTEM_FREE);
    WebKitURIResponse* response = webkit_download_get_response(download);
    const std::uint64_t expected = response ? webkit_uri_response_get_content_length(response) : 0;
    // Uses the larger of the declared length and the bytes already received. A response without a
    // length declares 0, so 5 MB received counts as 5 MB needed.
    const std::uint64_t needed =
        std::max<std::uint64_t>(expected, webkit_download_get_received_data_length(download));
    return downloads::failure_reason(folder, state, needed, engine_message ? engine_message : "");
}

std::string get_text(WebKitDownload* download, const char* key) {
    auto* text = static_cast<const gchar*>(g_object_get_data(G_OBJECT(download), key));
    // An unset key reads as an empty string.
    return text ? text : "";
}

// Tells the page that started a download what became of it, in its own world, where the
// Workspace listens. Only a main window still showing the Workspace hears it.
void report_download(application::impl* app, WebKitDownload* download, bool ok,
                     const std::string& reason) {
    // The first report wins, so a download is announced to the page at most once.
    if (g_object_get_data(G_OBJECT(download), download_reported_key))
        return;
    g_object_set_data(G_OBJECT(download), download_reported_key, GINT_TO_POINTER(1));
    gpointer tag = g_object_get_data(G_OBJECT(download), download_window_key);
    // Windows are tagged as index+1, because index 0 stored as a pointer would read back as null,
    // meaning no tag. A window that has closed since the download started is no longer found, and
    // nothing is reported.
    main_window* w = tag ? app->find_window(GPOINTER_TO_INT(tag) - 1) : nullptr;
    if (!w)
        return;
    const gchar* current = webkit_web_view_get_uri(w->view);
    // Only a page whose address starts with the product scheme followed by ":" is told, so a
    // window that has navigated elsewhere hears nothing.
    if (!current || !std::string_view(current).starts_with(app->context.config.scheme + ":"))
        return;
    page_event::download_outcome outcome;
    outcome.suggested = get_text(download, download_suggested_key);
    // When on_decide_destination never stored a name, the server's suggested filename is used
    // instead.
    if (outcome.suggested.empty()) {
        WebKitURIResponse* response = webkit_download_get_response(download);
        const gchar* name =
            response ? webkit_uri_response_get_suggested_filename(response) : nullptr;
        outcome.suggested = name ? name : "";
    }
    outcome.file = get_text(download, download_file_key);
    outcome.ok = ok;
    outcome.error = reason;
    const std::string script = page_event::download_script(outcome);
    // The script is fire-and-forget: no callback is given, so its result and any error are
    // dropped.
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

// Returning TRUE tells the engine this handler has decided the destination, including in the
// cancel case.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
    const std::string folder = download_folder();
    // The engine would only say "cancelled"; the page is told what the user can act on.
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0 || g_access(folder.c_str(), W_OK) != 0) {
        // errno comes from whichever of the two calls failed. Storing the reason lets
        // on_download_failed report it instead of asking explain_failure.
        const std::string why = g_strerror(errno);
        set_text(download, download_suggested_key, suggested ? suggested : "");
        set_text(download, download_failure_key,
                 "the download folder cannot be written (" + folder + ": " + why + ")");
        webkit_download_cancel(download);
        return TRUE;
    }
    // The suggested name is sanitised first. unique_name is then given a probe that reports
    // whether a candidate already exists in the folder, so the chosen name names no existing file.
    const std::string name = downloads::unique_name(
        downloads::sanitize_name(suggested ? suggested : ""), [&](const std::string& candidate) {
            gchar_ptr path(g_build_filename(folder.c_str(), candidate.c_str(), nullptr));
            return g_file_test(path.get(), G_FILE_TEST_EXISTS) != FALSE;
        });
    gchar_ptr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
    set_text(download, download_suggested_key, suggested ? suggested : "");
    // The page is shown only the display form of the final file name, not the full path.
    gchar_ptr shown(g_filename_display_basename(path.get()));
    set_text(download, download_file_key, shown.get());
    // This API generation takes a file URI as the destination.
    gchar_ptr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
    // Forbidding overwrite means a file that appears between the check and the write makes the
    // download fail instead of replacing that file.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri.get());
    return TRUE;
}

void on_download_failed(WebKitDownload* download, GError* err, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
    // Marks the download as failed so that on_download_finished, which checks the same key,
    // reports nothing further.
    g_object_set_data(G_OBJECT(download), "lumeo-failed", GINT_TO_POINTER(1));
    std::string reason = get_text(download, download_failure_key);
    // A reason stored in on_decide_destination takes precedence over one worked out from the
    // folder.
    if (reason.empty())
        reason = explain_failure(download, err->message);
    std::fprintf(stderr, "lumeo-dravo: download failed: %s\n", reason.c_str());
    report_download(self, download, false, reason);
    if (self->observe.on_download_failed)
        self->observe.on_download_failed(reason);
}

void on_download_finished(WebKitDownload* download, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
    // A failed download has already been reported by on_download_failed.
    if (g_object_get_data(G_OBJECT(download), "lumeo-failed"))
        return;
    report_download(self, download, true, "");
    if (!self->observe.on_download_finished)
        return;
    const gchar* destination = webkit_download_get_destination(download);
    // The file URI is turned back into a local path. If that conversion fails the URI itself is
    // passed, and with no destination the hook gets an empty string.
    gchar_ptr path(destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr);
    self->observe.on_download_finished(path ? path.get() : (destination ? destination : ""));
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* self = static_cast<application::impl*>(data);
    WebKitWebView* view = webkit_download_get_web_view(download);
    // Tags the download with the index+1 of the main window whose view started it. A download
    // started from a child window, or with no view, carries no tag, and report_download skips it.
    for (auto& w : self->windows)
        if (w->view == view)
            g_object_set_data(G_OBJECT(download), download_window_key,
                              GINT_TO_POINTER(w->index + 1));
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), data);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), data);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), data);
}

} // namespace

// Connects the shared context, so every download from any view passes through on_download_started.
void handle_downloads(application::impl* app) {
    g_signal_connect(app->web_context.get(), "download-started", G_CALLBACK(on_download_started),
                     app);
}

} // namespace lumeo::platform
