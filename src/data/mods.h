// Mods: the mod.json manifests, the players' choices for them kept in the
// settings document under "mods", the scan of the mods folders and the order
// of the data mods ("mod_order").
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/input.h"
#include "data/json.h"

namespace ferrolin {

struct EnumValue {
    std::string id;     // what is stored
    std::string label;  // what is shown; the id when the manifest gives none
};

class ModOption {
public:
    static constexpr int32_t kBool = 0;
    static constexpr int32_t kInt = 1;
    static constexpr int32_t kFloat = 2;
    static constexpr int32_t kEnum = 3;
    static constexpr int32_t kBinding = 4;

    std::string id;
    std::string name;
    std::string description;
    std::string group;
    int32_t type = kBool;
    bool applies_restart = false;
    Json default_value;  // always passes check
    bool has_min = false;
    bool has_max = false;
    double min = 0;
    double max = 0;
    double step = 0;
    bool has_slider_max = false;
    double slider_max = 0;
    std::string input_toggle;  // a bool option that allows values above slider_max
    std::vector<EnumValue> values;

    // Whether the value suits this option; on false the message (when given)
    // gets the reason, on true it is left alone. slider_max plays no part.
    bool check(const Json& value, std::string* message) const;
};

struct ModPreset {
    std::string id;
    std::string name;
    std::string description;
    std::vector<Json::Member> values;  // option id and value, manifest order
};

struct ModInfo {
    std::string dir;
    std::string id;    // the folder's name
    std::string name;  // the folder's name until the manifest's was read
    std::string version;
    std::string description;
    std::string kind;  // "builtin" or "data" in a usable mod
    bool in_data_dir = false;
    bool has_textures = false;
    std::string textures_dir = "textures";
    std::string textures_filter = "linear";
    int32_t requires_port = 0;
    bool applies_restart = false;
    std::vector<ModOption> options;
    std::vector<ModPreset> presets;
    std::string error;  // empty for a usable mod, else the first problem found
};

// A mod.json larger than this is refused as the mod's error.
constexpr uint64_t kModManifestMost = uint64_t(1) << 20;

// Reads the folder's mod.json. Never fails as a whole: a problem ends up in
// the result's error, with whatever was read before it kept.
ModInfo read_mod(const std::string& dir);

// Reads a string member into text. A member of another kind is an error; an
// absent one is an error only when required (else text keeps its value).
bool read_string_member(const Json& object, const std::string& key, bool required, std::string& text,
                        std::string& error, const std::string& prefix);

// The first option with this id, or null.
const ModOption* find_option(const ModInfo& mod, const std::string& id);

// A handle on the settings document's "mods" member. Owns nothing; the
// document must outlive it. Nothing here saves.
class ModSettings {
public:
    Json* document = nullptr;

    ModSettings() = default;
    explicit ModSettings(Json* doc) : document(doc) {}

    // "mods".<id> when it is an object, else null.
    const Json* mod_choices(const std::string& mod_id) const;
    // "mods".<id>, made an object (and "mods" too) when it is not one. Null
    // only for a handle without a document.
    Json* mod_choices_for_write(const std::string& mod_id);
    // Drops the mod's entry when empty, then "mods" when empty.
    void prune_mod_choices(const std::string& mod_id);

    bool mod_enabled(const std::string& mod_id) const;
    void set_mod_enabled(const std::string& mod_id, bool on);

    void reset_mod_option(const std::string& mod_id, const ModOption& option);
    bool mod_option_is_set(const std::string& mod_id, const ModOption& option) const;

    // The stored value when it passes the option's check, else null. A value
    // that fails replaces the warning (when given) with the reason. The
    // pointer is valid until the document next changes.
    const Json* stored_option_value(const ModInfo& mod, const ModOption& option,
                                    std::string* warning = nullptr) const;
    Json option_value(const ModInfo& mod, const ModOption& option) const;
    bool toggle_value(const ModInfo& mod, const ModOption& option) const;
    bool input_toggle_on(const ModInfo& mod, const ModOption& option) const;
    // What the game acts on: values above slider_max count as slider_max
    // while the option's input toggle is off.
    Json effective_option_value(const ModInfo& mod, const ModOption& option) const;
    bool preset_in_place(const ModInfo& mod, const ModPreset& preset) const;
    Triggers option_triggers(const ModInfo& mod, const ModOption& option) const;

    // Stores the value, or removes it when it equals the default. No check:
    // callers pass what their widgets made.
    void set_option_value(const ModInfo& mod, const ModOption& option, Json value);
    void apply_preset(const ModInfo& mod, const ModPreset& preset);
};

// Every subfolder holding a mod.json, read and sorted by name. A data-mods
// folder marks its mods and makes built-in ones unusable.
std::vector<ModInfo> scan_mods(const std::string& folder, bool data_dir);
// SDL_EnumerateDirectory's callback for scan_mods: userdata is a
// std::vector<std::string> of mod folders.
SDL_EnumerationResult SDLCALL collect_mod_dir(void* userdata, const char* dirname, const char* fname);

// The data mods' order, strongest first: "mod_order" for the installed ids it
// names, then the rest in byte order.
std::vector<std::string> data_mod_order(const ModSettings& settings, const std::vector<std::string>& installed);
// Moves the id one place earlier (step < 0) or later and writes "mod_order";
// ids that are not installed keep their place at its end.
void move_data_mod(ModSettings& settings, const std::vector<std::string>& installed, const std::string& id,
                   int32_t step);

}  // namespace ferrolin
