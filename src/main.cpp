// The launcher's entry point: what the process is, its options, the settings
// directory, the window and the event loop.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/app_options.h"
#include "app/event_loop.h"
#include "app/window.h"
#include "data/settings_dir.h"
#include "selftest/fake_curl.h"
#include "selftest/fake_game.h"
#include "selftest/self_test.h"
#include "update/cleanup.h"
#include "update/update_plan.h"

using namespace ferrolin;


int main(int argc, char** argv) {
    // The roles the self-test gives this executable come before anything else.
    if (const char* reply = SDL_getenv("WQX_SELFTEST_CURL_REPLY"); reply && argc > 1 && std::string(argv[1]) == "-fsSL")
        return fake_curl_main(reply, argc, argv);
    if (const char* mode = SDL_getenv("WQX_LAUNCHER_FAKE_GAME")) return fake_game_main(mode, argc, argv);

    AppOptions options;
    std::string config_dir, self_test_dir;
    const char* program = argc > 0 ? argv[0] : "wqx-launcher";
    switch (parse_command_line(argc, argv, options, config_dir, self_test_dir)) {
    case CommandLineResult::help: usage(program); return 0;
    case CommandLineResult::usage_error: usage(program); return 64;
    case CommandLineResult::run: break;
    }
    if (!self_test_dir.empty()) return run_self_test(self_test_dir) ? 0 : 1;

    apply_start_environment(options);
    forget_foreign_appimage();
    cleanup_update_at_start();

    // Finding no directory does not stop the start: the reason goes to stderr and the App gets the
    // empty path. Stale downloads are removed only under a directory that was found.
    SettingsDir settings_dir = choose_settings_dir(dir_lookup_from_system(config_dir));
    if (!settings_dir.path.empty()) {
        std::fprintf(stderr, "launcher: settings in %s (%s)\n", settings_dir.path.c_str(),
                     settings_dir_source_name(settings_dir.source));
        remove_stale_downloads(settings_dir.path);
    } else {
        std::fprintf(stderr, "launcher: %s\n", settings_dir.error.c_str());
    }

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    if (!create_window(window, renderer, error)) {
        std::fprintf(stderr, "launcher: %s\n", error.c_str());
        return 1;
    }
    {
        // The inner block ends the App's life before destroy_window runs, so its destructor never
        // meets a destroyed window or renderer.
        App app(window, renderer, settings_dir, options);
        run_event_loop(app);
        app.shutdown();
    }
    destroy_window(window, renderer);
    return 0;
}
