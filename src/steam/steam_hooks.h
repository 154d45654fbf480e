// What the System page's Steam section is given: where to look for Steam, how
// to tell that it runs, the launcher's own path, the shortcut's name and the
// pictures. The self-test replaces the functions.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ferrolin {

struct SteamCandidate {
    std::string path;
    std::string label;
};

struct SteamLookup {
    std::vector<SteamCandidate> candidates;
};

struct ArtItem {
    std::string suffix;
    std::string bytes;
};

SteamLookup steam_lookup_from_system();
bool process_running(const std::string& name);
bool steam_running();
std::string launcher_path();
std::vector<ArtItem> steam_art();

struct SteamHooks {
    std::function<SteamLookup()> lookup = steam_lookup_from_system;
    std::function<bool()> steam_running = ferrolin::steam_running;
    std::function<std::string()> launcher_path = ferrolin::launcher_path;
    std::string game_name = "Quillmoor";
    std::vector<ArtItem> art = steam_art();
};

}  // namespace ferrolin
