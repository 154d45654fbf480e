// Play in sight with what goes with it: why it cannot be used, each time its
// page is entered; the message an attempt started by a click leaves; and the
// end of a crashed run's last lines at the launcher's own window size.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/window.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

const std::string kProbePasses = "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n";

// The lines the page pane shows, each without its leading blanks.
std::vector<std::string> page_lines(const std::string& only = "") {
    const ImGuiWindow* page = gui_window("page");
    std::vector<std::string> lines;
    for (const std::string& line : test::drawn_lines(page->InnerClipRect, only.empty() ? page->Name : only)) {
        const size_t text = line.find_first_not_of(' ');
        lines.push_back(text == std::string::npos ? "" : line.substr(text));
    }
    return lines;
}

// Whether a line the page shows is the start of the text, of this many
// letters at least (as wrapped: the line may end before the text does).
bool shows_start(const std::vector<std::string>& lines, const std::string& text, size_t least = 16) {
    const std::string whole = test::squeezed(text);
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        const std::string start = test::squeezed(line);
        return start.size() >= std::min(least, whole.size()) && whole.rfind(start, 0) == 0;
    });
}

// Whether the lines a pane shows end with the text, which the pane's width
// may have wrapped over several lines.
bool shows_end(const std::vector<std::string>& lines, const std::string& text) {
    std::string all;
    for (const std::string& line : lines) all += line;
    all = test::squeezed(all);
    const std::string end = test::squeezed(text);
    return all.size() >= end.size() && all.compare(all.size() - end.size(), end.size(), end) == 0;
}

class PlaySightTest : public SmallWindowTest {
protected:
    // Whether the Play button lies wholly inside the page pane's view. Found
    // through the navigation's record of it, which a disabled item keeps too;
    // the cursor is left hidden.
    ::testing::AssertionResult play_in_sight() {
        ImRect play;
        if (!locate("page", {"Play"}, play)) return ::testing::AssertionFailure() << "Play was not drawn";
        const ImRect view = gui_window("page")->InnerClipRect;
        if (view.Contains(play)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "Play at " << play.Min.y << ".." << play.Max.y << " is outside "
                                             << view.Min.y << ".." << view.Max.y;
    }
    // A checked disc in the settings folder.
    void write_settings(const std::string& folder, int schema) {
        record.emplace("not the disc");
        make_dirs(folder);
        test::write_text(path_join(folder, "Quillmoor Disc.bin"), "not the disc");
        test::write_text(path_join(folder, "settings.json"),
                         "{\"schema\": " + std::to_string(schema) +
                             ", \"disc\": {\"path\": \"Quillmoor Disc.bin\", \"sha1\": \"" +
                             test::sha1_of("not the disc") + "\"}}");
    }
};

// Each reason Play cannot be used, with a settings folder whose long path
// wraps the page's paths over many lines, in both smallest windows: the
// greyed Play and the first line of why are in sight as the launcher opens
// on Play and each time the page is entered, from another page scrolled to
// its end; the wheel may then scroll the page away.
TEST_F(PlaySightTest, WhyPlayCannotBeUsedIsInSightAsThePageIsEntered) {
    enum Reason { disc_unchecked, newer_settings, no_settings_dir, no_game, updating };
    struct Case {
        const char* name;
        Reason reason;
        const char* why;
    } cases[] = {
        {"the disc not checked", disc_unchecked, "Choose and check the disc first (the Disc screen)."},
        {"a newer settings file", newer_settings,
         "The settings file is from a newer launcher: this one does not start the game."},
        {"no settings directory", no_settings_dir, "There is no settings directory (the status bar says why)."},
        {"the game not found", no_game,
         "The game's executable (wqx) was not found. Put it beside the launcher, or start the launcher with"},
        {"an update under way", updating, "An update of the launcher is under way: Play waits until it is done."},
    };
    enum class Route { start, list_enter, list_click, ctrl_page_down, ctrl_page_up };
    const std::pair<Route, const char*> routes[] = {{Route::start, "the start"},
                                                    {Route::list_enter, "Enter in the list"},
                                                    {Route::list_click, "a click in the list"},
                                                    {Route::ctrl_page_down, "Ctrl+PageDown"},
                                                    {Route::ctrl_page_up, "Ctrl+PageUp"}};
    const std::string folder = dir / "a settings folder the player named at some length/with another folder of a "
                                     "long name inside it/and the launcher's own folder in that one";
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            for (const auto& [route, route_name] : routes) {
                SCOPED_TRACE(std::string(c.name) + ", entered by " + route_name + " at scale " +
                             std::to_string(size.scale));
                write_settings(folder, c.reason == newer_settings ? 2 : 1);
                if (c.reason == disc_unchecked) SDL_RemovePath(path_join(folder, "Quillmoor Disc.bin").c_str());
                test::write_script(game / "wqx", kProbePasses);
                AppOptions options;
                options.game = c.reason == no_game ? path_join(folder, "wqx") : game / "wqx";
                options.echo_game_output = false;
                options.check_updates = false;
                App& a = c.reason == no_settings_dir
                             ? start(SettingsDir{"", 4, "no per-user directory: a test"}, options)
                             : start(SettingsDir{folder, 0, ""}, options);
                use(size);
                if (c.reason == no_settings_dir) {
                    a.settings->settings.disc.path = path_join(folder, "Quillmoor Disc.bin");
                    a.settings->settings.disc.sha1 = test::sha1_of("not the disc");
                }
                if (c.reason == updating) {
                    a.update_progress = UpdateDownloading;
                    a.update_download.request.hold();
                }
                if (route == Route::start) {
                    // Where the launcher opens with a checked disc; the
                    // others are put there before its first frame.
                    if (c.reason == newer_settings || c.reason == no_game) {
                        ASSERT_EQ(a.page, Play);
                    }
                    a.page = Play;
                    frames(4);
                } else {
                    const int32_t from = route == Route::ctrl_page_down ? System : Disc;
                    a.page = from;
                    frames(3);
                    ImGui::SetScrollY(gui_window("page"), 1e6f);
                    frames(2);
                    const ImGuiID entry = gui_item("nav", {"  Play"});
                    if (route == Route::list_enter) {
                        ASSERT_NO_FATAL_FAILURE(key_enter_page());
                        ASSERT_NO_FATAL_FAILURE(key_to_list());
                        ASSERT_TRUE(key_nav_to(entry, SDLK_UP, SDL_SCANCODE_UP, 8));
                        press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
                    } else if (route == Route::list_click) {
                        ASSERT_TRUE(click("nav", {"  Play"}));
                    } else {
                        const bool down = route == Route::ctrl_page_down;
                        press_ctrl_key(down ? SDLK_PAGEDOWN : SDLK_PAGEUP,
                                       down ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_PAGEUP);
                    }
                    frames(4);
                }
                ASSERT_EQ(a.page, Play);
                const ImGuiWindow* page = gui_window("page");
                ASSERT_GT(page->ScrollMax.y, 0.0f) << "the page fits its pane: nothing to show";
                const std::vector<std::string> shown = page_lines();
                EXPECT_TRUE(shows_start(shown, c.why)) << "why is out of sight:\n" << joined(shown);
                EXPECT_TRUE(play_in_sight()) << joined(shown);
                // The page is not held there: the wheel takes it back to its top.
                ImGui::SetScrollY(gui_window("page"), 0.0f);
                frames(3);
                EXPECT_EQ(gui_window("page")->Scroll.y, 0.0f) << "the page is held scrolled";
                app.reset();
                record.reset();
            }
        }
    }
}

// A mouse user scrolls until Play shows at the pane's foot and clicks it:
// the message the attempt or the run leaves comes into sight with Play, as
// after Enter, in both smallest windows with a footer of three lines.
TEST_F(PlaySightTest, AClickOnPlayShowsTheMessageItLeaves) {
    const auto check_prints = [](const std::string& lines, int status) {
        return "for a in \"$@\"; do [ \"$a\" = --print-settings ] && { " + lines + "exit " +
               std::to_string(status) + "; }; done\nexit 0\n";
    };
    const std::string sixty =
        "i=1; while [ $i -le 60 ]; do echo \"settings: member $i is not one this build reads\"; i=$((i+1)); done; ";
    struct Case {
        const char* name;
        std::string script;
        mode_t mode = 0755;
        bool block_save = false;
        bool remove_game = false;
    } cases[] = {
        {"a failed settings check of 60 lines", check_prints(sixty, 64)},
        {"a settings check that stopped otherwise", check_prints(sixty, 5)},
        {"too old a build", check_prints("echo 'usage: wqx [--help]'; ", 64)},
        {"a failed start", kProbePasses + "exit 0\n", 0644},
        {"settings not saved", kProbePasses + "exit 0\n", 0755, true},
        {"the game gone", kProbePasses + "exit 0\n", 0755, false, true},
        {"a run that ends with a status", kProbePasses + "echo 'port: the last line'\nexit 7\n"},
    };
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(size.scale));
            App& a = start_on_play(size, c.script, c.mode, long_status(200));
            // Play at the pane's foot.
            ImRect play;
            ASSERT_TRUE(locate("page", {"Play"}, play));
            ImGuiWindow* page = gui_window("page");
            ImGui::SetScrollY(page, page->Scroll.y + play.Max.y - page->InnerClipRect.Max.y + 2.0f);
            frames(2);
            ASSERT_TRUE(locate("page", {"Play"}, play));
            ASSERT_TRUE(page->InnerClipRect.Contains(play));
            ASSERT_GT(play.Max.y, page->InnerClipRect.Max.y - 0.2f * page->InnerClipRect.GetHeight());
            if (c.block_save) {
                ASSERT_TRUE(make_dirs(dir / "settings.json.tmp"));
                test::write_text(dir / "settings.json.tmp/in the way", "");
            }
            if (c.remove_game) SDL_RemovePath((game / "wqx").c_str());
            ASSERT_TRUE(click("page", {"Play"}));
            ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
            frames(8);
            if (c.block_save) {
                SDL_RemovePath((dir / "settings.json.tmp/in the way").c_str());
                SDL_RemovePath((dir / "settings.json.tmp").c_str());
            }
            ASSERT_FALSE(a.run_message.empty()) << "nothing was written";
            ASSERT_EQ(a.page, Play);
            const std::vector<std::string> shown = page_lines();
            const std::string first = a.run_message.substr(0, std::min<size_t>(24, a.run_message.find('\n')));
            EXPECT_TRUE(shows_start(shown, a.run_message, first.size()))
                << "\"" << first << "\" is out of sight:\n" << joined(shown);
            EXPECT_TRUE(play_in_sight()) << joined(shown);
            app.reset();
        }
    }
}

// At the launcher's own window size with a usual settings folder, after a
// crash (with and without a report named on the game's output): Play, the
// message and the last line of the box of the game's last lines are in
// sight, the box's end inside the view.
TEST_F(PlaySightTest, ACrashsLastLineIsInSightAtTheLaunchersOwnSize) {
    const std::string sixty =
        "i=1; while [ $i -le 60 ]; do echo \"port: line $i of what the game printed\"; i=$((i+1)); done\n";
    const std::string report = "echo 'port: crash report: /home/a-player/.config/wqx-launcher/crashes/crash.txt'\n";
    const std::string last = "port: the last words of the game before the fall";
    struct Case {
        const char* name;
        bool report;
    } cases[] = {{"a crash with its report", true}, {"a crash without a report", false}};
    for (const float scale : {1.0f, 1.5f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            write_settings(dir.path(), 1);
            test::write_script(game / "wqx", kProbePasses + sixty + (c.report ? report : "") + "echo '" + last +
                                                 "'\nkill -SEGV $$\n");
            AppOptions options;
            options.game = game / "wqx";
            options.echo_game_output = false;
            options.check_updates = false;
            App& a = start_in(dir, options);
            // The size the launcher opens its window at.
            SDL_SetWindowSize(window, scaled_size(960, scale), scaled_size(620, scale));
            apply_gui_style(scale);
            frames(3);
            ASSERT_EQ(a.page, Play);
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            ASSERT_EQ(GImGui->NavId, gui_item("page", {"Play"}));
            press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
            ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
            frames(8);
            ASSERT_EQ(a.run_lines.empty() ? "" : a.run_lines.back(), last) << a.run_message;
            ASSERT_EQ(!a.crash_path.empty(), c.report);
            const ImGuiWindow* page = gui_window("page");
            const ImGuiWindow* log = gui_window("log");
            ASSERT_NE(log, nullptr);
            const std::vector<std::string> shown = page_lines();
            EXPECT_TRUE(shows_start(shown, a.run_message)) << "the message is out of sight:\n" << joined(shown);
            const std::vector<std::string> box = page_lines(log->Name);
            EXPECT_TRUE(!box.empty() && box.back() == last) << "the box's end is out of sight:\n" << joined(box);
            EXPECT_LE(log->Rect().Max.y, page->InnerClipRect.Max.y + 0.5f) << "the box runs past the pane's foot";
            EXPECT_TRUE(play_in_sight()) << joined(shown);
            app.reset();
            record.reset();
        }
    }
}

// After a crash in the smallest windows, Play's block shows first and the
// box of last lines does not fit under it: the page's steps down to the box,
// by PageDown or by Down (keyboard and d-pad), show the box down to its last
// line, the game's last words, as wrapped in the box.
TEST_F(PlaySightTest, ACrashsLastLineComesWithTheNextStepDownInTheSmallestWindows) {
    const std::string lines =
        "i=1; while [ $i -le 60 ]; do echo \"port: line $i of what the game printed\"; i=$((i+1)); done\n";
    const std::string last = "port: the last words of the game before the fall";
    enum class Step { page_down, down, pad_down };
    const struct {
        const char* name;
        Step step;
    } steps[] = {{"PageDown", Step::page_down}, {"Down", Step::down}, {"the d-pad's down", Step::pad_down}};
    for (const Smallest& size : kSmallest) {
        for (const auto& s : steps) {
            SCOPED_TRACE(std::string(s.name) + " at scale " + std::to_string(size.scale));
            write_settings(dir.path(), 1);
            test::write_script(game / "wqx", kProbePasses + lines + "echo '" + last + "'\nkill -SEGV $$\n");
            AppOptions options;
            options.game = game / "wqx";
            options.echo_game_output = false;
            options.check_updates = false;
            App& a = start_in(dir, options);
            use(size);
            frames(3);
            if (s.step == Step::pad_down) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            ASSERT_NO_FATAL_FAILURE(s.step == Step::pad_down ? pad_enter_page() : key_enter_page());
            ASSERT_EQ(GImGui->NavId, gui_item("page", {"Play"}));
            step(s.step == Step::pad_down, move_enter);
            ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
            frames(8);
            ASSERT_EQ(a.run_lines.empty() ? "" : a.run_lines.back(), last) << a.run_message;
            const ImGuiWindow* log = gui_window("log");
            ASSERT_NE(log, nullptr);
            ASSERT_GT(log->Rect().Max.y, gui_window("page")->InnerClipRect.Max.y + 0.5f)
                << "the box was meant not to fit under Play's block";
            const ImGuiID box = gui_item("page", {"log"});
            if (s.step == Step::page_down) {
                // PageDown goes as far as a view less a line from the item
                // it leaves: with Play's block and the box taller than
                // that, Copy first, then the box in the next press.
                for (int i = 0; i < 2 && GImGui->NavId != box; ++i) press_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
                ASSERT_EQ(GImGui->NavId, box) << "PageDown never reached the box";
            } else {
                // Play, Copy, then the box; a press that brings the box's
                // lines into sight without landing counts as the step too.
                for (int i = 0; i < 4 && GImGui->NavId != box; ++i) step(s.step == Step::pad_down, move_down);
                ASSERT_EQ(GImGui->NavId, box) << "Down never reached the box";
            }
            frames(2);
            const std::vector<std::string> shown = page_lines(log->Name);
            EXPECT_TRUE(shows_end(shown, last)) << "the box's end is out of sight:\n" << joined(shown);
            EXPECT_LE(log->Rect().Max.y, gui_window("page")->InnerClipRect.Max.y + 0.5f)
                << "the box runs past the pane's foot";
            app.reset();
            record.reset();
        }
    }
}

}  // namespace
}  // namespace ferrolin
