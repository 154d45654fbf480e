// The AppImage update on a copy of this executable: two failed applies that
// change nothing, the swap with a real start of the new image, and the
// clean-up of a temporary copy an interrupted swap left.
#include <string>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/update_tools.h"
#include "update/apply.h"
#include "update/cleanup.h"
#include "update/update_plan.h"

namespace ferrolin {

// Takes one update plan through refused applies, a real swap and the clean-up, on files below dir.
// The refusals come first: they compare the image with its content from before, and they need the
// download that the successful apply removes. All applies share the plan, and the environment set
// for the relaunch is taken back before the clean-up step.
void test_update_appimage(const std::string& dir) {
    const std::string images = path_join(dir, "images");
    const std::string downloads = path_join(dir, "downloads");
    make_dirs(images);
    make_dirs(downloads);
    const std::string image = path_join(images, "Game-1.0-x86_64.AppImage");
    const UpdateSystem system{1, image, "", ""};

    update_check(install_launcher_copy(image, ""), "the fake AppImage (a copy of this executable)");
    const UpdatePlan plan = plan_update(system, downloads);
    const bool planned = plan.kind != 0 && plan.target == image && plan.launcher == image &&
                         path_dir(plan.staging) == images && path_dir(plan.download) == downloads;
    update_check(planned, "plan: the AppImage, its temporary file beside it, the download in the settings directory: " +
                              plan.reason);
    // Kind 0 means no plan was made, so its paths cannot be used below; the check above has
    // already reported that.
    if (plan.kind == 0) return;

    const std::string download = plan.download;
    update_check(install_launcher_copy(download, kNewBuildMarker), "the new AppImage downloaded");
    const std::string digest = file_digest_text(download);
    const std::string before = read_text_file(image);

    // The download has to survive this refusal, as the later applies use the same file.
    ApplyResult result = apply_update(plan, download, "sha256:" + std::string(64, '0'), {}, false);
    update_check(!result.installed && !result.relaunched && contains(result.message, "nothing was changed") &&
                     read_text_file(image) == before && is_file(download),
                 "apply: a wrong digest changes nothing: " + result.message);

    // Where the folder cannot be made read-only, the step is left out without a failed check.
    // Write access returns before the checks, because the swap below writes in this folder.
    if (set_read_only(images, true)) {
        result = apply_update(plan, download, digest, {}, false);
        set_read_only(images, false);
        update_check(!result.installed && contains(result.message, "cannot write") &&
                         read_text_file(image) == before && !name_taken(plan.staging),
                     "apply: a folder that turned read-only changes nothing: " + result.message);
    }

    const std::string record = path_join(dir, "appimage-relaunched.txt");
    SDL_Environment* env = SDL_GetEnvironment();
    // A child gets the environment at its start, so this precedes the apply: the mode "update"
    // makes the new image treat "relaunched" as an order to write the record.
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME", "update", true);
    SDL_SetEnvironmentVariable(env, "APPIMAGE", image.c_str(), true);
    result = apply_update(plan, download, digest, {"relaunched", record}, true);
    update_check(result.installed && result.relaunched,
                 "apply: the AppImage swapped in and relaunched: " + result.message);
    update_check(read_text_file(image).ends_with(kNewBuildMarker) && !name_taken(plan.staging) &&
                     !name_taken(download),
                 "apply: the image is the new one, no temporary file, the download removed");
    // The new image is a process of its own and may write its record after apply_update has
    // returned.
    const std::string text = wait_for_record(record, 400);
    update_check(contains(text, "relaunched"), "the new AppImage ran (it is executable): " + text);
    SDL_UnsetEnvironmentVariable(env, "APPIMAGE");
    SDL_UnsetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME");

    // The swap used up the staging name, so a 9-byte file is put there again. The clean-up gets
    // only the system, not the plan, and has to find that name itself.
    SDL_SaveFile(plan.staging.c_str(), "left over", 9);
    cleanup_previous_update(system);
    update_check(!name_taken(plan.staging) && is_file(image),
                 "cleanup: a temporary file beside the AppImage is removed");
}

}  // namespace ferrolin
