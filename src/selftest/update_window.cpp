// The "Update available" prompt and the System page's Updates section on the
// real window, against the stand-in curl's release answers: the check at
// start, the prompt's answers and what they remember, the setting and the
// option that turn the check off, the prompt held back while the game runs,
// and the failures of the check.
#include <SDL3/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"
#include "update/release_check.h"

namespace ferrolin {

// The returned options keep the pointer to opened, so the vector must stay in place for as long as
// an App uses them. Addresses are collected there and no browser is started.
AppOptions start_update_walk(std::vector<std::string>* opened, const std::string& reply) {
    AppOptions options;
    options.release_repo = "owner/game";
    options.version = "0.4.1";
    options.echo_game_output = false;
    options.open_url = [opened](const std::string& address) { opened->push_back(address); };
    SDL_Environment* env = SDL_GetEnvironment();
    // This executable plays curl, and the second variable tells it which file to answer from. Both
    // must be set before an App starts its check.
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_CURL", launcher_exe_path().c_str(), true);
    SDL_SetEnvironmentVariable(env, "WQX_SELFTEST_CURL_REPLY", reply.c_str(), true);
    return options;
}

// Also returns at once when no check was started, so it cannot show that none was; callers look at
// the state themselves. The extra frames give the window time to react to the result.
void wait_for_update_check(App& app) {
    pump_until(app, 4000, 5, [&app] { return app.update_check.state != UpdateChecking; });
    pump_three_frames(app);
}

namespace {

// One App after another over the same settings folder, as a player's
// launcher starts again and again.
struct UpdateWindowWalk {
    // Borrowed from the caller and handed to each App in turn.
    SDL_Window* window;
    std::string dir;
    std::string screens;
    std::string reply;
    // The options hold a pointer to this vector, so the walk must not be moved or copied once they
    // are made.
    std::vector<std::string> opened;
    AppOptions options;
    std::unique_ptr<App> app;

    void new_app(const AppOptions& chosen) {
        // The old App has to be gone before the next is built. Assigning the new one directly
        // would build it first, with two of them on one window and one settings folder for a
        // moment.
        app.reset();
        app = std::make_unique<App>(window, SDL_GetRenderer(window), SettingsDir{dir, 0, ""}, chosen);
    }
    void new_app() { new_app(options); }
    void open_on_play() { wait_for_update_check_on_play(*app); }
    std::string status() const { return update_check_status_text(app->update_check); }
    // Both flags matter: a prompt can be open without being shown, as it is while the game runs.
    bool no_prompt() const { return !app->prompt_open && !app->prompt_shown; }
    void picture(const char* name) { take_picture(*app, screens, name); }
    void system_picture(const char* name) {
        app->page = System;
        pump_three_frames(*app);
        scroll_down(window, *app);
        picture(name);
    }

    void prompt_and_answers();
    void setting_and_option();
    void game_holds_prompt();
    void check_failures();
};

// Goes through the answers in an order that uses what each leaves in the settings folder: Later
// must leave nothing, and the skipped v0.5.0 must silence that release but not 0.6.0.
void UpdateWindowWalk::prompt_and_answers() {
    write_fixture_file(reply, release_json_fixture("0.5.0"));
    new_app();
    // Looked at before any frame is pumped, so the check was started by building the App.
    check(app->update_check.state == UpdateChecking, "the update check starts with the launcher");

    open_on_play();
    check(app->update_check.state == UpdateNewer && app->prompt_open && app->prompt_shown,
          "a newer release: the prompt over the Play screen: " + status());
    picture("17-Play-update.png");

    press_key(window, *app, SDL_SCANCODE_ESCAPE);
    check(no_prompt() && app->settings->settings.launcher.updates.skipped.empty(),
          "Escape is Later: the prompt closes, nothing is written");
    system_picture("18-System-update.png");
    check(opened.empty(), "no page opened by itself");

    new_app();
    open_on_play();
    check(app->prompt_shown, "Later is not remembered: the next start prompts again");

    // Answers go by number: 1 is the release page and, further down, 3 is skipping this version.
    app->answer_update_prompt(1);
    pump_three_frames(*app);
    const std::string page = std::string("https://") + kReleaseWebHost + "/owner/game/releases/tag/v0.5.0";
    // Compares the whole list, so a second address opened at any point since the walk began would
    // fail it too.
    check(!app->prompt_shown && opened == std::vector<std::string>{page}, "Release page opens the release's page");

    new_app();
    open_on_play();
    app->answer_update_prompt(3);
    pump_three_frames(*app);
    // The skipped version is read from the file on disk, so the App is shut down first.
    app->shutdown();
    const std::string skipped = stored_skipped_release(dir);
    check(!app->prompt_shown && skipped == "v0.5.0", "Skip this version writes launcher.updates.skipped: " + skipped);

    new_app();
    open_on_play();
    // Skipping silences the prompt only; the newer release is still found and reported.
    check(app->update_check.state == UpdateNewer && no_prompt(), "a skipped release is not offered again");

    // The App goes before its answer file changes, so only the next start sees 0.6.0.
    app.reset();
    write_fixture_file(reply, release_json_fixture("0.6.0"));
    new_app();
    open_on_play();
    check(app->prompt_shown, "a release newer than the skipped one is offered");
    app->answer_update_prompt(2);
    pump_two_frames(*app);
    app.reset();
}

void UpdateWindowWalk::setting_and_option() {
    // No App is alive here, so nothing can write over the settings this changes on disk.
    SettingsFile file;
    file.load(dir);
    file.settings.launcher.updates.check = false;
    std::string error;
    bool saved = file.save(&error);
    check(saved, "turning the check off: " + error);

    new_app();
    // No check is expected, so there is nothing to wait for. A few frames on the page where the
    // prompt would appear have to do.
    app->page = Play;
    pump_three_frames(*app);
    check(app->update_check.state == UpdateNotChecked && !app->prompt_open, "the setting off: no check at start");
    app->check_for_updates();
    check(app->update_check.state == UpdateChecking, "Check now starts a check with the setting off");
    wait_for_update_check(*app);
    // The answer is 0.6.0 and the skipped release v0.5.0, so it is not the skip that keeps the
    // prompt away.
    check(app->update_check.state == UpdateNewer && !app->prompt_open,
          "Check now reports the release without a prompt: " + status());
    system_picture("18b-System-update-off.png");

    // Changed in the running App too, so that whatever it saves while shutting down agrees with
    // what is written to the file below.
    app->settings->settings.launcher.updates.check = true;
    app->settings->settings.launcher.updates.skipped.clear();
    app->shutdown();
    app.reset();
    SettingsFile again;
    again.load(dir);
    again.settings.launcher.updates.check = true;
    again.settings.launcher.updates.skipped.clear();
    error.clear();
    saved = again.save(&error);
    check(saved, "the check back on: " + error);

    // The setting is on again by now, which leaves the option as the only thing that can stop the
    // check.
    AppOptions no_check = options;
    no_check.check_updates = false;
    new_app(no_check);
    pump_three_frames(*app);
    check(app->update_check.state == UpdateNotChecked, "--no-update-check: no check at start");
    app.reset();
}

void UpdateWindowWalk::game_holds_prompt() {
    AppOptions with_game = options;
    with_game.game = launcher_exe_path();
    SDL_Environment* env = SDL_GetEnvironment();
    // Set before play, as the game process takes it from the environment. With it this executable
    // stays up for a while and then ends by itself.
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME", "wait", true);
    new_app(with_game);
    app->page = Play;
    app->play();
    check(app->game.process != nullptr, "the stand-in game runs: " + app->run_message);

    wait_for_update_check(*app);
    // The hidden window draws nothing, so only a picture frame, which is
    // drawn all the same, can show a prompt that opened anyway.
    picture("17b-Play-update-game-running.png");
    // The game must still be running at this point, or the check would prove nothing. The prompt
    // is open, so it is due, and only its showing is held back.
    check(app->game.process && app->prompt_open && !app->prompt_shown, "no prompt while the game runs");

    pump_until(*app, 4000, 5, [this] { return app->game.process == nullptr; });
    pump_three_frames(*app);
    check(app->prompt_shown, "the prompt once the game has ended");
    // Removed so that it does not reach processes started later in the walk.
    SDL_UnsetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_GAME");
    app.reset();
}

// Each case starts an App of its own and changes one thing: the curl, the answer, the version or
// the repository. What a case changes in the environment or the answer file is put right before
// the next one relies on it.
void UpdateWindowWalk::check_failures() {
    SDL_Environment* env = SDL_GetEnvironment();
    const std::string files = path_dir(reply);
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_CURL", path_join(files, "no-such-curl").c_str(), true);
    new_app();
    open_on_play();
    // With no answer there is no tag to link to, so the address is the general releases/latest and
    // not releases/tag/ with a version.
    const std::string latest = std::string("https://") + kReleaseWebHost + "/owner/game/releases/latest";
    check(app->update_check.state == UpdateCurlMissing && !app->prompt_open &&
              contains(status(), "curl was not found") && release_page_url(app->update_check) == latest,
          "curl missing: reported, the releases page offered: " + status());
    system_picture("18c-System-update-no-curl.png");
    app.reset();
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_CURL", launcher_exe_path().c_str(), true);

    // The cut leaves the JSON unfinished. This needs a fixture longer than 300 characters, since a
    // shorter one would pass through whole and count as a good answer.
    write_fixture_file(reply, release_json_fixture("0.6.0").substr(0, 300));
    new_app();
    open_on_play();
    check(app->update_check.state == UpdateFailed && !app->prompt_open,
          "a malformed answer: the check failed: " + status());
    app.reset();

    write_fixture_file(reply, release_json_fixture("0.6.0"));
    AppOptions development = options;
    // Not a version number, so there is nothing to compare with 0.6.0. The release is reported,
    // but not offered as newer.
    development.version = "dev-abc1234";
    new_app(development);
    open_on_play();
    check(app->update_check.state == UpdateDevelopment && !app->prompt_open &&
              contains(status(), "development build"),
          "a development build: the latest reported, no prompt: " + status());
    app.reset();

    AppOptions no_repo = options;
    // An empty repository leaves the check without an address to ask. The App must take that
    // quietly, with no check, no prompt and no error in the status bar.
    no_repo.release_repo.clear();
    new_app(no_repo);
    app->page = System;
    pump_three_frames(*app);
    scroll_down(window, *app);
    check(app->update_check.slug.empty() && app->update_check.state == UpdateNotChecked && !app->prompt_open,
          "no repository: no update check");
    picture("18d-System-no-repo.png");
    check(app->status_text().empty(), "no error in the status bar: " + app->status_text());
    app.reset();
}

}  // namespace

void test_update_window(SDL_Window* window, const std::string& work) {
    // The values follow the order of the members. The reply path and the options are filled in
    // below, as they need the folders and the address of walk.opened.
    UpdateWindowWalk walk{window, path_join(work, "updates-ui"), path_join(work, "screens"), {}, {}, {}, nullptr};
    const std::string files = path_join(work, "updates-files");
    make_dirs(files);
    make_dirs(walk.screens);
    walk.reply = path_join(files, "release.json");
    walk.options = start_update_walk(&walk.opened, walk.reply);
    // The four parts depend on this order. The first ends with v0.5.0 skipped and 0.6.0 as the
    // answer; the second clears the skip and leaves the check on; the third needs both for its
    // prompt; the last replaces the answer file.
    walk.prompt_and_answers();
    walk.setting_and_option();
    walk.game_holds_prompt();
    walk.check_failures();
    // Stops later Apps from being answered out of this walk's release file.
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "WQX_SELFTEST_CURL_REPLY", "offline", true);
}

}  // namespace ferrolin
