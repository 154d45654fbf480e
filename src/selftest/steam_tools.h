// What the self-test's Steam checks share: their counters and failure line,
// a file writer for fixtures, Steam's accounts file as it writes it, and
// readers that turn a shortcut, its pictures and the launcher's record into
// texts a check can compare.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/settings_dir.h"

namespace ferrolin {

// The counters every Steam check counts into until the next call; until the
// first, the run's own pair.
void use_steam_counters(int32_t* checks, int32_t* failures);
// Counts a failure and prints "self-test: FAILED: steam: TEXT"; the check
// itself was counted where it was made.
void steam_check_failed(const std::string& text);
// One Steam check: counted, and reported with its text when it does not hold.
bool steam_check(bool holds, const std::string& text);

// The text as the whole file, its folder made first; not through a temporary
// file. A fixture write is itself checked by its caller.
bool write_text_file(const std::string& path, const std::string& text);

// A loginusers.vdf as Steam writes it (582 bytes): accounts 39734383 "First
// Player", 39734494 (the most recent, its name with escaped quotes) and
// 39734605, which has no userdata folder anywhere.
std::string steam_accounts_fixture();

// For each picture suffix in the order they are written, the file of the appid
// in the grid folder (nothing when missing), then "|".
std::string grid_pictures_text(const std::string& grid_dir, uint32_t appid);
// The launcher.steam record in settings.json as "ACCOUNT APPID EXE"; empty
// when the file holds none.
std::string steam_record_text(const SettingsDir& settings_dir);
// The AppName of every shortcut in the file, in order; none when it cannot be read.
std::vector<std::string> shortcut_app_names(const std::string& path);

}  // namespace ferrolin
