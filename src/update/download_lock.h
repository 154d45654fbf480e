// An advisory lock on a download's file, held by the launcher that writes it
// and then installs it: an install waits for a running game, so the file may
// lie untouched for hours, and neither another launcher's download nor its
// start may take or remove it meanwhile.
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
    enum class Try { taken, refused, failed };
    // One try at the file at path for writing: opens it, making it when
    // missing, without emptying it; locks it without waiting; and only once
    // it is locked, still the file at the name and the only name the file
    // has, empties it. A link or anything but a regular file at the name is
    // removed as itself first: no launcher's download is one. So is a file
    // that another name shares (a backup's hard link), once locked: its other
    // name keeps its bytes, and a fresh file is made. refused: another holds
    // the lock, and the file is left as it is. failed, with error: the reason
    // the file cannot be had, or that the name kept changing under the tries.
    Try try_take_to_write(const std::string& path, std::string& error);
    void release();
    bool held() const { return fd >= 0; }
    // Whether the locked file is still the one at path, not one put there
    // since (a link at path does not count).
    bool still_at(const std::string& path) const;
    // The locked file's descriptor, -1 when none is held.
    int descriptor() const { return fd; }

    // Why a writer gives up on path: another launcher holds it.
    static std::string busy(const std::string& path) {
        return "another launcher is downloading an update to " + path;
    }
    // A writer tries this often, this far apart, before it gives up.
    static constexpr int kTries = 20;
    static constexpr int kWaitMs = 50;

private:
    int fd = -1;
};

}  // namespace ferrolin
