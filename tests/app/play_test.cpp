// One whole Play run on the real window, against small stand-in games.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <optional>

#include "app/app.h"
#include "app/controls_page.h"
#include "app/event_loop.h"
#include "app/window.h"
#include "data/paths.h"
#include "data/sha.h"
#include "gui_driver.h"
#include "stderr_capture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::sha1_of;
using test::StderrCapture;
using test::TempDir;
using test::write_script;

// A stand-in's wait for a file the test makes; it gives up after a minute or
// more, far beyond a loaded machine's delay, so a failed test leaves nothing
// running for long.
std::string wait_for(const std::string& file) {
    return "n=0; while [ ! -e '" + file + "' ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done\n";
}

class PlayTest : public test::GuiTest {
protected:
    void SetUp() override {
        saved = replace_known_discs({{"the USA disc (TKRV-40917)", "TKRV-40917", sha1_of(disc), "wqx_us.cue",
                                      "NTSC-U", disc.size()}});
        test::write_text(dir / "disc.bin", disc);
        test::write_text(dir / "settings.json", settings_with_disc(1));
        WindowTest::SetUp();
    }
    void TearDown() override {
        GuiTest::TearDown();
        replace_known_discs(saved);
    }
    App& start(const std::string& game) {
        AppOptions options;
        options.game = game;
        options.echo_game_output = false;
        return start_in(dir, options);
    }
    // Frames until the run has ended, bounded by time that only a game
    // which never ends reaches.
    void run_until_ended() {
        test::wait_until(
            [&] {
                app->frame();
                return !app->game.process;
            },
            60000);
        app->frame();
    }
    bool click_play() { return click("page", {"Play"}); }
    std::string settings_with_disc(int schema) const {
        return "{\"schema\": " + std::to_string(schema) + ", \"disc\": {\"path\": \"disc.bin\", \"sha1\": \"" +
               sha1_of(disc) + "\"}}";
    }

    const std::string disc = std::string(2048, 'p');
    std::vector<KnownDisc> saved;
    TempDir bin;
};

TEST_F(PlayTest, FailedRunShowsItsSentenceLinesAndReport) {
    const std::string go = dir / "go";
    write_script(bin / "wqx",
                 "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                 "[ -f \"$2\" ] || exit 9\n" +  // the settings file it was given
                     wait_for(go) +
                 "pwd > started-in.txt\n"
                 "i=1; while [ $i -le 60 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                 "echo 'port: version 1.2.3'\n"
                 "printf 'boom\\n' > \"$PWD/crash.txt\"\n"
                 "echo \"port: crash report: $PWD/crash.txt\"\n"
                 "exit 1\n");
    App& a = start(bin / "wqx");
    EXPECT_EQ(a.page, Play);
    EXPECT_EQ(a.disc_status(), 4);
    a.frame();
    const std::string command = bin / "wqx" + " --config " + dir / "settings.json" + " --crash-dir " +
                                dir / "crashes" + " --mods-dir " + dir / "mods";
    StderrCapture capture;
    ASSERT_TRUE(click_play());
    ASSERT_EQ(a.run_message, "");
    ASSERT_NE(a.game.process, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(a.busy());
    a.page = Video;
    test::write_text(go, "");
    run_until_ended();
    EXPECT_EQ(capture.finish(), "launcher: started " + command +
                                    "\n"
                                    "launcher: the game stopped on a fatal error (status 1)\n"
                                    "launcher: crash report: " +
                                    dir / "crash.txt" + "\n");
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(a.page, Play);
    EXPECT_EQ(a.run_message, "The game stopped on a fatal error (status 1).");
    ASSERT_EQ(a.run_lines.size(), 40u);
    EXPECT_EQ(a.run_lines.front(), "line 23");
    EXPECT_EQ(a.run_lines.back(), "port: crash report: " + (dir / "crash.txt"));
    EXPECT_EQ(a.crash_path, dir / "crash.txt");
    EXPECT_EQ(a.crash_text, "boom\n");
    EXPECT_EQ(a.game_version, "1.2.3");
    EXPECT_EQ(a.run_command, command);
    // The game ran in the settings directory, with a settings.json to read.
    EXPECT_EQ(test::read_text(dir / "started-in.txt"), dir.path() + "\n");
    EXPECT_TRUE(is_file(dir / "logs/last-run.log"));

    // What the page shows of it.
    const std::string page = frame_text();
    for (const std::string& shown :
         {std::string("The game stopped on a fatal error (status 1)."), "Crash report: " + (dir / "crash.txt"),
          std::string("Its last lines (Copy takes the report too):"), std::string("line 23"),
          std::string("Open folder")})
        EXPECT_TRUE(test::holds_wrapped(page, shown)) << shown << "\n" << page;
    EXPECT_EQ(page.find("line 20\n"), std::string::npos);
    EXPECT_EQ(page.find("boom"), std::string::npos);  // the report travels only in Copy
    // The lines sit in a framed region that opened at its bottom, seen once
    // the page is scrolled to it (with a long settings folder the page is
    // taller than its pane).
    ImGui::SetScrollY(test::gui_window("page"), 1e6f);
    frames(2);
    const ImGuiWindow* log = test::gui_window("log");
    ASSERT_NE(log, nullptr);
    EXPECT_GT(log->WindowBorderSize, 0.0f);
    EXPECT_GT(log->ScrollMax.y, 0.0f);
    EXPECT_EQ(log->Scroll.y, log->ScrollMax.y);

    // What Copy takes: every line after the first, byte for byte.
    std::string lines;
    for (int i = 23; i <= 60; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string report = a.report_text();
    const size_t first_end = report.find('\n');
    ASSERT_NE(first_end, std::string::npos);
    const std::string first = report.substr(0, first_end);
    EXPECT_EQ(first.rfind("wqx-launcher 0.2.0 (", 0), 0u) << first;
    const std::string platform = std::string(") on ") + SDL_GetPlatform();
    EXPECT_EQ(first.substr(first.size() - platform.size()), platform) << first;
    EXPECT_EQ(report.substr(first_end + 1),
              "game: " + bin / "wqx" + " (version 1.2.3)\ncommand: " + command +
                  "\nresult: The game stopped on a fatal error (status 1).\n\n--- crash report: " + dir / "crash.txt" +
                  " ---\nboom\n\n--- the last lines of the game's output ---\n" + lines +
                  "port: version 1.2.3\nport: crash report: " + dir / "crash.txt" + "\n(the whole output: " +
                  dir / "logs/last-run.log" + ")\n");

    SDL_SetClipboardText("");
    ASSERT_TRUE(click("page", {"Copy"}));
    char* copied = SDL_GetClipboardText();
    EXPECT_EQ(std::string(copied ? copied : ""), report);
    SDL_free(copied);

    // A second run rotates the log; a clean end shows no last-run block.
    write_script(bin / "wqx", "echo fine\nexit 0\n");
    a.page = Video;
    a.play();
    run_until_ended();
    EXPECT_EQ(a.run_message, "");
    EXPECT_EQ(a.page, Video);
    EXPECT_EQ(test::read_text(dir / "logs/last-run.1.log").rfind("line 1\nline 2\n", 0), 0u);
    EXPECT_EQ(test::read_text(dir / "logs/last-run.log"), "fine\n");
    a.page = Play;
    EXPECT_EQ(frame_text().find("Its last lines"), std::string::npos);
}

// Each refusal leaves its sentence alone, the window shown and no game; the
// earlier run log is moved aside only once the start is attempted.
TEST_F(PlayTest, RefusalsBeforeTheStart) {
    const std::string game = bin / "wqx";
    struct Case {
        const char* name;
        std::string probe;  // the stand-in's answer to --print-settings
        std::string message;
        bool whole;  // else the message begins so, and SDL's reason follows
        bool rotated = false;
        mode_t mode = 0755;
        bool block_save = false;
    } cases[] = {
        {"rejected", "echo 'video.scale: bad' ; exit 64",
         "The game does not accept the settings file:\nvideo.scale: bad", true},
        {"too old", "echo 'usage: wqx [--fullscreen]'; exit 64",
         "This game build is too old for the launcher: it has no --config. Rebuild it from the current source "
         "(cmake --build build/port-sdl).",
         true},
        {"failed", "exit 3",
         "The game could not be run: the settings check (--print-settings) stopped at an unimplemented part of the "
         "port (status 3)",
         true},
        {"not executable", "exit 0", "The game could not be run: cannot run " + game + ": ", false, false, 0644},
        {"gone after the probe", "chmod -x \"$0\"; exit 0", "cannot start " + game + ": ", false, true},
        {"settings not saved", "exit 0",
         "The settings could not be saved: cannot write " + dir / "settings.json.tmp" + ": ", false, false, 0755,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_script(game, "for a in \"$@\"; do [ \"$a\" = --print-settings ] && { " + c.probe +
                               "; }; done\necho started > \"$PWD/started.txt\"\nexit 0\n");
        chmod(game.c_str(), c.mode);
        test::write_text(dir / "settings.json", settings_with_disc(1));  // not as the launcher writes it
        ASSERT_TRUE(make_dirs(dir / "logs"));
        test::write_text(dir / "logs/last-run.log", "previous");
        SDL_RemovePath((dir / "logs/last-run.1.log").c_str());
        if (c.block_save) {
            ASSERT_TRUE(make_dirs(dir / "settings.json.tmp"));
            test::write_text(dir / "settings.json.tmp/in the way", "");
        }
        App& a = start(game);
        ASSERT_NE(a.game_path, "");
        a.play();
        if (c.whole) {
            EXPECT_EQ(a.run_message, c.message);
        } else {
            EXPECT_EQ(a.run_message.rfind(c.message, 0), 0u) << a.run_message;
            EXPECT_GT(a.run_message.size(), c.message.size()) << a.run_message;
        }
        EXPECT_EQ(a.game.process, nullptr);
        EXPECT_TRUE(a.run_lines.empty());
        EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
        EXPECT_FALSE(test::exists(dir / "started.txt"));
        EXPECT_EQ(test::read_text(dir / (c.rotated ? "logs/last-run.1.log" : "logs/last-run.log")), "previous");
        const std::string page = frame_text();
        EXPECT_TRUE(test::holds_wrapped(page, a.run_message.substr(0, a.run_message.find('\n')))) << page;
        EXPECT_EQ(page.find("Its last lines"), std::string::npos);
        app.reset();
        if (c.block_save) std::system(("rm -rf '" + dir / "settings.json.tmp" + "'").c_str());
    }
    App& none = start(bin / "no-such-game");
    EXPECT_EQ(none.game_path, "");
    none.play();
    EXPECT_EQ(none.run_message, "The game was not found.");
    const std::string page = frame_text();
    EXPECT_NE(page.find("The game's executable (wqx) was not found. Put it beside the launcher, or start the launcher "
                        "with --game PATH (or $WQX_GAME). Looked at:"),
              std::string::npos)
        << page;
    EXPECT_TRUE(test::holds_wrapped(page, bin / "no-such-game")) << page;
}

// Play takes a click only when a start can succeed; otherwise the first
// reason that applies is shown under it, and only that one.
TEST_F(PlayTest, PlayIsOfferedOnlyWhenAStartCanSucceed) {
    const std::string go = dir / "go";
    write_script(bin / "wqx",
                 "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n" + wait_for(go));
    const std::vector<std::string> reasons = {
        "The game is running.",
        "Choose and check the disc first (the Disc screen).",
        "The settings file is from a newer launcher: this one does not start the game.",
        "There is no settings directory (the status bar says why).",
        "The game's executable (wqx) was not found.",
    };
    enum Lacking { nothing, disc_checked, own_schema, settings_dir, game_found };
    struct Case {
        const char* name;
        Lacking lacking;
        std::string reason;  // empty: Play is enabled
    };
    const Case cases[] = {
        {"everything in place", nothing, ""},
        {"the disc is not there", disc_checked, reasons[1]},
        {"a newer settings file", own_schema, reasons[2]},
        {"no settings directory", settings_dir, reasons[3]},
        {"no game", game_found, reasons[4]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_RemovePath(go.c_str());
        test::write_text(dir / "settings.json", c.lacking == own_schema ? settings_with_disc(2)
                                               : c.lacking == disc_checked
                                                   ? "{\"schema\": 1, \"disc\": {\"path\": \"gone.bin\"}}"
                                                   : settings_with_disc(1));
        AppOptions options;
        options.game = c.lacking == game_found ? bin / "no-such-game" : bin / "wqx";
        options.echo_game_output = false;
        App& a = c.lacking == settings_dir ? WindowTest::start(SettingsDir{"", 4, "no per-user directory: test"}, options)
                                           : start_in(dir, options);
        if (c.lacking == settings_dir) {
            a.settings->settings.disc.path = dir / "disc.bin";
            a.settings->settings.disc.sha1 = sha1_of(disc);
        }
        a.page = Play;
        const std::string page = frame_text();
        for (const std::string& reason : reasons)
            EXPECT_EQ(test::holds_wrapped(page, reason), reason == c.reason) << reason << "\n" << page;

        ASSERT_TRUE(click_play());
        EXPECT_EQ(a.run_message, "");
        EXPECT_EQ(a.game.process != nullptr, c.reason.empty());
        if (!a.game.process) continue;

        // While the game runs the window is hidden and draws nothing. Shown
        // anyway (as the self-test shows it), Play says why it waits.
        EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
        SDL_Process* running = a.game.process;
        EXPECT_EQ(frame_text(), "");
        SDL_ShowWindow(window);
        const std::string while_running = frame_text();
        for (const std::string& reason : reasons)
            EXPECT_EQ(while_running.find(reason) != std::string::npos, reason == reasons[0]) << reason;
        ASSERT_TRUE(click_play());
        EXPECT_EQ(a.game.process, running);
        test::write_text(go, "");
        run_until_ended();
        EXPECT_EQ(a.game.process, nullptr);
        EXPECT_EQ(a.run_message, "");
        EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    }
}

// The disc's rows: without a disc the one row says so; with one its state
// follows under the label "Status", as on the Disc page.
TEST_F(PlayTest, DiscRowsSayItOnce) {
    struct Case {
        std::string settings;
        std::vector<std::string> rows;  // the disc's rows as the page draws them
    } cases[] = {
        {R"({"schema": 1})", {"| Disc | not chosen yet |"}},
        {settings_with_disc(1),
         {"| Disc | " + dir / "disc.bin" + " |", "| Status | the USA disc (TKRV-40917), checked |"}},
        {R"({"schema": 1, "disc": {"path": "gone.bin"}})",
         {"| Disc | " + dir / "gone.bin" + " |", "| Status | not found |"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        test::write_text(dir / "settings.json", c.settings);
        App& a = start(bin / "wqx");
        a.page = Play;
        frames(2);
        const std::string page = frame_text();
        const size_t from = page.find("| Disc |"), to = page.find("| Memory card 1 |");
        ASSERT_NE(from, std::string::npos) << page;
        ASSERT_NE(to, std::string::npos) << page;
        // A line that starts no row goes on with the row before: a path wraps.
        std::vector<std::string> rows;
        for (size_t at = from; at < to;) {
            const size_t end = page.find('\n', at);
            const std::string line = page.substr(at, end - at);
            if (line.rfind("| ", 0) == 0 || rows.empty())
                rows.push_back(line);
            else
                rows.back() += line;
            at = page.find_first_not_of(' ', end + 1);
        }
        EXPECT_EQ(rows, c.rows) << page;
    }
}

// When a run ends and the window is back, Enter and the gamepad's South reach
// the Play page at once, also after Play was clicked with the mouse.
TEST_F(PlayTest, KeysReachThePageAgainAfterARun) {
    write_script(bin / "wqx",
                 "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                 "echo run >> runs.txt\nexit 1\n");
    start(bin / "wqx");
    attach_pad();
    const auto runs = [&] { return test::exists(dir / "runs.txt") ? test::read_text(dir / "runs.txt").size() / 4 : 0; };
    ASSERT_TRUE(click_play());
    run_until_ended();
    ASSERT_EQ(runs(), 1u);
    ASSERT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    run_until_ended();
    EXPECT_EQ(runs(), 2u) << "Enter did not reach Play";
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    run_until_ended();
    EXPECT_EQ(runs(), 3u) << "South did not reach Play";
}

// Play chosen from the page list, or entered again through the window's
// panes, has the cursor on Play: Enter or South starts the game.
TEST_F(PlayTest, PlayChosenFromTheListStartsWithEnterOrSouth) {
    write_script(bin / "wqx",
                 "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                 "echo run >> runs.txt\nexit 0\n");
    const auto runs = [&] { return test::exists(dir / "runs.txt") ? test::read_text(dir / "runs.txt").size() / 4 : 0; };
    start(bin / "wqx");
    attach_pad();
    size_t expected = 0;
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        ASSERT_EQ(app->page, Play);
        step(pad_alone, move_down);
        ASSERT_TRUE(cursor_on_page());
        // Out to the list, Disc chosen, out again, Play chosen.
        for (const char* entry : {"  Disc", "  Play"}) {
            step(pad_alone, move_back);
            step(pad_alone, move_left);
            step(pad_alone, move_enter);
            ASSERT_EQ(GImGui->NavWindow, test::gui_window("nav"));
            ASSERT_TRUE(step_to(pad_alone, test::gui_item("nav", {entry}), move_down, 8) ||
                        step_to(pad_alone, test::gui_item("nav", {entry}), move_up, 8));
            step(pad_alone, move_enter);
        }
        ASSERT_EQ(app->page, Play);
        EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"Play"}));
        step(pad_alone, move_enter);
        run_until_ended();
        EXPECT_EQ(runs(), ++expected) << "Play was not pressed";

        // Out to the panes and in again.
        step(pad_alone, move_back);
        step(pad_alone, move_right);
        step(pad_alone, move_enter);
        EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"Play"}));
        step(pad_alone, move_enter);
        run_until_ended();
        EXPECT_EQ(runs(), ++expected) << "Play was not pressed";
    }
}

// While the game runs the hidden window builds and presents no frame, yet
// every line of the game's output reaches the run log; the pass that sees the
// end shows the window and draws it again.
TEST_F(PlayTest, HiddenWindowDrawsNothingWhileTheGameRuns) {
    // Half of its lines, then the rest once the test has seen its passes.
    const std::string go = dir / "go";
    write_script(bin / "wqx",
                 "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                 "i=1; while [ $i -le 20 ]; do echo \"line $i\"; i=$((i+1)); sleep 0.005; done\n" +
                     wait_for(go) +
                     "while [ $i -le 40 ]; do echo \"line $i\"; i=$((i+1)); sleep 0.005; done\n");
    App& a = start(bin / "wqx");
    a.frame();
    ASSERT_TRUE(click_play());
    ASSERT_NE(a.game.process, nullptr);
    const uint64_t presented = a.frames_presented;
    EventLoop loop;
    int passes = 0, drawn_while_running = 0;
    const Uint64 deadline = SDL_GetTicks() + 30000;
    while (a.game.process && SDL_GetTicks() < deadline) {
        loop.pass(a);
        ++passes;
        if (a.game.process && a.frames_presented != presented) ++drawn_while_running;
        if (passes == 3) {
            // Events still count while hidden: a request to quit is seen.
            SDL_Event quit{};
            quit.type = SDL_EVENT_QUIT;
            SDL_PushEvent(&quit);
        }
        if (passes == 4) {
            EXPECT_TRUE(a.quit) << "the quit request went unseen";
            test::write_text(go, "");
        }
    }
    ASSERT_EQ(a.game.process, nullptr) << "the game did not end";
    EXPECT_GT(passes, 4);
    EXPECT_EQ(drawn_while_running, 0);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(a.frames_presented, presented + 1) << "the pass that saw the end did not draw";
    std::string lines;
    for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\n";
    EXPECT_EQ(test::read_text(dir / "logs/last-run.log"), lines);
    EXPECT_NE(frame_text().find("Play"), std::string::npos);
}

// A game that writes faster than the launcher reads between two waits is
// never held up in its writes: after a pass that read some of its output the
// loop reads on at once, without a wait.
TEST_F(PlayTest, FastOutputIsReadWithoutWaiting) {
    const size_t size = 26 * 400000;  // whole lines, so the end adds no line feed
    write_script(bin / "wqx",
                 "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
                 "yes 'a line of the game output' 2>/dev/null | head -c " + std::to_string(size) + "\n");
    App& a = start(bin / "wqx");
    a.frame();
    ASSERT_TRUE(click_play());
    ASSERT_NE(a.game.process, nullptr);
    EventLoop loop;
    int after_output = 0, waited_after_output = 0;
    const Uint64 deadline = SDL_GetTicks() + 30000;
    while (a.game.process && SDL_GetTicks() < deadline) {
        const bool output_came = a.game.output_came;
        loop.pass(a);
        if (!output_came) continue;
        ++after_output;
        if (loop.last_wait_ms != 0) ++waited_after_output;
    }
    ASSERT_EQ(a.game.process, nullptr) << "the game did not end";
    // A read takes at most kDrainLimit bytes, so the output came over many passes.
    EXPECT_GE(after_output, 5);
    EXPECT_EQ(waited_after_output, 0) << "of " << after_output << " passes after output came";
    std::string expected;
    while (expected.size() < size) expected += "a line of the game output\n";
    const std::string log = test::read_text(dir / "logs/last-run.log");
    EXPECT_EQ(log.size(), size);
    EXPECT_TRUE(log == expected) << "the run log lost or changed bytes";
}

// The end of a run never takes the focus from an open modal; the page gets it
// once the modal has closed.
TEST_F(PlayTest, EndOfARunLeavesAnOpenModalItsFocus) {
    const std::string go = dir / "go";
    write_script(bin / "wqx", "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n" + wait_for(go));
    App& a = start(bin / "wqx");
    a.page = Controls;
    frames(2);
    begin_input_capture(a.screens, 0, "cross");
    frames(2);
    const ImGuiWindow* prompt = test::gui_window("Press an input");
    ASSERT_TRUE(prompt && prompt->Active);
    a.play();
    ASSERT_NE(a.game.process, nullptr);
    frames(2);
    test::write_text(go, "");
    run_until_ended();
    frames(2);
    ASSERT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_EQ(GImGui->NavWindow, prompt);
    EXPECT_TRUE(a.screens.capture.active);
    ASSERT_TRUE(click(prompt->Name, {"Cancel"}));
    EXPECT_FALSE(prompt->Active);
    EXPECT_EQ(GImGui->NavWindow, test::gui_window("page"));
    EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"controls", "Keyboard"}));
}

// The copied report, after its first line, for the shapes a run can leave.
TEST_F(PlayTest, ReportText) {
    App& a = start(bin / "wqx");
    const std::string head = "command: /g/wqx --config /s/settings.json\nresult: The game was killed by signal 6 (SIGABRT).\n";
    const std::string tail = "\n--- the last lines of the game's output ---\none\n\ntwo\n";
    struct Case {
        const char* name;
        std::string version, crash_path, crash_text, log_path;
        std::string expected;
    };
    const Case cases[] = {
        {"everything", "1.0", "/s/crashes/c.txt", "abort\n", "/s/logs/last-run.log",
         "game: /g/wqx (version 1.0)\n" + head + "\n--- crash report: /s/crashes/c.txt ---\nabort\n" + tail +
             "(the whole output: /s/logs/last-run.log)\n"},
        {"no version, no report, no run log", "", "", "", "", "game: /g/wqx\n" + head + tail},
        {"a report without its last line feed", "", "/c.txt", "abort", "",
         "game: /g/wqx\n" + head + "\n--- crash report: /c.txt ---\nabort\n" + tail},
        {"an empty report", "", "/c.txt", "", "", "game: /g/wqx\n" + head + "\n--- crash report: /c.txt ---\n" + tail},
        {"a report that could not be read", "", "/c.txt", "(cannot read /c.txt: gone)", "",
         "game: /g/wqx\n" + head + "\n--- crash report: /c.txt ---\n(cannot read /c.txt: gone)\n" + tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.game_path = "/g/wqx";
        a.game_version = c.version;
        a.run_command = "/g/wqx --config /s/settings.json";
        a.run_message = "The game was killed by signal 6 (SIGABRT).";
        a.crash_path = c.crash_path;
        a.crash_text = c.crash_text;
        a.run_lines = {"one", "", "two"};
        a.game.log_path = c.log_path;
        const std::string report = a.report_text();
        ASSERT_NE(report.find('\n'), std::string::npos);
        EXPECT_EQ(report.substr(report.find('\n') + 1), c.expected);
    }
}

}  // namespace
}  // namespace ferrolin
