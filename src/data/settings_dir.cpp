/*
 * Gathers the places where the settings folder may lie and picks one by fixed precedence.
 * dir_lookup_from_system collects the candidates through SDL, and choose_settings_dir tries them
 * in order, the first match winning. The source number it records is what settings_dir_source_name
 * turns into text.
 */
#include "data/settings_dir.h"

#include <SDL3/SDL.h>

#include "data/paths.h"

namespace ferrolin {

DirLookup dir_lookup_from_system(const std::string& config_dir) {
    DirLookup lookup;
    lookup.config_dir = config_dir;
    if (const char* env = SDL_getenv("WQX_CONFIG_DIR")) lookup.env_dir = env;
    // SDL owns the base path string, so unlike the current directory below it is not freed here.
    if (const char* base = SDL_GetBasePath()) lookup.launcher_dir = path_strip_slash(base);
    if (char* cwd = SDL_GetCurrentDirectory()) {
        lookup.current_dir = path_strip_slash(cwd);
        SDL_free(cwd);
    }
    lookup.per_user = per_user_dir;
    return lookup;
}

std::string per_user_dir() {
    char* pref = SDL_GetPrefPath("", "wqx");
    if (!pref) return "";
    std::string path = path_strip_slash(pref);
    SDL_free(pref);
    return path;
}

SettingsDir choose_settings_dir(const DirLookup& lookup) {
    SettingsDir dir;
    if (!lookup.config_dir.empty()) {
        dir.source = 0;
        // A relative argument is resolved against the working directory; this rule wins without
        // checking that the folder exists.
        dir.path = path_strip_slash(path_resolve(lookup.current_dir, lookup.config_dir));
    } else if (!lookup.env_dir.empty()) {
        dir.source = 1;
        dir.path = path_strip_slash(path_resolve(lookup.current_dir, lookup.env_dir));
    } else if (!lookup.launcher_dir.empty() && is_file(path_join(lookup.launcher_dir, "portable.txt"))) {
        dir.source = 2;
        dir.path = lookup.launcher_dir;
    } else if (!lookup.current_dir.empty() && is_file(path_join(lookup.current_dir, "settings.json"))) {
        dir.source = 3;
        dir.path = lookup.current_dir;
    } else {
        dir.source = 4;
        if (lookup.per_user) dir.path = lookup.per_user();
        // The SDL message is read right after the lookup, before another SDL call can replace it.
        if (dir.path.empty()) dir.error = std::string("no per-user directory: ") + SDL_GetError();
    }
    return dir;
}

const char* settings_dir_source_name(int32_t source) {
    switch (source) {
    case 0: return "--config-dir";
    case 1: return "WQX_CONFIG_DIR";
    case 2: return "portable mode (portable.txt beside the launcher)";
    case 3: return "the current directory (it has a settings.json)";
    case 4: return "the per-user directory";
    // Not a result of choose_settings_dir, whose rules end at 4.
    case 5: return "the game's --config";
    default: return "?";
    }
}

}  // namespace ferrolin
