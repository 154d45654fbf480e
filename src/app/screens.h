// The pages' model: the settings file and everything the option pages edit,
// with the centralised saving.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/input.h"
#include "data/mods.h"
#include "data/settings.h"
#include "data/settings_dir.h"

namespace ferrolin {

struct SettingsScreens {
    SettingsDir dir;
    SettingsFile file;
    bool dirty = false;
    bool show_notes = false;
    int32_t scene_on_screen = -1;
    int32_t graphics_tab_request = -1;
    std::string controls_tab_request;
    std::function<void(float)> system_hook;
    // Told what a page asked the desktop to open, and whether it could.
    std::function<void(const std::string&, bool)> opened;
    std::string save_error;
    // The input prompt.
    InputCapture capture;
    int32_t capture_kind = 0;  // 0 key, 1 gamepad input, 2 hotkey chord, 3 a mod's binding option
    std::string capture_target;
    std::string capture_label;
    bool open_input_prompt = false;
    bool pad_used = false;
    bool add_clicked = false;
    std::string capture_option;
    bool game_found = false;
    std::string game_mods_dir;
    std::string user_mods_dir;
    std::vector<ModInfo> mods;
    std::string mod_page;
    std::string mod_shown;  // the mod whose page the Mods page's pane showed last

    void draw_saved_note() const;
    void draw_restart_marker(float indent) const;
    // The settings can be edited: not a newer launcher's read-only file.
    bool read_only() const { return file.state == 3; }
};

void reset_settings_screens(SettingsScreens& screens, const SettingsDir& dir, const std::string& game_mods_dir,
                            const std::string& user_mods_dir, bool game_found);
void autosave_settings(SettingsScreens& screens);
void save_settings_now(SettingsScreens& screens);

// The input prompt's share of the event path and the frame.
bool feed_input_capture(SettingsScreens& screens, const SDL_Event& event);
void apply_input_capture(SettingsScreens& screens);
void update_input_capture(SettingsScreens& screens);

}  // namespace ferrolin
