/*
 * Works out what an update of the running launcher would replace, or why it cannot be done.
 * update_system gathers the facts through SDL, and plan_update turns them into an UpdatePlan by
 * the branch for the kind of installation. A branch checks its preconditions in turn and gives up
 * at the first that fails, with a sentence for the user in reason. Planning replaces nothing; its
 * one touch on the disk is a short-lived probe file. forget_foreign_appimage has to run before
 * update_system, which would otherwise take another program's APPIMAGE for its own.
 */
#include "update/update_plan.h"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/paths.h"

namespace ferrolin {

namespace {


// kind stays 0 and the paths stay empty, which is how a caller tells a refusal from a plan.
UpdatePlan refuse(const std::string& reason) {
    UpdatePlan plan;
    plan.reason = reason;
    return plan;
}

UpdatePlan plan_appimage(const UpdateSystem& system, const std::string& download_dir) {
    const std::string& image = system.appimage;
    if (image.empty())
        return refuse(
            "This launcher does not run from an AppImage (a development or unpacked build): get the new release "
            "from its page.");
    if (!is_file(image)) return refuse("The AppImage this launcher runs from (" + image + ") is not there any more.");
    const std::string folder = path_dir(image);
    std::string error;
    if (!folder_is_writable(folder, error))
        return refuse("The AppImage's folder (" + folder + ") is not writable, so the launcher cannot replace it: " +
                      error);
    UpdatePlan plan;
    plan.kind = 1;
    plan.target = image;
    plan.launcher = image;
    plan.staging = appimage_staging_path(image);
    plan.download = path_join(download_dir, kAppImageDownloadName);
    return plan;
}

UpdatePlan plan_folder(const UpdateSystem& system, const std::string& download_dir) {
    const std::string& base = system.base_dir;
    const std::string launcher = path_join(base, kLauncherName);
    // Checked before the probe, so that nothing is written into a folder without a launcher.
    if (!is_file(launcher))
        return refuse("The launcher's folder (" + base + ") has no " + kLauncherName +
                      ", so it is not a release's folder: get the new release from its page.");
    std::string error;
    if (!folder_is_writable(base, error))
        return refuse("The launcher's folder (" + base +
                      ") is not writable, so the launcher cannot update it (move the folder somewhere of yours, or "
                      "get the new release from its page): " +
                      error);
    if (system.tar.empty() || !is_file(system.tar))
        return refuse(
            "Windows' tar.exe (Windows 10 1803 or later) was not found, so the release's zip cannot be unpacked: "
            "get the new release from its page.");
    UpdatePlan plan;
    plan.kind = 2;
    plan.target = base;
    plan.launcher = launcher;
    plan.staging = folder_staging_path(base);
    plan.download = path_join(download_dir, kZipDownloadName);
    plan.tar = system.tar;
    return plan;
}

}  // namespace

UpdateSystem update_system() {
    UpdateSystem system;
    system.kind = 1;
    const char* base = SDL_GetBasePath();
    // SDL_GetBasePath may return null, from which no std::string may be built.
    system.base_dir = path_strip_slash(base ? base : "");
    const char* image = SDL_getenv("APPIMAGE");
    system.appimage = image ? image : "";
    return system;
}

UpdatePlan plan_update(const UpdateSystem& system, const std::string& download_dir) {
    switch (system.kind) {
    case 1: return plan_appimage(system, download_dir);
    case 2: return plan_folder(system, download_dir);
    }
    return refuse("This launcher cannot update itself here: get the new release from its page.");
}

std::string appimage_staging_path(const std::string& appimage) {
    // Beside the image, and so in the very folder that plan_appimage probed for writing.
    return path_join(path_dir(appimage), "." + path_base(appimage) + ".update");
}

std::string folder_staging_path(const std::string& folder) { return path_join(folder, "wqx-update.tmp"); }

std::string old_launcher_path(const std::string& folder) { return path_join(folder, "wqx-launcher.old"); }

bool folder_is_writable(const std::string& folder, std::string& error) {
    const std::string probe = path_join(folder, kWriteProbeName);
    // A leftover may be a link to someone's file.
    const int fd = create_fresh_file(probe, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string path_search(const std::string& name, const std::string& folders) {
    size_t start = 0;
    for (;;) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string entry = folders.substr(start, end - start);
        // The size test keeps a lone quote, which is both front and back, from making size() - 2
        // wrap around.
        if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') entry = entry.substr(1, entry.size() - 2);
        if (!entry.empty()) {
            const std::string candidate = path_join(entry, name);
            if (is_file(candidate)) return candidate;
        }
        // A trailing ":" gives one last empty entry, skipped above: for "/a:" the second round has
        // start and end at 3, the text's size, and the search ends.
        if (end == folders.size()) return "";
        start = end + 1;
    }
}

bool lies_in_appdir(const std::string& exe, const std::string& appdir) {
    // The runtime sets an absolute mount point; "/" or a relative name would
    // take in any program.
    if (appdir.empty() || appdir[0] != '/' || exe.empty()) return false;
    const std::string dir = real_path(appdir);
    if (dir.empty() || dir == "/") return false;
    // The character after the prefix must be a slash: with dir /tmp/app, /tmp/app/bin/x passes and
    // /tmp/apple/x does not. The size test comes first so that the index lies within exe. Only
    // appdir is resolved here, so exe has to be a real path already.
    return exe.size() > dir.size() && exe.compare(0, dir.size(), dir) == 0 && exe[dir.size()] == '/';
}

void forget_foreign_appimage() {
    const char* appdir = SDL_getenv("APPDIR");
    if (!lies_in_appdir(own_executable_path(), appdir ? appdir : ""))
        SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "APPIMAGE");
}

}  // namespace ferrolin
