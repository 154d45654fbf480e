#include "update/folder_update.h"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "data/child_process.h"
#include "data/paths.h"
#include "update/tree.h"
#include "update/update_journal.h"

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

// The folder holding the release's launcher and game, read from the listing
// of everything unpacked: its top, or its one folder. Empty when there is
// none. Links do not count. entries becomes what lies below that folder.
std::string find_release_root(const std::string& fresh, std::vector<TreeEntry>& entries) {
    std::string top;
    if (!is_file_no_follow(path_join(fresh, kLauncherName))) {
        const auto at_top = [](const TreeEntry& e) { return e.path.find('/') == std::string::npos; };
        if (std::count_if(entries.begin(), entries.end(), at_top) != 1) return "";
        const auto only = std::find_if(entries.begin(), entries.end(), at_top);
        if (!only->is_dir || !is_file_no_follow(path_join(path_join(fresh, only->path), kLauncherName))) return "";
        top = only->path;
    }
    const std::string root = top.empty() ? fresh : path_join(fresh, top);
    if (!is_file_no_follow(path_join(root, kGameName))) return "";
    if (!top.empty()) {
        std::vector<TreeEntry> below;
        const std::string prefix = top + "/";
        for (const TreeEntry& e : entries)
            if (e.path.compare(0, prefix.size(), prefix) == 0)
                below.push_back({e.path.substr(prefix.size()), e.is_dir});
        entries.swap(below);
    }
    return root;
}

// Why the release cannot be moved into the install folder as it is, or "".
std::string refuse_release(const std::vector<TreeEntry>& entries, const std::string& target) {
    const std::string own[] = {path_base(old_launcher_path(target)), path_base(folder_staging_path(target))};
    for (const TreeEntry& entry : entries) {
        if (leaves_folder(entry.path)) return "the release's zip has an entry outside its folder: " + entry.path;
        // The previous launcher's link and the staging folder with its journal.
        for (const std::string& name : own)
            if (entry.path == name || entry.path.compare(0, name.size() + 1, name + "/") == 0)
                return "the release's zip has an entry at a name the update uses: " + entry.path;
    }
    for (const TreeEntry& entry : entries) {
        const std::string installed = path_join(target, entry.path);
        if (!name_taken(installed) || is_dir_no_follow(installed) == entry.is_dir) continue;
        return "the install has " + installed +
               (entry.is_dir ? " as a file where the release has a folder"
                             : " as a folder where the release has a file");
    }
    return "";
}

// Plans the moves that bring the release in, entry by entry in list order: a
// folder made, a replaced file moved aside, the release's file moved in. The
// folders for what is moved aside are made now, before the install changes.
bool plan_moves(const std::vector<TreeEntry>& entries, const std::string& root, const std::string& target,
                const std::string& old, std::string& error, MoveJournal& journal) {
    const std::string old_launcher = old_launcher_path(target);
    for (const TreeEntry& entry : entries) {
        const std::string installed = path_join(target, entry.path);
        const std::string fresh = path_join(root, entry.path);
        if (entry.is_dir) {
            if (!name_taken(installed)) journal.push_back({JournalMove::folder, installed, "", ""});
            continue;
        }
        if (!name_taken(installed)) {
            journal.push_back({JournalMove::move, fresh, installed, ""});
        } else if (entry.path == kLauncherName) {
            // A kept "wqx-launcher.old" is the only copy of a launcher: the
            // replaced one then goes with the other replaced files.
            const std::string kept = name_taken(old_launcher) ? path_join(old, entry.path) : old_launcher;
            journal.push_back({JournalMove::launcher, installed, kept, fresh});
        } else {
            const std::string aside = path_join(old, entry.path);
            if (!make_dirs(path_dir(aside), &error)) return false;
            journal.push_back({JournalMove::move, installed, aside, ""});
            journal.push_back({JournalMove::move, fresh, installed, ""});
        }
    }
    return true;
}

// The unpacked files on the disk before any is moved in: a journal marked
// done after a power cut must not find them empty. One call for the whole
// disk costs less than one per file.
void sync_disk_of(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    syncfs(fd);
    close(fd);
}

}  // namespace

std::string roll_back(const MoveJournal& journal, const std::string& error, const std::string& staging,
                      const std::string& old_launcher) {
    bool launcher_kept = false;
    if (undo_moves(journal, staging, launcher_kept)) return "";
    bool kept_beside = false;
    for (const JournalMove& move : journal)
        kept_beside = kept_beside || (move.kind == JournalMove::launcher && move.destination == old_launcher);
    return error + "; putting the old files back failed too (what is missing is in " + staging +
           (launcher_kept && kept_beside ? " and " + old_launcher : "") +
           "): the install may be damaged, get the release from its page";
}

ApplyResult fail_unchanged(ApplyResult& result, const std::string& staging, const std::string& message) {
    result.message = message + "; nothing was changed";
    remove_staging_folder(staging);
    return result;
}

ApplyResult apply_folder_update(const UpdatePlan& plan, const std::string& download,
                                const std::vector<std::string>& args, bool relaunch) {
    ApplyResult result;
    const std::string& target = plan.target;
    const std::string& staging = plan.staging;
    const std::string fresh = path_join(staging, "new");
    const std::string old = path_join(staging, "old");
    // A journal marked done only left the replaced files behind; one that is
    // not may have left the install half moved, which only a start undoes.
    const JournalState previous = journal_state(staging, target);
    if (previous != JournalState::done && has_rollback_leftovers(staging)) {
        result.message = "a previous update left files it could not put back in " + staging + "; nothing was changed";
        return result;
    }
    if (previous == JournalState::pending || previous == JournalState::damaged) {
        result.message = "a previous update was interrupted in " + staging + "; nothing was changed";
        return result;
    }
    if (!remove_staging_folder(staging)) {
        result.message = "cannot remove the previous update's staging folder " + staging + "; nothing was changed";
        return result;
    }
    std::string error;
    if (!make_dirs(fresh, &error) || !make_dirs(old, &error))
        return fail_unchanged(result, staging, "cannot create the staging folder: " + error);
    if (!SDL_CopyFile(download.c_str(), path_join(staging, "package.zip").c_str()))
        return fail_unchanged(result, staging, "cannot copy the download into " + staging + ": " + SDL_GetError());
    if (!unpack_release(plan.tar, staging, error)) return fail_unchanged(result, staging, error);
    // Unpacked here by the launcher itself: a folder the zip gave a mode its
    // owner cannot enter or change is opened up, so that every file in it is
    // listed and can be moved, and a move undone.
    std::vector<TreeEntry> entries;
    if (!list_tree(fresh, entries, error, true)) return fail_unchanged(result, staging, error);
    const std::string root = find_release_root(fresh, entries);
    if (root.empty())
        return fail_unchanged(result, staging,
                              std::string("the release's zip has no ") + kLauncherName + " and " + kGameName +
                                  " (at its top or in its one folder)");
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
    if (!plan_moves(entries, root, target, old, error, journal)) return fail_unchanged(result, staging, error);
    sync_disk_of(staging);
    if (!write_journal(staging, target, journal, error)) return fail_unchanged(result, staging, error);
    bool moved = true;
    for (const JournalMove& move : journal)
        if (!(moved = journaled_move(error, move))) break;
    if (moved) {
        sync_moved_folders(journal, staging);
        if (!mark_journal_done(staging)) {
            error = "cannot mark the update done in " + staging + ": " + SDL_GetError();
            moved = false;
        }
    }
    if (!moved) {
        result.message = roll_back(journal, error, staging, old_launcher);
        // What was not put back stays, with the journal a start undoes it from.
        if (result.message.empty()) return fail_unchanged(result, staging, error);
        return result;
    }
    remove_staging_folder(staging);
    finish_update(result, plan, download, args, relaunch, "the install folder " + target + " was updated");
    return result;
}

}  // namespace ferrolin
