#include "update/cleanup.h"

#include <SDL3/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "data/paths.h"
#include "update/download_lock.h"
#include "update/tree.h"
#include "update/update_journal.h"

namespace ferrolin {

namespace {

constexpr int kOldLauncherTries = 20;
constexpr Uint32 kOldLauncherWaitMs = 50;
constexpr time_t kDownloadStaleSeconds = 60;

// Says on standard error why the staging folder stays.
bool remove_staging(const std::string& staging) {
    std::string error;
    if (remove_staging_folder(staging, &error)) return true;
    std::fprintf(stderr, "launcher: %s: cannot remove: %s\n", staging.c_str(), error.c_str());
    return false;
}

// The launcher that started this one may still be quitting: a few tries.
void remove_old_launcher(const std::string& old_launcher, const std::function<void(int)>& wait) {
    for (int i = 0; i < kOldLauncherTries; ++i) {
        if (!name_taken(old_launcher) || SDL_RemovePath(old_launcher.c_str())) return;
        if (wait)
            wait(i + 1);
        else
            SDL_Delay(kOldLauncherWaitMs);
    }
    if (name_taken(old_launcher))
        std::fprintf(stderr, "launcher: cannot remove %s: %s\n", old_launcher.c_str(), SDL_GetError());
}

// A folder update that a kill or a power cut stopped, told by its journal:
// finished, its staging folder goes; else the moves that happened are undone.
// False when they could not be, or the journal could not go: everything, the
// previous launcher too, stays for a later start.
bool finish_interrupted_update(const std::string& base, const std::string& staging) {
    MoveJournal journal;
    switch (read_journal(staging, base, journal)) {
    case JournalState::none: return true;
    case JournalState::done: break;
    case JournalState::pending: {
        bool launcher_kept = false;
        if (!undo_moves(journal, staging, launcher_kept)) {
            std::fprintf(stderr, "launcher: %s: an interrupted update could not be undone; kept\n", staging.c_str());
            return false;
        }
        std::fprintf(stderr, "launcher: an interrupted update was undone; the install is as it was\n");
        break;
    }
    case JournalState::damaged:
        std::fprintf(stderr, "launcher: %s: an interrupted update could not be undone; kept\n", staging.c_str());
        return false;
    }
    return remove_staging(staging);
}

// A probe file that a kill left: a link is removed as itself.
void remove_write_probe(const std::string& folder) {
    const std::string probe = path_join(folder, kWriteProbeName);
    struct stat info;
    if (lstat(probe.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) unlink(probe.c_str());
}

}  // namespace

void cleanup_update_at_start() { cleanup_previous_update(update_system()); }

void cleanup_previous_update(const UpdateSystem& system, const std::function<void(int failed_tries)>& wait) {
    if (!system.appimage.empty()) {
        SDL_RemovePath(appimage_staging_path(system.appimage).c_str());
        remove_write_probe(path_dir(system.appimage));
    }
    const std::string& base = system.base_dir;
    if (base.empty()) return;
    remove_write_probe(base);
    const std::string staging = folder_staging_path(base);
    if (!finish_interrupted_update(base, staging)) return;
    std::string unreadable;
    const bool leftovers = has_rollback_leftovers(staging, &unreadable);
    // While the folder has no launcher of its own, or a roll-back is not
    // complete, the previous launcher may be the only copy there is.
    if (!leftovers && is_file(path_join(base, kLauncherName))) remove_old_launcher(old_launcher_path(base), wait);
    if (!unreadable.empty())
        std::fprintf(stderr, "launcher: cannot tell whether %s holds files a failed update could not put back (%s); kept\n",
                     staging.c_str(), unreadable.c_str());
    else if (leftovers)
        std::fprintf(stderr, "launcher: %s holds files a failed update could not put back; kept\n", staging.c_str());
    else
        remove_staging(staging);
}

void remove_stale_downloads(const std::string& settings_dir) {
    const time_t now = time(nullptr);
    for (const char* name : {kAppImageDownloadName, kZipDownloadName}) {
        const std::string path = path_join(settings_dir, name);
        // Only a file of its own that no launcher holds for its install: a
        // link or anything else there is not ours.
        DownloadLock lock;
        struct stat locked;
        if (!lock.take(path) || fstat(lock.descriptor(), &locked) != 0 || now - locked.st_mtime < kDownloadStaleSeconds)
            continue;
        if (lock.still_at(path)) unlink(path.c_str());
    }
}

}  // namespace ferrolin
