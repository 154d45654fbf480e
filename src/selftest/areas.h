// The self-test's check areas, in the order the driver runs them. Each counts
// into the run's counters; an area with files keeps them in its own folder.
#pragma once

#include <SDL3/SDL.h>

#include <string>

namespace ferrolin {

void test_paths();
void test_json();
void test_lookup(const std::string& dir);
void test_update_settings(const std::string& dir);
// The first-run window on an existing window: every page by keyboard and
// gamepad, a picture of each in screens.
void test_first_run_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& ui_dir,
                           const std::string& screens);

}  // namespace ferrolin
