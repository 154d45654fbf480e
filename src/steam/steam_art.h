// The pictures Steam shows for the launcher's shortcut: built into the
// executable, written into the account's grid folder under the shortcut's
// appid, and removed again when the shortcut goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ferrolin {

struct ArtItem {
    std::string suffix;  // the file name after the appid
    std::string bytes;   // a whole PNG file
};

// Portrait, wide, hero, logo, icon: in the order they are written.
std::vector<ArtItem> steam_art();
// The names write_art_files gives the built-in pictures for appid, in the same
// order: the only grid files the launcher ever writes for that shortcut.
std::vector<std::string> steam_art_names(uint32_t appid);
// STEAM/userdata/ACCOUNT/config/grid
std::string steam_grid_dir(const std::string& steam_dir, const std::string& account);
// Stops at the first failure; names then holds what was written before it.
bool write_art_files(const std::string& grid_dir, uint32_t appid, const std::vector<ArtItem>& items,
                     std::vector<std::string>& names, std::string& error);
// Only plain file names directly inside the grid folder are removed, whatever
// the list holds; nothing is reported.
void remove_art_files(const std::string& grid_dir, const std::vector<std::string>& names);

}  // namespace ferrolin
