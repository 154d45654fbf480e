// Loaded with LD_PRELOAD: notes every successful fsync, fdatasync, syncfs,
// rename and link of the process, one line each, in the file
// WQX_SYNC_TRACE_LOG names. A kill cannot show a missing sync, but the order
// of these calls does.
//   fsync<TAB>PATH<TAB>SIZE       (fdatasync alike; SIZE "folder" for one)
//   syncfs<TAB>PATH<TAB>folder
//   rename<TAB>OLD<TAB>NEW        (link alike)
// Paths are absolute and resolved as the kernel names a descriptor's; a
// rename's last name is kept as given.
// With WQX_SYNC_KILL_AT=N the process kills itself right after the N-th of
// these calls, as a power cut or a kill at that moment would stop it.
#include <dlfcn.h>
#include <signal.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// One write with O_APPEND, so lines from several threads never mix.
void note(const char* op, const std::string& first, const std::string& second) {
    const char* log = getenv("WQX_SYNC_TRACE_LOG");
    if (!log || !*log) return;
    const std::string line = std::string(op) + "\t" + first + "\t" + second + "\n";
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const ssize_t written = write(fd, line.data(), line.size());
    close(fd);
    (void)written;  // a short line only shows as a trace the test cannot read
}

std::string fd_path(int fd) {
    char path[PATH_MAX];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : "";
}

void note_sync(const char* op, int fd) {
    std::string path = fd_path(fd);
    if (path.empty()) path = "fd " + std::to_string(fd);
    struct stat info;
    std::string size = "unknown";
    if (fstat(fd, &info) == 0) size = S_ISDIR(info.st_mode) ? "folder" : std::to_string(info.st_size);
    note(op, path, size);
}

std::string absolute(int dirfd, const char* name) {
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        const std::string base = dirfd != AT_FDCWD ? fd_path(dirfd) : getcwd(cwd, sizeof cwd) ? cwd : "";
        path = base + "/" + path;
    }
    // The folder resolved as the kernel names a descriptor's, the last name
    // kept: that entry is what was renamed, not what it may point to.
    const size_t slash = path.rfind('/');
    if (slash == 0) return path;
    char folder[PATH_MAX];
    if (!realpath(path.substr(0, slash).c_str(), folder)) return path;
    return (std::string(folder) == "/" ? "" : folder) + path.substr(slash);
}

long kill_at = 0;
long steps = 0;

// Read before main, and taken out of the environment: the programs the
// process starts (a tar) are not counted.
__attribute__((constructor)) void read_kill_point() {
    if (const char* at = getenv("WQX_SYNC_KILL_AT")) kill_at = atol(at);
    unsetenv("WQX_SYNC_KILL_AT");
}

void step_done() {
    if (kill_at > 0 && __atomic_add_fetch(&steps, 1, __ATOMIC_SEQ_CST) == kill_at) raise(SIGKILL);
}

int synced(const char* op, int fd, int result) {
    if (result == 0) {
        note_sync(op, fd);
        step_done();
    }
    return result;
}

void note_rename(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, const char* op = "rename") {
    note(op, absolute(olddirfd, oldpath), absolute(newdirfd, newpath));
    step_done();
}

}  // namespace

extern "C" {

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    return synced("fsync", fd, next(fd));
}

int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    return synced("fdatasync", fd, next(fd));
}

int syncfs(int fd) {
    static const auto next = real<int (*)(int)>("syncfs");
    return synced("syncfs", fd, next(fd));
}

int link(const char* oldpath, const char* newpath) {
    static const auto next = real<int (*)(const char*, const char*)>("link");
    const int r = next(oldpath, newpath);
    if (r == 0) note_rename(AT_FDCWD, oldpath, AT_FDCWD, newpath, "link");
    return r;
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int r = next(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note_rename(olddirfd, oldpath, newdirfd, newpath, "link");
    return r;
}

int rename(const char* oldpath, const char* newpath) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    const int r = next(oldpath, newpath);
    if (r == 0) note_rename(AT_FDCWD, oldpath, AT_FDCWD, newpath);
    return r;
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int r = next(olddirfd, oldpath, newdirfd, newpath);
    if (r == 0) note_rename(olddirfd, oldpath, newdirfd, newpath);
    return r;
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    const int r = next(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note_rename(olddirfd, oldpath, newdirfd, newpath);
    return r;
}

}  // extern "C"
