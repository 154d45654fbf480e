// The Mods page: built-in mods on and off with their options and presets,
// and the order of the data mods (texture packs).
#pragma once

#include <string>
#include <vector>

#include "app/controls_page.h"
#include "app/screens.h"

namespace ferrolin {

// from_top: the page is shown anew, from its top; its own pane shows its top too.
void draw_mods_page(SettingsScreens& screens, bool from_top);
// What the keys on the "Mod" box ask of the chosen mod's pane under it.
enum class ModPaneAsk { none, first_item, end, top };
// The "Mod" combo of a narrow window; rows in display order.
ModPaneAsk draw_mod_picker(SettingsScreens& screens, const std::vector<const ModInfo*>& rows,
                     const std::vector<std::string>& data_order, const ModSettings& settings);
void draw_mod_page(SettingsScreens& screens, const ModInfo& mod);
void draw_texture_pack_page(SettingsScreens& screens, const ModInfo& mod, ModSettings& settings);
// One option's widgets, in a table row or stacked; true when its stored value
// changed this frame.
bool draw_mod_option(SettingsScreens& screens, const ModInfo& mod, const ModOption& option, ModSettings& settings,
                     const std::vector<BindingEntry>& bindings, bool stacked);
// Opens the input prompt for a mod's binding option; nothing when there is none.
void begin_mod_key_capture(SettingsScreens& screens, const std::string& mod_id, const std::string& option_id);
// The listed data mods without an error, in list order.
std::vector<std::string> usable_data_mod_ids(const SettingsScreens& screens);
void select_mod_page(SettingsScreens& screens, const std::string& mod_id);

}  // namespace ferrolin
