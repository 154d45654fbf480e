/*
 * Lists and deletes folder trees without following symbolic links. Listing goes down through open
 * descriptors, looking each name up in its already open parent, and gives up at the first failure,
 * because a partial list is no use to its callers. Deleting does the opposite: it carries on past
 * failures, keeps the first reason and judges by whether the name is still there. The check on
 * relative paths works on the text alone and does not touch the disk.
 */
#include "update/tree.h"

#include <SDL3/SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "data/paths.h"

namespace ferrolin {

namespace {

std::string cannot_list(const std::string& folder, int err) {
    return "cannot list " + folder + ": " + std::strerror(err);
}

// Lets the owner read, change and enter a folder of ours, named by name in
// the folder at at; info is its status.
bool open_up(int at, const char* name, const struct stat& info) {
    // Adds the owner's three bits and keeps the rest: 0555 becomes 0755, while 0750 needs no
    // change. fchmodat follows links here, so callers first make sure from a no-follow status that
    // the name is a folder.
    return (info.st_mode & 0700) == 0700 || fchmodat(at, name, (info.st_mode & 07777) | 0700, 0) == 0;
}

// Lists the folder open at fd (which it takes) into entries, each name below
// prefix, and every folder in it the same way. The folder is read by itself
// rather than through SDL, whose listing ends quietly at a read error: a
// listing cut short must fail, not pass for the whole folder.
bool list_open_folder(int fd, const std::string& folder, const std::string& prefix, bool unlock,
                      std::vector<TreeEntry>& entries, std::string& error) {
    // On success the listing owns fd and closedir closes it; only a failed fdopendir leaves it to
    // be closed by hand, after errno has been read.
    DIR* listing = fdopendir(fd);
    if (!listing) {
        error = cannot_list(folder, errno);
        close(fd);
        return false;
    }
    bool whole = true;
    for (;;) {
        // readdir returns null at the end and on an error alike, and only errno tells them apart.
        // It is zeroed each round because the work in between may have set it.
        errno = 0;
        const dirent* item = readdir(listing);
        if (!item) {
            if (errno != 0) {
                error = cannot_list(folder, errno);
                whole = false;
            }
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        if (fstatat(dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            error = cannot_list(folder, errno);
            whole = false;
            break;
        }
        TreeEntry entry;
        // Below prefix "bin" the name "wqx" becomes "bin/wqx"; the empty prefix of the top folder
        // must not add a leading slash.
        entry.path = prefix.empty() ? name : prefix + "/" + name;
        entry.is_dir = S_ISDIR(info.st_mode);
        entries.push_back(entry);
        if (!entry.is_dir) continue;
        const std::string inner = path_join(folder, name);
        if (unlock && !open_up(dirfd(listing), name.c_str(), info)) {
            error = cannot_list(inner, errno);
            whole = false;
            break;
        }
        // O_NOFOLLOW and O_DIRECTORY make this fail if the folder was swapped for a link or a file
        // after fstatat saw it.
        const int inner_fd = openat(dirfd(listing), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner_fd < 0) {
            error = cannot_list(inner, errno);
            whole = false;
            break;
        }
        // The inner call closes inner_fd however it ends and has already set error. One descriptor
        // stays open for each level of depth.
        if (!list_open_folder(inner_fd, inner, entry.path, unlock, entries, error)) {
            whole = false;
            break;
        }
    }
    closedir(listing);
    return whole;
}

struct Removal {
    bool unlock;
    std::string* error;
};

SDL_EnumerationResult SDLCALL delete_tree_entry(void* userdata, const char* dirname, const char* fname) {
    const Removal* removal = static_cast<const Removal*>(userdata);
    // SDL hands over dirname with its separator at the end. The result is dropped so that one
    // stubborn entry does not keep its siblings from being deleted.
    remove_tree(std::string(dirname) + fname, removal->unlock, removal->error);
    return SDL_ENUM_CONTINUE;
}

void note_first(std::string* error, const char* reason) {
    // A file that stays makes each folder above it fail as not empty, so the first reason is the
    // telling one. The caller's string must start out empty, or nothing is noted.
    if (error && error->empty()) *error = reason;
}

}  // namespace

bool list_tree(const std::string& folder, std::vector<TreeEntry>& entries, std::string& error, bool unlock) {
    entries.clear();
    error.clear();
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        error = cannot_list(folder, errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) return true;
    if (unlock && !open_up(AT_FDCWD, folder.c_str(), info)) {
        error = cannot_list(folder, errno);
        return false;
    }
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = cannot_list(folder, errno);
        return false;
    }
    const bool whole = list_open_folder(fd, folder, "", unlock, entries, error);
    // In byte order "a-b" sorts between "a" and "a/b", so a folder comes before its contents but
    // not always directly before them.
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return whole;
}

bool has_rollback_leftovers(const std::string& staging, std::string* unreadable) {
    std::vector<TreeEntry> entries;
    std::string error;
    if (!list_tree(path_join(staging, "old"), entries, error)) {
        if (unreadable) *unreadable = error;
        return true;
    }
    return std::any_of(entries.begin(), entries.end(), [](const TreeEntry& e) { return !e.is_dir; });
}

bool leaves_folder(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return true;
    if (path.size() >= 2 && path[1] == ':' && SDL_isalpha(static_cast<unsigned char>(path[0]))) return true;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // "a//b" and "a/" are refused for their empty part, and "a/../b" is too, although it would
        // end up inside.
        if (part.empty() || part == "." || part == "..") return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

bool remove_tree(const std::string& path, bool unlock, std::string* error) {
    struct stat info;
    // lstat reports a link to a folder as a link, so it skips the enumeration and only the link is
    // removed below.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (unlock) open_up(AT_FDCWD, path.c_str(), info);
        Removal removal{unlock, error};
        if (!SDL_EnumerateDirectory(path.c_str(), delete_tree_entry, &removal)) note_first(error, SDL_GetError());
    }
    if (!SDL_RemovePath(path.c_str())) note_first(error, SDL_GetError());
    return !name_taken(path);
}

}  // namespace ferrolin
