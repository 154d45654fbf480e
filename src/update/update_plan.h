// How the running launcher is installed, and what an update of it would
// touch, or why it cannot update itself.
#pragma once

#include <cstdint>
#include <string>

namespace ferrolin {

struct UpdateSystem {
    int32_t kind = 0;      // 0 none, 1 AppImage, 2 release folder
    std::string appimage;  // "APPIMAGE", empty when unset
    std::string base_dir;  // the executable's folder, no trailing separator
    std::string tar;       // the tar a release-folder update runs; empty from update_system
};

// A refusing plan has kind 0, its reason, and every path empty.
struct UpdatePlan {
    int32_t kind = 0;
    std::string reason;
    std::string target;    // the AppImage, or the release folder
    std::string launcher;  // what to start once the update is in place
    std::string staging;
    std::string download;
    std::string tar;
};

// On Linux always an AppImage installation; outside an image the plan refuses.
UpdateSystem update_system();
UpdatePlan plan_update(const UpdateSystem& system, const std::string& download_dir);

// The launcher's name in a release folder.
inline constexpr char kLauncherName[] = "wqx-launcher";
// The file that tells whether a folder is writable, for a moment.
inline constexpr char kWriteProbeName[] = ".wqx-write-test.tmp";
// The names a release is downloaded to, in the settings directory.
inline constexpr char kAppImageDownloadName[] = "wqx-update.AppImage";
inline constexpr char kZipDownloadName[] = "wqx-update.zip";

// The hidden new image beside the AppImage: /apps/.game.AppImage.update.
std::string appimage_staging_path(const std::string& appimage);
// A release folder's "wqx-update.tmp", where its update is unpacked.
std::string folder_staging_path(const std::string& folder);
std::string old_launcher_path(const std::string& folder);
// Creates and removes a probe file; on failure error holds SDL's reason.
bool folder_is_writable(const std::string& folder, std::string& error);
// The first regular file named name in a ":"-separated list of folders.
std::string path_search(const std::string& name, const std::string& folders);

// Whether the executable exe lies inside appdir (by its real path), an
// absolute folder other than "/".
bool lies_in_appdir(const std::string& exe, const std::string& appdir);
// An AppImage's runtime hands "APPIMAGE" and "APPDIR" to everything it starts.
// "APPIMAGE" is this launcher's own image only when this executable lies
// inside "APPDIR"; otherwise it names another program's image (or nothing
// vouches for it), and it is removed from SDL's environment so that no
// update, clean-up or shortcut ever targets that image.
void forget_foreign_appimage();

}  // namespace ferrolin
