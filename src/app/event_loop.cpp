#include "app/event_loop.h"

namespace ferrolin {

bool EventLoop::pass(App& app) {
    SDL_Event event;
    bool got;
    if (frame_budget > 0) {
        got = SDL_PollEvent(&event);
    } else {
        // Background work is polled by the frames, so it shortens the wait.
        got = SDL_WaitEventTimeout(&event, app.busy() ? 100 : 250);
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
