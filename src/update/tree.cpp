#include "update/tree.h"

#include <sys/stat.h>

#include <algorithm>

#include "data/paths.h"

namespace ferrolin {

namespace {

struct TreeWalk {
    std::vector<TreeEntry>* entries;
    std::string prefix;  // the relative path of the folder being listed, "" at the top
    std::string* error;  // the first folder that could not be listed
};

// Lists folder into walk; false once any folder below could not be listed.
bool list_into(const std::string& folder, TreeWalk& walk);

SDL_EnumerationResult SDLCALL tree_entry_callback(void* userdata, const char* dirname, const char* fname) {
    TreeWalk* walk = static_cast<TreeWalk*>(userdata);
    const std::string full = std::string(dirname) + fname;
    TreeEntry entry;
    entry.path = walk->prefix.empty() ? fname : walk->prefix + "/" + fname;
    entry.is_dir = is_dir_no_follow(full);
    walk->entries->push_back(entry);
    if (entry.is_dir) {
        TreeWalk inner{walk->entries, entry.path, walk->error};
        if (!list_into(full, inner)) return SDL_ENUM_FAILURE;
    }
    return SDL_ENUM_CONTINUE;
}

bool list_into(const std::string& folder, TreeWalk& walk) {
    if (SDL_EnumerateDirectory(folder.c_str(), tree_entry_callback, &walk)) return true;
    // A failure below has said so already; SDL says nothing of a callback's.
    if (walk.error->empty()) *walk.error = "cannot list " + folder + ": " + SDL_GetError();
    return false;
}

struct Removal {
    bool unlock;
    std::string* error;
};

SDL_EnumerationResult SDLCALL delete_tree_entry(void* userdata, const char* dirname, const char* fname) {
    const Removal* removal = static_cast<const Removal*>(userdata);
    remove_tree(std::string(dirname) + fname, removal->unlock, removal->error);
    return SDL_ENUM_CONTINUE;
}

void note_first(std::string* error, const char* reason) {
    if (error && error->empty()) *error = reason;
}

}  // namespace

bool list_tree(const std::string& folder, std::vector<TreeEntry>& entries, std::string& error) {
    entries.clear();
    error.clear();
    if (!is_dir_no_follow(folder)) return true;
    TreeWalk walk{&entries, "", &error};
    const bool whole = list_into(folder, walk);
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return whole;
}

SDL_EnumerationResult SDLCALL list_entry_callback(void* userdata, const char* dirname, const char* fname) {
    TreeEntry entry;
    entry.path = fname;
    entry.is_dir = is_dir_no_follow(std::string(dirname) + fname);
    static_cast<std::vector<TreeEntry>*>(userdata)->push_back(entry);
    return SDL_ENUM_CONTINUE;
}

bool has_rollback_leftovers(const std::string& staging) {
    std::vector<TreeEntry> entries;
    std::string error;
    if (!list_tree(path_join(staging, "old"), entries, error)) return true;
    return std::any_of(entries.begin(), entries.end(), [](const TreeEntry& e) { return !e.is_dir; });
}

bool leaves_folder(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return true;
    if (path.size() >= 2 && path[1] == ':' && SDL_isalpha(static_cast<unsigned char>(path[0]))) return true;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

bool remove_tree(const std::string& path, bool unlock, std::string* error) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (unlock && (info.st_mode & 0700) != 0700) chmod(path.c_str(), (info.st_mode & 07777) | 0700);
        Removal removal{unlock, error};
        if (!SDL_EnumerateDirectory(path.c_str(), delete_tree_entry, &removal)) note_first(error, SDL_GetError());
    }
    if (!SDL_RemovePath(path.c_str())) note_first(error, SDL_GetError());
    return !name_taken(path);
}

}  // namespace ferrolin
