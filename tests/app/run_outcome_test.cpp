// What a run, or an attempt to start one, leaves on the Play page comes into
// sight with the Play button in the smallest windows: the message's first
// line and the buttons for the game's lines, whether or not the window was
// hidden while the game ran.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

bool within_a_line(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Each way a run, or an attempt to start one, ends that leaves a message.
struct Outcome {
    const char* name;
    std::string script;
    bool lines;  // the game's lines, with their Copy button
    bool crash;  // a crash report, with its Open folder button
    mode_t mode = 0755;
    bool block_save = false;
    bool no_game = false;
};
std::vector<Outcome> outcomes() {
    const std::string probe_passes = "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n";
    const std::string fifty =
        "i=1; while [ $i -le 50 ]; do echo \"port: line $i of what the game printed before it ended\"; "
        "i=$((i+1)); done\n";
    // Only shown: a place of the player's, whatever TMPDIR is.
    const std::string report = "echo 'port: crash report: /home/a-player/.config/wqx-launcher/crashes/crash.txt'\n";
    const auto check_prints = [](const std::string& lines, int status) {
        return "for a in \"$@\"; do [ \"$a\" = --print-settings ] && { " + lines + "exit " +
               std::to_string(status) + "; }; done\nexit 0\n";
    };
    const std::string sixty =
        "i=1; while [ $i -le 60 ]; do echo \"settings: member $i is not one this build reads\"; i=$((i+1)); done; ";
    return {
        {"a status with its own sentence", probe_passes + fifty + "exit 1\n", true, false},
        {"another status", probe_passes + fifty + "exit 7\n", true, false},
        {"a crash with its report", probe_passes + fifty + report + "kill -SEGV $$\n", true, true},
        {"a signal without a report", probe_passes + fifty + "kill -ABRT $$\n", true, false},
        {"a failed settings check", check_prints(sixty, 64), false, false},
        {"a settings check that stopped otherwise", check_prints(sixty, 5), false, false},
        {"too old a build", check_prints("echo 'usage: wqx [--help]'; ", 64), false, false},
        {"a failed start", probe_passes + "exit 0\n", false, false, 0644},
        {"settings not saved", probe_passes + "exit 0\n", false, false, 0755, true},
        {"the game not found", probe_passes + "exit 0\n", false, false, 0755, false, true},
        {"a game that fails and prints nothing", probe_passes + "exit 3\n", false, false},
    };
}

class RunOutcomeTest : public SmallWindowTest {
protected:
    // The outcome, from Play pressed by the keys (the cursor on it), in a
    // window of this size, with a footer of three lines.
    void attempt(const Outcome& c, const Smallest& size) {
        // A footer of three lines whatever the settings folder's name.
        App& a = start_on_play(
            size, c.script, c.mode,
            "cannot open /home/a-player/a folder of the player's whose name goes on for a while/crashes: "
            "no program to open it was found (install xdg-utils), so here is a longer message to read");
        ASSERT_NO_FATAL_FAILURE(key_enter_page());
        const ImGuiID play = gui_item("page", {"Play"});
        ASSERT_EQ(GImGui->NavId, play);
        if (c.block_save) {
            ASSERT_TRUE(make_dirs(dir / "settings.json.tmp"));
            test::write_text(dir / "settings.json.tmp/in the way", "");
        }
        if (c.no_game) {
            a.game_path.clear();
            // Only shown: places of the player's, whatever TMPDIR is.
            a.game_places = {"/home/a-player/Games/wqx-launcher/wqx", "/usr/games/wqx"};
            a.play();
        } else {
            step(false, move_enter);
            ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
        }
        // The page lays out anew for a few frames once the window shows.
        frames(8);
        if (c.block_save) {
            SDL_RemovePath((dir / "settings.json.tmp/in the way").c_str());
            SDL_RemovePath((dir / "settings.json.tmp").c_str());
        }
        ASSERT_FALSE(a.run_message.empty()) << "nothing was written";
        ASSERT_EQ(!a.run_lines.empty(), c.lines) << a.run_message;
        ASSERT_EQ(!a.crash_path.empty(), c.crash);
        ASSERT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    }
};

TEST_F(RunOutcomeTest, EveryOutcomeComesIntoSightWithPlay) {
    for (const Smallest& size : kSmallest) {
        for (const Outcome& c : outcomes()) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(size.scale));
            ASSERT_NO_FATAL_FAILURE(attempt(c, size));
            App& a = *app;
            const ImGuiID play = gui_item("page", {"Play"});
            EXPECT_EQ(a.page, Play);
            EXPECT_EQ(GImGui->NavId, play);
            EXPECT_TRUE(cursor_item_in_sight({}, false));
            const std::vector<std::string> shown = cursor_pane_lines();
            const std::string first = a.run_message.substr(0, std::min<size_t>(24, a.run_message.find('\n')));
            EXPECT_TRUE(within_a_line(shown, first)) << "\"" << first << "\" is out of sight:\n" << joined(shown);
            // The buttons for the game's lines, found last: finding one
            // takes the cursor (hidden) and scrolls nothing.
            std::vector<const char*> buttons;
            if (c.lines) buttons.push_back("Copy");
            if (c.crash) buttons.push_back("Open folder");
            const ImRect view = gui_window("page")->InnerClipRect;
            for (const char* button : buttons) {
                ImRect r;
                ASSERT_TRUE(locate("page", {button}, r)) << button;
                EXPECT_TRUE(view.Contains(r)) << button << " is out of sight:\n" << joined(shown);
            }
            app.reset();
        }
    }
}

// After each outcome, the Play page left for another page by the keys and
// entered again by each route the keys and the gamepad have into a page:
// Play and the message's first line are in sight together, the cursor on
// Play when it can be used.
TEST_F(RunOutcomeTest, EveryOutcomeIsInSightWithPlayWhenThePageIsEnteredAgain) {
    enum class Route { list_enter, list_right, ctrl_page_up, ctrl_page_down, pad_list, pad_shoulders };
    const std::pair<Route, const char*> routes[] = {
        {Route::list_enter, "Enter on its entry in the list, from the Disc page"},
        {Route::list_right, "Right from the list, the page scrolled to its end"},
        {Route::ctrl_page_up, "Ctrl+PageUp from the Disc page"},
        {Route::ctrl_page_down, "Ctrl+PageDown from the System page"},
        {Route::pad_list, "South on its entry in the list, from the Disc page"},
        {Route::pad_shoulders, "the left shoulder from the Disc page"}};
    for (const Smallest& size : kSmallest) {
        for (const Outcome& c : outcomes()) {
            ASSERT_NO_FATAL_FAILURE(attempt(c, size));
            App& a = *app;
            ASSERT_NO_FATAL_FAILURE(attach_pad());
            const ImGuiID play_entry = gui_item("nav", {"  Play"});
            const ImGuiID disc_entry = gui_item("nav", {"  Disc"});
            const std::string message = a.run_message;
            for (const auto& [route, route_name] : routes) {
                SCOPED_TRACE(std::string(c.name) + ", entered again by " + route_name + " at scale " +
                             std::to_string(size.scale));
                switch (route) {
                case Route::list_enter:
                    ASSERT_NO_FATAL_FAILURE(key_to_list());
                    ASSERT_TRUE(key_nav_to(disc_entry, SDLK_DOWN, SDL_SCANCODE_DOWN, 8));
                    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
                    ASSERT_EQ(a.page, Disc);
                    ASSERT_NO_FATAL_FAILURE(key_to_list());
                    ASSERT_TRUE(key_nav_to(play_entry, SDLK_UP, SDL_SCANCODE_UP, 8));
                    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
                    break;
                case Route::list_right:
                    ASSERT_NO_FATAL_FAILURE(key_to_list());
                    ImGui::SetScrollY(gui_window("page"), 1e6f);
                    frames(2);
                    press_key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
                    break;
                case Route::ctrl_page_up:
                    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
                    ASSERT_EQ(a.page, Disc);
                    press_ctrl_key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
                    break;
                case Route::ctrl_page_down:
                    press_ctrl_key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
                    ASSERT_EQ(a.page, System);
                    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
                    break;
                case Route::pad_list:
                    ASSERT_NO_FATAL_FAILURE(pad_to_list());
                    ASSERT_TRUE(pad_nav_to(disc_entry, SDL_GAMEPAD_BUTTON_DPAD_DOWN, 8));
                    press(SDL_GAMEPAD_BUTTON_SOUTH);
                    ASSERT_EQ(a.page, Disc);
                    ASSERT_NO_FATAL_FAILURE(pad_to_list());
                    ASSERT_TRUE(pad_nav_to(play_entry, SDL_GAMEPAD_BUTTON_DPAD_UP, 8));
                    press(SDL_GAMEPAD_BUTTON_SOUTH);
                    break;
                case Route::pad_shoulders:
                    press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
                    ASSERT_EQ(a.page, Disc);
                    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
                    break;
                }
                // The page lays out anew for a few frames once entered.
                frames(4);
                ASSERT_EQ(a.page, Play);
                ASSERT_EQ(a.run_message, message);
                const ImGuiWindow* page = gui_window("page");
                std::vector<std::string> shown;
                for (const std::string& line : test::drawn_lines(page->InnerClipRect, page->Name))
                    shown.push_back(line.substr(std::min(line.size(), line.find_first_not_of(' '))));
                const std::string first = message.substr(0, std::min<size_t>(24, message.find('\n')));
                EXPECT_TRUE(within_a_line(shown, first)) << "\"" << first << "\" is out of sight:\n" << joined(shown);
                if (!c.no_game) {
                    EXPECT_EQ(GImGui->NavId, gui_item("page", {"Play"})) << "the cursor is not on Play";
                    EXPECT_TRUE(cursor_item_in_sight({}, false));
                }
                // Found last: finding Play takes the cursor (hidden) and scrolls nothing.
                ImRect play;
                ASSERT_TRUE(locate("page", {"Play"}, play));
                EXPECT_TRUE(page->InnerClipRect.Contains(play))
                    << "Play at " << play.Min.y << ".." << play.Max.y << " is outside " << page->InnerClipRect.Min.y
                    << ".." << page->InnerClipRect.Max.y << ":\n" << joined(shown);
            }
            pad.reset();
            app.reset();
        }
    }
}

}  // namespace
}  // namespace ferrolin
