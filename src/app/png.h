#pragma once

#include <SDL3/SDL.h>

namespace ferrolin {

// Writes the surface as a PNG file; on failure SDL's error text says why.
bool save_png(SDL_Surface* surface, const char* path);

}  // namespace ferrolin
