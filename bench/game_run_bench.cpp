// What the launcher costs while the player plays: the real App on its window
// (the offscreen driver unless SDL_VIDEO_DRIVER says otherwise) and the real
// event loop, against stand-in games made on the spot.
//
// 1. A game that runs 20 s printing a line a second: the launcher's CPU time
//    while it runs, as a share of one core (its window is hidden then); the
//    median of three runs.
// 2. The window shown and idle for IDLE_SECONDS (60 by default): the same.
// 3. One frame drawn: its CPU and wall time, from frames drawn back to back.
// 4. A game writing 10 MB of lines as fast as it can: how long its writing
//    took under the launcher against the same program writing into `cat`,
//    and whether the run log holds every byte.
#include <SDL3/SDL.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/event_loop.h"
#include "app/window.h"
#include "data/paths.h"

namespace {

using ferrolin::App;

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double wall_seconds() {
    using clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

bool write_game(const std::string& path, const std::string& body) {
    const std::string text = "#!/bin/sh\n"
                             "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n" +
                             body;
    return ferrolin::write_file_atomic(path, text) && chmod(path.c_str(), 0755) == 0;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

struct GameRun {
    double share = -1;      // of one core, the whole process, while the game ran
    double seconds = 0;     // how long it ran
    size_t passes = 0;      // of the event loop
    double median_pass = 0; // the loop thread's CPU seconds in its median pass
};

// Runs the game to its end through the real loop. On a virtual machine a
// pass now and then is charged many milliseconds the host took, so the
// median pass tells the steady cost apart from that noise.
GameRun run_game(App& app) {
    GameRun run;
    app.play();
    if (!app.game.process) {
        std::fprintf(stderr, "game_run_bench: the game did not start: %s\n", app.run_message.c_str());
        return run;
    }
    ferrolin::EventLoop loop;
    std::vector<double> passes;
    const double cpu = cpu_seconds(), wall = wall_seconds();
    while (app.game.process) {
        const double before = thread_cpu_seconds();
        loop.pass(app);
        passes.push_back(thread_cpu_seconds() - before);
    }
    run.seconds = wall_seconds() - wall;
    run.share = (cpu_seconds() - cpu) / run.seconds;
    run.passes = passes.size();
    std::sort(passes.begin(), passes.end());
    run.median_pass = passes[passes.size() / 2];
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const double idle_seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
    if (argc > 2 || idle_seconds <= 0) {
        std::fprintf(stderr, "usage: %s [IDLE_SECONDS]\n", argv[0]);
        return 64;
    }
    if (!SDL_getenv("SDL_VIDEO_DRIVER")) SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    char folder[] = "/tmp/wqx-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("game_run_bench: mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const std::string game = dir + "/wqx";
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    if (!ferrolin::create_window(window, renderer, error)) {
        std::fprintf(stderr, "game_run_bench: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    {
        // The game must exist when the App looks for it.
        write_game(game, "i=1; while [ $i -le 20 ]; do echo \"line $i\"; sleep 1; i=$((i+1)); done\n");
        ferrolin::AppOptions options;
        options.game = game;
        options.echo_game_output = false;
        App app(window, renderer, ferrolin::SettingsDir{dir, 1, ""}, options);
        for (int i = 0; i < 10; ++i) app.frame();
        SDL_Delay(500);  // the renderer's threads finish those frames

        // Three runs: on a virtual machine one run alone can be far off.
        GameRun runs[3];
        for (GameRun& run : runs) {
            run = run_game(app);
            if (run.share < 0) return 1;
        }
        std::sort(std::begin(runs), std::end(runs), [](const GameRun& a, const GameRun& b) { return a.share < b.share; });
        const GameRun& mid = runs[1];
        std::printf("game running 20 s, window hidden: %.2f%% of one core (median of %.2f%%, %.2f%%, %.2f%%); "
                    "%.1f passes a second, the median pass %.0f us of CPU: %.2f%% steady\n",
                    mid.share * 100, runs[0].share * 100, runs[1].share * 100, runs[2].share * 100,
                    mid.passes / mid.seconds, mid.median_pass * 1e6, mid.median_pass * mid.passes / mid.seconds * 100);

        ferrolin::EventLoop loop;
        double cpu = cpu_seconds(), wall = wall_seconds();
        while (wall_seconds() - wall < idle_seconds) loop.pass(app);
        std::printf("window shown and idle %.0f s: %.2f%% of one core\n", idle_seconds,
                    (cpu_seconds() - cpu) / (wall_seconds() - wall) * 100);

        const int frames = 300;
        cpu = cpu_seconds();
        wall = wall_seconds();
        for (int i = 0; i < frames; ++i) app.frame();
        std::printf("one frame: %.2f ms of CPU, %.2f ms of wall time\n", (cpu_seconds() - cpu) / frames * 1000,
                    (wall_seconds() - wall) / frames * 1000);

        // The game times its own writing, so a hold-up in its writes shows.
        const long size = 26L * 400000;
        const std::string took = dir + "/took.txt";
        write_game(game, "start=$(date +%s%N)\n"
                         "yes 'a line of the game output' 2>/dev/null | head -c " + std::to_string(size) + "\n"
                         "echo $(( ($(date +%s%N) - start) / 1000 )) > '" + took + "'\n");
        if (run_game(app).share < 0) return 1;
        std::string text;
        ferrolin::read_file(took, text);
        const double under_launcher = std::atof(text.c_str()) / 1e6;
        const std::string log = ferrolin::path_join(dir, "logs/last-run.log");
        std::string logged;
        ferrolin::read_file(log, logged);
        std::string expected;
        while (expected.size() < static_cast<size_t>(size)) expected += "a line of the game output\n";
        const bool whole = logged == expected;

        if (std::system(("'" + game + "' | cat > /dev/null").c_str()) != 0) return 1;
        text.clear();
        ferrolin::read_file(took, text);
        const double into_cat = std::atof(text.c_str()) / 1e6;
        std::printf("10 MB of lines: %.3f s under the launcher, %.3f s into cat (%+.3f s); the run log %s\n",
                    under_launcher, into_cat, under_launcher - into_cat,
                    whole ? "holds every byte" : "LOST OR CHANGED BYTES");
        if (!whole) status = 1;
    }
    ferrolin::destroy_window(window, renderer);
    std::system(("rm -rf '" + dir + "'").c_str());
    return status;
}
