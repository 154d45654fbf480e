// The Play, Controls, Graphics and Disc pages on the real window, as a player
// meets them with a checked disc: the stand-in game failing, crashing, too old
// and refusing the settings, the Copy text and the run logs; a key recorded and
// a hotkey prompt left with Escape; two gamepads; the renderer and filters; a
// wrong file dropped on the window, a failed new check and a typed missing path.
#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls_page.h"
#include "app/disc.h"
#include "data/json.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// Walks one App through four pages in a fixed order, on a disc that settings.json already records
// as verified. The launcher's own executable plays the game, and an environment variable picks how
// each run ends. The walks share the App, its settings and its model, so the Controls and Graphics
// walks put back much of what they change. The disc walk comes last because it ends with the disc
// no longer verified. Waiting is done by pumping frames for a limited number of rounds, this many
// milliseconds apart.
constexpr uint32_t kWaitMs = 5;

// The walkthrough's own supported disc: a few MiB, so the full check of the
// all-zero image is quick, and a digest such an image does not have, so that
// check fails. Builds with the real dump's figures walk the same way.
std::vector<KnownDisc> walkthrough_discs() {
    // With no disc known, a default record is filled in instead, as front() on an empty list is
    // not allowed.
    KnownDisc disc = known_discs().empty() ? KnownDisc{} : known_discs().front();
    // 2000 raw sectors of 2352 bytes, 4,704,000 bytes in all, matching the MODE2/2352 track in the
    // cue sheet.
    disc.size = 2352 * 2000;
    disc.sha1 = "5e1f7e57000000000000000000000000000d15c0";
    return {disc};
}

// A sparse file of size zero bytes: the last byte written after a seek. False
// with SDL's error when it cannot be made.
bool make_zero_image(const std::string& path, uint64_t size) {
    SDL_IOStream* io = SDL_IOFromFile(path.c_str(), "wb");
    if (!io) return false;
    const Uint8 zero = 0;
    // Size zero is handled first, because size - 1 would wrap round to a huge offset. Otherwise
    // one byte at offset size - 1 gives the file its full length: for 4,704,000 bytes, the seek
    // goes to 4,703,999.
    bool made = size == 0 || (SDL_SeekIO(io, static_cast<Sint64>(size - 1), SDL_IO_SEEK_SET) >= 0 &&
                              SDL_WriteIO(io, &zero, 1) == 1);
    // The close stands first in the condition so that it runs even after a failed write. It can
    // also fail itself, when buffered data cannot be written out.
    made = SDL_CloseIO(io) && made;
    return made;
}

// The mode has to be set before play(), so that the process started there can see it. It stays in
// force for later runs until it is replaced or unset.
void set_fake_game(const char* mode) {
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "WQX_LAUNCHER_FAKE_GAME", mode, true);
}

bool game_running(const App& app) { return app.game.process != nullptr; }

void wait_for_game(App& app) {
    // The outcome of the wait is not looked at here: if the rounds run out, the caller's next
    // checks find the game still running or its message missing.
    pump_until(app, 2000, kWaitMs, [&app] { return !game_running(app); });
}

void wait_for_disc_check(App& app, int rounds) {
    // State 1 is a check in progress; any other state ends the wait, whether the disc passed or
    // not.
    pump_until(app, rounds, kWaitMs, [&app] { return app.disc_check.state != 1; });
}

bool window_hidden(SDL_Window* window) { return (SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN) != 0; }

void picture(App& app, const std::string& screens, const char* name) { take_picture(app, screens, name); }

void walk_play_page(SDL_Window* window, App& app, const std::string& dir, const std::string& screens) {
    // The status rests on the SHA-1 stored in settings.json, since the image of zeros would not
    // pass a real check.
    check(app.disc_status() == 4 && app.page == Play, "a verified disc: the launcher opens on Play");
    pump_two_frames(app);

    set_fake_game("fail");
    app.play();
    // Asked before any frame is pumped, while the new process is still held by the App.
    check(game_running(app), "Play starts the game: " + app.run_message);
    check(window_hidden(window), "the launcher hides while the game runs");
    wait_for_game(app);
    check(contains(app.run_message, "fatal error (status 1)"), "the exit status is shown: " + app.run_message);
    check(!window_hidden(window), "the launcher comes back when the game ends");
    pump_two_frames(app);
    picture(app, screens, "5-Play-error.png");
    check(is_file(path_join(dir, "logs/last-run.log")), "the run's output went to logs/last-run.log");
    // Also a baseline for the next run, which must set the path.
    check(app.crash_path.empty(), "no crash report on a fatal error of the stand-in");

    set_fake_game("crash");
    // A second run, so that the first one's log has to move aside.
    app.play();
    wait_for_game(app);
    check(contains(app.run_message, "signal 6"), "the crash's exit status is shown: " + app.run_message);
    check(app.crash_path == path_join(dir, "crashes/crash-selftest.txt"),
          "the crash report's path is shown: " + app.crash_path);

    // The game was set to the launcher's own executable, so this is the path the report must show
    // as the game.
    const std::string exe = launcher_exe_path();
    const std::string report = app.report_text();
    // 13 is the length of "wqx-launcher " with its space, so the report must begin with exactly
    // that.
    check(report.compare(0, 13, "wqx-launcher ") == 0 && contains(report, SDL_GetPlatform()),
          "Copy's header names the launcher and the platform");
    check(contains(report, "game: " + exe + " (version 0.0-selftest (none))"),
          "Copy's header names the game and its version");
    check(contains(report, "command: " + exe + " --config "), "Copy has the command");
    check(contains(report, "result: The game was killed by signal 6"), "Copy has the result");
    check(contains(report, "--- crash report: " + app.crash_path) && contains(report, "signal: SIGABRT (6)"),
          "Copy has the crash report's text");
    check(contains(report, "--- the last lines") && contains(report, "port: crash report: "),
          "Copy has the last lines");
    check(contains(report, "(the whole output: " + path_join(dir, "logs/last-run.log") + ")"),
          "Copy names the log file");
    check(contains(read_text_file(path_join(dir, "logs/last-run.log")), "port: crash report: ") &&
              contains(read_text_file(path_join(dir, "logs/last-run.1.log")), "line 249"),
          "logs/last-run.log is the crash's, last-run.1.log the previous run's");
    pump_two_frames(app);
    picture(app, screens, "5b-Play-crash.png");

    // This mode and the next are refused before the game starts, so the message is there as soon
    // as play() returns and no wait is needed.
    set_fake_game("old");
    app.play();
    check(!game_running(app) && contains(app.run_message, "too old"),
          "a game without --config is reported: " + app.run_message);
    set_fake_game("invalid");
    app.play();
    check(!game_running(app) && contains(app.run_message, "video.scale"),
          "a file the game rejects is reported: " + app.run_message);
    // Clears the mode so that it does not carry over into what runs after this walk.
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "WQX_LAUNCHER_FAKE_GAME");
}

// An id of 0 means the pad could not be made. It is returned all the same, and the caller must
// skip it when detaching.
SDL_JoystickID attach_pad(const char* name) {
    const SDL_JoystickID id = attach_virtual_gamepad(name);
    check(id != 0, std::string("a virtual gamepad: ") + SDL_GetError());
    return id;
}

void walk_controls_page(SDL_Window* window, App& app, const std::string& screens) {
    SettingsScreens& model = app.screens;
    Settings& settings = app.settings->settings;
    app.page = Controls;
    begin_input_capture(model, 0, "cross");
    pump_two_frames(app);
    picture(app, screens, "7-Controls-prompt.png");
    press_key(window, app, SDL_SCANCODE_V);
    // V joins the X already bound to cross; recording a key adds to the list and does not replace
    // it.
    check(!model.capture.active && keyboard_binding(settings, "cross") == std::vector<std::string>{"X", "V"},
          "the prompt adds a key");
    const Json saved = json_parse(read_text_file(app.settings->path));
    const Json* input = saved.find("input");
    const Json* keyboard = input ? input->find("keyboard") : nullptr;
    const Json* cross = keyboard ? keyboard->find("cross") : nullptr;
    check(cross && *cross == json_parse(R"(["X", "V"])"), "the new binding is saved");

    // V now belongs to both cross and circle, so the picture shows a key used twice. This is set
    // in memory, not through the prompt.
    settings.input.keyboard["circle"] = {"C", "V"};
    pump_two_frames(app);
    picture(app, screens, "8-Controls-keyboard.png");

    begin_input_capture(model, 2, "pause");
    pump_one_frame(app);
    // Key down and key up fall in different frames, as with a real press.
    push_key_down(window, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE);
    pump_one_frame(app);
    push_key_up(window, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE);
    pump_two_frames(app);
    // Escape must close the prompt without being recorded as the hotkey itself.
    check(!model.capture.active && settings.input.hotkeys.count("pause") == 0, "Escape leaves the hotkey");

    const SDL_JoystickID pads[2] = {attach_pad("ferrolin self-test pad A"), attach_pad("ferrolin self-test pad B")};
    settings.input.player2 = "second";
    model.controls_tab_request = "gamepad";
    // Events are drained before each frame, so the newly attached pads can be known by the time
    // the tab is drawn.
    for (int i = 0; i < 4; ++i) {
        drain_events(app);
        app.frame();
    }
    int count = 0;
    // Only the count is wanted, but SDL hands over an array that the caller has to free.
    SDL_free(SDL_GetGamepads(&count));
    // At least two, not exactly two, because the machine may have real gamepads connected.
    check(count >= 2, "the two virtual gamepads are connected (" + std::to_string(count) + ")");
    picture(app, screens, "8b-Controls-gamepad.png");
    // The virtual pads would otherwise stay connected for the tests that follow.
    for (const SDL_JoystickID id : pads)
        if (id != 0) SDL_DetachVirtualJoystick(id);
    settings.input.player2 = "off";
    model.controls_tab_request = "keyboard";
    pump_two_frames(app);
}

void walk_graphics_page(App& app, const std::string& screens) {
    SettingsScreens& model = app.screens;
    Settings::Video& video = app.settings->settings.video;
    app.page = Graphics;
    pump_two_frames(app);
    picture(app, screens, "9-Graphics.png");
    // Each change stays in place for the next picture, so the later ones show the filters on the
    // gpu renderer at scale 4.
    video.renderer = "gpu";
    video.internal_scale = 4;
    pump_two_frames(app);
    picture(app, screens, "9b-Graphics-gpu.png");
    video.filter.filter = "crt";
    pump_two_frames(app);
    picture(app, screens, "9c-Graphics-crt.png");
    video.scene_2d.filter = "scanlines";
    // The tab is requested only when another scene is showing, so the comparison must come before
    // the assignment below it.
    if (model.scene_on_screen != 1) model.graphics_tab_request = 1;
    model.scene_on_screen = 1;
    pump_two_frames(app);
    picture(app, screens, "9d-Graphics-scenes.png");

    // Goes back to the first tab in the same way, then resets the values changed above to fixed
    // ones, not to remembered ones.
    if (model.scene_on_screen != -1) model.graphics_tab_request = -1;
    model.scene_on_screen = -1;
    video.scene_2d = default_scene_2d_filter();
    video.filter.filter = "none";
    video.renderer = "software";
    video.internal_scale = 1;
    pump_two_frames(app);
}

// The event only points at the dropped path, so the caller keeps it alive.
void walk_disc_page(SDL_Window* window, App& app, const std::string& dir, const std::string& wrong,
                    const std::string& screens) {
    write_fixture_file(wrong, "abc");
    SDL_Event drop;
    // Clears the fields that are not set below, so that none of them holds a chance value.
    SDL_zero(drop);
    drop.drop.type = SDL_EVENT_DROP_FILE;
    drop.drop.windowID = SDL_GetWindowID(window);
    drop.drop.data = wrong.c_str();
    SDL_PushEvent(&drop);
    pump_one_frame(app);
    // The page must change within one frame, before the check of the file has finished.
    check(app.page == Disc, "a dropped file opens the disc screen");
    wait_for_disc_check(app, 2000);
    check(contains(app.disc_message, std::string(" is not ") + expected_disc_label()),
          "a wrong file is refused: " + app.disc_message);
    // A reference into the live settings, so the checks further down see the values as they are by
    // then.
    const Settings::Disc& disc = app.settings->settings.disc;
    check(disc.path == "disc/game.cue" && app.disc_status() == 4, "the verified disc stays");
    pump_two_frames(app);
    picture(app, screens, "6-Disc-wrong-file.png");

    // Choosing the stored disc again forces a full check. The zeros do not give the expected
    // digest, so the status drops from 4 to 2 and the SHA-1 is cleared, while the path stays for
    // the player to see.
    app.choose_disc(settings_relative_path(*app.settings, "disc/game.cue"));
    wait_for_disc_check(app, 6000);
    check(app.disc_status() == 2 && disc.sha1.empty() && disc.path == "disc/game.cue",
          "a stored disc that fails a new check loses its SHA-1");

    // Spaces and quotes around a typed or pasted path must be stripped. The message is expected at
    // once, with no wait for a background check.
    app.choose_disc("  \"" + path_join(dir, "nothing.cue") + "\"  ");
    check(contains(app.disc_message, "cannot read"), "a typed path that does not exist: " + app.disc_message);
}

}  // namespace

void test_play(SDL_Window* window, const std::string& work) {
    const std::string dir = path_join(work, "play");
    const std::string screens = path_join(work, "screens");
    make_dirs(screens);
    make_dirs(path_join(dir, "disc"));

    // Swapped before the App exists, so that it judges the disc by the small record. The old list
    // has to be put back on both ways out of this function.
    const std::vector<KnownDisc> kept = replace_known_discs(walkthrough_discs());
    // A copy, because the list it comes from is replaced again at the end.
    const KnownDisc supported = known_discs().front();
    if (!make_zero_image(path_join(dir, "disc/game.bin"), supported.size)) {
        check(false, std::string("a file of the BIN's size: ") + SDL_GetError());
        replace_known_discs(kept);
        return;
    }
    write_fixture_file(path_join(dir, "disc/game.cue"),
                       "FILE \"game.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    // Storing the expected SHA-1 makes the disc count as verified from the start, without hashing
    // the image.
    write_fixture_file(path_join(dir, "settings.json"),
                       R"({"schema": 1, "disc": {"path": "disc/game.cue", "sha1": ")" + supported.sha1 + "\"}}\n");

    // Declared outside the block below so that it outlives the App and the drop event that points
    // at its text.
    const std::string wrong = path_join(dir, "wrong.bin");
    AppOptions options;
    options.game = launcher_exe_path();
    options.echo_game_output = false;
    {
        // The block destroys the App before the real disc list returns, so the App does not see
        // the list change under it.
        App app(window, SDL_GetRenderer(window), SettingsDir{dir, 0, ""}, options);
        walk_play_page(window, app, dir, screens);
        walk_controls_page(window, app, screens);
        walk_graphics_page(app, screens);
        walk_disc_page(window, app, dir, wrong, screens);
    }
    replace_known_discs(kept);
}

}  // namespace ferrolin
