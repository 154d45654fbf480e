#include "selftest/fake_game.h"

#include <SDL3/SDL.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "data/paths.h"
#include "selftest/harness.h"
#include "selftest/update_child.h"

namespace ferrolin {

namespace {

const char kCrashReport[] =
    "wqx crash report\nkind: crash\nstatus: -6\nbuild: 0.0-selftest (none)\nvsync: 123\n\nsignal: SIGABRT (6)\n";

// How long the "wait" mode's run holds back its start.
constexpr Uint32 kStartPauseMs = 2000;

// The launcher must see the signal, not a core file left in the game's folder.
[[noreturn]] void abort_without_core() {
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    std::abort();
}

int print_start() {
    std::fputs("port: start\n", stdout);
    return 0;
}

int run_crash(bool have_crash_dir, const std::string& crash_dir) {
    std::fputs("port: version 0.0-selftest (none)\n", stdout);
    std::fputs("port: start: the stand-in\n", stdout);
    if (!have_crash_dir) {
        std::fputs("port: fatal: no --crash-dir\n", stdout);
        std::fflush(stdout);
        return 1;
    }
    make_dirs(crash_dir);
    const std::string report = path_join(crash_dir, "crash-selftest.txt");
    write_fixture_file(report, kCrashReport);
    std::printf("port: crash report: %s\n", report.c_str());
    // Buffered lines would die with the process.
    std::fflush(stdout);
    abort_without_core();
}

int run_fail() {
    for (int i = 0; i < 250; ++i) std::printf("line %d\n", i);
    // The lines must reach the launcher before the error text does.
    std::fflush(stdout);
    std::fputs("port: fatal: the stand-in's error", stderr);
    return 1;
}

}  // namespace

int fake_game_main(const char* mode_text, int argc, char** argv) {
    const std::string mode = mode_text;
    if (mode == "update") return update_test_child_main(argc, argv);

    bool config = false, probe = false, mods_dir = false, have_crash_dir = false;
    std::string crash_dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        config = config || arg == "--config";
        probe = probe || arg == "--print-settings";
        mods_dir = mods_dir || arg == "--mods-dir";
        if (arg == "--crash-dir" && i + 1 < argc) {
            have_crash_dir = true;
            crash_dir = argv[i + 1];
        }
    }
    const char* program = argc > 0 ? argv[0] : "";

    if (mode == "old") {
        if (config) {
            std::fprintf(stderr, "usage: %s [--disc CUE|BIN] [--no-disc-check] ...\n", program);
            return 64;
        }
        for (int i = 1; i < argc; ++i) std::printf("arg %s\n", argv[i]);
        return 0;
    }
    if (mode == "nomodsdir" && mods_dir) {
        std::fprintf(stderr, "usage: %s [--config FILE] [--crash-dir DIR] ...\n", program);
        return 64;
    }
    if (mode == "invalid" && probe) {
        const char* settings = argc > 2 ? argv[2] : "";
        std::fprintf(stderr, "port: settings %s: video.scale: an integer from 1 to 16, not 17\n", settings);
        return 64;
    }
    if (mode == "abort") abort_without_core();
    if (probe) {
        std::fputs("{}\n", stdout);
        return 0;
    }

    if (mode == "crash") return run_crash(have_crash_dir, crash_dir);
    if (mode == "fail") return run_fail();
    if (mode == "wait") {
        // WQX_LAUNCHER_FAKE_GAME_PAUSES names a file for one line per pause,
        // its length, so a test can tell which runs paused without timing them.
        if (const char* pauses_path = SDL_getenv("WQX_LAUNCHER_FAKE_GAME_PAUSES"))
            write_fixture_file(pauses_path, std::to_string(kStartPauseMs) + "\n");
        SDL_Delay(kStartPauseMs);
    }
    return print_start();
}

}  // namespace ferrolin
