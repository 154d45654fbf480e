// An advisory lock on a download's file, held by the launcher that writes it
// and then installs it: an install waits for a running game, so the file may
// lie untouched for hours, and neither another launcher's download nor its
// start may take or remove it meanwhile.
#pragma once

#include <functional>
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
    // Opens the file at path, making it when missing, without emptying it;
    // locks it, trying kTries times; and only once it is locked and still the
    // file at the name, empties it. A link or anything but a regular file at
    // the name is removed as itself first: no launcher's download is one.
    // wait, when given, is called in place of the pause after each refusal
    // but the last, with the number of refusals so far. False with error
    // "another launcher is downloading an update to " + path when the lock
    // stays refused, or with the reason the file cannot be had.
    bool take_to_write(const std::string& path, std::string& error,
                       const std::function<void(int refused)>& wait = nullptr);
    void release();
    bool held() const { return fd >= 0; }
    // Whether the locked file is still the one at path, not one put there
    // since (a link at path does not count).
    bool still_at(const std::string& path) const;
    // The locked file's descriptor, -1 when none is held.
    int descriptor() const { return fd; }

    static constexpr int kTries = 20;
    static constexpr int kWaitMs = 50;

private:
    int fd = -1;
};

}  // namespace ferrolin
