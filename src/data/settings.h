// The launcher's model of settings.json, the file that holds it, and the
// reader and writer between the two.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/input.h"
#include "data/json.h"

namespace ferrolin {

struct FilterSettings {
    std::string filter = "none";
    int32_t scanlines = 50;
    int32_t mask = 30;
    int32_t curvature = 0;
    bool operator==(const FilterSettings&) const = default;
};

FilterSettings default_scene_2d_filter();

struct MemoryCardSlot {
    bool inserted = true;
    std::string file;
};

struct SteamShortcutRecord {
    std::string dir;
    std::string account;
    std::string account_name;
    uint32_t appid = 0;  // 0: no shortcut recorded
    std::string exe;
    std::string name;
    std::vector<std::string> art;
};

struct Settings {
    struct Disc {
        std::string path;
        std::string sha1;
    } disc;
    struct Video {
        int32_t scale = 2;
        bool fullscreen = false;
        std::string scaling = "fit";
        int32_t refresh = 60;
        std::string renderer = "software";
        int32_t internal_scale = 1;
        std::string subpixel = "on";
        FilterSettings filter;
        FilterSettings scene_2d = default_scene_2d_filter();
        std::string menu_size = "auto";
    } video;
    struct Audio {
        bool mute = false;
    } audio;
    MemoryCardSlot memcard1{true, "card1.mcd"};
    MemoryCardSlot memcard2{true, "card2.mcd"};
    struct Launcher {
        std::string last_dir;
        struct Updates {
            bool check = true;
            std::string skipped;
        } updates;
        SteamShortcutRecord steam;
    } launcher;
    struct Input {
        std::map<std::string, std::vector<std::string>> keyboard;
        std::map<std::string, std::vector<std::string>> gamepad;
        std::map<std::string, Triggers> hotkeys;
        std::string player2 = "off";
    } input;
};

// The choice lists, in the order the pages show them.
const std::vector<std::string>& scaling_choices();
const std::vector<std::string>& menu_size_choices();
const std::vector<std::string>& player2_choices();
const std::vector<std::string>& filter_choices();
const std::vector<std::string>& subpixel_choices();
const std::vector<std::string>& renderer_choices();

std::vector<std::string> keyboard_binding(const Settings& settings, const std::string& id);
std::vector<std::string> gamepad_binding(const Settings& settings, const std::string& id);
Triggers hotkey_triggers(const Settings& settings, const std::string& id);

// Reading: never fails; each bad value keeps its default and adds one warning.
using Warnings = std::vector<std::string>;
Settings read_settings(const Json& doc, Warnings* warnings);
const Json* object_member(const Json& doc, const std::string& name, Warnings* warnings);
void read_whole_number(const Json* section, const std::string& section_name, const std::string& member,
                       int32_t lowest, int32_t highest, int32_t& value, Warnings* warnings);
void read_bool(const Json* section, const std::string& section_name, const std::string& member, bool& value,
               Warnings* warnings);
void read_string(const Json* section, const std::string& section_name, const std::string& member,
                 std::string& value, Warnings* warnings);
void read_filter(const Json& section, const std::string& name, FilterSettings& filter, Warnings* warnings);

// Writing: only what the launcher models changes; everything else stays in place.
void merge_settings(const Settings& settings, Json& doc);
void write_filter(const FilterSettings& filter, bool whole, Json& section);
void write_input(const Settings& settings, Json& doc);

// A settings.json larger than this is not read: it is unreadable, kept aside
// by the first save.
constexpr uint64_t kSettingsFileMost = uint64_t(16) << 20;

// settings.json in the settings directory.
class SettingsFile {
public:
    Settings settings;
    Json doc;
    std::string dir;
    std::string path;
    std::string last_text;
    int32_t state = 0;  // 0 no file yet, 1 read or written, 2 unreadable, 3 newer schema
    Warnings warnings;

    void load(const std::string& directory);
    bool save(std::string* error = nullptr);
};

// A name from the settings, taken relative to the settings directory.
std::string settings_relative_path(const SettingsFile& file, const std::string& name);

}  // namespace ferrolin
