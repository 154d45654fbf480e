// An account's shortcuts.vdf: Steam's list of non-Steam games, and the
// launcher's own entry in it. Everything but the three file operations works
// on the tree in memory; entries the launcher did not make are never changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "steam/vdf.h"

namespace ferrolin {

struct ShortcutSpec {
    std::string name;
    std::string exe;
    std::string icon;
    std::string launch_options;
    std::vector<std::string> tags;
};

// STEAM/userdata/ACCOUNT/config/shortcuts.vdf
std::string shortcuts_vdf_path(const std::string& steam_dir, const std::string& account);

// A double quote on each side, nothing escaped: how Steam stores Exe and StartDir.
std::string quoted(const std::string& text);
// zlib's CRC-32 of the quoted exe followed by the name, top bit set: the id
// Steam gives a non-Steam game, which names its grid pictures too.
uint32_t steam_shortcut_appid(const std::string& exe, const std::string& name);
// An unnumbered entry with Steam's 18 fields in Steam's order and defaults.
VdfNode make_shortcut(const ShortcutSpec& shortcut);
// The entry's int32 "appid", else 0.
uint32_t shortcut_appid(const VdfNode& entry);

// The root's "shortcuts" map; a new empty one is appended when there is none
// (a "shortcuts" that is not a map stays where it is).
VdfNode& shortcuts_list(VdfNode& root);
// Keys the entries "0", "1", ... in list order.
void renumber_shortcuts(VdfNode& list);
const VdfNode* find_shortcut(const VdfNode& root, uint32_t appid);
// Replaces the first entry with the same appid, or appends; gives the appid.
uint32_t put_shortcut(VdfNode& root, const ShortcutSpec& shortcut);
// Removes every entry with the appid; gives how many went.
int remove_shortcut(VdfNode& root, uint32_t appid);

// A missing file reads as Steam's empty one. A file that does not parse is a
// failure, and callers must then not save over it.
bool load_shortcuts(const std::string& path, VdfNode& root, std::string& error);
// Keeps the file as it was before the launcher first changed it in
// shortcuts.vdf.bak (made once, never replaced), then replaces it atomically.
bool save_shortcuts(const std::string& path, const VdfNode& root, std::string& error);

}  // namespace ferrolin
