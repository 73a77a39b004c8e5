#pragma once

// Keeps one process per user when no session bus can: a lock file and a socket in a folder only
// this user can enter. POSIX and GIO only.

#include <functional>
#include <memory>
#include <string>

#include "core/result.h"

namespace lumeo::platform {

class instance_lock {
public:
    enum class role { first, handed_over };

    // Takes the lock for `identifier`, or asks the process holding it to open a window (one
    // request, answered once that window is on its way). `on_request` runs in the holder's main
    // loop for every later start; it returns false once the holder is shutting down.
    static result<std::unique_ptr<instance_lock>> acquire(const std::string& identifier,
                                                          std::function<bool()> on_request);
    ~instance_lock();

    role taken() const { return m_role; }
    // Stops answering and frees the lock, so a start from now on becomes the first one.
    void release();

    struct impl;

private:
    instance_lock() = default;
    role m_role = role::first;
    std::unique_ptr<impl> m_impl;
};

} // namespace lumeo::platform
