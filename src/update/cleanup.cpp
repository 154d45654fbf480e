#include "update/cleanup.h"

#include <SDL3/SDL.h>

namespace ferrolin {

void cleanup_update_at_start() { cleanup_previous_update(update_system()); }

void cleanup_previous_update(const UpdateSystem& system) {
    if (!system.appimage.empty()) SDL_RemovePath(appimage_staging_path(system.appimage).c_str());
}

}  // namespace ferrolin
