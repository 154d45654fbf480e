/*
 * Turns the launcher's command line and one environment variable into AppOptions, and prints the
 * usage text. The parser itself neither prints nor exits: its result tells the caller whether to
 * run, show help or refuse the line.
 */
#include "app/app_options.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

namespace ferrolin {

void usage(const char* program) {
    // The arguments after the format fill its %s marks in order, so a new mark needs its argument
    // at the same place.
    std::fprintf(stderr,
                 "usage: %s [--config-dir DIR] [--game PATH] [--no-update-check] [--self-test DIR]\n"
                 "  --config-dir DIR  the settings directory (else $%s, portable.txt beside the launcher, a\n"
                 "                    settings.json in the current directory, the per-user directory)\n"
                 "  --game PATH       the game's executable (else $%s, %s beside the launcher,\n"
                 "                    ../port-sdl/%s from the launcher's directory)\n"
                 "  --no-update-check no check for a newer release at start (the System page's Check now still works)\n"
                 "  --self-test DIR   run the self-test (it writes into DIR/launcher-self-test/, replacing it),\n"
                 "                    on any video driver (CI: SDL_VIDEO_DRIVER=offscreen); exit 0 = passed\n",
                 program, "WQX_CONFIG_DIR", "WQX_GAME", "wqx", "wqx");
}

CommandLineResult parse_command_line(int argc, char** argv, AppOptions& options, std::string& config_dir,
                                     std::string& self_test_dir) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool has_value = i + 1 < argc;
        // As the last argument, the option fails this test and falls through to usage_error. A
        // value may begin with a dash: "--game --help" sets the game to "--help".
        if (std::strcmp(arg, "--config-dir") == 0 && has_value) {
            config_dir = argv[++i];
        } else if (std::strcmp(arg, "--game") == 0 && has_value) {
            options.game = argv[++i];
        } else if (std::strcmp(arg, "--no-update-check") == 0) {
            options.check_updates = false;
        } else if (std::strcmp(arg, "--self-test") == 0 && has_value) {
            self_test_dir = argv[++i];
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return CommandLineResult::help;
        } else {
            return CommandLineResult::usage_error;
        }
    }
    // Reached only once the whole line was accepted. Drops argv[0] and keeps the rest for
    // apply_update; with argc 0 the range is empty.
    options.launcher_args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    return CommandLineResult::run;
}

void apply_start_environment(AppOptions& options) {
    // Unset leaves update_now alone; "1" turns it on, and other text, such as "true", turns it
    // off.
    if (const char* now = SDL_getenv("WQX_LAUNCHER_UPDATE_NOW")) options.update_now = std::strcmp(now, "1") == 0;
}

}  // namespace ferrolin
