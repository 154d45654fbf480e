#include "app/event_loop.h"

namespace ferrolin {

bool EventLoop::pass(App& app) {
    SDL_Event event;
    bool got;
    // Background work is polled by the frames, so it shortens the wait.
    const uint32_t wait = frame_budget > 0 ? 0 : app.wait_ms();
    last_wait_ms = wait;
    if (wait == 0) {
        got = SDL_PollEvent(&event);
    } else if (app.hidden()) {
        // SDL's wait wakes every millisecond where it must poll devices (an
        // open gamepad, a video driver without a wait of its own): time taken
        // from the game. A hidden window has nothing to answer at once, so
        // its events are looked at after the same wait instead.
        SDL_Delay(wait);
        got = SDL_PollEvent(&event);
    } else {
        got = SDL_WaitEventTimeout(&event, static_cast<Sint32>(wait));
    }
    if (got) {
        app.handle_event(event);
        while (SDL_PollEvent(&event)) app.handle_event(event);
        frame_budget = 4;
    } else if (frame_budget > 0) {
        --frame_budget;
    }
    app.frame();
    return got;
}

void run_event_loop(App& app) {
    EventLoop loop;
    while (!app.quit) loop.pass(app);
}

}  // namespace ferrolin
