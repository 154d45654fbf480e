/*
 * Checks the launcher's settings from the command line up to the pages that edit them. The first
 * tests call the argument parser in this process, and the next group runs the built executable and
 * compares its exit status and output. The rest drive option pages through mouse, keyboard or
 * gamepad input. There a value is judged in three places: the settings in memory, the JSON on disk
 * read back by saved_at(), and the text or pixels drawn. Most of those tests open a page first,
 * which starts the app on the test's own folder, so a settings.json that matters has to be written
 * before that call.
 */
#include <gtest/gtest.h>
#include <cfloat>
#include <map>

#include <initializer_list>
#include <vector>

#include "app/app.h"
#include "app/app_options.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "known_disc.h"
#include "launcher_run.h"
#include "path_lines.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// One parse with all its outputs kept together, so that a test can look at the verdict and at
// whatever was filled in beside it.
struct Parsed {
    CommandLineResult result;
    AppOptions options;
    std::string config_dir, self_test_dir;
};

// Runs the parser as main() would, with a program name in front of the arguments. Each call starts
// from fresh options, so nothing carries over from one parse to the next.
Parsed parse(std::initializer_list<const char*> args) {
    std::vector<std::string> storage{"wqx-launcher"};
    // The vector gets all its strings before a pointer to one is taken. A later insert could move
    // the strings, and a short one keeps its characters inside the string object, so the pointers
    // in argv would dangle.
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    Parsed p;
    p.result = parse_command_line(static_cast<int>(argv.size()), argv.data(), p.options, p.config_dir,
                                  p.self_test_dir);
    return p;
}

// What a start without arguments gives, down to which functions the Steam options call.
TEST(CommandLine, Defaults) {
    Parsed p = parse({});
    EXPECT_EQ(p.result, CommandLineResult::run);
    EXPECT_EQ(p.options.game, "");
    EXPECT_TRUE(p.options.echo_game_output);
    EXPECT_TRUE(p.options.check_updates);
    EXPECT_EQ(p.options.version, "0.2.0");
    EXPECT_EQ(p.options.release_repo, "");  // as every test starts, whatever the build
    // The repository is state shared by the whole process. The call hands back the former value,
    // which is put back two lines down so that later tests start from the empty one again. The
    // result parsed earlier keeps its own empty value.
    const std::string before = replace_release_repository("owner/this-build");
    EXPECT_EQ(parse({}).options.release_repo, "owner/this-build");
    replace_release_repository(before);
    EXPECT_FALSE(p.options.update_now);
    EXPECT_TRUE(p.options.launcher_args.empty());
    EXPECT_EQ(p.options.steam.game_name, "Quillmoor");
    // The plain functions, until a caller (the self-test) replaces them.
    using Lookup = SteamLookup (*)();
    using Flag = bool (*)();
    using Text = std::string (*)();
    // target() gives null unless the std::function holds exactly this pointer type, so a lambda
    // around the same function would fail here. The assertion has to come first because the next
    // line dereferences the result.
    ASSERT_NE(p.options.steam.lookup.target<Lookup>(), nullptr);
    EXPECT_EQ(*p.options.steam.lookup.target<Lookup>(), &steam_lookup_from_system);
    ASSERT_NE(p.options.steam.steam_running.target<Flag>(), nullptr);
    EXPECT_EQ(*p.options.steam.steam_running.target<Flag>(), &steam_running);
    ASSERT_NE(p.options.steam.launcher_path.target<Text>(), nullptr);
    EXPECT_EQ(*p.options.steam.launcher_path.target<Text>(), &launcher_path);
    EXPECT_EQ(p.options.steam.art.size(), 5u);
    EXPECT_EQ(p.config_dir, "");
    EXPECT_EQ(p.self_test_dir, "");
}

// The two rows that pair --help with --bogus show that the first deciding argument settles the
// result: the wrong one in front is a usage error, help in front is help. Values have to follow as
// a separate argument, and case matters.
TEST(CommandLine, Table) {
    struct Case {
        std::initializer_list<const char*> args;
        CommandLineResult result;
    } cases[] = {
        {{"--help"}, CommandLineResult::help},
        {{"-h"}, CommandLineResult::help},
        {{"--game"}, CommandLineResult::usage_error},
        {{"--config-dir"}, CommandLineResult::usage_error},
        {{"--self-test"}, CommandLineResult::usage_error},
        {{"--bogus", "--help"}, CommandLineResult::usage_error},
        {{"--help", "--bogus"}, CommandLineResult::help},
        {{"--self-test", "dir", "stray"}, CommandLineResult::usage_error},
        {{"--game=wqx"}, CommandLineResult::usage_error},
        {{"--HELP"}, CommandLineResult::usage_error},
        {{"-fsSL"}, CommandLineResult::usage_error},
        {{"--no-update-check", "--no-update-check"}, CommandLineResult::run},
    };
    for (const Case& c : cases) {
        // The arguments joined with spaces, to tell in a failure message which row it was.
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        EXPECT_EQ(parse(c.args).result, c.result) << shown;
    }
}

// A repeated option takes its last value, here "b" over "a" and "c2" over "c1", while
// launcher_args still keeps both occurrences.
TEST(CommandLine, ValuesAndRepeats) {
    Parsed p = parse({"--game", "a", "--config-dir", "c1", "--no-update-check", "--game", "b", "--config-dir",
                      "c2", "--self-test", "st"});
    ASSERT_EQ(p.result, CommandLineResult::run);
    EXPECT_EQ(p.options.game, "b");
    EXPECT_EQ(p.config_dir, "c2");
    EXPECT_EQ(p.self_test_dir, "st");
    EXPECT_FALSE(p.options.check_updates);
    // Every argument after the program name, options included, in order.
    EXPECT_EQ(p.options.launcher_args,
              (std::vector<std::string>{"--game", "a", "--config-dir", "c1", "--no-update-check", "--game", "b",
                                        "--config-dir", "c2", "--self-test", "st"}));
    // A value that looks like an option is still the value.
    EXPECT_EQ(parse({"--game", "--help"}).options.game, "--help");
    // An empty value is accepted as the option's argument and leaves the same empty string as no
    // --self-test at all.
    EXPECT_EQ(parse({"--self-test", ""}).self_test_dir, "");
}

// The update is asked for by exactly "1"; "01", "yes" and an empty value all leave it off.
TEST(CommandLine, UpdateNowFromEnvironment) {
    SDL_Environment* env = SDL_GetEnvironment();
    struct Case {
        const char* value;  // null: unset
        bool update_now;
    } cases[] = {{"1", true}, {"yes", false}, {"", false}, {"01", false}, {nullptr, false}};
    for (const Case& c : cases) {
        AppOptions options;
        if (c.value) {
            SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_UPDATE_NOW", c.value, true);
        } else {
            // The row before left its value in the shared environment, so the null row has to
            // remove the variable to test the unset case.
            SDL_UnsetEnvironmentVariable(env, "WQX_LAUNCHER_UPDATE_NOW");
        }
        apply_start_environment(options);
        EXPECT_EQ(options.update_now, c.update_now) << (c.value ? c.value : "(unset)");
    }
    // Set but not "1" clears an earlier true.
    AppOptions options;
    options.update_now = true;
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_UPDATE_NOW", "yes", true);
    apply_start_environment(options);
    EXPECT_FALSE(options.update_now);
    // The environment outlives this test, so the variable is removed again before others run.
    SDL_UnsetEnvironmentVariable(env, "WQX_LAUNCHER_UPDATE_NOW");
}

// The real executable: the exact usage text, the exit statuses, nothing else printed.
using test::LauncherRun;
using test::run_launcher;

// The whole text is compared for equality, so a change to the launcher's usage has to be repeated
// here to the letter. The program name in it is the path the executable is run by.
std::string expected_usage() {
    std::string p = WQX_LAUNCHER_EXE;
    return "usage: " + p +
           " [--config-dir DIR] [--game PATH] [--no-update-check] [--self-test DIR]\n"
           "  --config-dir DIR  the settings directory (else $WQX_CONFIG_DIR, portable.txt beside the launcher, a\n"
           "                    settings.json in the current directory, the per-user directory)\n"
           "  --game PATH       the game's executable (else $WQX_GAME, wqx beside the launcher,\n"
           "                    ../port-sdl/wqx from the launcher's directory)\n"
           "  --no-update-check no check for a newer release at start (the System page's Check now still works)\n"
           "  --self-test DIR   run the self-test (it writes into DIR/launcher-self-test/, replacing it),\n"
           "                    on any video driver (CI: SDL_VIDEO_DRIVER=offscreen); exit 0 = passed\n";
}

// Help and errors print the same text, and both on the error stream; the exit status is what tells
// them apart, 0 for help and 64 for a wrong command line. Standard output stays empty.
TEST(Executable, UsageAndExitStatuses) {
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--help"}, 0},
        {{"-h"}, 0},
        {{"--game"}, 64},
        {{"--bogus"}, 64},
        {{"--self-test", "x", "stray"}, 64},
    };
    for (const Case& c : cases) {
        LauncherRun r = run_launcher(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.err, expected_usage()) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
    }
}

// Environment variables can make the same executable play the game or curl for the self-test. That
// choice is made before the options are parsed, so arguments that would be usage errors elsewhere
// go through.
TEST(Executable, RolesComeBeforeOptions) {
    // The fake game role is taken even with options that would be bad.
    LauncherRun game = run_launcher({"--bogus"}, {"WQX_LAUNCHER_FAKE_GAME="});
    // The variable is set but empty, which is enough to choose the role. Status 0 instead of 64
    // shows that "--bogus" was not parsed as an option.
    EXPECT_EQ(game.status, 0);
    EXPECT_EQ(game.out, "port: start\n");
    EXPECT_EQ(game.err.find("usage:"), std::string::npos);
    // A reply variable without "-fsSL" first is not the fake curl: plain options apply.
    LauncherRun help = run_launcher({"--help"}, {"WQX_SELFTEST_CURL_REPLY=x"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, expected_usage());

    // Which role: "-fsSL" first makes the fake curl (an empty reply counts: a
    // file it cannot read), anything else with both variables set the fake game.
    struct Case {
        // The env entries are given as NAME=value. The second and third rows set the same two
        // variables and differ in the position of "-fsSL", which alone moves the result from
        // status 37 to the game's 0.
        std::vector<std::string> args, env;
        int status;
        const char* err;
        const char* out;
    } cases[] = {
        {{"-fsSL", "--bogus"}, {"WQX_SELFTEST_CURL_REPLY="}, 37, "curl: (37) Couldn't read \n", ""},
        {{"-fsSL"}, {"WQX_SELFTEST_CURL_REPLY=x", "WQX_LAUNCHER_FAKE_GAME=x"}, 37, "curl: (37) Couldn't read x\n", ""},
        {{"--bogus", "-fsSL"}, {"WQX_SELFTEST_CURL_REPLY=x", "WQX_LAUNCHER_FAKE_GAME=x"}, 0, "", "port: start\n"},
        {{}, {"WQX_SELFTEST_CURL_REPLY=x", "WQX_LAUNCHER_FAKE_GAME=x"}, 0, "", "port: start\n"},
    };
    for (const Case& c : cases) {
        LauncherRun r = run_launcher(c.args, c.env);
        EXPECT_EQ(r.status, c.status) << c.args.size();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(Executable, StartsAndReportsTheSettingsDirectory) {
    test::TempDir dir;
    // A normal start runs until the window is closed, so it is checked
    // through a missing video driver's exit instead.
    LauncherRun r = run_launcher({"--config-dir", dir.path()}, {"SDL_VIDEO_DRIVER=no-such-driver"});
    // The missing driver ends the run with 1 after the settings line has been printed, so a start
    // that would otherwise wait for its window comes back by itself.
    EXPECT_EQ(r.status, 1);
    // rfind() with position 0 can match at the very start alone, so a result of 0 means that the
    // output begins with this line.
    EXPECT_EQ(r.err.rfind("launcher: settings in " + dir.path() + " (--config-dir)\n", 0), 0u) << r.err;
    // The leading newline in the search text demands that the SDL message starts a line of its
    // own.
    EXPECT_NE(r.err.find("\nlauncher: SDL_Init: "), std::string::npos) << r.err;
}

// No rule gives a folder and the per-user one cannot be made: one line says
// why, and the start goes on to the window.
TEST(Executable, NoSettingsDirectoryIsReportedAndNotFatal) {
    // An empty working folder rules out a settings.json found there, and removing the variable
    // rules out that choice too. A folder under /dev/null cannot be created, since /dev/null is
    // not a directory, so the per-user choice fails even when the tests run as root.
    test::TempDir cwd;
    // env's own options: start in an empty folder, without the variable.
    LauncherRun r = run_launcher({}, {"-C", cwd.path(), "-u", "WQX_CONFIG_DIR", "XDG_DATA_HOME=/dev/null/none",
                                      "SDL_VIDEO_DRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("launcher: no per-user directory: ", 0), 0u) << r.err;
    const size_t line_end = r.err.find('\n');
    ASSERT_NE(line_end, std::string::npos) << r.err;
    // The first line has to be longer than its fixed beginning, which means some reason follows
    // the colon whatever the system's wording is.
    EXPECT_GT(line_end, std::string("launcher: no per-user directory: ").size()) << "no reason given";
    // What follows the first newline has to begin with the SDL error. That proves both that the
    // report took a single line and that the start went on as far as the video driver.
    EXPECT_EQ(r.err.substr(line_end + 1).rfind("launcher: SDL_Init: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("settings in"), std::string::npos) << r.err;
}

TEST(Executable, SelfTestRunsInsteadOfTheStart) {
    test::TempDir dir;
    // Without a window the self-test fails that one check and still sums up.
    LauncherRun r = run_launcher({"--self-test", dir.path()},
                                 {"-u", "WQX_SELFTEST_VIDEO_DRIVER", "SDL_VIDEO_DRIVER=no-such-driver"});
    // A failed check gives the run status 1, but the summary with the pictures' folder has to come
    // all the same.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("self-test: FAILED: SDL_Init: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" checks passed; pictures in " + dir.path() + "/launcher-self-test/screens\n"),
              std::string::npos)
        << r.err;
    // The update checks' clean-up speaks as the launcher; the start itself must not.
    EXPECT_EQ(r.err.find("launcher: settings"), std::string::npos) << r.err;

    // An empty folder counts as no self-test: the normal start runs.
    LauncherRun normal =
        run_launcher({"--self-test", "", "--config-dir", dir.path()}, {"SDL_VIDEO_DRIVER=no-such-driver"});
    // Status 1 would fit the self-test as well; it is the settings line at the start of the output
    // that shows the normal start ran.
    EXPECT_EQ(normal.status, 1);
    EXPECT_EQ(normal.err.rfind("launcher: settings in " + dir.path() + " (--config-dir)\n", 0), 0u) << normal.err;
}

// ---- the Video, Graphics, Audio and System pages ----

class OptionPagesTest : public test::GuiTest {
protected:
    // Whether a radio button is drawn ticked: its circle holds the accent colour.
    bool ticked(const test::IdPath& path) {
        // The rectangle covers the circle and its label. A box as wide as a frame is high, taken
        // from the left edge, holds just the circle, so colours in the label cannot count as a
        // tick.
        ImRect rect;
        EXPECT_TRUE(locate("page", path, rect));
        const float box = ImGui::GetFrameHeight();
        return picture().has(ImRect(rect.Min, ImVec2(rect.Min.x + box, rect.Max.y)), 0xE8873A);
    }
    // The values in memory, which change at once. saved_at() can lag behind them while a slider is
    // held, and the tests use the difference.
    const Settings& settings() const { return app->settings->settings; }
};

// Walks down the page by focus moves alone and ends on the same page with nothing left to save, so
// no key press leaked into page switching.
TEST_F(OptionPagesTest, VideoPageByKeyboardAlone) {
    App& a = open(Video);
    key_enter_page();
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"##scale"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    // Space takes the slider; the arrows move it; nothing is saved while it is held.
    press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    ASSERT_TRUE(ImGui::IsAnyItemActive());
    // The scale starts at 2, so two steps right make 4. The text then shows 4 x 320 = 1280 by 4 x
    // 240 = 960.
    press_key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    press_key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    EXPECT_EQ(settings().video.scale, 4);
    // The value is already 4 in memory, but the file has no entry until the slider is let go;
    // saving then writes the final value instead of each step.
    EXPECT_EQ(saved_at({"video", "scale"}), "(absent)");
    EXPECT_TRUE(shows("x4  (1280 x 960)"));
    press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    ASSERT_FALSE(ImGui::IsAnyItemActive());
    EXPECT_EQ(saved_at({"video", "scale"}), "4");

    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"##fullscreen"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(saved_at({"video", "fullscreen"}), "true");

    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Fit"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Stretch"}), SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(saved_at({"video", "scaling"}), "\"stretch\"");

    const ImGuiID larger = test::gui_item("page", {"Larger"});
    // Right is tried when going down did not reach the button, and it starts from wherever the
    // first attempt left the focus. Either way of laying out the row of choices passes.
    ASSERT_TRUE(key_nav_to(larger, SDLK_DOWN, SDL_SCANCODE_DOWN, 3) || key_nav_to(larger, SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(saved_at({"video", "menu_size"}), "\"larger\"");
    EXPECT_EQ(a.page, Video);
    EXPECT_FALSE(a.screens.dirty);
}

// The same page with the pad: South takes and releases the slider as Space does, and one step left
// brings the scale from 2 to 1.
TEST_F(OptionPagesTest, VideoPageByGamepadAlone) {
    App& a = open(Video);
    attach_pad();
    pad_enter_page();
    ASSERT_TRUE(pad_nav_to(test::gui_item("page", {"##scale"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(ImGui::IsAnyItemActive());
    press(SDL_GAMEPAD_BUTTON_DPAD_LEFT);
    EXPECT_EQ(settings().video.scale, 1);
    press(SDL_GAMEPAD_BUTTON_DPAD_LEFT);  // stays at its least
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_FALSE(ImGui::IsAnyItemActive());
    EXPECT_EQ(saved_at({"video", "scale"}), "1");

    ASSERT_TRUE(pad_nav_to(test::gui_item("page", {"Smaller"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"video", "menu_size"}), "\"smaller\"");
    EXPECT_EQ(a.page, Video);
}

// A typed number is brought into the slider's range before it is saved: 99 becomes 16 for the
// window scale and 12 becomes 8 for the internal one, while anything below 1 becomes 1.
TEST_F(OptionPagesTest, SlidersShowTheirSizeAndStayInRange) {
    App& a = open(Video);
    // Written straight into the settings the page draws from, without going through a widget. The
    // next frame has to show 3 x 320 = 960 by 3 x 240 = 720.
    a.screens.file.settings.video.scale = 3;
    EXPECT_TRUE(shows("x3  (960 x 720)"));
    struct Case {
        int32_t page;
        const char* id;
        const char* typed;
        const char* key;
        const char* saved;
    } cases[] = {
        {Video, "##scale", "7", "scale", "7"},
        {Video, "##scale", "99", "scale", "16"},
        {Video, "##scale", "-4", "scale", "1"},
        {Graphics, "##internal_scale", "12", "internal_scale", "8"},
        {Graphics, "##internal_scale", "0", "internal_scale", "1"},
        {Graphics, "##internal_scale", "5", "internal_scale", "5"},
    };
    // The internal scale takes no input with the software renderer, so the Graphics rows of the
    // table need this.
    a.screens.file.settings.video.renderer = "gpu";
    for (const Case& c : cases) {
        a.page = c.page;
        frames(2);
        type_into("page", {c.id}, c.typed);
        EXPECT_EQ(saved_at({"video", c.key}), c.saved) << c.id << " " << c.typed;
    }
    // The last row left the Graphics page open at 5, which reads as 5 x 320 = 1600 by 5 x 240 =
    // 1200.
    EXPECT_TRUE(shows("x5  (1600 x 1200)"));
}

// A slider's value stays readable wherever its grab sits, also where the grab
// passes under the value's text.
TEST_F(OptionPagesTest, SliderValuesStayReadableOverTheGrab) {
    App& a = open(Video, {}, false);
    a.screens.file.settings.video.renderer = "gpu";
    // The scanlines and mask sliders are drawn for this filter; without it the last two cases
    // would find nothing to type into.
    a.screens.file.settings.video.filter.filter = "crt";
    struct Case {
        int32_t page;
        test::IdPath slider;
        const char* typed;
    } cases[] = {
        {Video, {"##scale"}, "4"},
        {Video, {"##scale"}, "9"},
        {Video, {"##scale"}, "12"},
        {Graphics, {"##internal_scale"}, "3"},
        {Graphics, {"##internal_scale"}, "5"},
        {Graphics, {"filters", "###filter_3d", "filter_3d", "##crt_scanlines"}, "50"},
        {Graphics, {"filters", "###filter_3d", "filter_3d", "##crt_mask"}, "46"},
    };
    for (float scale : {1.0f, 1.5f}) {
        apply_gui_style(scale);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(page_name(c.page)) + " " + c.slider.back().text + " = " + c.typed +
                         " at scale " + std::to_string(scale));
            // The page is set again for each case, as the table switches between Video and
            // Graphics, and frames have to pass before the new page's sliders can be found.
            a.page = c.page;
            frames(2);
            ASSERT_NO_FATAL_FAILURE(type_into("page", c.slider, c.typed));
            ImRect rect;
            ASSERT_TRUE(locate_in_sight("page", c.slider, rect));
            // Two pixels are cut off each side so that the slider's border is not searched for
            // colours.
            rect.Expand(-2.0f);
            const test::Picture p = picture();
            // The grab: the commonest colour among the slider's warm pixels.
            std::map<uint32_t, int> warm;
            for (int y = int(rect.Min.y); y < int(rect.Max.y); ++y)
                for (int x = int(rect.Min.x); x < int(rect.Max.x); ++x) {
                    const uint32_t c = p.rgb(x, y);
                    // Warm means red well above blue. The accent 0xE8873A has 232 - 58 = 174 and
                    // counts; the normal text colour 0xE8E6E3 has 232 - 227 = 5 and does not. The
                    // c here is a pixel and hides the case of the same name.
                    if (int((c >> 16) & 0xFF) - int(c & 0xFF) > 40) ++warm[c];
                }
            ASSERT_FALSE(warm.empty()) << "no grab drawn";
            // Taking the commonest colour leaves out the mixed shades where text or an edge is
            // blended with the grab, which are warm too but rarer.
            const uint32_t grab =
                std::max_element(warm.begin(), warm.end(), [](auto& l, auto& r) { return l.second < r.second; })->first;
            // An inside-out rectangle: its minimum is above its maximum, so the first pixel added
            // sets both corners and the rest widen it to the grab's bounds.
            ImRect under(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
            for (int y = int(rect.Min.y); y < int(rect.Max.y); ++y)
                for (int x = int(rect.Min.x); x < int(rect.Max.x); ++x)
                    if (p.rgb(x, y) == grab) under.Add(ImVec2(float(x), float(y)));
            // The value's brightest pixel where the grab is under it.
            uint32_t text = grab;
            // These bounds are coordinates of pixels that were found, so the last row and column
            // are included, unlike in the loops over the slider's own rectangle.
            for (int y = int(under.Min.y); y <= int(under.Max.y); ++y)
                for (int x = int(under.Min.x); x <= int(under.Max.x); ++x)
                    if (test::relative_luminance(p.rgb(x, y)) > test::relative_luminance(text)) text = p.rgb(x, y);
            // The text colour starts as the grab's and is replaced by brighter pixels only. If it
            // is still the same, no text lay over the grab and the contrast below would have
            // proved nothing.
            ASSERT_NE(text, grab) << "the case puts the grab beside the text, not under it";
            EXPECT_GE(test::contrast_ratio(text, grab), 4.5)
                << std::hex << "text " << text << " on the grab " << grab;
        }
    }
}

// A choice the settings hold that is none of the buttons' ticks none of them
// and is kept until one is clicked.
TEST_F(OptionPagesTest, UnknownChoiceTicksNoButton) {
    test::write_text(dir / "settings.json", R"({"schema": 1, "video": {"scaling": "fit", "menu_size": "auto"}})");
    App& a = open(Video, {}, false);
    EXPECT_TRUE(ticked({"Fit"}));
    EXPECT_FALSE(ticked({"Stretch"}));
    // Put into memory directly, as a value the page has no button for. The file on disk still says
    // "fit".
    a.screens.file.settings.video.scaling = "zoom";
    for (const char* label : {"Fit", "Integer", "Stretch"}) EXPECT_FALSE(ticked({label})) << label;
    EXPECT_TRUE(ticked({"Auto"}));
    frames(2);
    // Drawing the page has to leave the unknown value alone; a page that replaced it with a
    // default would have marked the settings as changed.
    EXPECT_FALSE(a.screens.dirty);
    ASSERT_TRUE(click("page", {"Integer"}));
    EXPECT_TRUE(ticked({"Integer"}));
    EXPECT_EQ(saved_at({"video", "scaling"}), "\"integer\"");
}

// Both clicks write a value: unticking stores false in the file and does not remove the entry.
TEST_F(OptionPagesTest, AudioPageMutes) {
    open(Audio);
    EXPECT_TRUE(shows("No sound: the game leaves the audio device closed."));
    ASSERT_TRUE(click("page", {"##mute"}));
    EXPECT_TRUE(settings().audio.mute);
    EXPECT_EQ(saved_at({"audio", "mute"}), "true");
    ASSERT_TRUE(click("page", {"##mute"}));
    EXPECT_EQ(saved_at({"audio", "mute"}), "false");
}

// Follows two conditions that switch rows on and off: the renderer gates all the rows below it,
// and Resolution x1 gates the choice of vertices even with the GPU renderer.
TEST_F(OptionPagesTest, GraphicsRowsFollowTheRendererAndResolution) {
    App& a = open(Graphics);
    const char* software = "The PS1's picture as it drew it. The settings below need the GPU renderer.";
    const char* at_x1 = "Above Resolution x1 only: at x1 the 3D steps a whole PS1 pixel at a time.";
    EXPECT_TRUE(shows(software));
    // With the software renderer the rows below take no input.
    ASSERT_TRUE(click("page", {"##internal_scale"}, 0.9f));
    ASSERT_TRUE(click("page", {"filters", "###filter_3d", "filter_3d", "##filter"}));
    const ImGuiWindow* list = test::gui_window("##Combo_00");
    // ImGui keeps a window's record after it closes, so finding the list is not enough; Active
    // tells whether it was drawn. The clicks above report success on dimmed rows too, which is why
    // the effect is what gets checked.
    EXPECT_TRUE(!list || !list->Active) << "the filter list opened";
    EXPECT_EQ(settings().video.internal_scale, 1);
    EXPECT_FALSE(a.screens.dirty);

    ASSERT_TRUE(click("page", {"GPU (experimental)"}));
    EXPECT_EQ(saved_at({"video", "renderer"}), "\"gpu\"");
    EXPECT_TRUE(shows("SDL_GPU (Vulkan; Direct3D 12 on Windows). Without a usable GPU the game falls back to Software."));
    // At Resolution x1 the 3D vertices are fixed.
    EXPECT_TRUE(shows(at_x1));
    // The click lands but changes nothing at x1, so the value stays "on". The same click further
    // down, at Resolution 2, does change it.
    ASSERT_TRUE(click("page", {"Perspective"}));
    EXPECT_EQ(settings().video.subpixel, "on");

    type_into("page", {"##internal_scale"}, "2");
    EXPECT_EQ(saved_at({"video", "internal_scale"}), "2");
    EXPECT_FALSE(shows(at_x1));
    EXPECT_TRUE(shows("Sub-pixel: the 3D moves smoothly. Perspective: also textured perspective-correct (not the "
                      "PS1's look). PS1 pixels: the 3D steps a whole PS1 pixel at a time."));
    ASSERT_TRUE(click("page", {"Perspective"}));
    EXPECT_EQ(saved_at({"video", "subpixel"}), "\"perspective\"");
    ASSERT_TRUE(click("page", {"PS1 pixels"}));
    EXPECT_EQ(saved_at({"video", "subpixel"}), "\"off\"");

    ASSERT_TRUE(click("page", {"Software"}));
    EXPECT_EQ(saved_at({"video", "renderer"}), "\"software\"");
    ASSERT_TRUE(click("page", {"Sub-pixel"}));
    // The value is still the "off" chosen before, since going back to Software stops this row's
    // input again.
    EXPECT_EQ(settings().video.subpixel, "off") << "dimmed again";
}

TEST_F(OptionPagesTest, FilterTabsEditTheirOwnScenes) {
    // "bilinear" is a filter the 3D scenes' list does not have, so the page has to cope with a
    // stored name it cannot match.
    test::write_text(dir / "settings.json",
                     R"({"schema": 1, "video": {"renderer": "gpu", "filter": "bilinear"}})");
    App& a = open(Graphics);
    std::string text = frame_text();
    EXPECT_NE(text.find("Polygon battles and fusions"), std::string::npos) << text;
    EXPECT_NE(text.find("The duel field and the menus"), std::string::npos);
    EXPECT_EQ(text.find("(on screen)"), std::string::npos);
    // An unknown filter reads as the first choice, without its sliders.
    EXPECT_NE(text.find("None (the PS1's pixels)"), std::string::npos);
    EXPECT_NE(text.find("Each pixel of the picture as a block of whole window pixels, as it is."), std::string::npos);
    EXPECT_EQ(text.find("Scanlines"), std::string::npos);

    ASSERT_TRUE(click("page", {"filters", "###filter_3d", "filter_3d", "##filter"}));
    ASSERT_TRUE(click("##Combo_00", {"CRT"}));
    // Choosing from the list replaces the unknown name in the file. The loop below then looks for
    // the three sliders with their starting values, 50%, 30% and 0%.
    EXPECT_EQ(saved_at({"video", "filter"}), "\"crt\"");
    text = frame_text();
    for (const char* row : {"Scanlines", "Mask", "Curvature", "50%", "30%", "0%"})
        EXPECT_NE(text.find(row), std::string::npos) << row;
    EXPECT_NE(text.find("A TV: the lines as glowing beams"), std::string::npos);
    // The sliders are percentages, so a typed 150 is saved as 100.
    type_into("page", {"filters", "###filter_3d", "filter_3d", "##crt_mask"}, "150");
    EXPECT_EQ(saved_at({"video", "crt", "mask"}), "100");
    type_into("page", {"filters", "###filter_3d", "filter_3d", "##crt_curvature"}, "12");
    EXPECT_EQ(saved_at({"video", "crt", "curvature"}), "12");

    // The 2D scenes' tab has its own filter and sliders.
    ASSERT_TRUE(click("page", {"filters", "###filter_2d"}));
    text = frame_text();
    EXPECT_NE(text.find("Sharp bilinear: every pixel the same size"), std::string::npos) << text;
    // A tab's rows are drawn while it is open. That the 3D tab's Mask is gone shows the other tab
    // took its place.
    EXPECT_EQ(text.find("Mask"), std::string::npos);
    ASSERT_TRUE(click("page", {"filters", "###filter_2d", "filter_2d", "##filter"}));
    ASSERT_TRUE(click("##Combo_00", {"Scanlines"}));
    EXPECT_EQ(saved_at({"video", "scene_2d", "filter"}), "\"scanlines\"");
    text = frame_text();
    EXPECT_NE(text.find("Scanlines"), std::string::npos);
    EXPECT_EQ(text.find("Mask"), std::string::npos);
    type_into("page", {"filters", "###filter_2d", "filter_2d", "##crt_scanlines"}, "80");
    EXPECT_EQ(saved_at({"video", "scene_2d", "crt", "scanlines"}), "80");
    // Each tab stores its sliders under its own key: the 80 typed for the 2D scenes leaves the 3D
    // scenes at 50.
    EXPECT_EQ(saved_at({"video", "crt", "scanlines"}), "50");
    EXPECT_EQ(settings().video.filter.filter, "crt");

    // The scene on the game's screen is named, and a tab can be asked for once.
    a.screens.scene_on_screen = 0;
    a.screens.graphics_tab_request = 0;
    frames(2);
    // The request is used up by the frame that follows it and goes back to -1. Left at 0, it would
    // pull the 3D tab open again on each frame and the user could not leave it.
    EXPECT_EQ(a.screens.graphics_tab_request, -1);
    text = frame_text();
    EXPECT_NE(text.find("Polygon battles and fusions (on screen)"), std::string::npos) << text;
    EXPECT_NE(text.find("A TV: the lines as glowing beams"), std::string::npos) << "the 3D tab is open";
    a.screens.file.settings.video.renderer = "software";
    EXPECT_FALSE(shows("(on screen)"));
}

// With Software the filter tabs take no input, and look it: their names are
// no brighter than the dimmed text of the rows above. With the GPU renderer
// they are in the normal text colour.
TEST_F(OptionPagesTest, FilterTabsAreDimmedWithSoftware) {
    App& a = open(Graphics);
    // The two text colours of the GUI's style, written out here; a change of either in the style
    // has to be followed here.
    const uint32_t text = 0xE8E6E3, dimmed = 0x8A8F98;
    // Software comes second on purpose: the click after the loop relies on it still being the
    // renderer.
    for (const char* renderer : {"gpu", "software"}) {
        SCOPED_TRACE(renderer);
        a.screens.file.settings.video.renderer = renderer;
        frames(2);
        for (const char* tab : {"###filter_3d", "###filter_2d"}) {
            ImRect rect;
            ASSERT_TRUE(locate("page", {"filters", tab}, rect)) << tab;
            const test::Picture shot = picture();
            // Black to start with, so the search ends on the brightest pixel in the tab, which
            // belongs to its name and not to the darker background.
            uint32_t brightest = 0;
            for (int y = int(rect.Min.y); y < int(rect.Max.y); ++y)
                for (int x = int(rect.Min.x); x < int(rect.Max.x); ++x)
                    if (test::relative_luminance(shot.rgb(x, y)) > test::relative_luminance(brightest))
                        brightest = shot.rgb(x, y);
            if (std::string(renderer) == "gpu")
                EXPECT_EQ(brightest, text) << std::hex << tab << " " << brightest;
            else
                EXPECT_LE(test::relative_luminance(brightest), test::relative_luminance(dimmed))
                    << std::hex << tab << " " << brightest;
        }
    }
    // And still no click reaches them.
    ASSERT_TRUE(click("page", {"filters", "###filter_2d"}));
    ImRect rect;
    // The tab that is open is told by its content: the 3D tab's filter box can be found and the 2D
    // tab's cannot, so the click changed nothing.
    EXPECT_TRUE(locate("page", {"filters", "###filter_3d", "filter_3d", "##filter"}, rect));
    EXPECT_FALSE(locate("page", {"filters", "###filter_2d", "filter_2d", "##filter"}, rect)) << "the 2D tab opened";
}

TEST_F(OptionPagesTest, NotesAndRestartMarkersOnlyWhenAsked) {
    App& a = open(Graphics);
    const char* note = "Changes are saved as you make them and apply at once, except those marked (restart), which "
                       "take effect when the game starts again.";
    std::string text = frame_text();
    EXPECT_EQ(text.find("(restart)"), std::string::npos);
    a.screens.show_notes = true;
    text = frame_text();
    EXPECT_NE(text.find(note), std::string::npos) << text;
    // The note itself contains "(restart)", so the search starts behind it and finds the markers
    // on the rows.
    const size_t first = text.find("(restart)", text.find(note) + std::string(note).size());
    // Needed before the next search: npos + 1 wraps round to 0, which would find the note's own
    // word and pass.
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("(restart)", first + 1), std::string::npos) << "the renderer's and the resolution's";

    // The Menu size tooltip is left out while the notes show.
    a.page = Video;
    frames(2);
    const auto hover_menu_size = [&] {
        // The label is plain text: it sits on the row of the first radio button.
        ImRect smaller;
        EXPECT_TRUE(locate("page", {"Smaller"}, smaller));
        // The label has no id to look up, so its place is put together from the page's left edge,
        // the padding and 5 pixels more, at the height of the first button.
        mouse_to(test::gui_window("page")->Pos.x + ImGui::GetStyle().WindowPadding.x + 5, smaller.GetCenter().y);
        frames(3);
        const std::string shown = frame_text();
        // The text is taken before the mouse leaves, since the tooltip goes with it. Moving away
        // also lets the second call start without a tooltip left from the first.
        mouse_to(1, 1);
        frames(2);
        return shown;
    };
    const char* tip = "The in-game menu's: Auto fits it to the game's window";
    EXPECT_EQ(hover_menu_size().find(tip), std::string::npos);
    a.screens.show_notes = false;
    EXPECT_NE(hover_menu_size().find(tip), std::string::npos);
}

// A newer launcher's file: every option widget is dimmed and takes no input.
TEST_F(OptionPagesTest, NewerSettingsAreOnlyShown) {
    // A schema newer than this launcher knows makes the settings read only. The values here differ
    // from the defaults in places, so the checks tell a kept value from a reset one.
    const std::string newer = R"({"schema": 4, "video": {"renderer": "gpu", "internal_scale": 3}, "audio": {}})";
    test::write_text(dir / "settings.json", newer);
    App& a = open(Video);
    ASSERT_TRUE(a.screens.read_only());
    // The clicks report success because the widgets are found and clicked. Whether they took the
    // input is decided by the settings compared at the end.
    ASSERT_TRUE(click("page", {"##fullscreen"}));
    ASSERT_TRUE(click("page", {"Stretch"}));
    ASSERT_TRUE(click("page", {"##scale"}, 0.9f));
    a.page = Audio;
    frames(2);
    ASSERT_TRUE(click("page", {"##mute"}));
    a.page = Graphics;
    frames(2);
    ASSERT_TRUE(click("page", {"Software"}));
    ASSERT_TRUE(click("page", {"Perspective"}));
    ASSERT_TRUE(click("page", {"filters", "###filter_3d", "filter_3d", "##filter"}));
    a.page = System;
    frames(2);
    ASSERT_TRUE(click("page", {0, "##in"}));
    const Settings& s = settings();
    EXPECT_FALSE(s.video.fullscreen);
    EXPECT_EQ(s.video.scaling, "fit");
    EXPECT_EQ(s.video.scale, 2);
    EXPECT_FALSE(s.audio.mute);
    EXPECT_EQ(s.video.renderer, "gpu");
    EXPECT_EQ(s.video.subpixel, "on");
    EXPECT_TRUE(s.memcard1.inserted);
    EXPECT_FALSE(a.screens.dirty);
    // Shutting down is the last chance to save. The file is compared byte for byte afterwards,
    // since a rewrite with equal values could still drop what the newer launcher stored.
    a.shutdown();
    EXPECT_EQ(test::read_text(dir / "settings.json"), newer);
}

TEST_F(OptionPagesTest, SystemPageWithoutADirectory) {
    SDL_SetWindowSize(window, 1280, 900);
    // A start without any folder: the path is empty, and the page has to show the source and the
    // defaults without offering to open a directory that is not there.
    App& a = start(SettingsDir{"", 3, "no per-user directory"});
    a.page = System;
    const std::string text = frame_text();
    EXPECT_NE(text.find("| Directory | (none) |"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("| Chosen by | ") + settings_dir_source_name(3) + " |"), std::string::npos) << text;
    EXPECT_NE(text.find("| File | not written yet (the defaults) |"), std::string::npos) << text;
    EXPECT_EQ(text.find("Open the directory"), std::string::npos);
}

// A settings directory too long for its row wraps right after a "/", as the
// window of the usual size draws it: never after the dot of ".local" with the
// name going on in the next row.
TEST_F(OptionPagesTest, LongDirectoryWrapsAfterASlash) {
    const std::string long_dir = dir / "a-player-with-a-long-home-folder-name/.local/share/wqx-launcher";
    ASSERT_TRUE(make_dirs(long_dir));
    App& a = start(SettingsDir{long_dir, 0, ""});
    a.page = System;
    frames(2);
    // Far more than the page's height; ImGui limits it to the lowest position, which brings the
    // directory row into view.
    ImGui::SetScrollY(test::gui_window("page"), 1e6f);
    frames(3);
    std::string all;
    // The drawn lines are collected for the failure messages alone; the check itself works on the
    // lines that drawn_path() finds.
    for (const std::string& line : test::drawn_lines(test::gui_window("page")->Rect())) all += line + "\n";
    const DrawnPath drawn = drawn_path("page", long_dir);
    // With the path on a single line the wrapping rule would hold without being tested, so at
    // least two lines are demanded first.
    ASSERT_GE(drawn.lines.size(), 2u) << "the path was meant to wrap:\n" << all;
    EXPECT_TRUE(path_wraps_whole(*app, drawn.lines, long_dir, drawn.width)) << all;
}

// A null in the file means an empty slot. Number 0 in the paths is the first slot and 1 the
// second.
TEST_F(OptionPagesTest, MemoryCardSlots) {
    test::write_text(dir / "settings.json", R"({"schema": 1, "memcard2": null})");
    open(System);
    EXPECT_NE(frame_text().find("A .mcd card image, relative to the settings directory; the game creates a formatted "
                                "card when the file is missing. Unticked: no card in the slot."),
              std::string::npos);
    EXPECT_TRUE(shows_wrapped("| Directory | " + dir.path() + " |"));
    EXPECT_TRUE(shows("| File | read |"));
    EXPECT_TRUE(shows("Open the directory"));
    // An empty slot's file field takes no input until the slot is ticked.
    ASSERT_TRUE(click("page", {1, "##file"}));
    // The click went to the field, but it did not become the active item, so typed text would not
    // reach it.
    EXPECT_NE(GImGui->ActiveId, test::gui_item("page", {1, "##file"}));
    ASSERT_TRUE(click("page", {1, "##in"}));
    EXPECT_TRUE(settings().memcard2.inserted);
    // The null carried no name, so ticking the slot falls back on the default name for the second
    // card.
    EXPECT_EQ(saved_at({"memcard2"}), "\"card2.mcd\"");
    type_into("page", {1, "##file"}, "other.mcd");
    EXPECT_EQ(saved_at({"memcard2"}), "\"other.mcd\"");

    // Emptying the field keeps the stored name; typing a new one replaces it.
    ASSERT_NO_FATAL_FAILURE(start_typing("page", {0, "##file"}));
    press_key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    // An empty name is not taken over while the field is being edited, so the stored one remains
    // until the next character arrives and replaces it.
    EXPECT_EQ(settings().memcard1.file, "card1.mcd");
    text_input("n");
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(saved_at({"memcard1"}), "\"n\"");
    ASSERT_TRUE(click("page", {0, "##in"}));
    // Unticking writes null to the file but leaves the name in memory, where ticking the slot
    // again can find it.
    EXPECT_EQ(saved_at({"memcard1"}), "null");
    EXPECT_EQ(settings().memcard1.file, "n") << "the name is kept for when the card goes back";
}

TEST_F(OptionPagesTest, LongCardNameIsEditedAsItsFirst511Bytes) {
    App& a = open(System);
    // 511 + 4 = 515 bytes, four more than the field can edit. Backspace at its end removes the
    // last of the 511, so 510 remain and the tail is gone once the edit is taken over.
    a.screens.file.settings.memcard1.file = std::string(511, 'a') + "TAIL";
    frames(2);
    ASSERT_NO_FATAL_FAILURE(start_typing("page", {0, "##file"}));
    press_key(SDLK_END, SDL_SCANCODE_END);
    press_key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE);
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(settings().memcard1.file, std::string(510, 'a'));
}

TEST_F(OptionPagesTest, NewerFileStillShowsTheHookAndItsWarnings) {
    test::write_text(dir / "settings.json",
                     R"({"schema": 2, "video": {"scale": "big", "fullscreen": 3}, "audio": {"mute": 1}})");
    App& a = open(System);
    ASSERT_EQ(a.settings->state, 3);
    ASSERT_GE(a.settings->warnings.size(), 3u);
    float hook_column = -1;
    int hook_calls = 0;
    a.screens.system_hook = [&](float column) {
        ++hook_calls;
        hook_column = column;
    };
    const std::string text = frame_text();
    // frame_text() draws one frame, and the hook is called once in it even though the file is read
    // only.
    EXPECT_EQ(hook_calls, 1);
    EXPECT_FLOAT_EQ(hook_column, 150.0f) << "the label column of a wide page";
    EXPECT_NE(text.find("| File | from a newer launcher: read only |"), std::string::npos) << text;
    // Each warning once, in order, however the page wraps it.
    const auto squeezed = [](const std::string& t) {
        std::string s;
        for (char c : t)
            if (c != ' ' && c != '\n') s += c;
        return s;
    };
    const std::string flat = squeezed(text);
    size_t at = 0;
    for (const std::string& line : a.settings->warnings) {
        const std::string warning = squeezed(line);
        const size_t found = flat.find(warning, at);
        ASSERT_NE(found, std::string::npos) << warning << "\n" << text;
        // Searching again behind the match catches a warning shown twice. Moving the start past
        // each match also demands the order in which they were recorded.
        EXPECT_EQ(flat.find(warning, found + warning.size()), std::string::npos) << warning;
        at = found + warning.size();
    }
    EXPECT_TRUE(picture().has(ImRect(0, 0, 1280, 900), 0xE5534B)) << "the file's state is red";
}

// The label column is at most 150 across, and a third of a narrow page.
TEST_F(OptionPagesTest, LabelColumnAndSliderWidth) {
    open(Video);
    // Reads the layout back from the drawn items: the checkbox stands at the start of the value
    // column, so its distance from the page's left edge is the label column's width. The lambda
    // returns nothing because the ASSERT macros need that.
    const auto measure = [&](float& column, float& slider) {
        ImRect box, scale;
        ASSERT_TRUE(locate("page", {"##fullscreen"}, box));
        ASSERT_TRUE(locate("page", {"##scale"}, scale));
        const ImGuiWindow* page = test::gui_window("page");
        column = box.Min.x - page->Pos.x;
        slider = scale.GetWidth();
    };
    float column = 0, slider = 0;
    measure(column, slider);
    EXPECT_FLOAT_EQ(column, 150);
    EXPECT_FLOAT_EQ(slider, 260);
    SDL_SetWindowSize(window, 640, 420);
    frames(2);
    measure(column, slider);
    const ImGuiWindow* page = test::gui_window("page");
    const float avail = page->ContentRegionRect.GetWidth();
    // On the small window the column is a share of the page's room and no longer the fixed 150.
    // One pixel of tolerance leaves room for rounding.
    EXPECT_NEAR(column, 0.34f * avail, 1.0f);
    EXPECT_LT(slider, 260);
    EXPECT_LE(page->Pos.x + column + slider, page->ContentRegionRect.Max.x) << "the slider stays on the page";
}

// The keyboard alone, page by page: each takes its own way of input.
TEST_F(OptionPagesTest, KeyboardAloneOnTheGraphicsAudioSystemAndDiscPages) {
    // After a page change the focus starts from where the last page had it.
    const auto key_to = [&](const test::IdPath& path, SDL_Keycode k, SDL_Scancode sc) {
        const ImGuiID id = test::gui_item("page", path);
        // The given direction is tried first and then Up, from wherever the first attempt ended,
        // so a target above the starting focus is reached as well.
        return key_nav_to(id, k, sc, 20) || key_nav_to(id, SDLK_UP, SDL_SCANCODE_UP, 20);
    };
    const auto enter = [&] { press_key(SDLK_RETURN, SDL_SCANCODE_RETURN); };
    const auto space = [&] { press_key(SDLK_SPACE, SDL_SCANCODE_SPACE); };
    test::KnownDiscForTest record("a disc no test writes");
    App& a = open(Graphics);
    key_enter_page();
    ASSERT_TRUE(key_to({"GPU (experimental)"}, SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    space();
    EXPECT_EQ(saved_at({"video", "renderer"}), "\"gpu\"");
    ASSERT_TRUE(key_to({"filters", "###filter_3d"}, SDLK_DOWN, SDL_SCANCODE_DOWN));
    ASSERT_TRUE(key_to({"filters", "###filter_2d"}, SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    enter();
    const test::IdPath combo{"filters", "###filter_2d", "filter_2d", "##filter"};
    ASSERT_TRUE(key_to(combo, SDLK_DOWN, SDL_SCANCODE_DOWN));
    enter();  // the list opens on the current choice, Sharp
    press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    enter();
    EXPECT_EQ(saved_at({"video", "scene_2d", "filter"}), "\"scanlines\"");
    // The choice was made on the 2D tab, and the 3D scenes still have their default.
    EXPECT_EQ(a.settings->settings.video.filter.filter, "none");

    const auto next_page = [&] { press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN); };
    next_page();
    ASSERT_EQ(a.page, Audio);
    ASSERT_TRUE(key_to({"##mute"}, SDLK_DOWN, SDL_SCANCODE_DOWN));
    space();
    EXPECT_EQ(saved_at({"audio", "mute"}), "true");

    // Steps over the pages in their order, and checks each one so that a changed order fails here
    // and not at some later widget.
    for (int32_t p : {Controls, Mods, System}) {
        next_page();
        ASSERT_EQ(a.page, p);
    }
    ASSERT_TRUE(key_to({1, "##in"}, SDLK_DOWN, SDL_SCANCODE_DOWN));
    space();
    EXPECT_EQ(saved_at({"memcard2"}), "null");
    ASSERT_TRUE(key_to({0, "##file"}, SDLK_UP, SDL_SCANCODE_UP) || key_to({0, "##file"}, SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    enter();
    text_input("keys.mcd");
    enter();
    EXPECT_EQ(saved_at({"memcard1"}), "\"keys.mcd\"");

    // Going on from System, one page comes before the order starts again at Disc, hence two steps.
    next_page();
    next_page();
    ASSERT_EQ(a.page, Disc);
    ASSERT_TRUE(key_to({"##path"}, SDLK_DOWN, SDL_SCANCODE_DOWN));
    enter();
    const std::string disc = dir / "typed.bin";
    // The file has to exist by the time Enter takes the path. Its content is no disc, which is
    // enough here: the test asks that a check began, not that it succeeded.
    test::write_text(disc, "not a disc");
    text_input(disc);
    enter();
    EXPECT_EQ(std::string(a.path_field), disc);
    EXPECT_NE(a.disc_check.state, 0) << "the typed disc is checked";
}

TEST_F(OptionPagesTest, GamepadAloneOnTheGraphicsAudioSystemAndDiscPages) {
    // After a page change the focus starts from where the last page had it.
    const auto pad_to = [&](const test::IdPath& path, SDL_GamepadButton b) {
        const ImGuiID id = test::gui_item("page", path);
        return pad_nav_to(id, b, 20) || pad_nav_to(id, SDL_GAMEPAD_BUTTON_DPAD_UP, 20);
    };
    const auto south = [&] { press(SDL_GAMEPAD_BUTTON_SOUTH); };
    App& a = open(Graphics);
    attach_pad();
    pad_enter_page();
    ASSERT_TRUE(pad_to({"GPU (experimental)"}, SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    south();
    EXPECT_EQ(saved_at({"video", "renderer"}), "\"gpu\"");
    // Resolution up by the d-pad, then the vertices.
    ASSERT_TRUE(pad_to({"##internal_scale"}, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    south();
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    // Two steps from the starting value 1 make 3. As with the keyboard, the file is looked at
    // after the slider is released.
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    south();
    EXPECT_EQ(saved_at({"video", "internal_scale"}), "3");
    ASSERT_TRUE(pad_to({"Sub-pixel"}, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    ASSERT_TRUE(pad_to({"PS1 pixels"}, SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    south();
    EXPECT_EQ(saved_at({"video", "subpixel"}), "\"off\"");
    const test::IdPath combo{"filters", "###filter_3d", "filter_3d", "##filter"};
    ASSERT_TRUE(pad_to(combo, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    south();
    // The list opens on the current choice, None, and CRT is three entries further down.
    for (int i = 0; i < 3; ++i) press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    south();
    EXPECT_EQ(saved_at({"video", "filter"}), "\"crt\"");
    EXPECT_EQ(a.page, Graphics);

    press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    ASSERT_EQ(a.page, Audio);
    ASSERT_TRUE(pad_to({"##mute"}, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    south();
    EXPECT_EQ(saved_at({"audio", "mute"}), "true");

    for (int32_t p : {Controls, Mods, System}) {
        press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
        ASSERT_EQ(a.page, p);
    }
    ASSERT_TRUE(pad_to({1, "##in"}, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    south();
    EXPECT_EQ(saved_at({"memcard2"}), "null");
    // Pressed a second time, the same checkbox puts the card back under the name it had, which was
    // kept while the slot was empty.
    south();
    EXPECT_EQ(saved_at({"memcard2"}), "\"card2.mcd\"");

    // The left shoulder button walks the same order backwards, so Disc comes after Video here.
    for (int32_t p : {Mods, Controls, Audio, Graphics, Video, Disc}) {
        press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
        ASSERT_EQ(a.page, p);
    }
    ASSERT_TRUE(pad_to({"##path"}, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_NORTH);  // the pad's way to type into a field
    EXPECT_EQ(GImGui->ActiveId, test::gui_item("page", {"##path"}));
}

}  // namespace
}  // namespace ferrolin
