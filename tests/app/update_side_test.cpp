// The App's update side on the real window: when the "Update available"
// prompt opens, its answers and keys, Update now from the download to the
// relaunch, and the System page's Updates section. The release answer comes
// from a stand-in curl; the download goes through the real curl to a local
// HTTP server.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls_page.h"
#include "app/disc.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "known_disc.h"
#include "http_server.h"
#include "launcher_run.h"
#include "stderr_capture.h"
#include "test_util.h"
#include "update/download_lock.h"
#include "update/update_plan.h"

namespace ferrolin {
namespace {

using test::HttpServer;
using test::SdlEnv;
using test::StderrCapture;
using test::TempDir;

const std::string kOldImage = "#!/bin/sh\necho old build\n";

// A bound for a check, a download or a started program that only a fault
// reaches: a loaded machine is slow, never this slow.
constexpr Uint64 kLimitMs = 60000;

class UpdateSideTest : public test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        make_dirs(files / "images");
        test::write_script(image, kOldImage.substr(10));
        server.route("/package", {200, package});
        server.route("/slow", {200, package, -1, 16384, 25});
    }

    // The release service's answer for v<version>, whose package lies at
    // address; digest is JSON text (a quoted digest or null).
    void publish(const std::string& version, const std::string& digest, int64_t size,
                 const std::string& address = download_url("/package")) {
        test::write_text(files / "release.json",
                         "{\"tag_name\": \"v" + version + "\", \"name\": \"Quillmoor " + version +
                             "\", \"html_url\": \"https://example.org/owner/game/releases/tag/v" + version +
                             "\", \"assets\": [{\"name\": \"wqx-" + version + "-x86_64.AppImage\", \"size\": " +
                             std::to_string(size) + ", \"digest\": " + digest +
                             ", \"browser_download_url\": \"" + address + "\"}]}");
    }
    // The launcher downloads only from https addresses: the wrapper curl
    // below takes this host's to the local server.
    static std::string download_url(const std::string& route) { return "https://downloads.test" + route; }
    void publish_package(const std::string& route = "/package") {
        publish("0.5.0", "\"sha256:" + test::sha256_of(package) + "\"", static_cast<int64_t>(package.size()),
                download_url(route));
    }

    AppOptions options() {
        AppOptions o;
        o.release_repo = "owner/game";
        o.version = "0.4.1";
        o.echo_game_output = false;
        o.open_url = [this](const std::string& address) { opened.push_back(address); };
        return o;
    }
    // Frames, one after another, until done says yes; false after limit_ms.
    bool frames_until(const std::function<bool()>& done, Uint64 limit_ms = kLimitMs) {
        return test::wait_until(
            [&] {
                app->frame();
                return done();
            },
            limit_ms);
    }
    bool until_check_judged() {
        return frames_until([&] { return app->update_check.state != UpdateChecking; });
    }
    // A new App shown on page once its release check has been judged.
    App& launch(const AppOptions& o, int32_t on_page = Play) {
        App& a = start_in(dir, o);
        a.page = on_page;
        EXPECT_TRUE(until_check_judged());
        frames(3);
        return a;
    }
    App& launch() { return launch(options()); }
    // Frames until Update now has ended, one way or the other.
    void until_update_ends() {
        EXPECT_TRUE(frames_until(
            [&] { return app->update_progress != UpdateDownloading && app->update_progress != UpdateInstalling; }));
    }
    // Frames until the prompt's window has just appeared.
    void until_prompt_appears() {
        ASSERT_TRUE(frames_until([&] { return app->prompt_shown; }));
    }
    std::string download() const { return dir / "wqx-update.AppImage"; }
    ImGuiID prompt_item(const char* label) { return test::gui_item("Update available", {label}); }
    void expect_image(const std::string& content) { EXPECT_EQ(test::read_text(image), content); }

    TempDir files;
    const std::string image = files / "images/Game.AppImage";
    // The new release: a program that notes the arguments it was started with.
    const std::string package = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + files / "marker" + "'\nexit 0\n#" +
                                std::string(1 << 20, 'x') + "\n";
    HttpServer server;
    std::vector<std::string> opened;
    // The release check's request is answered from release.json, once no
    // file "hold" holds it back; anything else (the download) notes that it
    // started, waits while a file "hold-download" is there, and goes to the
    // real curl, with download_url's host turned into the local server.
    SdlEnv curl{"WQX_LAUNCHER_FAKE_CURL",
                test::write_script(files / "curl",
                                   "for a in \"$@\"; do case \"$a\" in https://*/releases/latest)\n"
                                   "  n=0; while [ -e '" + files / "hold" + "' ] && [ $n -lt 6000 ]; do sleep 0.01; "
                                   "n=$((n+1)); done\n"
                                   "  cat '" + files / "release.json" + "'; printf '\\n@ferrolin-http-code 200\\n'; "
                                   "exit 0;; esac; done\n"
                                   ": > '" + files / "download-started" + "'\n"
                                   "n=0; while [ -e '" + files / "hold-download" + "' ] && [ $n -lt 6000 ]; do "
                                   "sleep 0.01; n=$((n+1)); done\n"
                                   "n=$#; for a in \"$@\"; do case \"$a\" in " + download_url("/") + "*) a='" +
                                       server.url("/") + "'\"${a#" + download_url("/") +
                                       "}\";; esac; set -- \"$@\" \"$a\"; done; shift $n\nexec '" +
                                       path_search("curl", SDL_getenv("PATH") ? SDL_getenv("PATH") : "") +
                                       "' \"$@\"\n")};
    SdlEnv appimage{"APPIMAGE", image};
    SdlEnv no_game{"WQX_GAME", std::nullopt};
};

TEST_F(UpdateSideTest, SkippedReleaseIsNotOfferedAgainButANewerOneIs) {
    struct Case {
        const char* skipped;
        const char* version;
        bool offered;
    };
    const Case cases[] = {
        {"", "0.5.0", true},
        {"v0.5.0", "0.5.0", false},
        {"v0.5.0", "0.5.1", true},
        {"0.6.0", "0.5.1", false},
        {"later", "0.5.0", true},  // a word never stops the offer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skipped) + " against " + c.version);
        test::write_text(dir / "settings.json",
                         std::string("{\"schema\": 1, \"launcher\": {\"updates\": {\"skipped\": \"") + c.skipped +
                             "\"}}}");
        publish(c.version, "null", 100);
        launch();
        EXPECT_EQ(app->update_check.state, UpdateNewer) << app->update_check.error;
        EXPECT_EQ(app->prompt_open, c.offered);
        EXPECT_EQ(app->prompt_shown, c.offered);
    }
}

TEST_F(UpdateSideTest, PromptWaitsForThePlayPage) {
    publish_package();
    launch(options(), Disc);
    EXPECT_TRUE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown) << "not over the Disc page";
    app->page = System;
    frames(3);
    EXPECT_FALSE(app->prompt_shown);
    app->page = Play;
    frames(2);
    EXPECT_TRUE(app->prompt_shown);
    EXPECT_TRUE(shows("Quillmoor 0.5.0 is available (you have 0.4.1)."));
}

TEST_F(UpdateSideTest, PromptWaitsForTheGameToEnd) {
    publish_package();
    const std::string go = files / "go";
    AppOptions o = options();
    o.game = test::write_script(files / "wqx", "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                                               "n=0; while [ ! -e '" + go +
                                                   "' ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n");
    start_in(dir, o);
    app->page = Play;
    app->play();
    ASSERT_NE(app->game.process, nullptr) << app->run_message;
    ASSERT_TRUE(until_check_judged());
    frames(3);
    EXPECT_TRUE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown) << "not while the game runs";
    picture();  // a picture draws the hidden window
    EXPECT_FALSE(app->prompt_shown) << "not even on a picture of the hidden window";
    app->answer_update_prompt(0);
    EXPECT_EQ(app->update_progress, UpdateIdle) << "no Update now while the game runs";

    test::write_text(go, "");
    ASSERT_TRUE(frames_until([&] { return !app->game.process; }));
    frames(3);
    EXPECT_TRUE(app->prompt_shown) << "the prompt once the game has ended";
}

TEST_F(UpdateSideTest, PromptWaitsForTheInputPrompt) {
    // Update now answered at start while the player binds a key: the download
    // runs, and its prompt waits until the key is bound or the binding dropped.
    publish_package("/slow");
    AppOptions o = options();
    o.update_now = true;
    start_in(dir, o);
    app->page = Controls;
    frames(2);
    begin_input_capture(app->screens, 0, "up");
    ASSERT_TRUE(until_check_judged());
    frames(3);
    EXPECT_EQ(app->update_progress, UpdateDownloading);
    EXPECT_TRUE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown) << "not over \"Press an input\"";
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);  // drops the binding
    frames(2);
    EXPECT_FALSE(app->screens.capture.active);
    EXPECT_TRUE(app->prompt_shown) << "a download's prompt opens on any page";
    EXPECT_EQ(app->update_progress, UpdateDownloading) << "the Escape went to the input prompt only";
    app->answer_update_prompt(2);
    EXPECT_FALSE(test::exists(download()));
}

TEST_F(UpdateSideTest, LaterHoldsUntilTheNextStart) {
    publish_package();
    launch();
    ASSERT_TRUE(app->prompt_shown);
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(app->page, Play) << "no page turns behind the prompt";
    app->answer_update_prompt(2);
    frames(2);
    EXPECT_FALSE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown);
    app->page = Disc;
    frames(2);
    app->page = Play;
    frames(2);
    EXPECT_FALSE(app->prompt_shown) << "Later is not undone by coming back to Play";
    EXPECT_EQ(saved_at({"launcher", "updates", "skipped"}), "(absent)");
    EXPECT_TRUE(opened.empty());

    launch();
    EXPECT_TRUE(app->prompt_shown) << "the next start offers it again";
}

TEST_F(UpdateSideTest, ReleasePageAndSkip) {
    publish_package();
    launch();
    app->answer_update_prompt(1);
    frames(2);
    EXPECT_FALSE(app->prompt_shown);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/owner/game/releases/tag/v0.5.0"});

    launch();
    app->answer_update_prompt(3);
    frames(2);
    EXPECT_FALSE(app->prompt_shown);
    EXPECT_EQ(saved_at({"launcher", "updates", "skipped"}), "\"v0.5.0\"");
    launch();
    EXPECT_EQ(app->update_check.state, UpdateNewer);
    EXPECT_FALSE(app->prompt_open) << "the skipped release is not offered";
}

TEST_F(UpdateSideTest, CheckNowNeverOpensThePrompt) {
    test::write_text(dir / "settings.json", "{\"schema\": 1, \"launcher\": {\"updates\": {\"check\": false}}}");
    publish_package();
    launch(options(), System);
    EXPECT_EQ(app->update_check.state, UpdateNotChecked) << "the setting is off";
    ASSERT_TRUE(click("page", {"Check now"}));
    ASSERT_TRUE(until_check_judged());
    app->page = Play;
    frames(3);
    EXPECT_EQ(app->update_check.state, UpdateNewer);
    EXPECT_FALSE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown);
    app->page = System;
    const std::string text = frame_text();
    EXPECT_NE(text.find("0.5.0 is available (you have 0.4.1) (at "), std::string::npos) << text;
    ImRect rect;
    EXPECT_TRUE(locate("page", {"Update now"}, rect)) << "Update now is offered in the section";
}

// The start-up check found a release while the Disc page was shown; the
// player then checks again on the System page before going to Play. The
// offer waits while that check runs and then shows only what it found.
TEST_F(UpdateSideTest, AnOfferWaitingForPlayFollowsTheLatestCheck) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string offer;  // empty: no prompt
    };
    const Case cases[] = {
        {"the check fails", [&] { test::write_text(files / "release.json", "<html>"); }, ""},
        {"nothing newer", [&] { publish("0.4.0", "null", 100); }, ""},
        {"a newer release still", [&] { publish("0.5.1", "null", 100); },
         "Quillmoor 0.5.1 is available (you have 0.4.1)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        publish_package();
        launch(options(), Disc);
        ASSERT_EQ(app->update_check.state, UpdateNewer);
        EXPECT_TRUE(app->prompt_open);
        app->page = System;
        frames(2);
        test::write_text(files / "hold", "");
        c.arrange();
        ASSERT_TRUE(click("page", {"Check now"}));
        app->page = Play;
        frames(3);
        EXPECT_EQ(app->update_check.state, UpdateChecking);
        EXPECT_FALSE(app->prompt_shown) << "no earlier offer while a check runs";
        SDL_RemovePath((files / "hold").c_str());
        ASSERT_TRUE(until_check_judged());
        frames(3);
        EXPECT_EQ(app->prompt_shown, !c.offer.empty());
        if (!c.offer.empty()) {
            EXPECT_TRUE(shows(c.offer));
            EXPECT_TRUE(
                shows_wrapped("Update now downloads wqx-0.5.1-x86_64.AppImage, checks it and restarts the launcher."));
        } else {
            EXPECT_FALSE(app->prompt_open);
        }
    }
}

TEST_F(UpdateSideTest, NoCheckWithoutARepositoryOrWhenTurnedOff) {
    AppOptions none = options();
    none.release_repo = "";
    start_in(dir, none);
    app->page = System;
    EXPECT_EQ(app->update_check.state, UpdateNotChecked);
    // The fixture's APPIMAGE would give an AppImage plan: none was made,
    // not even a refusing one.
    EXPECT_EQ(app->update_plan.kind, 0) << "no plan either";
    EXPECT_EQ(app->update_plan.target, "");
    EXPECT_EQ(app->update_plan.reason, "");
    EXPECT_FALSE(shows("Check for updates when the launcher starts")) << "no Updates section";

    AppOptions off = options();
    off.check_updates = false;  // --no-update-check
    start_in(dir, off);
    EXPECT_EQ(app->update_check.state, UpdateNotChecked);
    EXPECT_EQ(app->update_plan.kind, 1) << "the plan is made all the same";
}

TEST_F(UpdateSideTest, UpdateNowFromTheStart) {
    struct Case {
        const char* name;
        bool digest;
        bool appimage;
        UpdateProgress progress;  // right after the check's result
        const char* shown;
    };
    const Case cases[] = {
        {"answered", true, true, UpdateDownloading, "Downloading wqx-0.5.0-x86_64.AppImage"},
        {"a blocker: the offer", true, false, UpdateIdle,
         "This build cannot update itself. This launcher does not run from an AppImage"},
        {"no digest: the refusal", false, true, UpdateFinished,
         "GitHub gives no SHA-256 digest for wqx-0.5.0-x86_64.AppImage, so a download could not be verified: "
         "nothing was downloaded or changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.digest)
            publish_package("/slow");
        else
            publish("0.5.0", "null", static_cast<int64_t>(package.size()), download_url("/slow"));
        SdlEnv image_env("APPIMAGE", c.appimage ? std::optional<std::string>(image) : std::nullopt);
        AppOptions o = options();
        o.update_now = true;
        StderrCapture log;
        start_in(dir, o);
        app->page = Play;
        ASSERT_TRUE(until_check_judged());
        EXPECT_EQ(app->update_progress, c.progress);
        EXPECT_TRUE(shows_wrapped(c.shown));
        EXPECT_TRUE(app->prompt_shown);
        app->answer_update_prompt(2);
        const std::string said = log.finish();
        EXPECT_EQ(said.find("launcher: update: Update now, answered by WQX_LAUNCHER_UPDATE_NOW\n") !=
                      std::string::npos,
                  c.appimage)
            << said;
        expect_image(kOldImage);
    }
}

TEST_F(UpdateSideTest, EnterIsUpdateNowAndTheLauncherRelaunches) {
    publish_package();
    test::write_text(dir / "settings.json", "{\"schema\": 1}");
    AppOptions o = options();
    o.launcher_args = {"--game", "my game"};
    StderrCapture log;
    start_in(dir, o);
    app->page = Play;
    until_prompt_appears();
    app->settings->settings.audio.mute = true;  // a change not saved yet
    app->screens.dirty = true;
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_NE(app->update_progress, UpdateIdle) << "the first Enter is Update now";

    std::string last_text;
    ASSERT_TRUE(test::wait_until(
        [&] {
            last_text = frame_text();
            return app->update_progress != UpdateDownloading;
        },
        kLimitMs));
    EXPECT_EQ(app->update_progress, UpdateInstalling);
    EXPECT_NE(last_text.find("Checking the download and installing it..."), std::string::npos) << last_text;
    EXPECT_FALSE(app->quit);
    expect_image(kOldImage);
    frames(1);
    EXPECT_TRUE(app->quit) << app->update_message;
    EXPECT_EQ(app->update_progress, UpdateIdle);
    EXPECT_FALSE(app->prompt_open);
    expect_image(package);
    EXPECT_FALSE(test::exists(download()));
    EXPECT_EQ(saved_at({"audio", "mute"}), "true") << "saved before the installation";
    EXPECT_TRUE(
        test::wait_until([&] { return test::read_text(files / "marker") == "--game\nmy game\n"; }, kLimitMs))
        << test::read_text(files / "marker");
    const std::string said = log.finish();
    for (const std::string& line :
         {std::string("launcher: update prompt: Quillmoor 0.5.0 is available (you have 0.4.1)\n"),
          "launcher: update: downloading " + download_url("/package") + " (" + std::to_string(package.size()) +
              " bytes) to " + download() + "\n",
          "launcher: update: downloaded " + std::to_string(package.size()) + " bytes\n",
          "launcher: update: " + download() + " matches the release's SHA-256\n",
          "launcher: update: the AppImage " + image + " was replaced; the new launcher was started\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\nin:\n" << said;
}

TEST_F(UpdateSideTest, EscapeOnTheFirstPressIsLater) {
    publish_package();
    start_in(dir, options());
    app->page = Play;
    until_prompt_appears();
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown);
    EXPECT_TRUE(app->settings->settings.launcher.updates.skipped.empty());
    EXPECT_TRUE(opened.empty());
}

TEST_F(UpdateSideTest, CancelWithEscapeMidDownload) {
    publish_package("/slow");
    launch();
    ASSERT_TRUE(app->prompt_shown);
    app->answer_update_prompt(0);
    ASSERT_EQ(app->update_progress, UpdateDownloading);
    app->check_for_updates();
    EXPECT_NE(app->update_check.state, UpdateChecking) << "no check during a download";
    ASSERT_TRUE(frames_until([&] { return app->update_download.progress() > 0.1f; }));
    app->answer_update_prompt(0);
    EXPECT_EQ(app->update_progress, UpdateDownloading) << "Update now again does nothing";
    EXPECT_EQ(app->wait_ms(), 100u) << "the loop polls a download often";
    const std::string text = frame_text();
    EXPECT_NE(text.find(" of 1.0 MB"), std::string::npos) << text;
    StderrCapture log;
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app->update_progress, UpdateIdle);
    EXPECT_FALSE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown);
    EXPECT_FALSE(app->quit);
    EXPECT_FALSE(test::exists(download()));
    expect_image(kOldImage);
    EXPECT_NE(log.finish().find("launcher: update: the download was cancelled\n"), std::string::npos);
    EXPECT_EQ(app->wait_ms(), 250u);
}

// Escape while the download waits for another's lock cancels it as it does a
// running download; the other's file, never counted as this one's, is left
// as it was.
TEST_F(UpdateSideTest, CancelWhileTheLockIsAwaited) {
    publish_package();
    test::write_text(download(), "another's part");
    DownloadLock other;
    ASSERT_TRUE(other.take(download()));
    launch();
    ASSERT_TRUE(app->prompt_shown);
    int refusals = 0;
    app->update_download.lock_refused = [&](int refused) { refusals = refused; };
    app->answer_update_prompt(0);
    ASSERT_TRUE(frames_until([&] { return refusals >= 2; }));
    EXPECT_EQ(app->update_progress, UpdateDownloading);
    EXPECT_EQ(app->update_download.bytes_done(), 0);
    StderrCapture log;
    const int before = refusals;
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app->update_progress, UpdateIdle);
    EXPECT_FALSE(app->prompt_open);
    EXPECT_LE(refusals, before + 1) << "the cancel waited out the tries";
    EXPECT_EQ(test::read_text(download()), "another's part");
    EXPECT_NE(log.finish().find("launcher: update: the download was cancelled\n"), std::string::npos);
}

TEST_F(UpdateSideTest, EscapeClosesAMessageAndDoesNothingWhileInstalling) {
    publish("0.5.0", "\"sha256:" + std::string(64, '0') + "\"", static_cast<int64_t>(package.size()));
    launch();
    app->answer_update_prompt(0);
    ASSERT_TRUE(frames_until([&] { return app->update_progress == UpdateInstalling; }));
    tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    frames(1);  // installs, and shows the failure
    frames(1);
    EXPECT_EQ(app->update_progress, UpdateFinished) << "an Escape while installing is no Close";
    EXPECT_TRUE(app->prompt_shown);
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app->update_progress, UpdateIdle);
    EXPECT_FALSE(app->prompt_shown);
}

// A refusal appears in the frame after the answer; an Escape in that frame
// was pressed with the offer gone, so it closes the refusal.
TEST_F(UpdateSideTest, EscapeClosesARefusalInItsFirstFrame) {
    publish("0.5.0", "null", static_cast<int64_t>(package.size()));
    launch();
    ASSERT_TRUE(app->prompt_shown);
    app->answer_update_prompt(0);
    ASSERT_EQ(app->update_progress, UpdateFinished);
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(app->update_progress, UpdateIdle);
    EXPECT_FALSE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown);
}

TEST_F(UpdateSideTest, GamepadAlone) {
    publish_package();
    start_in(dir, options());
    attach_pad();
    app->page = Play;
    until_prompt_appears();
    // The window is sized in its first frame; a move wants it drawn once.
    pump(1);
    EXPECT_EQ(GImGui->NavId, prompt_item("Update now"));
    // The cursor starts on Update now; down goes to the row of three.
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    EXPECT_EQ(GImGui->NavId, prompt_item("Release page"));
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    ASSERT_EQ(GImGui->NavId, prompt_item("Skip this version"));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(app->settings->settings.launcher.updates.skipped, "v0.5.0");
    EXPECT_FALSE(app->prompt_shown);

    // A newer release than the skipped one is offered again.
    publish("0.5.1", "\"sha256:" + test::sha256_of(package) + "\"", static_cast<int64_t>(package.size()),
            download_url("/slow"));
    start_in(dir, options());
    app->page = Play;
    until_prompt_appears();
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(app->update_progress, UpdateDownloading) << "South is Update now";
    pump(2);
    EXPECT_EQ(GImGui->NavId, prompt_item("Cancel"));
    press(SDL_GAMEPAD_BUTTON_EAST);
    EXPECT_EQ(app->update_progress, UpdateIdle) << "East is Cancel";
    EXPECT_FALSE(app->prompt_shown);
}

TEST_F(UpdateSideTest, FailuresLeaveTheLauncherAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string message;  // a prefix
        std::string image_after;
    };
    const std::string digest = "\"sha256:" + test::sha256_of(package) + "\"";
    const int64_t size = static_cast<int64_t>(package.size());
    const std::string staging = files / "images/.Game.AppImage.update";
    const Case cases[] = {
        {"no digest", [&] { publish("0.5.0", "null", size); },
         "GitHub gives no SHA-256 digest for wqx-0.5.0-x86_64.AppImage, so a download could not be verified: "
         "nothing was downloaded or changed.",
         kOldImage},
        {"wrong digest", [&] { publish("0.5.0", "\"sha256:" + std::string(64, 'a') + "\"", size); },
         "The download did not pass its check (", kOldImage},
        {"wrong size", [&] { publish("0.5.0", digest, size + 1); },
         "The download failed (the download has " + std::to_string(size) + " bytes, not " +
             std::to_string(size + 1) + "); nothing was changed.",
         kOldImage},
        {"failed download", [&] { publish("0.5.0", digest, size, download_url("/missing")); },
         "The download failed (curl: (22) The requested URL returned error: 404); nothing was changed.", kOldImage},
        {"image cannot be replaced",
         [&] {
             publish_package();
             make_dirs(staging);
             test::write_text(staging + "/in-the-way", "");
         },
         "The update did not happen: cannot write the new AppImage beside the old one (" + staging + "): ",
         kOldImage},
        {"installed, not relaunched",
         [&] {
             server.route("/not-a-program", {200, "no program"});
             publish("0.5.0", "\"sha256:" + test::sha256_of("no program") + "\"", 10, download_url("/not-a-program"));
         },
         "The update is installed: the AppImage " + image + " was replaced, but the new launcher could not be started",
         "no program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_text(image, kOldImage);
        c.arrange();
        launch();
        ASSERT_TRUE(app->prompt_shown);
        app->answer_update_prompt(0);
        until_update_ends();
        frames(2);
        EXPECT_EQ(app->update_progress, UpdateFinished);
        EXPECT_EQ(app->update_message.rfind(c.message, 0), 0u) << app->update_message;
        EXPECT_TRUE(app->prompt_shown);
        EXPECT_FALSE(app->quit);
        // A word wider than the prompt (the SHA-256 of a wrong digest) is cut
        // short: the message's known beginning is what is looked for.
        EXPECT_TRUE(shows_wrapped(c.message));
        const ImRect popup = test::gui_window("Update available")->Rect();
        EXPECT_TRUE(picture().has(popup, 0xE5534B)) << "the message is red";
        expect_image(c.image_after);
        EXPECT_FALSE(test::exists(download()));
        // The launcher goes on: Close, then the pages turn again.
        app->answer_update_prompt(2);
        frames(2);
        EXPECT_FALSE(app->prompt_shown);
        press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
        EXPECT_EQ(app->page, Disc);
        SDL_RemovePath((staging + "/in-the-way").c_str());
        SDL_RemovePath(staging.c_str());
    }
}

// An address that is not https never reaches curl: one beginning with "-"
// would be taken as curl's option (here, to read a configuration file).
TEST_F(UpdateSideTest, OnlyAnHttpsAddressIsDownloaded) {
    const std::string config = files / "curl.config";
    test::write_text(config, "url = \"" + server.url("/package") + "\"\n");
    // "https://" inside an address is not its start: this one too is an option.
    ASSERT_TRUE(make_dirs(files / "https:"));
    test::write_text(files / "https:/curl.config", test::read_text(config));
    const std::string digest = "\"sha256:" + test::sha256_of(package) + "\"";
    const int64_t size = static_cast<int64_t>(package.size());
    for (const std::string& address : {"-K" + config, "-K" + files / "https://curl.config", server.url("/package"),
                                       std::string("ftp://downloads.test/p")}) {
        SCOPED_TRACE(address);
        publish("0.5.0", digest, size, address);
        launch();
        ASSERT_TRUE(app->prompt_shown);
        app->answer_update_prompt(0);
        until_update_ends();
        EXPECT_EQ(app->update_progress, UpdateFinished);
        EXPECT_EQ(app->update_message, "The release's download address is not an https address (" + address +
                                           "); nothing was downloaded or changed.");
        frames(20);  // time for a curl that was started after all
        EXPECT_EQ(server.requests().size(), 0u);
        EXPECT_FALSE(test::exists(download()));
        expect_image(kOldImage);
        EXPECT_FALSE(app->quit);
    }
}

// Play pressed while the start-up check runs and released in the frame that
// judges it, with Update now answered at start: the download starts in that
// very frame, and no game may start under it, since the update ends by
// relaunching the launcher.
TEST_F(UpdateSideTest, NoGameStartsWhileAnUpdateIsUnderWay) {
    const std::string disc(2048, 'p');
    test::KnownDiscForTest known(disc);
    test::write_text(dir / "disc.bin", disc);
    test::write_text(dir / "settings.json", "{\"schema\": 1, \"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" +
                                                test::sha1_of(disc) + "\"}}");
    publish_package("/slow");
    const std::string started = files / "started";
    AppOptions o = options();
    o.update_now = true;
    o.game = test::write_script(files / "wqx", "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                                               ": > '" + started + "'\n");
    test::write_text(files / "hold", "");
    start_in(dir, o);
    app->page = Play;
    ASSERT_TRUE(frames_until([&] { return app->disc_status() == 4; }));
    const std::string sentence = "An update of the launcher is under way: Play waits until it is done.";
    EXPECT_FALSE(shows(sentence));

    ImRect play;
    ASSERT_TRUE(locate("page", {"Play"}, play));
    mouse_to(play.GetCenter().x, play.GetCenter().y);
    frames(1);
    mouse_button(true);
    frames(1);
    SDL_RemovePath((files / "hold").c_str());
    ASSERT_TRUE(test::wait_until([&] { return app->update_check.request.done.load(); }, kLimitMs));
    mouse_button(false);
    frames(1);
    EXPECT_EQ(app->update_progress, UpdateDownloading);
    EXPECT_EQ(app->game.process, nullptr);
    app->play();
    EXPECT_EQ(app->game.process, nullptr) << "play() itself refuses";
    frames(2);
    EXPECT_TRUE(shows(sentence));
    EXPECT_FALSE(test::exists(started));

    // Cancelled, the update is no longer under way: Play starts the game.
    app->answer_update_prompt(2);
    frames(2);
    EXPECT_EQ(app->update_progress, UpdateIdle);
    EXPECT_FALSE(shows(sentence));
    app->play();
    EXPECT_NE(app->game.process, nullptr) << app->run_message;
    ASSERT_TRUE(frames_until([&] { return !app->game.process; }));
    EXPECT_TRUE(test::exists(started));
}

// A game that runs anyway (started past Play) holds the installation back:
// the launcher neither replaces itself nor quits until the run has ended.
TEST_F(UpdateSideTest, AnUpdateWaitsForARunningGame) {
    publish_package("/slow");
    const std::string go = files / "go";
    AppOptions o = options();
    o.update_now = true;
    start_in(dir, o);
    app->page = Play;
    ASSERT_TRUE(frames_until([&] { return app->update_progress == UpdateDownloading; }));
    std::string error;
    ASSERT_TRUE(app->game.start({test::write_script(files / "wqx", "n=0; while [ ! -e '" + go +
                                                                      "' ] && [ $n -lt 6000 ]; do sleep 0.01; "
                                                                      "n=$((n+1)); done\n")},
                                dir.path(), &error, false, ""))
        << error;
    ASSERT_TRUE(frames_until([&] { return app->update_progress != UpdateDownloading; }));
    EXPECT_EQ(app->update_progress, UpdateInstalling);
    frames(20);
    EXPECT_EQ(app->update_progress, UpdateInstalling);
    EXPECT_FALSE(app->quit);
    expect_image(kOldImage);
    // A launcher started meanwhile, hours on, leaves the download alone.
    struct timespec hours_ago[2];
    clock_gettime(CLOCK_REALTIME, &hours_ago[0]);
    hours_ago[0].tv_sec -= 3 * 3600;
    hours_ago[1] = hours_ago[0];
    ASSERT_EQ(utimensat(AT_FDCWD, download().c_str(), hours_ago, 0), 0);
    EXPECT_EQ(test::run_launcher({"--config-dir", dir.path()}, {"SDL_VIDEO_DRIVER=no-such-driver"}).status, 1);
    EXPECT_EQ(test::read_text(download()), package);

    test::write_text(go, "");
    ASSERT_TRUE(frames_until([&] { return app->quit; }));
    expect_image(package);
}

// Two launchers updating one install at once: the download the first holds
// is neither written nor removed by the second, whose download fails and says
// why, and the first's is installed. Both are in this process: a file's lock
// belongs to each opening of it, so two openings here meet as two launchers'.
TEST_F(UpdateSideTest, TwoLaunchersNeverTakeEachOthersDownload) {
    publish_package();
    const std::string started = files / "download-started";
    const std::string hold = files / "hold-download";
    const std::string busy = "another launcher is downloading an update to " + download();
    for (const bool app_first : {true, false}) {
        SCOPED_TRACE(app_first ? "this launcher first" : "the other launcher first");
        test::write_text(image, kOldImage);
        SDL_RemovePath(started.c_str());
        test::write_text(hold, "");
        launch();
        ASSERT_TRUE(app->prompt_shown);
        CurlDownload other;
        const auto start_other = [&] {
            other.start(download_url("/package"), download(), static_cast<int64_t>(package.size()));
        };
        if (app_first) {
            app->answer_update_prompt(0);
            ASSERT_TRUE(test::wait_until([&] { return test::exists(started); }, kLimitMs));
            start_other();
            ASSERT_TRUE(test::wait_until([&] { return other.poll() != 1; }, kLimitMs));
            EXPECT_EQ(other.request.result.kind, 2);
            EXPECT_EQ(other.request.result.message, busy);
            EXPECT_TRUE(test::exists(download())) << "the other launcher removed the download";
            SDL_RemovePath(hold.c_str());
            ASSERT_TRUE(frames_until([&] { return app->quit || app->update_progress == UpdateFinished; }));
            EXPECT_TRUE(app->quit) << app->update_message;
            expect_image(package);
        } else {
            start_other();
            ASSERT_TRUE(test::wait_until([&] { return test::exists(started); }, kLimitMs));
            app->answer_update_prompt(0);
            until_update_ends();
            EXPECT_EQ(app->update_message, "The download failed (" + busy + "); nothing was changed.");
            EXPECT_TRUE(test::exists(download())) << "this launcher removed the other's download";
            SDL_RemovePath(hold.c_str());
            ASSERT_TRUE(test::wait_until([&] { return other.poll() == 2; }, kLimitMs));
            EXPECT_EQ(other.request.result.kind, 0) << other.request.result.message;
            EXPECT_EQ(test::read_text(download()), package);
            expect_image(kOldImage);
            other.discard();
        }
    }
}

// A start's clean-up that holds the download's lock for an instant when
// Update now asks for it: the download tries again, 50 ms or more apart, each
// try in a frame of its own with the window drawn between them, and once the
// lock is let go, installs. A lock held through every try is another
// launcher's: the download fails after its log line as any download does, and
// the file is left as it was.
TEST_F(UpdateSideTest, ALockHeldForAnInstantIsWaitedFor) {
    publish_package();
    struct Case {
        int let_go_after;  // refusals before the holder lets go; 0 for never
        bool installs;
    };
    const Case cases[] = {{1, true}, {5, true}, {DownloadLock::kTries - 1, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("let go after " + std::to_string(c.let_go_after));
        test::write_text(image, kOldImage);
        test::write_text(download(), "a leftover");
        DownloadLock cleanup;
        ASSERT_TRUE(cleanup.take(download()));
        launch();
        ASSERT_TRUE(app->prompt_shown);
        // Counted before each frame starts, so a try made in a frame is
        // noted with that frame's number.
        int drawn = 0;
        struct Refusal {
            int count, frame;
            Uint64 ms;
        };
        std::vector<Refusal> refusals;
        app->update_download.lock_refused = [&](int refused) {
            refusals.push_back({refused, drawn, SDL_GetTicks()});
            if (refused == c.let_go_after) cleanup.release();
        };
        StderrCapture log;
        app->answer_update_prompt(0);
        ASSERT_TRUE(test::wait_until(
            [&] {
                ++drawn;
                app->frame();
                return app->quit || app->update_progress == UpdateFinished;
            },
            kLimitMs));
        const std::string said = log.finish();
        const int wanted = c.installs ? c.let_go_after : DownloadLock::kTries - 1;
        ASSERT_EQ(refusals.size(), size_t(wanted));
        for (int i = 0; i < wanted; ++i) {
            EXPECT_EQ(refusals[i].count, i + 1);
            if (i == 0) continue;
            EXPECT_GT(refusals[i].frame, refusals[i - 1].frame) << "tries without a frame drawn between them";
            EXPECT_GE(refusals[i].ms - refusals[i - 1].ms, Uint64(DownloadLock::kWaitMs)) << "tries without a pause";
        }
        if (c.installs) {
            EXPECT_TRUE(app->quit) << app->update_message;
            expect_image(package);
            EXPECT_FALSE(test::exists(download()));
        } else {
            // Frames went on after the last refusal too, up to the try that
            // gave up.
            EXPECT_GT(drawn, refusals.back().frame);
            const std::string failed = "The download failed (another launcher is downloading an update to " +
                                       download() + "); nothing was changed.";
            EXPECT_EQ(app->update_message, failed);
            const size_t downloading = said.find("launcher: update: downloading ");
            EXPECT_NE(downloading, std::string::npos) << said;
            const size_t failure = said.find("launcher: update: " + failed + "\n");
            EXPECT_NE(failure, std::string::npos) << said;
            EXPECT_GT(failure, downloading) << said;
            expect_image(kOldImage);
            EXPECT_EQ(test::read_text(download()), "a leftover");
            cleanup.release();
            SDL_RemovePath(download().c_str());
        }
    }
}

// A backup made with hard links (cp -al, rsync --link-dest) can leave a file
// at the download's name that another name shares: the download never writes
// into it, the other name keeps its bytes, and the update installs, the
// AppImage and a release folder alike.
TEST_F(UpdateSideTest, AFileWithAnotherNameAtTheDownloadsNameKeepsItsBytes) {
    const std::string tar = path_search("bsdtar", SDL_getenv("PATH") ? SDL_getenv("PATH") : "");
    ASSERT_FALSE(tar.empty()) << "bsdtar is needed (libarchive-tools)";
    const std::string backup = files / "backup-of-wqx-update";
    const std::string install = files / "install";
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a release folder" : "the AppImage");
        test::write_text(image, kOldImage);
        AppOptions o = options();
        std::string name = download();
        if (folder) {
            test::write_files(install, {{"wqx-launcher", "old launcher"}, {"wqx", "old game"}});
            test::write_files(files / "release", {{"wqx-launcher", "#!/bin/sh\nexit 0\n"}, {"wqx", "new game"}});
            ASSERT_EQ(chmod((files / "release/wqx-launcher").c_str(), 0755), 0);
            const std::string zip = files / "release.zip";
            ASSERT_EQ(std::system(("cd '" + files / "release" + "' && '" + tar + "' --format zip -cf '" + zip + "' *")
                                      .c_str()),
                      0);
            const std::string bytes = test::read_text(zip);
            server.route("/zip", {200, bytes});
            publish("0.5.0", "\"sha256:" + test::sha256_of(bytes) + "\"", static_cast<int64_t>(bytes.size()),
                    download_url("/zip"));
            o.update_system = [&] {
                UpdateSystem system;
                system.kind = 2;
                system.base_dir = install;
                system.tar = tar;
                return system;
            };
            name = dir / "wqx-update.zip";
        } else {
            publish_package();
        }
        test::write_text(backup, "the player's backup");
        ASSERT_EQ(link(backup.c_str(), name.c_str()), 0) << std::strerror(errno);
        launch(o);
        ASSERT_TRUE(app->prompt_shown);
        app->answer_update_prompt(0);
        ASSERT_TRUE(frames_until([&] { return app->quit || app->update_progress == UpdateFinished; }));
        EXPECT_TRUE(app->quit) << app->update_message;
        EXPECT_EQ(test::read_text(backup), "the player's backup");
        EXPECT_FALSE(test::exists(name));
        if (folder) {
            EXPECT_EQ(test::read_text(install + "/wqx"), "new game");
            expect_image(kOldImage);
        } else {
            expect_image(package);
        }
    }
}

TEST_F(UpdateSideTest, WithoutASettingsDirectoryNothingIsDownloaded) {
    publish_package();
    start(SettingsDir{"", 0, "no home"}, options());
    app->page = Play;
    until_prompt_appears();
    EXPECT_TRUE(
        shows_wrapped("This build cannot update itself. There is no settings directory to download the release into."));
    EXPECT_FALSE(app->can_update_itself());
    app->answer_update_prompt(0);
    EXPECT_EQ(app->update_progress, UpdateFinished);
    EXPECT_EQ(app->update_message,
              "This build cannot update itself. There is no settings directory to download the release into.");
    expect_image(kOldImage);
    // After a failure the release page is still at hand.
    frames(2);
    ASSERT_TRUE(click("Update available", {"Release page"}));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/owner/game/releases/tag/v0.5.0"});
    EXPECT_EQ(app->update_progress, UpdateIdle);
    EXPECT_FALSE(app->prompt_shown);
}

TEST_F(UpdateSideTest, UpdatesSectionRows) {
    test::write_text(dir / "settings.json", "{\"schema\": 1, \"launcher\": {\"updates\": {\"skipped\": \"v0.4.9\"}}}");
    publish_package("/slow");
    launch(options(), System);
    EXPECT_TRUE(app->prompt_open);
    EXPECT_FALSE(app->prompt_shown) << "not over the System page";
    app->answer_update_prompt(2);
    SDL_DateTime at;
    ASSERT_TRUE(SDL_TimeToDateTime(app->update_check.checked_at, &at, true));
    char time[32];
    std::snprintf(time, sizeof time, " (at %02d:%02d)", at.hour, at.minute);
    const std::string text = frame_text();
    for (const std::string& row :
         {std::string("Updates"), std::string("At start"), std::string("Check for updates when the launcher starts"),
          std::string("Version"), std::string("0.4.1"), std::string("Last check"),
          "0.5.0 is available (you have 0.4.1)" + std::string(time), std::string("Skipped"),
          std::string("v0.4.9 (not offered again; a newer release is)"), std::string("Forget")})
        EXPECT_NE(text.find(row), std::string::npos) << row << "\nin:\n" << text;
    EXPECT_LT(text.find("Memory cards"), text.find("Updates"));
    EXPECT_LT(text.find("Updates"), text.find("Settings file"));

    ASSERT_TRUE(click("page", {"Forget"}));
    EXPECT_EQ(app->settings->settings.launcher.updates.skipped, "");
    EXPECT_EQ(test::read_text(dir / "settings.json").find("v0.4.9"), std::string::npos) << "saved";
    const test::IdPath at_start{"Check for updates when the launcher starts", "##box"};
    ASSERT_TRUE(click("page", at_start));
    EXPECT_EQ(saved_at({"launcher", "updates", "check"}), "false");
    // Its label takes a click too, as a check box's own does.
    ImRect box;
    ASSERT_TRUE(locate("page", at_start, box));
    mouse_to(box.Max.x + 3 * ImGui::GetFontSize(), box.GetCenter().y);
    frames(1);
    mouse_button(true);
    frames(1);
    mouse_button(false);
    frames(2);
    EXPECT_EQ(saved_at({"launcher", "updates", "check"}), "true");
    ASSERT_TRUE(click("page", {"Release page"}));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/owner/game/releases/tag/v0.5.0"});
    EXPECT_FALSE(app->prompt_open) << "the section's Release page leaves the prompt alone";

    // Update now from the section opens the prompt on any page.
    ASSERT_TRUE(click("page", {"Update now"}));
    EXPECT_EQ(app->update_progress, UpdateDownloading);
    frames(2);
    EXPECT_TRUE(app->prompt_shown);
    app->answer_update_prompt(2);
}

// The prompt closed by Later or by Escape, and Forget, which goes away once
// pressed: the cursor stays shown on the page, by the keyboard alone and by
// the gamepad alone.
TEST_F(UpdateSideTest, TheCursorStaysShownAsThePromptAndForgetGo) {
    const auto shown = [] {
        const ImGuiContext& g = *GImGui;
        return g.NavCursorVisible && g.NavId != 0 && g.NavIdIsAlive && g.OpenPopupStack.empty();
    };
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        test::write_text(dir / "settings.json",
                         "{\"schema\": 1, \"launcher\": {\"updates\": {\"skipped\": \"v0.4.9\"}}}");
        publish_package();
        launch();
        if (pad_alone) attach_pad();
        ASSERT_TRUE(app->prompt_shown);
        ASSERT_EQ(GImGui->NavId, prompt_item("Update now"));
        step(pad_alone, move_down);
        ASSERT_TRUE(step_to(pad_alone, prompt_item("Later"), move_right, 3));
        step(pad_alone, move_enter);
        ASSERT_FALSE(app->prompt_open);
        frames(2);
        EXPECT_TRUE(shown()) << "after Later";

        launch();
        if (pad_alone) attach_pad();
        ASSERT_TRUE(app->prompt_shown);
        step(pad_alone, move_down);
        step(pad_alone, move_back);
        ASSERT_FALSE(app->prompt_open);
        frames(2);
        EXPECT_TRUE(shown()) << "after Escape";

        // To the System page by its keys, down to Forget.
        if (pad_alone) {
            press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
        } else {
            press_ctrl_key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
        }
        ASSERT_EQ(app->page, System);
        ASSERT_TRUE(step_to(pad_alone, test::gui_item("page", {"Forget"}), move_down, 20));
        step(pad_alone, move_enter);
        ASSERT_EQ(app->settings->settings.launcher.updates.skipped, "");
        EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"Update now"})) << "after Forget";
        EXPECT_TRUE(shown()) << "after Forget";
        app.reset();
        pad.reset();
    }
}

// Forget pressed while a check runs: of the section's buttons only Release
// page can be pressed, and the cursor goes there, not onto a disabled one.
TEST_F(UpdateSideTest, ForgetWhileACheckRunsLeavesTheCursorOnAButtonThatWorks) {
    const std::string pid = files / "pid";
    SdlEnv slow("WQX_LAUNCHER_FAKE_CURL", test::write_script(files / "slow-curl", "echo $$ > '" + pid +
                                                                                        "'\nexec sleep 600\n"));
    AppOptions o = options();
    o.check_updates = false;
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        test::write_text(dir / "settings.json",
                         "{\"schema\": 1, \"launcher\": {\"updates\": {\"skipped\": \"v0.4.9\"}}}");
        SDL_RemovePath(pid.c_str());
        start_in(dir, o);
        if (pad_alone) attach_pad();
        app->page = System;
        frames(3);
        ASSERT_TRUE(click("page", {"Check now"}));
        ASSERT_EQ(app->update_check.state, UpdateChecking);
        ASSERT_TRUE(step_to(pad_alone, test::gui_item("page", {"Forget"}), move_up, 20));
        step(pad_alone, move_enter);
        ASSERT_EQ(app->settings->settings.launcher.updates.skipped, "");
        ASSERT_EQ(app->update_check.state, UpdateChecking);
        EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"Release page"}));
        EXPECT_TRUE(GImGui->NavCursorVisible && GImGui->NavIdIsAlive);
        app.reset();
        pad.reset();
    }
}

TEST_F(UpdateSideTest, UpdatesSectionWhileCheckingAndWithABlocker) {
    publish_package();
    SdlEnv no_image("APPIMAGE", std::nullopt);
    launch(options(), System);
    app->answer_update_prompt(2);
    std::string text = frame_text();
    EXPECT_TRUE(
        test::holds_wrapped(text, "This build cannot update itself. This launcher does not run from an AppImage"))
        << text;
    ImRect rect;
    EXPECT_FALSE(locate("page", {"Update now"}, rect)) << "no Update now with a blocker";

    // A check that runs reads "checking...", even after an earlier one, and
    // cannot be asked for twice. Its curl answers only when the App is gone.
    const std::string runs = files / "runs";
    SdlEnv slow("WQX_LAUNCHER_FAKE_CURL",
                test::write_script(files / "slow-curl", "echo run >> '" + runs + "'\necho $$ > '" + files / "pid" +
                                                            "'\nexec sleep 600\n"));
    ASSERT_TRUE(click("page", {"Check now"}));
    EXPECT_EQ(app->update_check.state, UpdateChecking);
    text = frame_text();
    EXPECT_NE(text.find("checking..."), std::string::npos) << text;
    EXPECT_EQ(text.find("(at "), std::string::npos) << "no time while checking";
    ASSERT_TRUE(
        test::wait_until([&] { return test::read_text(files / "pid").find('\n') != std::string::npos; }, kLimitMs));
    const pid_t curl = std::atoi(test::read_text(files / "pid").c_str());
    ASSERT_GT(curl, 0);
    ASSERT_TRUE(click("page", {"Check now"}));
    // A second check would have killed the first one's curl, and waited for it.
    EXPECT_EQ(kill(curl, 0), 0) << "Check now is disabled while a check runs";
    SDL_Delay(200);
    EXPECT_EQ(test::read_text(runs), "run\n") << "Check now is disabled while a check runs";
    EXPECT_EQ(app->wait_ms(), 100u) << "the loop polls a check often";
}

}  // namespace
}  // namespace ferrolin
