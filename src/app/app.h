// The launcher's one application object: it keeps the window's state, takes
// the events and draws the frames.
#pragma once

#include <SDL3/SDL.h>

#include <string>

#include "app/app_options.h"
#include "data/settings_dir.h"

namespace ferrolin {

class App {
public:
    App(SDL_Window* window, SDL_Renderer* renderer, const SettingsDir& settings_dir, const AppOptions& options);

    void handle_event(const SDL_Event& event);
    // One whole frame; returns whether presenting succeeded.
    bool frame(const std::string& picture_path = {});
    // Saves pending settings changes; called once after the loop.
    void shutdown();
    // Whether a background job runs, so the loop polls it more often.
    bool busy() const;

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SettingsDir settings_dir;
    AppOptions options;
    bool quit = false;

private:
    void draw();
};

}  // namespace ferrolin
