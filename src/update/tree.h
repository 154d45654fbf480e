// Listing and removing folder trees for the release-folder update and the
// clean-up after it. Symbolic links are entries of their own: never entered,
// removed or listed as the link itself, so a link cannot lead either helper
// into another folder.
#pragma once

#include <string>
#include <vector>

namespace ferrolin {

struct TreeEntry {
    std::string path;     // relative to the listed folder, parts joined with "/"
    bool is_dir = false;  // a folder itself, not a link to one
};

// Everything below folder, sorted by path in byte order (a folder before its
// contents); none when folder is not a folder. False, with error "cannot list
// " + the folder + ": " + the reason, when anything in it cannot be listed or
// looked at: an entry missed would change what an update moves or puts back.
// With unlock, folders the owner may not read, change or enter are opened up
// first (for trees of our own, such as an unpacked release).
bool list_tree(const std::string& folder, std::vector<TreeEntry>& entries, std::string& error, bool unlock = false);

// Whether a relative path would land outside the folder it is relative to:
// absolute, climbing out, or separated by "\" or a drive letter elsewhere.
bool leaves_folder(const std::string& path);

// Whether the "old" folder of a staging folder holds anything but folders:
// what a failed roll-back could not put back. An "old" that cannot be listed
// whole counts as holding some, and unreadable (when given) then says why.
bool has_rollback_leftovers(const std::string& staging, std::string* unreadable = nullptr);

// Deletes path and everything below it; true when nothing is left there, else
// error (when given) holds the first reason. With unlock, folders the owner
// may not read or change are opened up first (for trees of our own, such as
// the self-test's or an update's staging folder, never for an install).
bool remove_tree(const std::string& path, bool unlock = false, std::string* error = nullptr);

}  // namespace ferrolin
