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

class RunOutcomeTest : public SmallWindowTest {};

bool within_a_line(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST_F(RunOutcomeTest, EveryOutcomeComesIntoSightWithPlay) {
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
    struct Case {
        const char* name;
        std::string script;
        bool lines;  // the game's lines, with their Copy button
        bool crash;  // a crash report, with its Open folder button
        mode_t mode = 0755;
        bool block_save = false;
        bool no_game = false;
    } cases[] = {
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
    };
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(size.scale));
            App& a = start_filled(true);
            use(size);
            test::write_script(game / "wqx", c.script, c.mode);
            // A footer of three lines whatever the settings folder's name.
            a.status = "cannot open /home/a-player/a folder of the player's whose name goes on for a while/crashes: "
                       "no program to open it was found (install xdg-utils), so here is a longer message to read";
            a.run_message.clear();
            a.run_lines.clear();
            a.crash_path.clear();
            a.page = Play;
            frames(3);
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            const ImGuiID play = gui_item("page", {"Play"});
            ASSERT_EQ(GImGui->NavId, play);
            if (c.block_save) {
                ASSERT_TRUE(make_dirs(dir / "settings.json.tmp"));
                test::write_text(dir / "settings.json.tmp/in the way", "");
            }
            if (c.no_game) {
                a.game_path.clear();
                // Where the launcher looked shows under the greyed Play, as far
                // as the view holds it: places of the player's, whatever TMPDIR is.
                a.game_places = {"/home/a-player/Games/Quillmoor/wqx", "/home/a-player/.local/bin/wqx"};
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

}  // namespace
}  // namespace ferrolin
