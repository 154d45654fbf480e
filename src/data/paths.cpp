#include "data/paths.h"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ferrolin {

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

namespace {

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool starts_with_drive_root(const std::string& p) {
    return p.size() >= 3 && is_drive_letter(p[0]) && p[1] == ':' && is_path_separator(p[2]);
}

std::string::size_type last_sep(const std::string& p) { return p.find_last_of("/\\"); }

void set_error(std::string* error, const char* what, const std::string& path) {
    if (error) *error = std::string(what) + path + ": " + SDL_GetError();
}

}  // namespace

bool path_is_absolute(const std::string& path) {
    return (!path.empty() && is_path_separator(path[0])) || starts_with_drive_root(path);
}

std::string path_join(const std::string& first, const std::string& second) {
    if (first.empty()) return second;
    if (second.empty()) return first;
    if (path_is_absolute(second)) return second;
    if (is_path_separator(first.back())) return first + second;
    // Windows-style paths keep their backslashes; everything else gets a slash.
    bool backslash = first.find('\\') != std::string::npos && first.find('/') == std::string::npos;
    return first + (backslash ? '\\' : '/') + second;
}

std::string path_dir(const std::string& path) {
    auto i = last_sep(path);
    if (i == std::string::npos) return "";
    if (i == 0) return path.substr(0, 1);
    if (i == 2 && is_drive_letter(path[0]) && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, i);
}

std::string path_base(const std::string& path) {
    auto i = last_sep(path);
    return i == std::string::npos ? path : path.substr(i + 1);
}

std::string path_strip_slash(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && is_path_separator(p.back())) {
        if (p.size() == 3 && starts_with_drive_root(p)) break;
        p.pop_back();
    }
    return p;
}

std::string path_resolve(const std::string& base, const std::string& path) {
    if (path.empty()) return path_join(base, path);
    if (path_is_absolute(path)) return path;
    return path_join(base, path);
}

std::string path_to_url(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    bool drive = path.size() >= 2 && path[1] == ':' && is_drive_letter(path[0]);
    std::string url = drive ? "file:///" : "file://";
    for (char ch : path) {
        unsigned char c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     (c != 0 && std::string("/-._~:").find(static_cast<char>(c)) != std::string::npos);
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

std::string own_executable_path() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string real_path(const std::string& path) {
    char buf[4096];
    if (realpath(path.c_str(), buf)) return buf;
    return path_strip_slash(path);
}

bool is_file(const std::string& path) {
    if (path.empty()) return false;
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_FILE;
}

int64_t file_size(const std::string& path) {
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) return -1;
    return static_cast<int64_t>(info.size);
}

bool is_dir(const std::string& path) {
    if (path.empty()) return false;
    SDL_PathInfo info;
    return SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_DIRECTORY;
}

bool is_special_file(const std::string& path) {
    SDL_PathInfo info;
    return !path.empty() && SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_OTHER;
}

bool name_taken(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool is_file_no_follow(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_dir_no_follow(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool make_dirs(const std::string& path, std::string* error) {
    if (SDL_CreateDirectory(path.c_str())) return true;
    set_error(error, "cannot create ", path);
    return false;
}

bool read_file(const std::string& path, std::string& text, std::string* error) {
    SDL_IOStream* io = SDL_IOFromFile(path.c_str(), "rb");
    if (!io) {
        set_error(error, "cannot read ", path);
        return false;
    }
    // SDL_LoadFile hands back what it got even when a read fails part way, so
    // the stream's status decides.
    size_t size = 0;
    void* data = SDL_LoadFile_IO(io, &size, false);
    const bool ok = data && SDL_GetIOStatus(io) != SDL_IO_STATUS_ERROR;
    const std::string reason = ok ? "" : SDL_GetError();
    SDL_CloseIO(io);
    if (!ok) {
        SDL_free(data);
        SDL_SetError("%s", reason.c_str());
        set_error(error, "cannot read ", path);
        return false;
    }
    text.assign(static_cast<const char*>(data), size);
    SDL_free(data);
    return true;
}

bool read_regular_file(const std::string& path, std::string& text, std::string* error, uint64_t most_bytes) {
    auto refuse = [&](const std::string& why) {
        if (error) *error = "cannot read " + path + ": " + why;
        return false;
    };
    const std::string too_large = "larger than " + std::to_string(most_bytes >> 20) + " MiB";
    // A FIFO would block the window for good, a device might never end.
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return refuse(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
    // Without waiting, and checked again: the name may have changed since.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(std::strerror(errno));
    std::string data;
    std::string why;
    if (fstat(fd, &info) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        why = "not a regular file";
    } else if (uint64_t(info.st_size) > most_bytes) {
        why = too_large;
    } else {
        // A file that grows while it is read is still held to the limit.
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) why = std::strerror(errno);
            if (n <= 0) break;
            if (data.size() + size_t(n) > most_bytes) {
                why = too_large;
                break;
            }
            data.append(buffer, size_t(n));
        }
    }
    close(fd);
    if (!why.empty()) return refuse(why);
    text = std::move(data);
    return true;
}

int create_fresh_file(const std::string& path, mode_t mode) {
    unlink(path.c_str());
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

size_t write_all(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0) errno = 0;
            break;
        }
    }
    return done;
}

namespace {

std::string reason_of(int err) { return std::strerror(err); }

// Follows symbolic links from path to the file they finally name, so that a
// save replaces that file and the links stay (a settings file kept among
// dotfiles). A relative link counts from the link's own folder. Fails with the
// system's reason, and the last name reached, when a link names nothing or
// the chain goes round.
bool follow_links(const std::string& path, std::string& target, int& err) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(target.c_str(), &info) != 0) {
            err = errno;
            // A missing file is simply created; a link that names a missing
            // one is not, since its target's folder may be a drive not there.
            return hops == 0;
        }
        if (!S_ISLNK(info.st_mode)) return true;
        std::string next(info.st_size > 0 ? size_t(info.st_size) : size_t(256), '\0');
        for (;;) {
            const ssize_t n = readlink(target.c_str(), next.data(), next.size());
            if (n < 0) {
                err = errno;
                return false;
            }
            if (size_t(n) < next.size()) {
                next.resize(size_t(n));
                break;
            }
            next.resize(next.size() * 2);
        }
        target = path_is_absolute(next) ? next : path_join(path_dir(target), next);
    }
    err = ELOOP;
    return false;
}

// Writes the whole data to the new file open on fd, which gets the given
// permission bits before any byte is in it, syncs and closes it. Every step is
// checked: a short file must never be renamed over a good one.
bool write_whole(int fd, const std::string& data, const mode_t* mode, std::string& reason) {
    bool ok = true;
    if (mode && fchmod(fd, *mode) != 0) {
        reason = reason_of(errno);
        ok = false;
    }
    if (ok) {
        const size_t done = write_all(fd, data.data(), data.size());
        if (done < data.size()) {
            reason = errno != 0 ? reason_of(errno)
                                : "the disk took only " + std::to_string(done) + " of " +
                                      std::to_string(data.size()) + " bytes";
            ok = false;
        }
    }
    if (ok && fsync(fd) != 0) {
        reason = reason_of(errno);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        reason = reason_of(errno);
        ok = false;
    }
    return ok;
}

// Puts data in place of the name target itself (a link there is replaced, not
// followed) through target + ".tmp", renamed over it once whole.
bool replace_name(const std::string& target, const std::string& data, std::string* error) {
    struct stat old {};
    const bool exists = lstat(target.c_str(), &old) == 0;
    // A FIFO or a device at the name is not the launcher's to replace. A folder
    // fails at the rename, which says why.
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode) && !S_ISDIR(old.st_mode)) {
        if (error) *error = "cannot replace " + target + ": not a regular file";
        return false;
    }
    // The replacement keeps the permissions of the file it replaces.
    const mode_t old_mode = old.st_mode & 07777;
    const bool keep_mode = exists && S_ISREG(old.st_mode);
    const std::string tmp = target + ".tmp";
    // A leftover of an earlier run may be a link, or share its bytes with
    // another name.
    const int fd = create_fresh_file(tmp, 0666);
    std::string reason;
    if (fd < 0 || !write_whole(fd, data, keep_mode ? &old_mode : nullptr, reason)) {
        if (fd < 0) reason = reason_of(errno);
        if (error) *error = "cannot write " + tmp + ": " + reason;
        if (fd >= 0) unlink(tmp.c_str());
        return false;
    }
    if (!SDL_RenamePath(tmp.c_str(), target.c_str())) {
        set_error(error, "cannot replace ", target);
        unlink(tmp.c_str());
        return false;
    }
    sync_folder(path_dir(target));
    return true;
}

}  // namespace

void sync_folder(const std::string& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool write_file_atomic(const std::string& path, const std::string& data, std::string* error) {
    std::string target;
    int err = 0;
    if (!follow_links(path, target, err)) {
        if (error) *error = "cannot write " + target + ".tmp: " + reason_of(err);
        return false;
    }
    return replace_name(target, data, error);
}

bool replace_file_atomic(const std::string& path, const std::string& data, std::string* error) {
    return replace_name(path, data, error);
}

}  // namespace ferrolin
