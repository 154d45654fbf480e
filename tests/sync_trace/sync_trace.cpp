// Loaded with LD_PRELOAD: notes every successful fsync, fdatasync, syncfs,
// rename, link and removal of the process, one line each, in the file
// WQX_SYNC_TRACE_LOG names. A kill cannot show a missing sync, but the order
// of these calls does.
//   fsync<TAB>PATH<TAB>SIZE       (fdatasync alike; SIZE "folder" for one)
//   syncfs<TAB>PATH<TAB>folder
//   rename<TAB>OLD<TAB>NEW        (link alike)
//   unlink<TAB>PATH<TAB>          (rmdir, and remove for either, alike)
// Paths are absolute and resolved as the kernel names a descriptor's; a
// rename's or a removal's last name is kept as given.
// With WQX_SYNC_KILL_AT=N the process kills itself right after the N-th of
// these calls, as a power cut or a kill at that moment would stop it.
// With WQX_SYNC_FAIL_RENAME_AT=N the N-th rename fails with EIO and changes
// nothing, as a disk that fails half way would.
// With WQX_SYNC_NO_LINKS set, every link fails with EPERM and changes nothing,
// as on a file system without hard links.
// With WQX_SYNC_LIST_ORDER "ascending" or "descending", folders list their
// entries sorted by name that way, as another file system may list them.
// With WQX_SYNC_LIST_EIO=FOLDER, the first read of that folder's entries (the
// path resolved as the kernel names a descriptor's) fails with EIO, as a
// failing disk's would, and ends the listing; later listings read it whole.
// With WQX_SYNC_REPLACE_AT_FLOCK=FILE, right after the process first locks a
// file with flock, FILE is renamed over the name that file has, as another
// launcher starting a fresh download there at that moment would. With
// WQX_SYNC_MOVE_AT_FLOCK=DEST, the file is renamed to DEST instead, as one
// moving it away at that moment would. With WQX_SYNC_AT_EVERY_FLOCK set,
// either happens at every lock, as a name that keeps changing would.
// With WQX_SYNC_REMOVE_AT_LSTAT_AFTER_FLOCK set, the name that the first lstat
// after the process's first exclusive flock looked at is removed right after
// that lstat, as another program removing it at that moment would.
// With WQX_SYNC_FLOCK_ENOLCK set, every flock fails with ENOLCK, as on a
// network file system without its lock service.
// With WQX_SYNC_NO_UNLINK set, every removal of a file (unlink, unlinkat,
// remove) fails with EACCES and changes nothing, as in a folder the user may
// not write.
// Programs the process starts (a tar) are neither traced, killed, sorted nor
// failed.
#include <dirent.h>
#include <errno.h>
#include <dlfcn.h>
#include <signal.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Read before main, and taken out of the environment so that the programs
// the process starts do not see them. Plain data: no constructor of theirs
// may run after the one that fills them.
char log_path[PATH_MAX];
long kill_at = 0;
long steps = 0;
long fail_rename_at = 0;
long renames = 0;
bool no_links = false;
int list_order = 0;  // 1 ascending, -1 descending, 0 as the file system lists
char list_eio[PATH_MAX];
bool list_eio_done = false;
char replace_at_flock[PATH_MAX];
char move_at_flock[PATH_MAX];
bool replaced_at_flock = false;
bool at_every_flock = false;
bool remove_at_lstat = false;
bool flocked = false;
bool removed_at_lstat = false;
bool flock_enolck = false;
bool no_unlink = false;

__attribute__((constructor)) void read_settings() {
    if (const char* log = getenv("WQX_SYNC_TRACE_LOG")) strncpy(log_path, log, sizeof log_path - 1);
    if (const char* at = getenv("WQX_SYNC_KILL_AT")) kill_at = atol(at);
    if (const char* at = getenv("WQX_SYNC_FAIL_RENAME_AT")) fail_rename_at = atol(at);
    no_links = getenv("WQX_SYNC_NO_LINKS") != nullptr;
    if (const char* order = getenv("WQX_SYNC_LIST_ORDER"))
        list_order = strcmp(order, "ascending") == 0 ? 1 : strcmp(order, "descending") == 0 ? -1 : 0;
    if (const char* folder = getenv("WQX_SYNC_LIST_EIO")) strncpy(list_eio, folder, sizeof list_eio - 1);
    if (const char* file = getenv("WQX_SYNC_REPLACE_AT_FLOCK"))
        strncpy(replace_at_flock, file, sizeof replace_at_flock - 1);
    if (const char* dest = getenv("WQX_SYNC_MOVE_AT_FLOCK")) strncpy(move_at_flock, dest, sizeof move_at_flock - 1);
    at_every_flock = getenv("WQX_SYNC_AT_EVERY_FLOCK") != nullptr;
    remove_at_lstat = getenv("WQX_SYNC_REMOVE_AT_LSTAT_AFTER_FLOCK") != nullptr;
    flock_enolck = getenv("WQX_SYNC_FLOCK_ENOLCK") != nullptr;
    no_unlink = getenv("WQX_SYNC_NO_UNLINK") != nullptr;
    unsetenv("WQX_SYNC_AT_EVERY_FLOCK");
    unsetenv("WQX_SYNC_REMOVE_AT_LSTAT_AFTER_FLOCK");
    unsetenv("WQX_SYNC_FLOCK_ENOLCK");
    unsetenv("WQX_SYNC_NO_UNLINK");
    unsetenv("WQX_SYNC_REPLACE_AT_FLOCK");
    unsetenv("WQX_SYNC_MOVE_AT_FLOCK");
    unsetenv("WQX_SYNC_LIST_EIO");
    unsetenv("WQX_SYNC_TRACE_LOG");
    unsetenv("WQX_SYNC_KILL_AT");
    unsetenv("WQX_SYNC_FAIL_RENAME_AT");
    unsetenv("WQX_SYNC_LIST_ORDER");
    unsetenv("WQX_SYNC_NO_LINKS");
}

// One write with O_APPEND, so lines from several threads never mix.
void note(const char* op, const std::string& first, const std::string& second) {
    if (!log_path[0]) return;
    const std::string line = std::string(op) + "\t" + first + "\t" + second + "\n";
    const int fd = open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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

// Whether links fail here.
bool link_fails() {
    if (!no_links) return false;
    errno = EPERM;
    return true;
}

// Whether removals of files fail here.
bool unlink_fails() {
    if (!no_unlink) return false;
    errno = EACCES;
    return true;
}

// Whether this rename is the one that must fail.
bool rename_fails() {
    if (fail_rename_at == 0 || __atomic_add_fetch(&renames, 1, __ATOMIC_SEQ_CST) != fail_rename_at) return false;
    errno = EIO;
    return true;
}

void note_removal(const char* op, int dirfd, const char* path) {
    note(op, absolute(dirfd, path), "");
    step_done();
}

// A folder's entries, read whole at its first read and handed out sorted.
struct Listing {
    std::vector<struct dirent> entries;
    size_t next = 0;
};
std::mutex listings_mutex;
std::map<DIR*, Listing>* listings;  // made at first use, never freed

// Whether this read is the one that must fail.
bool read_fails(DIR* dir) {
    if (!list_eio[0] || __atomic_load_n(&list_eio_done, __ATOMIC_SEQ_CST) || fd_path(dirfd(dir)) != list_eio)
        return false;
    if (__atomic_exchange_n(&list_eio_done, true, __ATOMIC_SEQ_CST)) return false;
    errno = EIO;
    return true;
}

struct dirent* next_entry(DIR* dir) {
    static const auto next = real<struct dirent* (*)(DIR*)>("readdir");
    if (read_fails(dir)) return nullptr;
    if (list_order == 0) return next(dir);
    std::lock_guard<std::mutex> lock(listings_mutex);
    if (!listings) listings = new std::map<DIR*, Listing>;
    auto found = listings->find(dir);
    if (found == listings->end()) {
        Listing listing;
        while (struct dirent* entry = next(dir)) listing.entries.push_back(*entry);
        std::sort(listing.entries.begin(), listing.entries.end(), [](const struct dirent& a, const struct dirent& b) {
            const int order = strcmp(a.d_name, b.d_name);
            return list_order > 0 ? order < 0 : order > 0;
        });
        found = listings->emplace(dir, std::move(listing)).first;
    }
    Listing& listing = found->second;
    return listing.next < listing.entries.size() ? &listing.entries[listing.next++] : nullptr;
}

}  // namespace

extern "C" {

struct dirent* readdir(DIR* dir) { return next_entry(dir); }

// The same record on this platform, under the name large-file builds call.
static_assert(sizeof(struct dirent) == sizeof(struct dirent64));
struct dirent64* readdir64(DIR* dir) { return reinterpret_cast<struct dirent64*>(next_entry(dir)); }

int closedir(DIR* dir) {
    static const auto next = real<int (*)(DIR*)>("closedir");
    {
        std::lock_guard<std::mutex> lock(listings_mutex);
        if (listings) listings->erase(dir);
    }
    return next(dir);
}

int unlink(const char* path) {
    static const auto next = real<int (*)(const char*)>("unlink");
    if (unlink_fails()) return -1;
    const int r = next(path);
    if (r == 0) note_removal("unlink", AT_FDCWD, path);
    return r;
}

int unlinkat(int dirfd, const char* path, int flags) {
    static const auto next = real<int (*)(int, const char*, int)>("unlinkat");
    if (!(flags & AT_REMOVEDIR) && unlink_fails()) return -1;
    const int r = next(dirfd, path, flags);
    if (r == 0) note_removal(flags & AT_REMOVEDIR ? "rmdir" : "unlink", dirfd, path);
    return r;
}

int rmdir(const char* path) {
    static const auto next = real<int (*)(const char*)>("rmdir");
    const int r = next(path);
    if (r == 0) note_removal("rmdir", AT_FDCWD, path);
    return r;
}

// The C library's remove calls its own unlink and rmdir, past this library.
int remove(const char* path) {
    static const auto next = real<int (*)(const char*)>("remove");
    // The C library's own look, past this library's.
    static const auto look = real<int (*)(const char*, struct stat*)>("lstat");
    struct stat info;
    if (look(path, &info) == 0 && !S_ISDIR(info.st_mode) && unlink_fails()) return -1;
    const int r = next(path);
    if (r == 0) note_removal("remove", AT_FDCWD, path);
    return r;
}

// Not traced: the rename is the other launcher's, not this process's.
int flock(int fd, int operation) {
    static const auto next = real<int (*)(int, int)>("flock");
    static const auto rename_file = real<int (*)(const char*, const char*)>("rename");
    if (flock_enolck) {
        errno = ENOLCK;
        return -1;
    }
    const int r = next(fd, operation);
    if (r == 0 && (operation & LOCK_EX)) __atomic_store_n(&flocked, true, __ATOMIC_SEQ_CST);
    if (r == 0 && (operation & LOCK_EX) && (replace_at_flock[0] || move_at_flock[0]) &&
        (!__atomic_exchange_n(&replaced_at_flock, true, __ATOMIC_SEQ_CST) || at_every_flock)) {
        if (replace_at_flock[0])
            rename_file(replace_at_flock, fd_path(fd).c_str());
        else
            rename_file(fd_path(fd).c_str(), move_at_flock);
    }
    return r;
}

// Not traced either: the removal is the other program's.
int lstat(const char* path, struct stat* info) {
    static const auto next = real<int (*)(const char*, struct stat*)>("lstat");
    static const auto remove_file = real<int (*)(const char*)>("unlink");
    const int r = next(path, info);
    if (r == 0 && remove_at_lstat && __atomic_load_n(&flocked, __ATOMIC_SEQ_CST) &&
        !__atomic_exchange_n(&removed_at_lstat, true, __ATOMIC_SEQ_CST))
        remove_file(path);
    return r;
}

// The same call, under the name large-file builds use.
static_assert(sizeof(struct stat) == sizeof(struct stat64));
int lstat64(const char* path, struct stat64* info) { return lstat(path, reinterpret_cast<struct stat*>(info)); }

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
    if (link_fails()) return -1;
    const int r = next(oldpath, newpath);
    if (r == 0) note_rename(AT_FDCWD, oldpath, AT_FDCWD, newpath, "link");
    return r;
}

int linkat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, int flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (link_fails()) return -1;
    const int r = next(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note_rename(olddirfd, oldpath, newdirfd, newpath, "link");
    return r;
}

int rename(const char* oldpath, const char* newpath) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    if (rename_fails()) return -1;
    const int r = next(oldpath, newpath);
    if (r == 0) note_rename(AT_FDCWD, oldpath, AT_FDCWD, newpath);
    return r;
}

int renameat(int olddirfd, const char* oldpath, int newdirfd, const char* newpath) {
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    if (rename_fails()) return -1;
    const int r = next(olddirfd, oldpath, newdirfd, newpath);
    if (r == 0) note_rename(olddirfd, oldpath, newdirfd, newpath);
    return r;
}

int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned int flags) {
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (rename_fails()) return -1;
    const int r = next(olddirfd, oldpath, newdirfd, newpath, flags);
    if (r == 0) note_rename(olddirfd, oldpath, newdirfd, newpath);
    return r;
}

}  // extern "C"
