#include "platform/single_instance.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace lumeo::platform {

namespace {

constexpr std::string_view request_line = "open-window\n";
constexpr std::string_view accepted_line = "ok\n";

// A folder is private when it is a real folder (not a link) of this user that nobody else may
// enter or change.
bool is_private_folder(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0;
}

// The user's runtime folder when it is what it should be, else a per-user folder under the
// temporary folder; either way a private sub-folder named after the application.
result<std::string> private_folder(const std::string& identifier) {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    std::string folder;
    if (runtime && g_path_is_absolute(runtime) && is_private_folder(runtime))
        folder = std::string(runtime) + "/" + identifier;
    else
        folder = std::string(g_get_tmp_dir()) + "/" + identifier + "-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return error{"cannot create " + folder + ": " + std::strerror(errno)};
    if (!is_private_folder(folder))
        return error{folder + " is not a private folder of this user"};
    return folder;
}

bool fits_socket_path(const std::string& path) {
    return path.size() < sizeof(sockaddr_un::sun_path);
}

// One request to the lock holder; true once it answered that a window is on its way.
bool ask_holder(const std::string& socket_path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    bool answered = false;
    ucred peer{};
    socklen_t peer_size = sizeof peer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) == 0 &&
        peer.uid == getuid() && // never hand a start to another user's process
        send(fd, request_line.data(), request_line.size(), MSG_NOSIGNAL) ==
            ssize_t(request_line.size())) {
        std::string reply;
        char buffer[16];
        pollfd waiting{fd, POLLIN, 0};
        // The holder answers from its main loop; a busy one may take a moment.
        while (reply.size() < accepted_line.size() && poll(&waiting, 1, 10000) == 1) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reply.append(buffer, size_t(got));
        }
        answered = reply == accepted_line;
    }
    close(fd);
    return answered;
}

} // namespace

struct instance_lock::impl {
    int lock_fd = -1;
    std::string socket_path;
    GSocketService* service = nullptr;
    std::function<bool()> on_request;

    struct request {
        impl* owner;
        GSocketConnection* connection;
        char buffer[32];
        std::string text;
    };

    static gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                gpointer data);
    static void on_read(GObject* stream, GAsyncResult* res, gpointer data);
};

gboolean instance_lock::impl::on_incoming(GSocketService*, GSocketConnection* connection, GObject*,
                                          gpointer data) {
    auto* self = static_cast<impl*>(data);
    GCredentials* peer =
        g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
    const bool same_user = peer && g_credentials_get_unix_user(peer, nullptr) == getuid();
    if (peer)
        g_object_unref(peer);
    if (!same_user)
        return TRUE; // dropping the connection closes it
    auto* req = new request{self, G_SOCKET_CONNECTION(g_object_ref(connection)), {}, {}};
    g_input_stream_read_async(g_io_stream_get_input_stream(G_IO_STREAM(connection)), req->buffer,
                              sizeof req->buffer, G_PRIORITY_DEFAULT, nullptr, on_read, req);
    return TRUE;
}

void instance_lock::impl::on_read(GObject* stream, GAsyncResult* res, gpointer data) {
    auto* req = static_cast<request*>(data);
    gssize got = g_input_stream_read_finish(G_INPUT_STREAM(stream), res, nullptr);
    if (got > 0) {
        req->text.append(req->buffer, size_t(got));
        if (req->text.size() < request_line.size()) {
            g_input_stream_read_async(G_INPUT_STREAM(stream), req->buffer, sizeof req->buffer,
                                      G_PRIORITY_DEFAULT, nullptr, on_read, req);
            return;
        }
    }
    if (req->text == request_line && req->owner->service && req->owner->on_request &&
        req->owner->on_request()) {
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(req->connection));
        g_output_stream_write_all(out, accepted_line.data(), accepted_line.size(), nullptr, nullptr,
                                  nullptr);
    }
    g_io_stream_close(G_IO_STREAM(req->connection), nullptr, nullptr);
    g_object_unref(req->connection);
    delete req;
}

result<std::unique_ptr<instance_lock>> instance_lock::acquire(const std::string& identifier,
                                                              std::function<bool()> on_request) {
    auto folder = private_folder(identifier);
    if (!folder)
        return error{folder.error_message()};
    const std::string lock_path = folder.value() + "/instance.lock";
    const std::string socket_path = folder.value() + "/instance.socket";
    if (!fits_socket_path(socket_path))
        return error{"the runtime folder's path is too long for a socket: " + socket_path};

    std::unique_ptr<instance_lock> lock(new instance_lock());
    lock->m_impl = std::make_unique<impl>();
    impl& d = *lock->m_impl;
    d.socket_path = socket_path;
    d.on_request = std::move(on_request);
    // Close-on-exec: a lock inherited by the engine's helpers would outlive this process.
    d.lock_fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (d.lock_fd < 0)
        return error{"cannot open " + lock_path + ": " + std::strerror(errno)};

    // The holder may be starting (lock taken, socket not yet bound) or ending (socket gone,
    // lock not yet freed): keep trying both ways for a while.
    const gint64 deadline = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    for (;;) {
        if (flock(d.lock_fd, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return error{"cannot lock " + lock_path + ": " + std::strerror(errno)};
        if (ask_holder(socket_path)) {
            lock->m_role = role::handed_over;
            return lock;
        }
        if (g_get_monotonic_time() > deadline)
            return error{"another instance holds " + lock_path + " but does not answer"};
        g_usleep(100 * 1000);
    }

    // Only the lock holder touches the socket, so a leftover one from a crash can go.
    unlink(socket_path.c_str());
    GSocketAddress* address = g_unix_socket_address_new(socket_path.c_str());
    d.service = g_socket_service_new();
    GError* err = nullptr;
    const bool bound =
        g_socket_listener_add_address(G_SOCKET_LISTENER(d.service), address, G_SOCKET_TYPE_STREAM,
                                      G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &err);
    g_object_unref(address);
    if (!bound) {
        std::string message = "cannot listen on " + socket_path + ": " + err->message;
        g_error_free(err);
        return error{message};
    }
    g_signal_connect(d.service, "incoming", G_CALLBACK(impl::on_incoming), &d);
    g_socket_service_start(d.service);
    return lock;
}

void instance_lock::release() {
    if (!m_impl)
        return;
    impl& d = *m_impl;
    if (d.service) {
        g_socket_service_stop(d.service);
        g_socket_listener_close(G_SOCKET_LISTENER(d.service));
        g_object_unref(d.service);
        d.service = nullptr;
        unlink(d.socket_path.c_str());
    }
    if (d.lock_fd >= 0) {
        close(d.lock_fd);
        d.lock_fd = -1;
    }
}

instance_lock::~instance_lock() {
    release();
}

} // namespace lumeo::platform
