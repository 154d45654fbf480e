// Where the game and the launcher's folders are.
#pragma once

#include <string>
#include <vector>

namespace ferrolin {

std::string mods_dir(const std::string& dir);
std::string crashes_dir(const std::string& dir);
std::string logs_dir(const std::string& dir);
// The game's executable; empty when not found. The places looked at go to places.
std::string find_game(const std::string& option, const std::string& launcher_dir, std::vector<std::string>& places);

}  // namespace ferrolin
