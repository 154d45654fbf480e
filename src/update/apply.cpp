#include "update/apply.h"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/child_process.h"
#include "data/paths.h"
#include "update/folder_update.h"
#include "update/verify.h"

namespace ferrolin {

namespace {

// Puts the copy's bytes on the disk before the rename publishes it, so a
// power cut cannot leave an empty image under the AppImage's name.
bool sync_file(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0;
    const int err = errno;
    close(fd);
    errno = err;
    return synced;
}

// The new image is copied beside the old one, made executable and renamed
// over it: at every moment the AppImage's path holds one whole image.
ApplyResult swap_appimage(const UpdatePlan& plan, const std::string& download, const std::vector<std::string>& args,
                          bool relaunch) {
    ApplyResult result;
    const std::string& staging = plan.staging;
    SDL_RemovePath(staging.c_str());
    std::string copy_error;
    if (!SDL_CopyFile(download.c_str(), staging.c_str()))
        copy_error = SDL_GetError();
    else if (!sync_file(staging))
        copy_error = std::strerror(errno);
    if (!copy_error.empty()) {
        result.message = "cannot write the new AppImage beside the old one (" + staging + "): " + copy_error +
                         "; nothing was changed";
    } else if (chmod(staging.c_str(), 0755) != 0) {
        result.message = "cannot make " + staging + " executable: " + std::strerror(errno) + "; nothing was changed";
    } else if (!SDL_RenamePath(staging.c_str(), plan.target.c_str())) {
        result.message = "cannot replace " + plan.target + ": " + SDL_GetError() + "; nothing was changed";
    } else {
        // Until the folder is synced, a power cut may bring the old image back.
        sync_folder(path_dir(plan.target));
        finish_update(result, plan, download, args, relaunch, "the AppImage " + plan.target + " was replaced");
        return result;
    }
    SDL_RemovePath(staging.c_str());
    return result;
}

}  // namespace

ApplyResult apply_update(const UpdatePlan& plan, const std::string& download, const std::string& digest,
                         const std::vector<std::string>& args, bool relaunch) {
    ApplyResult result;
    if (plan.kind == 0) {
        result.message = plan.reason;
        return result;
    }
    std::string error;
    if (!verify_download(download, digest, error)) {
        result.message = error + "; nothing was changed";
        return result;
    }
    if (plan.kind == 1) return swap_appimage(plan, download, args, relaunch);
    return apply_folder_update(plan, download, args, relaunch);
}

void finish_update(ApplyResult& result, const UpdatePlan& plan, const std::string& download,
                   const std::vector<std::string>& args, bool relaunch, const std::string& message) {
    result.installed = true;
    SDL_RemovePath(download.c_str());
    if (!relaunch) {
        result.message = message;
        return;
    }
    // SDL's defaults for a child in the background: no input, no output.
    ChildSetup setup;
    setup.args.push_back(plan.launcher);
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.stdout_io = SDL_PROCESS_STDIO_NULL;
    setup.stderr_io = SDL_PROCESS_STDIO_NULL;
    setup.background = true;
    // The new launcher must not answer its own prompt again: a release whose
    // version reads older than its tag would update itself round and round.
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "WQX_LAUNCHER_UPDATE_NOW");
    SDL_Process* process = start_child(setup);
    if (process) {
        SDL_DestroyProcess(process);
        result.relaunched = true;
        result.message = message + "; the new launcher was started";
    } else {
        result.message = message + ", but the new launcher could not be started (cannot start " + plan.launcher +
                         ": " + SDL_GetError() + "): start it again";
    }
}

}  // namespace ferrolin
