// Test data the self-test areas share: release-service answers, a file's
// digest text, a game folder with mods of every kind, the sample
// settings.json, and readers of what the launcher wrote.
#pragma once

#include <string>

namespace ferrolin {

class SettingsFile;

// Every occurrence of from, searching on after each inserted text.
void replace_all(std::string& text, const std::string& from, const std::string& to);

// The release service's answer for release v<version> of owner/game.
std::string release_json_fixture(const std::string& version);
// A one-line answer offering the file at path as the AppImage of the version;
// digest is put in as JSON text exactly as given.
std::string release_json_for_file(const std::string& version, const std::string& path, const std::string& digest);
// "\"sha256:<hex>\"" of the file.
std::string sha256_digest_json(const std::string& path);

// The 808-byte sample settings.json.
const std::string& sample_settings_json();

// dir/gamedir with an empty game file "wqx" and seven mods; gives the game's path.
std::string make_game_dir_with_mods(const std::string& dir);

// launcher.updates.skipped of dir/settings.json, or empty.
std::string stored_skipped_release(const std::string& dir);
// video.scene_2d of the settings file on disk, dumped; empty when missing.
std::string stored_scene_2d(const SettingsFile& file);
// read_mod's error for a manifest written as dir/bad/id/mod.json.
std::string bad_manifest_error(const std::string& dir, const std::string& id, const std::string& text);

}  // namespace ferrolin
