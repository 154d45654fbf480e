// The launcher's ways of replacing files, each run alone in a process of its
// own so that the sync trace sees nothing else, or can kill it at any step:
//   sync_child save PATH TEXT                     (the atomic writer)
//   sync_child swap DOWNLOAD DIGEST IMAGE STAGING  (the AppImage swap)
//   sync_child folder DOWNLOAD DIGEST FOLDER TAR   (the release-folder update)
//   sync_child cleanup FOLDER                      (the clean-up at start)
//   sync_child downloads SETTINGS_DIR              (a stale download's removal)
//   sync_child download URL PATH SIZE              (a download, its lock then tried
//                                                   by another opening)
// Prints what went wrong, if anything; the status is 0 when the new files are
// in place.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/paths.h"
#include "update/apply.h"
#include "update/cleanup.h"
#include "update/curl_request.h"

namespace {

// An update of the download against the digest, as the App applies one.
int apply_and_report(const ferrolin::UpdatePlan& plan, char** argv) {
    const ferrolin::ApplyResult result = ferrolin::apply_update(plan, argv[2], argv[3], {}, false);
    std::printf("%s\n", result.message.c_str());
    return result.installed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ferrolin;
    const std::string role = argc > 1 ? argv[1] : "";
    if (role == "save" && argc == 4) {
        std::string error;
        if (write_file_atomic(argv[2], argv[3], &error)) return 0;
        std::printf("%s\n", error.c_str());
        return 1;
    }
    if (role == "swap" && argc == 6) {
        UpdatePlan plan;
        plan.kind = 1;
        plan.target = argv[4];
        plan.launcher = argv[4];
        plan.staging = argv[5];
        plan.download = argv[2];
        return apply_and_report(plan, argv);
    }
    if (role == "folder" && argc == 6) {
        UpdatePlan plan;
        plan.kind = 2;
        plan.target = argv[4];
        plan.launcher = path_join(argv[4], kLauncherName);
        plan.staging = folder_staging_path(argv[4]);
        plan.download = argv[2];
        plan.tar = argv[5];
        return apply_and_report(plan, argv);
    }
    if (role == "cleanup" && argc == 3) {
        UpdateSystem system;
        system.base_dir = argv[2];
        cleanup_previous_update(system);
        return 0;
    }
    if (role == "downloads" && argc == 3) {
        remove_stale_downloads(argv[2]);
        return 0;
    }
    if (role == "download" && argc == 5) {
        CurlDownload download;
        download.start(argv[2], argv[3], std::atoll(argv[4]));
        while (download.poll() == 1) SDL_Delay(5);
        if (download.request.result.kind != 0) {
            std::printf("%s\n", download.request.result.message.c_str());
            return 1;
        }
        // Another launcher's opening of the file at the name must find it held.
        DownloadLock other;
        if (!other.take(argv[3])) return 0;
        std::printf("the file at the name is not locked\n");
        return 1;
    }
    std::fputs("usage: sync_child save PATH TEXT | swap DOWNLOAD DIGEST IMAGE STAGING |\n"
               "  folder DOWNLOAD DIGEST FOLDER TAR | cleanup FOLDER | downloads SETTINGS_DIR |\n"
               "  download URL PATH SIZE\n", stderr);
    return 64;
}
