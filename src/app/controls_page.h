// The Controls page (keyboard, gamepad and hotkey bindings) and the binding
// machinery it shares with the Mods page: the binding cell, the conflict
// tooltips and the "Press an input" prompt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/screens.h"

namespace ferrolin {

// One trigger binding that the conflict tooltips look at: a hotkey action or
// a mod's binding option.
struct BindingEntry {
    std::string id;     // "hotkey:" + action id, or "mod:" + mod id + "." + option id
    std::string label;  // "the hotkey Pause", or "Mod name: Option name"
    Triggers triggers;
};

void draw_controls_page(SettingsScreens& screens);
void draw_binding_table(SettingsScreens& screens, bool gamepad);
void draw_player2_section(SettingsScreens& screens);
void draw_hotkeys_table(SettingsScreens& screens);

// The chips of a trigger list and its "+". True when a chip was removed (the
// chord is already gone from triggers); a click on "+" sets add_clicked.
bool draw_binding_cell(SettingsScreens& screens, const std::string& own_id, Triggers& triggers,
                       const std::vector<BindingEntry>& bindings);
// A chord's chip text for a cell this wide: whole when it fits; else it
// loses inputs from its front and starts "... + ", never reading as one input.
std::string fitted_chord_label(const Chord& chord, float cell);
// The hotkeys, then the binding options of every usable mod.
std::vector<BindingEntry> collect_bindings(const SettingsScreens& screens);
// The labels of the other bindings that use this one input, joined by ", ".
std::string also_bound_text(const Settings& settings, const std::vector<BindingEntry>& bindings, bool gamepad,
                            const std::string& name, const std::string& own_id);

// Kind 0 a key, 1 a gamepad input, 2 a hotkey chord; id is the pad button's
// or the action's id.
void begin_input_capture(SettingsScreens& screens, int32_t kind, const std::string& id);
void draw_input_prompt(SettingsScreens& screens);
// The capture owns the keyboard from now on: the GUI is told that every key
// it sees down went up, since their releases will go to the capture.
void release_gui_keys();

}  // namespace ferrolin
