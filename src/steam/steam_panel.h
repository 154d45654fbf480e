// The System page's Steam section: finds Steam's folders and accounts, adds
// the launcher to one account's library as a non-Steam game with its
// pictures, updates the shortcut when the launcher moved and removes it.
// What it did is kept in the settings' launcher.steam record, which alone
// decides what the section shows. Every action runs to its end in the frame
// of its button.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/settings.h"
#include "steam/steam_hooks.h"

namespace ferrolin {

class SteamPanel {
public:
    // Copies the hooks' functions (none may be empty), title and pictures;
    // looks nothing up.
    void set_up(const SteamHooks& hooks, SettingsFile* settings, std::function<void()> on_changed);

    // "Add to Steam": looks again and opens the chooser, preselecting an account.
    void look_for_steam();
    void select(int32_t install, int32_t account);
    // Closes the chooser.
    void reset();
    // Steam writes its shortcuts back when it exits, undoing any change made
    // while it runs. True to go on.
    bool refuse_while_steam_runs(const std::string& label);
    // Saves the entry into shortcuts.vdf, then writes the pictures (their
    // failure only adds to extra), then stores the record.
    bool write_shortcut(const std::string& dir, const std::string& account, const std::string& account_name,
                        const SteamShortcutRecord* old_record, const std::string& verb, std::string& extra);
    bool add_to_steam();
    bool update_shortcut();
    bool remove_entry(int& removed);
    bool remove_from_steam();
    // A shortcut is recorded and the launcher's path is no longer the one it starts.
    bool launcher_moved() const;
    void set_message(const std::string& text, bool ok);
    // The section's widgets; the App draws them (app/steam_section.cpp).
    void draw(float column);

    std::function<SteamLookup()> lookup = steam_lookup_from_system;
    std::function<bool()> steam_running = ferrolin::steam_running;
    std::function<std::string()> launcher_path = ferrolin::launcher_path;
    std::string game_name = "Quillmoor";
    std::vector<ArtItem> art = steam_art();
    SettingsFile* settings = nullptr;
    std::function<void()> on_changed;
    bool choosing = false;
    std::vector<SteamInstall> installs;
    int32_t install_index = -1;
    int32_t account_index = -1;
    std::string looked_in;
    std::string message;
    bool message_ok = false;
    // A pressed button went away with the cursor on it: the section's first
    // control of the next frame takes the cursor.
    bool cursor_moves = false;
};

// "Name (id)", or "account id" when Steam knows no name.
std::string account_label(const SteamAccount& account);

}  // namespace ferrolin
