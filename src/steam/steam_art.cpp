/*
 * Turns the built-in picture table into items in memory, and writes or deletes grid files named by
 * appid plus suffix. steam_art_names and write_art_files build names the same way, so the names
 * for an appid can be worked out again later without looking in the folder.
 */
#include "steam/steam_art.h"

#include <cstdio>

#include "data/paths.h"
#include "steam/steam_art_data.h"

namespace ferrolin {

std::vector<ArtItem> steam_art() {
    std::vector<ArtItem> items;
    // The size comes from the row because PNG data holds zero bytes, which would cut a C string
    // short.
    for (const SteamArtRow* row = kSteamArtRows; row->suffix; ++row)
        items.push_back({row->suffix, std::string(reinterpret_cast<const char*>(row->data), row->size)});
    return items;
}

std::vector<std::string> steam_art_names(uint32_t appid) {
    std::vector<std::string> names;
    for (const SteamArtRow* row = kSteamArtRows; row->suffix; ++row)
        names.push_back(std::to_string(appid) + row->suffix);
    return names;
}

std::string steam_grid_dir(const std::string& steam_dir, const std::string& account) {
    return path_join(path_join(path_join(steam_dir, "userdata"), account), "config/grid");
}

bool write_art_files(const std::string& grid_dir, uint32_t appid, const std::vector<ArtItem>& items,
                     std::vector<std::string>& names, std::string& error) {
    // Cleared before any return, so names never carries entries from an earlier call.
    names.clear();
    if (items.empty()) return true;
    if (!is_dir(grid_dir) && !make_dirs(grid_dir, &error)) return false;
    for (const ArtItem& item : items) {
        std::string name = std::to_string(appid) + item.suffix;
        // A link at the name is replaced: its target lies outside Steam's folder.
        if (!replace_file_atomic(path_join(grid_dir, name), item.bytes, &error)) return false;
        names.push_back(std::move(name));
    }
    return true;
}

void remove_art_files(const std::string& grid_dir, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        // Skips names like "../x.png" that could lead out of the folder; a harmless "a..b.png" is
        // skipped as well.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
            continue;
        const std::string path = path_join(grid_dir, name);
        if (is_file(path)) std::remove(path.c_str());
    }
}

}  // namespace ferrolin
