// What the System page's Steam section is given: where to look for Steam, how
// to tell that it runs, the launcher's own path, the shortcut's name and the
// pictures. The self-test replaces the functions.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "steam/steam_art.h"
#include "steam/steam_folders.h"
#include "steam/steam_process.h"

namespace ferrolin {

struct SteamHooks {
    std::function<SteamLookup()> lookup = steam_lookup_from_system;
    std::function<bool()> steam_running = ferrolin::steam_running;
    std::function<std::string()> launcher_path = ferrolin::launcher_path;
    std::string game_name = "Quillmoor";
    std::vector<ArtItem> art = steam_art();
};

}  // namespace ferrolin
