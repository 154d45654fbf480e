#include "update/tree.h"

#include <sys/stat.h>

#include <algorithm>

#include "data/paths.h"

namespace ferrolin {

namespace {

struct TreeWalk {
    std::vector<TreeEntry>* entries;
    std::string prefix;  // the relative path of the folder being listed, "" at the top
};

SDL_EnumerationResult SDLCALL tree_entry_callback(void* userdata, const char* dirname, const char* fname) {
    TreeWalk* walk = static_cast<TreeWalk*>(userdata);
    const std::string full = std::string(dirname) + fname;
    TreeEntry entry;
    entry.path = walk->prefix.empty() ? fname : walk->prefix + "/" + fname;
    entry.is_dir = is_dir_no_follow(full);
    walk->entries->push_back(entry);
    if (entry.is_dir) {
        TreeWalk inner{walk->entries, entry.path};
        SDL_EnumerateDirectory(full.c_str(), tree_entry_callback, &inner);
    }
    return SDL_ENUM_CONTINUE;
}

SDL_EnumerationResult SDLCALL delete_tree_entry(void* userdata, const char* dirname, const char* fname) {
    remove_tree(std::string(dirname) + fname, *static_cast<const bool*>(userdata));
    return SDL_ENUM_CONTINUE;
}

}  // namespace

std::vector<TreeEntry> list_tree(const std::string& folder) {
    std::vector<TreeEntry> entries;
    if (!is_dir_no_follow(folder)) return entries;
    TreeWalk walk{&entries, ""};
    SDL_EnumerateDirectory(folder.c_str(), tree_entry_callback, &walk);
    std::sort(entries.begin(), entries.end(),
              [](const TreeEntry& a, const TreeEntry& b) { return a.path < b.path; });
    return entries;
}

SDL_EnumerationResult SDLCALL list_entry_callback(void* userdata, const char* dirname, const char* fname) {
    TreeEntry entry;
    entry.path = fname;
    entry.is_dir = is_dir_no_follow(std::string(dirname) + fname);
    static_cast<std::vector<TreeEntry>*>(userdata)->push_back(entry);
    return SDL_ENUM_CONTINUE;
}

bool has_rollback_leftovers(const std::string& staging) {
    const std::vector<TreeEntry> entries = list_tree(path_join(staging, "old"));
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

bool remove_tree(const std::string& path, bool unlock) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        if (unlock && (info.st_mode & 0700) != 0700) chmod(path.c_str(), (info.st_mode & 07777) | 0700);
        SDL_EnumerateDirectory(path.c_str(), delete_tree_entry, &unlock);
    }
    SDL_RemovePath(path.c_str());
    return !name_taken(path);
}

}  // namespace ferrolin
