/*
 * Runs the self-test from an empty work folder to the exit verdict. The areas without a window go
 * first, most in a sub-folder of their own, then those that drive one shared window and renderer.
 * They all count into one set of counters, which some areas get as pointers. The video driver and
 * the environment variables have to be set before the first area runs. A failed check is counted
 * and does not stop the run; only a work folder that cannot be made ends it early.
 */
#include "selftest/self_test.h"

#include <SDL3/SDL.h>

#include <cstdio>

#include "app/window.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

std::string self_test_work_dir(const std::string& dir) {
    std::string root = path_strip_slash(dir);
    if (!path_is_absolute(root)) {
        // SDL allocates this string, so it is freed here. When SDL cannot tell the directory, root
        // stays relative.
        if (char* current = SDL_GetCurrentDirectory()) {
            root = path_join(current, root);
            SDL_free(current);
        }
    }
    return path_join(root, "launcher-self-test");
}

void choose_self_test_video_driver() {
    const char* driver = SDL_getenv("WQX_SELFTEST_VIDEO_DRIVER");
    // SDL lets its environment variable beat a hint of normal priority.
    if (driver && *driver) SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, driver, SDL_HINT_OVERRIDE);
}

bool run_self_test(const std::string& dir) {
    const std::string work = self_test_work_dir(dir);
    choose_self_test_video_driver();
    SDL_Environment* env = SDL_GetEnvironment();
    // The last argument lets both values replace ones already set outside, so a run does not
    // depend on the caller's environment.
    SDL_SetEnvironmentVariable(env, "WQX_LAUNCHER_FAKE_CURL", launcher_exe_path().c_str(), true);
    SDL_SetEnvironmentVariable(env, "WQX_SELFTEST_CURL_REPLY", "offline", true);

    // Leftovers of an earlier run would spoil checks that expect a missing file. Only the
    // launcher-self-test folder goes; the rest of DIR stays.
    delete_tree(work);
    std::string error;
    if (!make_dirs(work, &error)) {
        std::fprintf(stderr, "self-test: %s\n", error.c_str());
        return false;
    }
    SelfTestCounters& counters = self_test_counters();
    counters = {};
    const auto folder = [&work](const char* name) { return path_join(work, name); };

    test_paths();
    test_json();
    test_lookup(folder("lookup"));
    test_settings_file(folder("files"));
    test_controls(folder("controls"));
    test_mods(folder("mods"));
    test_disc(folder("disc"));
    test_game(folder("game"));
    test_release();
    test_update_settings(folder("update-settings"));
    test_http(folder("http"));
    test_update(folder("update"), &counters.checks, &counters.failures);
    self_test_steam(folder("steam"), &counters.checks, &counters.failures);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // A window that cannot be made counts as one failed check, and the areas that need it are
    // skipped.
    if (check(create_window(window, renderer, error), error)) {
        test_first_run_window(window, renderer, folder("ui"), folder("screens"));
        test_play(window, work);
        test_mods_screen(window, work);
        test_update_window(window, work);
        test_update_flow(window, work);
        self_test_steam_window(window, work, &counters.checks, &counters.failures);
        destroy_window(window, renderer);
    }

    std::fprintf(stderr, "self-test: %d of %d checks passed; pictures in %s\n", counters.checks - counters.failures,
                 counters.checks, folder("screens").c_str());
    return counters.failures == 0;
}

}  // namespace ferrolin
