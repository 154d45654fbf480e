#include "app/game_places.h"

#include "data/paths.h"

namespace ferrolin {

std::string mods_dir(const std::string& dir) { return path_join(dir, "mods"); }
std::string crashes_dir(const std::string& dir) { return path_join(dir, "crashes"); }
std::string logs_dir(const std::string& dir) { return path_join(dir, "logs"); }

// Starting the game is not part of this build yet, so no game is looked for.
std::string find_game(const std::string&, const std::string&, std::vector<std::string>& places) {
    places.clear();
    return "";
}

}  // namespace ferrolin
