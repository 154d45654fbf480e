#include "update/folder_update.h"

#include <SDL3/SDL.h>

#include "app/child_process.h"
#include "data/paths.h"
#include "update/tree.h"

namespace ferrolin {

namespace {

constexpr char kGameName[] = "wqx";
constexpr size_t kTarOutputShown = 600;

// Unpacks S's "package.zip" into S's "new"; on failure message says why.
bool unpack_release(const std::string& tar, const std::string& staging, std::string& message) {
    std::string output;
    int status = -1;
    if (!run_capture({tar, "-xf", "package.zip", "-C", "new"}, staging, output, status)) {
        message = "cannot unpack the release: " + output;
        return false;
    }
    if (status == 0) return true;
    if (output.size() > kTarOutputShown) output = "..." + output.substr(output.size() - kTarOutputShown);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    message = "cannot unpack the release (" + tar + " -xf, status " + std::to_string(status) + "): " + output;
    return false;
}

// The folder holding the release's launcher and game: the top of the zip, or
// its one folder. Empty when there is none. Links do not count.
std::string find_release_root(const std::string& fresh) {
    std::string root;
    if (is_file_no_follow(path_join(fresh, kLauncherName))) {
        root = fresh;
    } else {
        std::vector<TreeEntry> top;
        SDL_EnumerateDirectory(fresh.c_str(), list_entry_callback, &top);
        if (top.size() == 1 && top[0].is_dir) {
            const std::string inner = path_join(fresh, top[0].path);
            if (is_file_no_follow(path_join(inner, kLauncherName))) root = inner;
        }
    }
    if (root.empty() || !is_file_no_follow(path_join(root, kGameName))) return "";
    return root;
}

// A name that would land outside the install folder where "\" or a drive
// letter separates, or that climbs out of it.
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

// Why the release cannot be moved into the install folder as it is, or "".
std::string refuse_release(const std::vector<TreeEntry>& entries, const std::string& target) {
    for (const TreeEntry& entry : entries)
        if (leaves_folder(entry.path)) return "the release's zip has an entry outside its folder: " + entry.path;
    for (const TreeEntry& entry : entries) {
        const std::string installed = path_join(target, entry.path);
        if (!name_taken(installed) || is_dir_no_follow(installed) == entry.is_dir) continue;
        return "the install has " + installed +
               (entry.is_dir ? " as a file where the release has a folder"
                             : " as a folder where the release has a file");
    }
    return "";
}

// Moves the release in, entry by entry; every change lands in the journal.
bool move_release_in(const std::vector<TreeEntry>& entries, const std::string& root, const std::string& target,
                     const std::string& old, std::string& error, MoveJournal& journal) {
    const std::string old_launcher = old_launcher_path(target);
    for (const TreeEntry& entry : entries) {
        const std::string installed = path_join(target, entry.path);
        if (entry.is_dir) {
            if (name_taken(installed)) continue;
            if (!SDL_CreateDirectory(installed.c_str())) {
                error = "cannot create " + installed + ": " + SDL_GetError();
                return false;
            }
            journal.emplace_back(installed, "");
            continue;
        }
        if (name_taken(installed)) {
            // A kept "wqx-launcher.old" is the only copy of a launcher: the
            // replaced one then goes with the other replaced files.
            const bool beside = entry.path == kLauncherName && !name_taken(old_launcher);
            const std::string aside = beside ? old_launcher : path_join(old, entry.path);
            if (!beside && !make_dirs(path_dir(aside), &error)) return false;
            if (!journaled_move(error, journal, installed, aside)) return false;
        }
        if (!journaled_move(error, journal, path_join(root, entry.path), installed)) return false;
    }
    return true;
}

}  // namespace

bool journaled_move(std::string& error, MoveJournal& journal, const std::string& source,
                    const std::string& destination) {
    if (!SDL_RenamePath(source.c_str(), destination.c_str())) {
        error = "cannot move " + source + " to " + destination + ": " + SDL_GetError();
        return false;
    }
    journal.emplace_back(source, destination);
    return true;
}

std::string roll_back(const MoveJournal& journal, const std::string& error, const std::string& staging,
                      const std::string& old_launcher) {
    bool complete = true;
    bool launcher_kept = false;
    for (auto move = journal.rbegin(); move != journal.rend(); ++move) {
        const bool undone = move->second.empty() ? SDL_RemovePath(move->first.c_str())
                                                 : SDL_RenamePath(move->second.c_str(), move->first.c_str());
        if (undone) continue;
        complete = false;
        if (move->second == old_launcher) launcher_kept = true;
    }
    if (complete) return "";
    return error + "; putting the old files back failed too (what is missing is in " + staging +
           (launcher_kept ? " and " + old_launcher : "") +
           "): the install may be damaged, get the release from its page";
}

ApplyResult fail_unchanged(ApplyResult& result, const std::string& staging, const std::string& message) {
    result.message = message + "; nothing was changed";
    remove_tree(staging);
    return result;
}

ApplyResult apply_folder_update(const UpdatePlan& plan, const std::string& download,
                                const std::vector<std::string>& args, bool relaunch) {
    ApplyResult result;
    const std::string& target = plan.target;
    const std::string& staging = plan.staging;
    const std::string fresh = path_join(staging, "new");
    const std::string old = path_join(staging, "old");
    if (has_rollback_leftovers(staging)) {
        result.message = "a previous update left files it could not put back in " + staging + "; nothing was changed";
        return result;
    }
    if (!remove_tree(staging)) {
        result.message = "cannot remove the previous update's staging folder " + staging + "; nothing was changed";
        return result;
    }
    std::string error;
    if (!make_dirs(fresh, &error) || !make_dirs(old, &error))
        return fail_unchanged(result, staging, "cannot create the staging folder: " + error);
    if (!SDL_CopyFile(download.c_str(), path_join(staging, "package.zip").c_str()))
        return fail_unchanged(result, staging, "cannot copy the download into " + staging + ": " + SDL_GetError());
    if (!unpack_release(plan.tar, staging, error)) return fail_unchanged(result, staging, error);
    const std::string root = find_release_root(fresh);
    if (root.empty())
        return fail_unchanged(result, staging,
                              std::string("the release's zip has no ") + kLauncherName + " and " + kGameName +
                                  " (at its top or in its one folder)");
    const std::vector<TreeEntry> entries = list_tree(root);
    const std::string refusal = refuse_release(entries, target);
    if (!refusal.empty()) return fail_unchanged(result, staging, refusal);

    // The previous update's launcher goes, unless it is the only copy left.
    const std::string old_launcher = old_launcher_path(target);
    if (name_taken(old_launcher) && is_file(path_join(target, kLauncherName)) &&
        !SDL_RemovePath(old_launcher.c_str()))
        return fail_unchanged(result, staging,
                              "cannot remove " + old_launcher + " (a previous update's launcher, still running?): " +
                                  SDL_GetError());

    MoveJournal journal;
    if (!move_release_in(entries, root, target, old, error, journal)) {
        result.message = roll_back(journal, error, staging, old_launcher);
        // What was not put back stays in the staging folder.
        if (result.message.empty()) return fail_unchanged(result, staging, error);
        return result;
    }
    // Renamed first, so a removal that fails half way never leaves files that
    // look like a failed roll-back's to every later update.
    SDL_RenamePath(old.c_str(), path_join(staging, "replaced").c_str());
    remove_tree(staging);
    finish_update(result, plan, download, args, relaunch, "the install folder " + target + " was updated");
    return result;
}

}  // namespace ferrolin
