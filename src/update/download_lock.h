// An advisory lock on a finished download, held by the launcher that is to
// install it: an install waits for a running game, so the file may lie
// untouched for hours, and another launcher's start must not take it as a
// leftover.
#pragma once

#include <string>

namespace ferrolin {

class DownloadLock {
public:
    DownloadLock() = default;
    ~DownloadLock();
    DownloadLock(const DownloadLock&) = delete;
    DownloadLock& operator=(const DownloadLock&) = delete;

    // Locks the regular file at path (a link is not followed) without
    // waiting; false when it is not there or another holds it.
    bool take(const std::string& path);
    void release();
    // The locked file's descriptor, -1 when none is held.
    int descriptor() const { return fd; }

private:
    int fd = -1;
};

}  // namespace ferrolin
