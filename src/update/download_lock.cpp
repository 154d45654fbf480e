#include "update/download_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

void DownloadLock::release() {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace ferrolin
