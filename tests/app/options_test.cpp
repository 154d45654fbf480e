#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "app/app_options.h"
#include "test_util.h"

namespace ferrolin {
namespace {

struct Parsed {
    CommandLineResult result;
    AppOptions options;
    std::string config_dir, self_test_dir;
};

Parsed parse(std::initializer_list<const char*> args) {
    std::vector<std::string> storage{"wqx-launcher"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    Parsed p;
    p.result = parse_command_line(static_cast<int>(argv.size()), argv.data(), p.options, p.config_dir,
                                  p.self_test_dir);
    return p;
}

TEST(CommandLine, Defaults) {
    Parsed p = parse({});
    EXPECT_EQ(p.result, CommandLineResult::run);
    EXPECT_EQ(p.options.game, "");
    EXPECT_TRUE(p.options.echo_game_output);
    EXPECT_TRUE(p.options.check_updates);
    EXPECT_EQ(p.options.version, "0.2.0");
    EXPECT_FALSE(p.options.update_now);
    EXPECT_TRUE(p.options.launcher_args.empty());
    EXPECT_EQ(p.options.steam.game_name, "Quillmoor");
    EXPECT_TRUE(static_cast<bool>(p.options.steam.lookup));
    EXPECT_TRUE(static_cast<bool>(p.options.steam.steam_running));
    EXPECT_TRUE(static_cast<bool>(p.options.steam.launcher_path));
    EXPECT_EQ(p.config_dir, "");
    EXPECT_EQ(p.self_test_dir, "");
}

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
        std::string shown;
        for (const char* a : c.args) shown += std::string(a) + " ";
        EXPECT_EQ(parse(c.args).result, c.result) << shown;
    }
}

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
    EXPECT_EQ(parse({"--self-test", ""}).self_test_dir, "");
}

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
    SDL_UnsetEnvironmentVariable(env, "WQX_LAUNCHER_UPDATE_NOW");
}

// The real executable: the exact usage text, the exit statuses, nothing else printed.
struct LauncherRun {
    int status = -1;
    std::string out, err;
};

LauncherRun run_launcher(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    test::TempDir dir;
    std::string cmd = "env -u WQX_SELFTEST_CURL_REPLY -u WQX_LAUNCHER_FAKE_GAME";
    for (const std::string& e : env) cmd += " '" + e + "'";
    cmd += std::string(" '") + WQX_LAUNCHER_EXE + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (dir / "out") + "' 2>'" + (dir / "err") + "' </dev/null";
    LauncherRun r;
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = test::read_text(dir / "out");
    r.err = test::read_text(dir / "err");
    return r;
}

std::string expected_usage() {
    std::string p = WQX_LAUNCHER_EXE;
    return "usage: " + p +
           " [--config-dir DIR] [--game PATH] [--no-update-check] [--self-test DIR]\n"
           "  --config-dir DIR  the settings directory (else $WQX_CONFIG_DIR, portable.txt beside the launcher, a\n"
           "                    settings.json in the current directory, the per-user directory)\n"
           "  --game PATH       the game's executable (else $WQX_GAME, wqx beside the launcher,\n"
           "                    ../port-sdl/wqx from the launcher's directory)\n"
           "  --no-update-check no check for a newer release at start (Settings' Check now still works)\n"
           "  --self-test DIR   run the self-test (it writes into DIR/launcher-self-test/, replacing it),\n"
           "                    on any video driver (CI: SDL_VIDEO_DRIVER=offscreen); exit 0 = passed\n";
}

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

TEST(Executable, RolesComeBeforeOptions) {
    // The fake game role is taken even with options that would be bad.
    LauncherRun game = run_launcher({"--bogus"}, {"WQX_LAUNCHER_FAKE_GAME="});
    EXPECT_NE(game.status, 64);
    EXPECT_EQ(game.err.find("usage:"), std::string::npos);
    // A reply variable without "-fsSL" first is not the fake curl: plain options apply.
    LauncherRun help = run_launcher({"--help"}, {"WQX_SELFTEST_CURL_REPLY=x"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, expected_usage());

    // Which role: "-fsSL" first makes the fake curl (an empty reply counts),
    // anything else with both variables set the fake game.
    struct Case {
        std::vector<std::string> args, env;
        const char* role;
    } cases[] = {
        {{"-fsSL", "--bogus"}, {"WQX_SELFTEST_CURL_REPLY="}, "fake curl"},
        {{"-fsSL"}, {"WQX_SELFTEST_CURL_REPLY=x", "WQX_LAUNCHER_FAKE_GAME=x"}, "fake curl"},
        {{"--bogus", "-fsSL"}, {"WQX_SELFTEST_CURL_REPLY=x", "WQX_LAUNCHER_FAKE_GAME=x"}, "fake game"},
        {{}, {"WQX_SELFTEST_CURL_REPLY=x", "WQX_LAUNCHER_FAKE_GAME=x"}, "fake game"},
    };
    for (const Case& c : cases) {
        LauncherRun r = run_launcher(c.args, c.env);
        EXPECT_NE(r.err.find(c.role), std::string::npos) << c.role << ": " << r.err;
        EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
        EXPECT_NE(r.status, 0) << c.role;
    }
}

TEST(Executable, StartsAndReportsTheSettingsDirectory) {
    test::TempDir dir;
    // The offscreen window opens; the self-test is not built yet, so the
    // normal start is checked through a missing video driver's exit instead.
    LauncherRun r = run_launcher({"--config-dir", dir.path()}, {"SDL_VIDEO_DRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("launcher: settings in " + dir.path() + " (--config-dir)\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nlauncher: SDL_Init: "), std::string::npos) << r.err;
}

// No rule gives a folder and the per-user one cannot be made: one line says
// why, and the start goes on to the window.
TEST(Executable, NoSettingsDirectoryIsReportedAndNotFatal) {
    test::TempDir cwd;
    // env's own options: start in an empty folder, without the variable.
    LauncherRun r = run_launcher({}, {"-C", cwd.path(), "-u", "WQX_CONFIG_DIR", "XDG_DATA_HOME=/dev/null/none",
                                      "SDL_VIDEO_DRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("launcher: no per-user directory: ", 0), 0u) << r.err;
    const size_t line_end = r.err.find('\n');
    ASSERT_NE(line_end, std::string::npos) << r.err;
    EXPECT_GT(line_end, std::string("launcher: no per-user directory: ").size()) << "no reason given";
    EXPECT_EQ(r.err.substr(line_end + 1).rfind("launcher: SDL_Init: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("settings in"), std::string::npos) << r.err;
}

TEST(Executable, SelfTestRunsInsteadOfTheStart) {
    test::TempDir dir;
    LauncherRun r = run_launcher({"--self-test", dir.path()}, {"SDL_VIDEO_DRIVER=no-such-driver"});
    EXPECT_EQ(r.status, 1);  // not passed: this build has no self-test yet
    EXPECT_NE(r.err.find("not available in this build"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("launcher: settings in"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("SDL_Init"), std::string::npos) << r.err;

    // An empty folder counts as no self-test: the normal start runs.
    LauncherRun normal =
        run_launcher({"--self-test", "", "--config-dir", dir.path()}, {"SDL_VIDEO_DRIVER=no-such-driver"});
    EXPECT_EQ(normal.status, 1);
    EXPECT_EQ(normal.err.rfind("launcher: settings in " + dir.path() + " (--config-dir)\n", 0), 0u) << normal.err;
}

}  // namespace
}  // namespace ferrolin
