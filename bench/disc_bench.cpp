// Times the disc check of a file while the launcher's window keeps drawing:
// the real App on its window (the offscreen driver unless SDL_VIDEO_DRIVER
// says otherwise) shows the Disc page with its progress bar, one frame every
// 16.7 ms as vsync would pace it, and the check is timed from the choice to
// the moment its thread is done. Compare with `openssl sha1 FILE` on the same
// page-cached file.
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>

#include "app/app.h"
#include "app/window.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.bin\n", argv[0]);
        return 64;
    }
    if (!SDL_getenv("SDL_VIDEO_DRIVER")) SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    if (!ferrolin::create_window(window, renderer, error)) {
        std::fprintf(stderr, "disc_bench: %s\n", error.c_str());
        return 1;
    }
    int frames = 0;
    double seconds = 0;
    std::string outcome;
    {
        // No settings directory: nothing is read or saved.
        ferrolin::App app(window, renderer, ferrolin::SettingsDir{"", 0, "benchmark"}, ferrolin::AppOptions{});
        app.page = ferrolin::Disc;
        app.frame();
        using clock = std::chrono::steady_clock;
        const auto frame_time = std::chrono::microseconds(16667);
        const auto begin = clock::now();
        app.choose_disc(argv[1]);
        auto next = begin;
        while (app.disc_check.state == 1 && !app.disc_check.done) {
            if (clock::now() >= next) {
                app.frame();
                ++frames;
                next += frame_time;
            } else {
                SDL_Delay(1);
            }
        }
        seconds = std::chrono::duration<double>(clock::now() - begin).count();
        app.frame();
        outcome = app.disc_check.sha1_text();
        if (outcome.empty()) outcome = app.disc_message;
        const double mb = static_cast<double>(app.disc_check.bytes_done.load()) / 1e6;
        std::printf("disc check: %.0f MB in %.3f s, %.0f MB/s, %d frames drawn meanwhile; %s\n", mb, seconds,
                    mb / seconds, frames, outcome.c_str());
    }
    ferrolin::destroy_window(window, renderer);
    return 0;
}
