// A whole self-update on the real window, from the "Update available" prompt
// to the relaunch, with copies of this executable as the installed and the
// new launcher: a build that cannot update, a download with its progress and
// its cancel, a wrong and a missing digest, the AppImage swap and the
// release-folder update, each new launcher started and leaving its record.
#include <SDL3/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"
#include "selftest/update_tools.h"
#include "update/release_check.h"

namespace ferrolin {

// Drives an App on a real window through five update scenes that share one UpdateFlowWalk with its
// paths, options and current App. A scene writes the release reply and sets the environment before
// it makes an App, because making one also waits for its update check; it then answers the prompt,
// pumps frames and checks the App's state and the files on disk. The order of the scenes counts:
// the installed image must stay as it was until appimage_update swaps it, and some environment
// variables set in one scene serve the following ones.
void wait_for_update_check_on_play(App& app) {
    app.page = Play;
    wait_for_update_check(app);
}

namespace {

// test_update_flow fills this by position, so a field added or moved here must be added or moved
// there as well. The walk has to stay at its address, since start_update_walk gets a pointer to
// opened.
struct UpdateFlowWalk {
    SDL_Window* window;
    std::string dir;      // D
    std::string screens;  // the pictures
    std::string settings;
    std::string image;      // A, the installed AppImage
    std::string new_image;  // N, the release's
    std::string download;   // L
    std::string reply;
    std::string image_before;
    std::vector<std::string> opened;
    AppOptions options;
    std::unique_ptr<App> app;

    std::string in_dir(const char* name) const { return path_join(dir, name); }
    // The reset comes first because make_unique alone would build the second App while the first
    // still had the same window and renderer. Call release() and set the environment before this,
    // as the update check is over when it returns.
    void new_app_on_play(const AppOptions& chosen) {
        app.reset();
        app = std::make_unique<App>(window, SDL_GetRenderer(window), SettingsDir{settings, 0, ""}, chosen);
        wait_for_update_check_on_play(*app);
    }
    // digest is inserted as JSON text and brings its own quotes, which lets a caller pass a bare
    // null for a release without one.
    void release(const std::string& file, const std::string& digest) {
        write_fixture_file(reply, release_json_for_file("0.5.0", file, digest));
    }
    // Any state but downloading and installing ends the wait, even idle, and so does the time
    // limit. Callers therefore have to check the state they expect.
    void wait_for_update_end() {
        pump_until(*app, 12000, 5, [this] {
            return app->update_progress != UpdateDownloading && app->update_progress != UpdateInstalling;
        });
        pump_two_frames(*app);
    }
    bool image_unchanged() const { return read_text_file(image) == image_before; }
    bool no_prompt() const { return !app->prompt_open && !app->prompt_shown; }
    void picture(const char* name) { take_picture(*app, screens, name); }

    void cannot_update();
    void download_and_cancel();
    void wrong_and_missing_digest();
    void appimage_update();
    void folder_update();
};

void UpdateFlowWalk::cannot_update() {
    release(new_image, sha256_digest_json(new_image));
    AppOptions unknown_image = options;
    // A copy, so the other scenes keep the usual options. Kind 1 without an image path names the
    // sort of install but no file to replace, which leaves the plan with a reason instead of a
    // target.
    unknown_image.update_system = [] {
        UpdateSystem system;
        system.kind = 1;
        return system;
    };
    new_app_on_play(unknown_image);
    const std::string blocker = app->update_blocker();
    check(app->prompt_shown && !app->can_update_itself() && contains(blocker, "AppImage"),
          "a build that cannot update itself: no Update now, the plan's reason: " + blocker);
    picture("19-Play-update-cannot.png");
    app->answer_update_prompt(2);
    app.reset();
}

void UpdateFlowWalk::download_and_cancel() {
    SDL_Environment* env = SDL_GetEnvironment();
    // Stays set for the next two scenes, whose Apps work on the same image; appimage_update unsets
    // it.
    SDL_SetEnvironmentVariable(env, "APPIMAGE", image.c_str(), true);
    release(new_image, sha256_digest_json(new_image));
    SDL_SetEnvironmentVariable(env, "WQX_SELFTEST_CURL_DOWNLOAD", ("slow:" + new_image).c_str(), true);
    // The download holds after its first piece until the walk has seen it part way and cancelled it.
    const std::string gate = in_dir("download-gate");
    // A gate file left by an earlier run would let the download pass at once, and the walk could
    // miss the moment between start and end.
    SDL_RemovePath(gate.c_str());
    SDL_SetEnvironmentVariable(env, "WQX_SELFTEST_CURL_GATE", gate.c_str(), true);
    new_app_on_play(options);
    const std::string blocker = app->update_blocker();
    check(app->prompt_shown && app->can_update_itself() && app->update_plan.download == download,
          "an AppImage install: Update now offered, the download into the settings directory: " + blocker);
    picture("19b-Play-update-now.png");

    app->answer_update_prompt(0);
    check(app->update_progress == UpdateDownloading, "Update now starts the download");
    pump_until(*app, 12000, 5, [this] { return app->update_download.progress() > 0.0f; });
    // The state is read straight after the call, with no frame between, so a check that had
    // wrongly begun would still show as UpdateChecking.
    app->check_for_updates();
    check(app->update_check.state != UpdateChecking, "no update check during a download");
    pump_two_frames(*app);
    picture("19c-Play-update-download.png");
    // The gate makes this repeatable: however many frames the picture took, only the first piece
    // of 16384 bytes has arrived, a part of a whole executable, so the fraction lies above 0 and
    // below 1.
    const float progress = app->update_download.progress();
    check(app->update_progress == UpdateDownloading && progress > 0.0f && progress < 1.0f,
          "the download's progress is between 0 and 1");
    check(app->update_download.bytes_done() == 16384,
          "the download holds at its gate after its first piece, however long the walk took to see it");

    // Nothing is pumped between the key and the checks, so the download must be stopped and its
    // file removed by the time press_key returns. Escape must cancel only the download, hence the
    // look at quit.
    press_key(window, *app, SDL_SCANCODE_ESCAPE);
    check(app->update_progress == UpdateIdle && no_prompt() && !name_taken(download) && image_unchanged() &&
              !app->quit,
          "Cancel (Escape): the download stopped and removed, the prompt closed, the install unchanged");
    // The variable goes first, so that later downloads have no gate; the empty file then opens
    // this one for a child that may still be waiting at it.
    SDL_UnsetEnvironmentVariable(env, "WQX_SELFTEST_CURL_GATE");
    write_fixture_file(gate, "");
    app->page = System;
    pump_three_frames(*app);
    scroll_down(window, *app);
    picture("19e-System-update-now.png");
    app.reset();
}

void UpdateFlowWalk::wrong_and_missing_digest() {
    // Replaces the "slow:" value of the scene before, so this download runs through without a
    // hold.
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "WQX_SELFTEST_CURL_DOWNLOAD", new_image.c_str(), true);
    // A digest in the usual form lets the download start and be refused only at its end. The null
    // further down is refused before any download.
    release(new_image, "\"sha256:" + std::string(64, '0') + "\"");
    new_app_on_play(options);
    app->answer_update_prompt(0);
    wait_for_update_end();
    check(app->update_progress == UpdateFinished && contains(app->update_message, "did not pass its check") &&
              app->prompt_shown && image_unchanged() && !name_taken(download) && !app->quit,
          "a wrong digest: nothing applied, the download removed, the message shown: " + app->update_message);
    picture("19d-Play-update-failed.png");
    // Emptied first, so that the single entry expected below can only come from this answer.
    opened.clear();
    app->answer_update_prompt(1);
    pump_three_frames(*app);
    check(!app->prompt_shown && app->update_progress == UpdateIdle && opened.size() == 1,
          "after a failure, Release page still opens the release's page");
    app.reset();

    release(new_image, "null");
    new_app_on_play(options);
    app->answer_update_prompt(0);
    // There is no wait before this check: without a digest the App has to reach UpdateFinished
    // within the answer itself.
    check(app->update_progress == UpdateFinished && contains(app->update_message, "no SHA-256") &&
              !name_taken(download) && image_unchanged(),
          "a package without a digest: nothing downloaded or applied: " + app->update_message);
    press_key(window, *app, SDL_SCANCODE_ESCAPE);
    check(!app->prompt_shown && app->update_progress == UpdateIdle, "Escape is Close");
    app.reset();
}

void UpdateFlowWalk::appimage_update() {
    SDL_Environment* env = SDL_GetEnvironment();
    release(new_image, sha256_digest_json(new_image));
    // The new image, started by the App, is then one of the update's children.
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME", "update", true);
    const std::string record = in_dir("appimage-relaunched.txt");
    AppOptions relaunch = options;
    relaunch.launcher_args = {"relaunched", record};
    new_app_on_play(relaunch);
    // Press and release get a frame each, so the App sees the key go down before it comes up. The
    // check after them accepts any state but idle, since the update may already have moved on.
    push_key_down(window, SDL_SCANCODE_RETURN, SDL_KMOD_NONE);
    pump_one_frame(*app);
    push_key_up(window, SDL_SCANCODE_RETURN, SDL_KMOD_NONE);
    pump_one_frame(*app);
    check(app->update_progress != UpdateIdle, "Enter is Update now (the default button)");
    wait_for_update_end();
    check(app->quit && read_text_file(image).ends_with(kNewBuildMarker) && !name_taken(download),
          "the AppImage updated: the new image in place, the download gone, the launcher quits: " +
              app->update_message);
    app.reset();
    const std::string text = wait_for_record(record, 400);
    check(contains(text, "relaunched"), "the new AppImage was started with the arguments: " + text);

    SDL_UnsetEnvironmentVariable(env, "APPIMAGE");
    AppOptions relaunched = options;
    // The reply still offers 0.5.0, so an App of that same version has to find itself up to date.
    relaunched.version = "0.5.0";
    new_app_on_play(relaunched);
    check(app->update_check.state == UpdateUpToDate && !app->prompt_open,
          "the relaunched launcher (stamp 0.5.0) is not prompted again: " +
              update_check_status_text(app->update_check));
    app.reset();
}

void UpdateFlowWalk::folder_update() {
    const std::string install = in_dir("install");
    const std::string package = in_dir("package");
    const std::string name = "wqx-0.5.0-windows-x86_64";
    const std::string folder = path_join(package, name);
    const std::string zip = in_dir("release.zip");
    const auto in_install = [&install](const char* file) { return path_join(install, file); };
    make_dirs(install);
    make_dirs(folder);
    write_fixture_file(in_install("wqx"), "old game");
    // The package has no notes.txt, so this file shows whether the update leaves alone what the
    // release does not contain.
    write_fixture_file(in_install("notes.txt"), "the user's notes");
    write_fixture_file(path_join(folder, "wqx"), "new game");
    write_fixture_file(path_join(folder, "README.txt"), "new readme");
    const std::string tar = selftest_tar();
    // The order within the condition matters: the marked launcher must be in the package folder
    // before make_release_zip packs it.
    check(install_launcher_copy(in_install("wqx-launcher"), "") &&
              install_launcher_copy(path_join(folder, "wqx-launcher"), kNewBuildMarker) &&
              make_release_zip(tar, package, name, zip),
          "the fake Windows folder and the release's zip, made with " + tar);

    release(zip, sha256_digest_json(zip));
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "WQX_SELFTEST_CURL_DOWNLOAD", zip.c_str(), true);
    const std::string record = in_dir("folder-relaunched.txt");
    AppOptions windows = options;
    // install and tar are captured by copy, so the function does not depend on this scene's
    // variables wherever the App keeps it.
    windows.update_system = [install, tar] {
        UpdateSystem system;
        system.kind = 2;
        system.base_dir = install;
        system.tar = tar;
        return system;
    };
    windows.launcher_args = {"relaunched", record};
    new_app_on_play(windows);
    check(app->can_update_itself() && app->update_plan.kind == 2,
          "a Windows folder: Update now offered: " + app->update_blocker());

    app->answer_update_prompt(0);
    wait_for_update_end();
    // The download and staging paths are read from the App's own plan, so these checks must come
    // before the reset.
    check(app->quit && read_text_file(in_install("wqx-launcher")).ends_with(kNewBuildMarker) &&
              read_text_file(in_install("wqx")) == "new game" &&
              read_text_file(in_install("notes.txt")) == "the user's notes" && !is_file(app->update_plan.download) &&
              !is_dir(app->update_plan.staging),
          "the folder updated: the new launcher and game, the user's file kept, no download, no staging: " +
              app->update_message);
    app.reset();
    // The child runs its start-up clean-up before it looks for the .old file, so "old gone"
    // describes the folder after that clean-up.
    const std::string text = wait_for_record(record, 600);
    check(contains(text, "relaunched") && contains(text, "old gone"),
          "the folder's new launcher was started and removed the .old: " + text);
}

}  // namespace

void test_update_flow(SDL_Window* window, const std::string& work) {
    const std::string dir = path_join(work, "update-flow");
    const std::string settings = path_join(dir, "settings");
    UpdateFlowWalk walk{window,
                        dir,
                        path_join(work, "screens"),
                        settings,
                        path_join(dir, "images/Game-0.4.1-x86_64.AppImage"),
                        path_join(dir, "new.AppImage"),
                        path_join(settings, "wqx-update.AppImage"),
                        path_join(dir, "release.json"),
                        {},
                        {},
                        {},
                        nullptr};
    make_dirs(path_join(dir, "images"));
    make_dirs(walk.screens);
    check(install_launcher_copy(walk.image, "") && install_launcher_copy(walk.new_image, kNewBuildMarker),
          "the fake AppImage install and the release's image (copies of this executable)");
    // Read after the copy is made and before the first scene, as image_unchanged() compares with
    // this content.
    walk.image_before = read_text_file(walk.image);
    walk.options = start_update_walk(&walk.opened, walk.reply);
    SDL_Environment* env = SDL_GetEnvironment();
    walk.cannot_update();
    walk.download_and_cancel();
    walk.wrong_and_missing_digest();
    walk.appimage_update();
    walk.folder_update();
    SDL_UnsetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME");
    SDL_UnsetEnvironmentVariable(env, "WQX_SELFTEST_CURL_DOWNLOAD");
    // Leaves the update check with an offline reply, so an App made after this walk is not offered
    // its release.
    SDL_SetEnvironmentVariable(env, "WQX_SELFTEST_CURL_REPLY", "offline", true);
}

}  // namespace ferrolin
