// The launcher's self-update without a network or a real release: digests,
// plans, the AppImage swap, the release-folder update, and an installed copy
// of this executable updating its own folder and starting the new launcher.
#include <cstdio>
#include <string>

#include "data/child_process.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/update_tools.h"

namespace ferrolin {

namespace {

// An installed launcher in the role "apply" updates its own release folder,
// as a player's would, and the launcher it starts proves it ran.
void test_update_running(const std::string& dir, const std::string& tar) {
    const std::string install = path_join(dir, "install");
    const std::string downloads = path_join(dir, "downloads");
    const auto in_install = [&install](const char* name) { return path_join(install, name); };
    make_dirs(install);
    make_dirs(downloads);
    update_check(install_launcher_copy(in_install("wqx-launcher"), ""),
                 "the installed launcher (a copy of this executable)");
    SDL_SaveFile(in_install("wqx").c_str(), "old game", 8);
    SDL_SaveFile(in_install("notes.txt").c_str(), "the user's notes", 16);

    const FakeRelease release = make_fake_release(path_join(dir, "package"), true);
    const std::string folder = path_join(release.root, release.name);
    update_check(install_launcher_copy(path_join(folder, "wqx-launcher"), kNewBuildMarker), "the release's launcher");
    const std::string zip = path_join(downloads, "release.zip");
    update_check(make_release_zip(tar, release.root, release.name, zip), "the release's zip");

    const std::string record = path_join(dir, "relaunched.txt");
    std::string output;
    int status = -1;
    const bool ran = run_capture({in_install("wqx-launcher"), "apply", zip, file_digest_text(zip), tar, record},
                                 install, output, status);
    update_check(ran && status == 0, "the installed launcher applied the release to its own folder (status " +
                                         std::to_string(status) + "): " + output);

    const std::string text = wait_for_record(record, 600);
    update_check(contains(text, "relaunched"), "the new launcher was started: " + text);
    update_check(contains(text, "old gone"), "the new launcher removed the .old at its start: " + text);
    update_check(read_text_file(in_install("wqx-launcher")).ends_with(kNewBuildMarker) &&
                     read_text_file(in_install("wqx")) == "new game" &&
                     read_text_file(in_install("notes.txt")) == "the user's notes" &&
                     !name_taken(in_install("wqx-update.tmp")) && !name_taken(zip),
                 "the folder has the new launcher and game, the user's file, no staging folder, no download");
}

}  // namespace

void test_update(const std::string& dir, int32_t* checks, int32_t* failures) {
    use_update_counters(checks, failures);
    delete_tree(dir);
    make_dirs(dir);
    const std::string tar = selftest_tar();
    if (tar == launcher_exe_path())
        std::fputs("self-test: update: no bsdtar or tar.exe: the zips are the stand-in's (stored)\n", stderr);

    test_sha256(path_join(dir, "sha256"));
    test_update_plan(path_join(dir, "plan"), tar);
    test_update_appimage(path_join(dir, "appimage"));
    SDL_Environment* env = SDL_GetEnvironment();
    // Every copy of this executable started from here on is one of the update's children.
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME", "update", true);
    test_update_folder(path_join(dir, "folder"), tar);
    test_update_running(path_join(dir, "running"), tar);
    SDL_UnsetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME");
    use_update_counters(nullptr, nullptr);
}

}  // namespace ferrolin
