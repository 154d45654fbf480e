#include "update/download_lock.h"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ferrolin {

DownloadLock::~DownloadLock() { release(); }

bool DownloadLock::take(const std::string& path) {
    release();
    // O_NONBLOCK: a FIFO at the name must not hold the start up.
    const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    struct stat info;
    if (fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || flock(file, LOCK_EX | LOCK_NB) != 0) {
        close(file);
        return false;
    }
    fd = file;
    return true;
}

namespace {

// A removal's result: the name is clear also when another program removed
// it first.
bool cleared(int removal) { return removal == 0 || errno == ENOENT; }

}  // namespace

DownloadLock::Try DownloadLock::try_take_to_write(const std::string& path, std::string& error) {
    release();
    const auto fail = [&](int err) {
        error = "cannot create " + path + ": " + std::strerror(err);
        return Try::failed;
    };
    // Each pass either locks, is refused, or clears the name of what is not
    // this launcher's to write; a name that keeps changing under it is given
    // up too.
    for (int pass = 0; pass < 4 * kTries; ++pass) {
        // Not truncated here: until it is locked, the file may be another
        // launcher's download.
        const int file = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat opened;
        if (file < 0) {
            // What cannot be opened as a file (a link, a folder, a socket) is
            // no download: it goes as itself. A file that cannot be opened
            // is kept with the reason.
            const int err = errno;
            struct stat named;
            if (lstat(path.c_str(), &named) != 0 || S_ISREG(named.st_mode)) return fail(err);
            if (!cleared(remove(path.c_str()))) return fail(errno);
            continue;
        }
        if (fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(file);
            if (!cleared(remove(path.c_str()))) return fail(errno);
            continue;
        }
        if (flock(file, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            close(file);
            if (err != EWOULDBLOCK) return fail(err);
            return Try::refused;
        }
        fd = file;
        // The names are counted before the one at path is looked at: removed
        // in between, it is then seen gone, whereas counted after, the file
        // would seem to have that other name alone and be emptied.
        struct stat locked;
        if (fstat(fd, &locked) != 0) {
            const int err = errno;
            release();
            return fail(err);
        }
        // A start's clean-up may have removed the file between the open and
        // the lock: only the file still at the name is ours to write.
        if (!still_at(path)) {
            release();
            continue;
        }
        // Another name's bytes would go with ours: only this name goes.
        if (locked.st_nlink != 1) {
            const bool removed = cleared(unlink(path.c_str()));
            const int err = errno;
            release();
            if (!removed) return fail(err);
            continue;
        }
        if (ftruncate(fd, 0) != 0) {
            const int err = errno;
            release();
            return fail(err);
        }
        return Try::taken;
    }
    error = path + " kept changing while the launcher tried to take it";
    return Try::failed;
}

bool DownloadLock::still_at(const std::string& path) const {
    struct stat locked, named;
    return fd >= 0 && fstat(fd, &locked) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
           named.st_ino == locked.st_ino;
}

void DownloadLock::release() {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace ferrolin
