// The launcher against the game program: the lookup, the settings probe, the
// sentences for how a run ended, a failing and a crashing run of the fake
// game, the command line; then, when asked, a run of a real game.
#include <SDL3/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/disc.h"
#include "app/game.h"
#include "data/json.h"
#include "data/mods.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// One variable of SDL's environment, put back as it was when this goes: the
// children of the area see the area's values, later areas the old ones.
class KeptVariable {
public:
    // A missing variable and one set to empty text are told apart: had_ stays false only for the
    // first. The value is copied, since a later set or unset replaces the string SDL's pointer
    // leads to.
    explicit KeptVariable(const char* name) : name_(name) {
        if (const char* value = SDL_GetEnvironmentVariable(SDL_GetEnvironment(), name)) {
            had_ = true;
            value_ = value;
        }
    }
    // Runs at the end of the enclosing scope, on early returns too. A variable that was absent is
    // removed again instead of being left behind as empty text.
    ~KeptVariable() {
        SDL_Environment* env = SDL_GetEnvironment();
        if (had_)
            SDL_SetEnvironmentVariable(env, name_, value_.c_str(), true);
        else
            SDL_UnsetEnvironmentVariable(env, name_);
    }
    // A copy would restore the same variable a second time, perhaps over a value set in between.
    KeptVariable(const KeptVariable&) = delete;
    KeptVariable& operator=(const KeptVariable&) = delete;

    void set(const char* value) { SDL_SetEnvironmentVariable(SDL_GetEnvironment(), name_, value, true); }
    void unset() { SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), name_); }

private:
    // Only the pointer is kept, and the destructor still reads it, so the name must outlive the
    // object; the uses here pass string literals.
    const char* name_;
    bool had_ = false;
    std::string value_;
};

// The lookups below are about the launcher's folders: a game the player
// names in WQX_GAME would be found first and answer for them.
std::string find_game_without_override(const std::string& launcher_dir, std::vector<std::string>& places) {
    // The old value has to be saved before the unset below. It comes back once find_game has
    // returned, so the override is hidden for this one lookup only.
    KeptVariable game("WQX_GAME");
    game.unset();
    // Callers reuse one vector for several lookups; without this, places of an earlier one could
    // be taken for this one's.
    places.clear();
    return find_game("", launcher_dir, places);
}

void set_fake_game_mode(const char* mode) {
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "WQX_LAUNCHER_FAKE_GAME", mode, true);
}

void wait_for_game(GameProcess& game, int rounds, uint32_t delay_ms) {
    // Stops at the first poll that gives something other than 1, or when the rounds are used up.
    // Running out of time is not reported, so callers look at the process and exit code
    // afterwards. 2000 rounds of 5 ms allow at least 10 seconds.
    for (int i = 0; i < rounds && game.poll() == 1; ++i) SDL_Delay(delay_ms);
}

// A value for every option type that differs from the option's default
// where the type allows, so the real game has to accept each kind.
Json changed_option_value(const ModOption& option) {
    const Json& fallback = option.default_value;
    switch (option.type) {
        case ModOption::kBool:
            return fallback.is_bool() ? Json(!fallback.boolean) : Json(true);
        case ModOption::kInt:
        case ModOption::kFloat:
            // A bound is preferred to the default plus one, which could step outside the range.
            // With a default of 5 and a maximum of 10 the result is 10; with no bounds at all it
            // is 6.
            if (option.has_max) return Json(option.max);
            if (option.has_min) return Json(option.min);
            return fallback.is_number() ? Json(fallback.number + 1) : Json(1);
        case ModOption::kEnum: {
            if (option.values.empty()) return Json("");
            const std::string current = fallback.is_string() ? fallback.text : std::string();
            // The last value is taken unless it is the default already, then the first: of a, b
            // and c with the default c, the result is a. An enum with a single value can only give
            // that one.
            return Json(option.values.back().id == current ? option.values.front().id : option.values.back().id);
        }
        default:
            // The list mixes an entry that is itself a list of two names with a bare name, so the
            // game has to read both shapes.
            return json_parse(R"([["pad:guide", "pad:north"], "F9"])");
    }
}

// The settings and the search through the game's output both take the hash from here, so they
// agree. An empty list of discs gives the empty text instead of reading a front that is not there.
std::string supported_disc_sha1() { return known_discs().empty() ? std::string() : known_discs().front().sha1; }

}  // namespace

void test_real_game(const std::string& dir, const std::string& game_value) {
    std::string game = game_value;
    // The word "beside" stands in place of a path and asks for the launcher's own lookup; any
    // other value is used as the game's path as it is.
    const bool beside = game_value == "beside";
    if (beside) {
        std::string launcher_dir;
        // SDL gives the base path with a separator at its end, which is taken off before the path
        // is compared. A null result leaves the folder empty.
        if (const char* base = SDL_GetBasePath()) launcher_dir = path_strip_slash(base);
        const std::string expected = path_join(launcher_dir, "wqx");
        std::vector<std::string> places;
        const std::string found = find_game_without_override(launcher_dir, places);
        if (!check(found == expected, "the game beside the launcher is found by its own lookup: " + expected +
                                          " (found: " + (found.empty() ? "none" : found) + ")"))
            return;
        game = found;
        std::fprintf(stderr, "self-test: the game beside the launcher: %s\n", game.c_str());
    }

    const std::string real_dir = path_join(dir, "real");
    SettingsFile file;
    file.load(real_dir);
    const char* disc = SDL_getenv("WQX_SELFTEST_DISC");
    if (disc) {
        file.settings.disc.path = disc;
        file.settings.disc.sha1 = supported_disc_sha1();
    }

    auto& input = file.settings.input;
    // The bindings cover lists of several entries, empty lists, and a hotkey with both a pair of
    // inputs and a single key, so the game's reader meets each shape.
    input.keyboard["cross"] = {"X", "V"};
    input.gamepad["circle"] = {"east", "rightx+"};
    input.gamepad["select"] = {};
    input.hotkeys["pause"] = {{"pad:guide", "pad:start"}, {"P"}};
    input.hotkeys["fullscreen"] = {};
    input.player2 = "second";

    // Every option of the game's own mods, so the game has to read each.
    ModSettings choices(&file.doc);
    // The built-in mods are looked for in the folder of the game's executable, whichever way that
    // game was named.
    const std::string builtin_dir = path_join(path_dir(game), "mods");
    const std::vector<ModInfo> mods = scan_mods(builtin_dir, false);
    int options_set = 0;
    for (const ModInfo& mod : mods) {
        // A manifest with an error fails its own check and is skipped, while the remaining mods
        // are still set.
        if (!check(mod.error.empty(), "the game's manifest " + mod.id + ": " + mod.error)) continue;
        // The choices work through the address of file.doc, so they have to be made before
        // file.save below.
        choices.set_mod_enabled(mod.id, true);
        for (const ModOption& option : mod.options) {
            choices.set_option_value(mod, option, changed_option_value(option));
            ++options_set;
        }
    }
    // A game named by its path may have no mods folder next to it; the loop then sets nothing, and
    // that is no failure.
    if (beside) check(!mods.empty(), "the mods' manifests beside the game: " + builtin_dir);

    // This pack lies under the settings directory and not beside the game, so the line about one
    // data mod shows that the run looked there too.
    write_mod_manifest(path_join(real_dir, "mods"), "selftest_pack",
                       R"({"schema": 1, "id": "selftest_pack", "name": "Self-test pack", "kind": "data", )"
                       R"("textures": {}})");
    choices.set_mod_enabled("selftest_pack", true);

    std::string error;
    // The save is a statement of its own because C++ does not fix the order in which arguments are
    // evaluated: inside the check, the text could be built before error is filled.
    const bool saved = file.save(&error);
    check(saved, "the real game's settings: " + error);
    const ProbeResult probe = probe_game(game, file.path);
    if (!check(probe.kind == 0, "the real game accepts the launcher's file: " + probe.text)) return;
    std::fprintf(stderr, "self-test: the real game accepts the file (%d mod options set)\n", options_set);
    // Without a disc, named by a variable that is neither missing nor empty, the area ends with
    // the probe and no game is run.
    if (!disc || !*disc) return;

    std::vector<std::string> command = game_arguments(game, file);
    // The frame limit makes the game end by itself, which is why the check below can ask for exit
    // code 0.
    for (const char* arg : {"--max-frames", "300", "--fps", "0"}) command.push_back(arg);
    // Only the game gets these: the self-test's own window is made later and
    // SDL would take its driver from them.
    KeptVariable video("SDL_VIDEO_DRIVER");
    KeptVariable audio("SDL_AUDIO_DRIVER");
    video.set("offscreen");
    audio.set("dummy");
    GameProcess run;
    error.clear();
    // The text is made after the start, which fills the error.
    const bool started = run.start(command, real_dir, &error, false, "");
    check(started, "the real game starts: " + error);
    // 12000 rounds of 10 ms allow the run at least two minutes.
    wait_for_game(run, 12000, 10);

    bool mod_seen = false, disc_seen = false;
    const std::string disc_sha1 = "SHA-1 " + supported_disc_sha1();
    // The flags stay set once a line matches, and both parts must be on the same line. A run keeps
    // its last 200 lines, as test_game checks, so the two messages have to be among those.
    for (const std::string& line : run.lines) {
        mod_seen = mod_seen || (contains(line, "mods: ") && contains(line, ": 1 data mod"));
        disc_seen = disc_seen || (contains(line, "disc: ") && contains(line, disc_sha1));
    }
    std::string ended = "the real game runs 300 frames from the launcher's command: it ";
    ended += game_exit_text(run.exit_code);
    if (!run.lines.empty()) ended += "; last line: " + run.lines.back();
    // A process still set here means that the wait ran out. The kill comes after this check, so
    // that a run which had to be stopped is not counted as one that ended.
    check(!run.process && run.exit_code == 0 && disc_seen, ended);
    run.kill();
    check(is_file(path_join(real_dir, "card1.mcd")), "the game made memory card 1 in the settings directory");
    check(mod_seen, "the game found the data mod in the settings directory's mods/ (--mods-dir)");
}

void test_game(const std::string& dir) {
    make_dirs(dir);
    const std::string settings = path_join(dir, "settings.json");
    write_fixture_file(settings, "{\"schema\": 1}\n");

    const std::string exe = launcher_exe_path();
    check(is_file(exe), "the launcher's own executable: " + exe);
    std::vector<std::string> places;
    // The && makes this order certain: find_game fills places before its size is read.
    check(find_game(exe, "/nowhere", places) == exe && places.size() == 1, "--game is the only place looked at");
    // The last place is derived from the launcher's parent folder: from /nowhere/launcher it is
    // /nowhere/port-sdl/wqx. Nothing exists there, so the lookup goes through its whole list and
    // gives the empty text.
    const std::string none = find_game_without_override("/nowhere/launcher", places);
    check(none.empty() && !places.empty() && places.back() == "/nowhere/port-sdl/wqx",
          "the development tree's SDL build is looked at last");

    struct ProbeRow {
        const char* mode;
        const char* text;
        int32_t kind;
        const char* phrase;  // the probe's text must hold it, when given
        bool with_text;      // the check's text ends with the probe's text
    };
    const ProbeRow probes[] = {
        {"new", "the probe: a game with --config", 0, nullptr, false},
        {"old", "the probe: a game without --config", 2, nullptr, false},
        {"nomodsdir", "the probe: a game without --mods-dir", 2, nullptr, false},
        {"invalid", "the probe: a file the game rejects, with its message", 1, "video.scale", false},
        {"abort", "the probe: a game that crashes: ", 3, "signal 6", true},
    };
    for (const ProbeRow& row : probes) {
        // The launcher's own executable plays the game, and the child takes its part from this
        // variable, so the mode must be set before the probe starts it. The kinds expected are 0
        // for accepted, 1 for a rejected file, 2 for a missing option and 3 for a crash.
        set_fake_game_mode(row.mode);
        const ProbeResult probe = probe_game(exe, settings);
        check(probe.kind == row.kind && (!row.phrase || contains(probe.text, row.phrase)),
              row.with_text ? row.text + probe.text : std::string(row.text));
    }

    check(game_exit_text(0) == "ended normally" && contains(game_exit_text(1), "fatal error") &&
              contains(game_exit_text(4), "watchdog") && contains(game_exit_text(64), "64") &&
              game_exit_text(7) == "ended with status 7",
          "game_exit_text: the port's statuses");
    // A negative code is a signal with its sign turned: -11 is signal 11. Codes from 0 up are
    // statuses the game itself returned.
    check(game_exit_text(-11) == "was killed by signal 11 (a crash: SIGSEGV)" &&
              contains(game_exit_text(-6), "SIGABRT") && contains(game_exit_text(3), "unimplemented"),
          "game_exit_text: signals and the port's status 3");

    // A run that outlives its wait still fails its check, and is then
    // stopped so that no child outlives the self-test.
    set_fake_game_mode("fail");
    GameProcess failing;
    std::string error;
    const bool failing_started = failing.start({exe, "--config", settings}, dir, &error, false, "");
    check(failing_started, "the stand-in starts: " + error);
    wait_for_game(failing, 2000, 5);
    check(!failing.process && failing.exit_code == 1, "the run's exit status");
    failing.kill();
    check(failing.lines.size() == 200 && failing.lines.back() == "port: fatal: the stand-in's error" &&
              failing.lines.front() == "line 51",
          "the last 200 lines are kept, the unterminated last one too");

    set_fake_game_mode("crash");
    const std::string crashes = path_join(dir, "crashes");
    const std::string log = path_join(dir, "run.log");
    GameProcess crashing;
    error.clear();
    // The last argument names the log file; the other runs pass an empty text there. The crash
    // folder goes to the child on its command line and must match the path expected in its output.
    const bool crashing_started =
        crashing.start({exe, "--config", settings, "--crash-dir", crashes}, dir, &error, false, log);
    check(crashing_started, "the crashing stand-in starts: " + error);
    wait_for_game(crashing, 2000, 5);
    check(!crashing.process && crashing.exit_code == -6, "the crashing run's exit status is abort()'s");
    crashing.kill();
    check(crashing.crash_report == path_join(crashes, "crash-selftest.txt") && is_file(crashing.crash_report),
          "the crash report's path is taken from the output: " + crashing.crash_report);
    check(crashing.version == "0.0-selftest (none)", "the game's version line is kept: " + crashing.version);
    check(crashing.log_path == log && contains(read_text_file(log), "port: crash report: "),
          "the whole output went to the log file");

    SettingsFile command_file;
    // Only the path that load sets matters here; the expected crash and mod folders are derived
    // from it, beside the settings file.
    command_file.load(path_join(dir, "command"));
    const std::string folder = path_dir(command_file.path);
    const std::vector<std::string> expected = {"g",           "--config", command_file.path,
                                               "--crash-dir", path_join(folder, "crashes"),
                                               "--mods-dir",  path_join(folder, "mods")};
    check(game_arguments("g", command_file) == expected, "the --config --crash-dir --mods-dir command");
    // Taken away before the real game runs and before later areas, which start the same executable
    // in other parts.
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "WQX_LAUNCHER_FAKE_GAME");

    if (const char* real = SDL_getenv("WQX_SELFTEST_GAME")) test_real_game(dir, real);
}

}  // namespace ferrolin
