// Before anything is applied: finding a program in a PATH-style list, how the
// running launcher is installed, and when a plan refuses to update and why.
#include <cstdio>
#include <string>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/update_tools.h"
#include "update/update_plan.h"

namespace ferrolin {

// Changes one thing at a time and plans again after each change, so a refusal can be tied to its
// cause. The steps build on one another: the launcher, the tar and the folder's permissions must
// be in the state the previous step left.
void test_update_plan(const std::string& dir, const std::string& tar) {
    make_dirs(dir);
    const std::string empty_dir = path_join(dir, "empty-dir");
    const std::string bin = path_join(dir, "bin");
    make_dirs(empty_dir);
    make_dirs(bin);
    const std::string tool = path_join(bin, "tool");
    // An empty file is enough for the search to find.
    SDL_SaveFile(tool.c_str(), "", 0);

    update_check(path_search("tool", empty_dir).empty(), "PATH search: an empty directory has no tar");
    // The list splits into empty-dir, an empty entry and bin. The empty entry must not end the
    // search or count as a match.
    update_check(path_search("tool", empty_dir + "::" + bin) == tool,
                 "PATH search: the second directory, an empty entry skipped");

    UpdateSystem appimage{1, "", "", ""};
    UpdatePlan plan = plan_update(appimage, dir);
    update_check(plan.kind == 0 && contains(plan.reason, "AppImage"), "plan: no $APPIMAGE, no self-update");
    appimage.appimage = path_join(dir, "gone.AppImage");
    plan = plan_update(appimage, dir);
    update_check(plan.kind == 0 && contains(plan.reason, "not there"), "plan: $APPIMAGE names no file");

    SDL_Environment* env = SDL_GetEnvironment();
    // No such file exists: update_system only passes the variable on, and it is plan_update that
    // looks whether the file is there.
    SDL_SetEnvironmentVariable(env, "APPIMAGE", "/x/y.AppImage", true);
    const UpdateSystem with_image = update_system();
    update_check(with_image.appimage == "/x/y.AppImage" && update_system().kind == 1, "update_system: $APPIMAGE");
    SDL_UnsetEnvironmentVariable(env, "APPIMAGE");
    update_check(update_system().appimage.empty(), "update_system: without $APPIMAGE");

    const std::string install = path_join(dir, "install");
    make_dirs(install);
    // Without a tar, the empty tool file takes its place, as these plans only need a path that
    // names a file.
    UpdateSystem folder{2, "", install, tar.empty() ? tool : tar};
    plan = plan_update(folder, dir);
    update_check(plan.kind == 0 && contains(plan.reason, "wqx-launcher"), "plan: a folder without the launcher");
    SDL_SaveFile(path_join(install, "wqx-launcher").c_str(), "launcher", 8);
    plan = plan_update(folder, dir);
    // The parent folders are compared rather than full paths, so the names of the staging folder
    // and the download may change freely.
    update_check(plan.kind == 2 && plan.launcher == path_join(install, "wqx-launcher") &&
                     path_dir(plan.staging) == install && path_dir(plan.download) == dir && plan.tar == folder.tar,
                 "plan: the folder, its staging inside it, the download in the given directory: " + plan.reason);
    folder.tar.clear();
    plan = plan_update(folder, dir);
    update_check(plan.kind == 0 && contains(plan.reason, "tar"), "plan: no tar: " + plan.reason);
    // Not empty this time, but the directory holds no such file, so a path alone must not satisfy
    // the plan.
    folder.tar = path_join(empty_dir, "tar.exe");
    update_check(plan_update(folder, dir).kind == 0, "plan: a tar path that names nothing");

    // A usable tar again, so that the read-only folder is the only reason left to refuse.
    folder.tar = tool;
    // On false the helper has already made the folder writable again, so returning early leaves
    // nothing to undo.
    if (!set_read_only(install, true)) {
        std::fputs("self-test: update: the read-only plan checks skipped (no read-only folder here)\n", stderr);
        return;
    }
    plan = plan_update(folder, dir);
    update_check(plan.kind == 0 && contains(plan.reason, "not writable"), "plan: a read-only folder");
    // The launcher file serves as the AppImage because it exists. The plan gets past the
    // missing-file refusal and meets the read-only folder.
    appimage.appimage = path_join(install, "wqx-launcher");
    plan = plan_update(appimage, dir);
    update_check(plan.kind == 0 && contains(plan.reason, "not writable"), "plan: an AppImage in a read-only folder");
    // Nothing inside a 0555 folder can be deleted, so the mode is put back for whoever removes the
    // work folder.
    set_read_only(install, false);
}

}  // namespace ferrolin
