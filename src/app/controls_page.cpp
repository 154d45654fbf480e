/*
 * Draws the keyboard, gamepad and hotkey tabs and edits the bindings in the settings that
 * SettingsScreens holds. Each table collects the trigger bindings once before its rows, for the
 * clash tooltips, then draws a row per button or action: chips, "+" and, where the row has an
 * entry of its own, "Default". A change goes straight into the settings map and sets dirty. A "+"
 * goes through begin_input_capture, which starts the shared capture and leaves a request that
 * draw_input_prompt turns into a modal. The GUI is immediate, so the order of calls matters:
 * helpers that ask about the last item must run before another is drawn.
 */
#include "app/controls_page.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/widgets.h"
#include "app/window.h"

namespace ferrolin {

namespace {

// These complete the prompt's sentence "<label>: press ...", chosen by capture_kind in
// draw_input_prompt.
const char* const kPressKey = "a key";
const char* const kPressPad = "a gamepad button, trigger or stick direction";
const char* const kPressChord = "a key, a gamepad input, or several together (a chord)";

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const std::string& part : parts) {
        // The separator goes in front of a part once there is text before it, so {"a", "b"} with
        // ", " gives "a, b" and an empty list gives an empty string.
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

void unbound_text() {
    ImGui::TextDisabled("unbound");
    // Keeps the line open, so the "+" drawn next can follow the word instead of starting a line of
    // its own.
    ImGui::SameLine();
}

// The room a chip with its remove button takes.
float chip_width(const std::string& label) { return button_width_as_written(label) + 2.0f + button_width("x"); }

// A chip never wider than its cell, so its remove button stays in reach.
std::string fitted_chip_label(const std::string& label, float cell) {
    if (chip_width(label) <= cell) return label;
    // The width of a chip with an empty label is what its frame, gap and "x" take; the text gets
    // the rest. With 40 for those and a cell of 200, the label is cut to 160.
    return elide_text(label, cell - chip_width(""));
}

// A row's label names what its cell holds: the chips, "+" and "Default",
// from the cell's start to the last of them, just drawn.
void name_row(const ImRect& label, const ImVec2& cell_start, float cell_width) {
    // The bottom comes from the last item, not from the label, so that chips wrapped over several
    // lines are all covered. Call it before anything else is drawn.
    name_items(label, ImRect(cell_start, ImVec2(cell_start.x + cell_width, ImGui::GetItemRectMax().y)));
}

// A row's "Default" button goes in its own cell, after its "+", at the
// cell's right end: a column of its own would take its width from every row
// and leave the chips of rows without the button less room.
bool default_button(float cell_end) {
    ImGui::SameLine();
    const float width = button_width("Default");
    wrap_if_needed(width, 0.0f);
    // cell_end is in window coordinates, like GetCursorPosX. The larger of the two keeps the
    // button off what is already on the line: with cell_end 300 and a width of 60 it goes to 240,
    // but stays at 250 if the line already reaches there.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), cell_end - width));
    return ImGui::SmallButton("Default");
}

}  // namespace

// A chord cut short loses inputs from its front and says so ("... + F6"), so
// it never reads as the one input left; a last input wider than the room is
// cut from its front as well, keeping the end that tells inputs apart.
std::string fitted_chord_label(const Chord& chord, float cell) {
    const std::string whole = binding_label(Triggers{chord});
    // A chord of one input has no front to drop, so it is cut as a plain label.
    if (chip_width(whole) <= cell || chord.size() < 2) return fitted_chip_label(whole, cell);
    const float room = cell - chip_width("");
    const std::string left_out = "... + ";
    // Starts at 1 because the whole chord is known not to fit. The first text that fits keeps the
    // most inputs: of A, B and C it tries B with C, then C alone.
    for (size_t first = 1; first < chord.size(); ++first) {
        const std::string shown = left_out + binding_label(Triggers{Chord(chord.begin() + first, chord.end())});
        if (ImGui::CalcTextSize(shown.c_str()).x <= room) return shown;
    }
    // Reached when even the last input with the "... + " before it is too wide; the prefix keeps
    // its room and the input's own text gives way.
    return left_out + elide_path_left(input_label(chord.back()), room - ImGui::CalcTextSize(left_out.c_str()).x);
}

std::vector<BindingEntry> collect_bindings(const SettingsScreens& screens) {
    std::vector<BindingEntry> out;
    const Settings& s = screens.file.settings;
    // The prefixes keep hotkey and mod ids apart from each other and from the bare pad button ids.
    // A caller's own_id has to be built the same way, or a binding would be listed as clashing
    // with itself.
    for (const HotkeyAction& action : hotkey_actions())
        out.push_back({"hotkey:" + action.id, "the hotkey " + action.label, hotkey_triggers(s, action.id)});
    // Only read through: option_triggers never writes.
    const ModSettings reader{const_cast<Json*>(&screens.file.doc)};
    for (const ModInfo& mod : screens.mods) {
        if (!mod.error.empty()) continue;
        for (const ModOption& option : mod.options) {
            if (option.type != ModOption::kBinding) continue;
            out.push_back({"mod:" + mod.id + "." + option.id, mod.name + ": " + option.name,
                           reader.option_triggers(mod, option)});
        }
    }
    return out;
}

// name comes without the "pad:" prefix, and gamepad says which device it belongs to. own_id is
// either a bare pad button id or a prefixed entry id; whichever it is, that binding is left out.
// The result is empty when nothing else uses the input.
std::string also_bound_text(const Settings& settings, const std::vector<BindingEntry>& bindings, bool gamepad,
                            const std::string& name, const std::string& own_id) {
    std::vector<std::string> labels;
    for (const PadButton& button : pad_buttons()) {
        if (button.id == own_id) continue;
        // Looks in the map of the input's own device, since a key and a gamepad input of the same
        // name do not clash.
        if (contains(gamepad ? gamepad_binding(settings, button.id) : keyboard_binding(settings, button.id), name))
            labels.push_back(button.label);
    }
    // Trigger lists mix both devices and mark gamepad inputs, so the name "a" is looked for there
    // as "pad:a" for a gamepad and as "a" for a key.
    const std::string input = gamepad ? "pad:" + name : name;
    for (const BindingEntry& entry : bindings) {
        if (entry.triggers.empty() || entry.id == own_id) continue;
        // Only a chord of that one input clashes; a chord that merely holds it does not.
        bool alone = std::any_of(entry.triggers.begin(), entry.triggers.end(),
                                 [&](const Chord& chord) { return chord.size() == 1 && chord[0] == input; });
        if (alone) labels.push_back(entry.label);
    }
    return join(labels, ", ");
}

void release_gui_keys() {
    ImGuiIO& io = ImGui::GetIO();
    // The range ends where the gamepad's keys begin, so the gamepad's state is left alone. The
    // events are queued and take effect with the GUI's next frame.
    for (int key = ImGuiKey_NamedKey_BEGIN; key < ImGuiKey_GamepadStart; ++key)
        if (ImGui::IsKeyDown(static_cast<ImGuiKey>(key))) io.AddKeyEvent(static_cast<ImGuiKey>(key), false);
    // The GUI keeps the modifiers as flags of their own beside the left and right keys, outside
    // the range above, so they are released separately.
    for (ImGuiKey mod : {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super}) io.AddKeyEvent(mod, false);
}

void begin_input_capture(SettingsScreens& screens, int32_t kind, const std::string& id) {
    // The id itself is the label when neither list below knows it.
    std::string label = id;
    for (const PadButton& button : pad_buttons())
        if (button.id == id) label = button.label;
    // Searched after the pad buttons, so an action's label wins if both lists hold the id.
    for (const HotkeyAction& action : hotkey_actions())
        if (action.id == id) label = action.label;
    // The capture has three modes: each kind other than 0 and 1 is taken as a chord, while
    // capture_kind keeps the kind as given.
    screens.capture.start(kind == 0 ? 0 : kind == 1 ? 1 : 2);
    screens.capture_kind = kind;
    screens.capture_target = id;
    screens.capture_label = label;
    // The popup is not opened here: a caller may be inside a table row with its own pushed ID, and
    // a popup must be opened at the same ID level as it is begun.
    screens.open_input_prompt = true;
    release_gui_keys();
}

// Edits the caller's list and stores nothing; the caller writes it to the settings and sets dirty
// when this returns true. The "+" is left as the last item, and callers read its ID from there.
bool draw_binding_cell(SettingsScreens& screens, const std::string& own_id, Triggers& triggers,
                       const std::vector<BindingEntry>& bindings) {
    screens.add_clicked = false;
    bool removed = false;
    bool handed = false;
    const float cell = ImGui::GetContentRegionAvail().x;
    if (triggers.empty()) unbound_text();
    for (size_t i = 0; i < triggers.size(); ++i) {
        const Chord& chord = triggers[i];
        const std::string label = fitted_chord_label(chord, cell);
        std::string also;
        // Longer chords get no clash text, in step with also_bound_text, which counts single
        // inputs alone.
        if (chord.size() == 1) {
            const std::string& input = chord[0];
            // Tests whether the input starts with "pad:"; substr(4) then drops those four
            // characters, so "pad:a" is looked up as the gamepad's "a".
            const bool pad = input.rfind("pad:", 0) == 0;
            also = also_bound_text(screens.file.settings, bindings, pad, pad ? input.substr(4) : input, own_id);
        }
        wrap_if_needed(chip_width(label), 0.0f);
        if (draw_binding_chip(label, also, std::to_string(i).c_str(), binding_label(Triggers{chord}))) {
            // Asked before anything else is drawn, while the chip's "x" is still the last item.
            handed = cursor_on_last_item();
            triggers.erase(triggers.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
            // The list was not empty when the cell began, so the word is drawn now rather than a
            // frame late.
            if (triggers.empty()) unbound_text();
            // The erase moved the later chords and left the chord reference stale, so the loop
            // must end. One call removes at most one chip.
            break;
        }
    }
    wrap_if_needed(button_width("+"), 0.0f);
    // settings.json holds at most 8 chords per action. The gamepad's focus
    // stays on a "+" that the eighth chord disabled, and its A still presses it.
    const bool full = triggers.size() >= 8;
    ImGui::BeginDisabled(full);
    // The flag is shared by all rows and overwritten by each cell, so a caller has to read it
    // before drawing the next one.
    screens.add_clicked = ImGui::SmallButton("+") && !full;
    // A removed chip's "x" hands the cursor on to the row's "+".
    take_cursor_if(handed);
    // Without the flag, a row with eight chords would show no tooltip on its disabled "+".
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        show_tooltip("Add a key, a gamepad input or a chord (up to 4 inputs held together)");
    ImGui::EndDisabled();
    return removed;
}

void draw_binding_table(SettingsScreens& screens, bool gamepad) {
    Settings& s = screens.file.settings;
    // The map holds just the buttons the player changed; a button without an entry uses its
    // defaults. Clearing the map therefore restores them all.
    auto& map = gamepad ? s.input.gamepad : s.input.keyboard;
    const char* intro = !gamepad ? "Keys by their place on the keyboard, whatever its layout."
                        : s.input.player2 == "off"
                            ? "Every gamepad drives the PS1 pad (positions: south is the PlayStation cross)."
                            : "Both players' gamepads use this map (south is the PlayStation cross).";
    const char* reset = gamepad ? "Reset the gamepad" : "Reset the keyboard";
    const float needed =
        ImGui::CalcTextSize(intro).x + ImGui::GetStyle().ItemSpacing.x + button_width(reset);
    // The text and the button share a line if both fit; otherwise the text wraps over the full
    // width and the button goes below it.
    if (ImGui::GetContentRegionAvail().x >= needed) {
        ImGui::TextDisabled("%s", intro);
        ImGui::SameLine();
    } else {
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled("%s", intro);
        ImGui::PopTextWrapPos();
    }
    ImGui::BeginDisabled(map.empty());
    if (ImGui::SmallButton(reset) && !map.empty()) {
        map.clear();
        screens.dirty = true;
    }
    ImGui::EndDisabled();

    float label_width = 0.0f;
    for (const PadButton& button : pad_buttons())
        label_width = std::max(label_width, ImGui::CalcTextSize(button.label.c_str()).x);
    // EndTable may be called only when BeginTable returned true. The two names give each device's
    // table its own state in the GUI.
    if (!ImGui::BeginTable(gamepad ? "pad" : "keys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit))
        return;
    ImGui::TableSetupColumn("Button", ImGuiTableColumnFlags_WidthFixed, label_width);
    ImGui::TableSetupColumn("Inputs", ImGuiTableColumnFlags_WidthStretch);
    // Taken once, after the reset button and before the rows.
    const std::vector<BindingEntry> bindings = collect_bindings(screens);
    for (const PadButton& button : pad_buttons()) {
        // Every row has a "+" with the same label; the pushed ID tells them apart.
        ImGui::PushID(button.id.c_str());
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        // The row's buttons are small ones, without vertical padding.
        ImGui::TextUnformatted(button.label.c_str());
        const ImRect label = last_item_rect();

        ImGui::TableSetColumnIndex(1);
        const ImVec2 cell_start = ImGui::GetCursorScreenPos();
        const float cell = ImGui::GetContentRegionAvail().x;
        // In window coordinates for default_button, unlike cell_start, which is a screen position
        // for name_row.
        const float cell_end = ImGui::GetCursorPosX() + cell;
        // A copy of the bindings in force, defaults included. Removing a chip stores the whole
        // remaining list as the button's entry: if the defaults are two inputs and the first is
        // removed, the entry holds the second.
        std::vector<std::string> names = gamepad ? gamepad_binding(s, button.id) : keyboard_binding(s, button.id);
        bool handed = false;
        if (names.empty()) unbound_text();
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string whole = gamepad ? gamepad_input_label(names[i]) : names[i];
            const std::string label = fitted_chip_label(whole, cell);
            wrap_if_needed(chip_width(label), 0.0f);
            const std::string also = also_bound_text(s, bindings, gamepad, names[i], button.id);
            if (draw_binding_chip(label, also, std::to_string(i).c_str(), whole)) {
                handed = cursor_on_last_item();
                names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
                // An emptied list stays as an entry of its own: unbound, not the defaults.
                map[button.id] = names;
                screens.dirty = true;
                if (names.empty()) unbound_text();
                break;
            }
        }
        wrap_if_needed(button_width("+"), 0.0f);
        if (ImGui::SmallButton("+")) begin_input_capture(screens, gamepad ? 1 : 0, button.id);
        // Kept because "Default" becomes the last item after this, and its press needs the ID to
        // hand the cursor back.
        const ImGuiID plus = ImGui::GetItemID();
        take_cursor_if(handed);
        if (ImGui::IsItemHovered()) show_tooltip(gamepad ? "Add a gamepad input" : "Add a key");

        // Also true for an entry made by a chip removed just above, so "Default" appears in the
        // same frame.
        if (map.count(button.id)) {
            if (default_button(cell_end)) {
                map.erase(button.id);
                screens.dirty = true;
                if (cursor_on_last_item()) hand_cursor_to(plus);
            }
        }
        name_row(label, cell_start, cell);
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void draw_player2_section(SettingsScreens& screens) {
    std::string& player2 = screens.file.settings.input.player2;
    const float column = label_column();

    ImGui::AlignTextToFramePadding();
    ImGui::TextDisabled("Player 2");
    if (ImGui::IsItemHovered()) show_tooltip("The gamepad that drives the second pad, for two-player games");
    ImGui::SameLine(column);
    if (radio_row(player2, {{"Off", "off"}, {"First gamepad", "first"}, {"Second gamepad", "second"}}, column))
        screens.dirty = true;
    const bool two_players = player2 == "first" || player2 == "second";
    ImGui::SetCursorPosX(column);
    // The group holds the column as its left edge, so wrapped lines do not fall back to the
    // window's.
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextDisabled("%s", two_players ? "That gamepad drives the second pad and never a hotkey; the keyboard and "
                                            "the other gamepads are player 1. First suits a player 1 on the keyboard."
                                          : "The keyboard and every gamepad are player 1; the second pad stays empty.");
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();

    ImGui::TextDisabled("Connected");
    ImGui::SameLine(column);
    ImGui::BeginGroup();
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    // SDL returns null on failure, which reads the same as no gamepad.
    if (!ids || count <= 0) {
        ImGui::TextDisabled("no gamepad");
    } else {
        // Sorted by ID, so the numbers shown do not depend on the order SDL lists them in.
        std::sort(ids, ids + count);
        // Numbers start at 1, so 0 matches none and all are player 1. With "second" and three
        // gamepads the players are 1, 2, 1; with a single gamepad none is shown as player 2.
        const int second_pad_number = player2 == "first" ? 1 : player2 == "second" ? 2 : 0;
        ImGui::PushTextWrapPos(0.0f);
        for (int i = 0; i < count; ++i) {
            const char* name = SDL_GetGamepadNameForID(ids[i]);
            ImGui::Text("%d. %s (player %d)", i + 1, name && *name ? name : "Gamepad",
                        i + 1 == second_pad_number ? 2 : 1);
        }
        ImGui::PopTextWrapPos();
    }
    // The array belongs to the caller. Both branches reach this, and SDL_free accepts null.
    SDL_free(ids);
    ImGui::EndGroup();
}

void draw_hotkeys_table(SettingsScreens& screens) {
    Settings& s = screens.file.settings;
    ImGui::PushTextWrapPos(0.0f);
    ImGui::Text("The port's own actions. A hotkey never reaches the game's pad. A chord: hold its inputs together, "
                "then let go. The mods' bindings are on the Mods screen.%s",
                s.input.player2 == "off" ? "" : " Player 2's gamepad never fires one.");
    ImGui::PopTextWrapPos();
    if (!ImGui::BeginTable("hotkeys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) return;
    // No width is given, so the column fits its widest label; the bindings take the rest.
    ImGui::TableSetupColumn("Action", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("Binding", ImGuiTableColumnFlags_WidthStretch);
    const std::vector<BindingEntry> bindings = collect_bindings(screens);
    for (const HotkeyAction& action : hotkey_actions()) {
        ImGui::PushID(action.id.c_str());
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted(action.label.c_str());
        const ImRect label = last_item_rect();
        if (ImGui::IsItemHovered()) show_tooltip(action.help);

        ImGui::TableSetColumnIndex(1);
        const ImVec2 cell_start = ImGui::GetCursorScreenPos();
        const float cell = ImGui::GetContentRegionAvail().x;
        const float cell_end = ImGui::GetCursorPosX() + cell;
        Triggers triggers = hotkey_triggers(s, action.id);
        if (draw_binding_cell(screens, "hotkey:" + action.id, triggers, bindings)) {
            // An emptied list is stored too, so the action stays unbound until "Default" erases
            // the entry.
            s.input.hotkeys[action.id] = triggers;
            screens.dirty = true;
        }
        // Must come straight after the cell, while its "+" is the last item.
        const ImGuiID plus = ImGui::GetItemID();
        // The capture takes the bare action id, not the "hotkey:" form used for clash checks.
        if (screens.add_clicked) begin_input_capture(screens, 2, action.id);

        if (s.input.hotkeys.count(action.id)) {
            if (default_button(cell_end)) {
                s.input.hotkeys.erase(action.id);
                screens.dirty = true;
                if (cursor_on_last_item()) hand_cursor_to(plus);
            }
        }
        name_row(label, cell_start, cell);
        ImGui::PopID();
    }
    ImGui::EndTable();
}

void draw_input_prompt(SettingsScreens& screens) {
    if (screens.open_input_prompt) {
        ImGui::OpenPopup("Press an input");
        // Cleared at once, so one request opens the popup once.
        screens.open_input_prompt = false;
    }
    // Set in every frame, because the window resizes itself when the pressed inputs appear and
    // would otherwise drift off centre.
    ImGui::SetNextWindowPos(ImGui::GetMainViewport()->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    if (!ImGui::BeginPopupModal("Press an input", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
    InputCapture& capture = screens.capture;
    // The capture ignores the gamepad while it waits for a key, and gamepad
    // navigation is off, so without a keyboard its east button is the way out.
    if (capture.active && capture.mode == 0 && ImGui::IsKeyPressed(ImGuiKey_GamepadFaceRight, false))
        capture.active = false;
    // The prompt lives as long as the capture: whatever ends the capture closes the popup when it
    // is next drawn.
    if (!capture.active) ImGui::CloseCurrentPopup();
    const char* press = screens.capture_kind == 0 ? kPressKey : screens.capture_kind == 1 ? kPressPad : kPressChord;
    // A mod's long option name must not push the prompt past the window.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 0.75f * ImGui::GetMainViewport()->WorkSize.x);
    ImGui::Text("%s: press %s.", screens.capture_label.c_str(), press);
    if (!capture.pressed.empty())
        ImGui::TextColored(rgb_color(kColorAccent, 1.0f), "%s", binding_label(Triggers{capture.pressed}).c_str());
    ImGui::TextDisabled("Escape cancels.");
    if (capture.mode == 0) ImGui::TextDisabled("So does the gamepad's east button (B on an Xbox pad).");
    ImGui::PopTextWrapPos();
    if (ImGui::Button("Cancel")) {
        // Closing the popup alone would leave the capture active and still taking the input.
        capture.active = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
}

void draw_controls_page(SettingsScreens& screens) {
    screens.draw_saved_note();
    ImGui::BeginDisabled(screens.read_only());
    if (ImGui::BeginTabBar("controls")) {
        const struct {
            const char* label;
            const char* key;
        } tabs[] = {{"Keyboard", "keyboard"}, {"Gamepad", "gamepad"}, {"Hotkeys", "hotkeys"}};
        for (int i = 0; i < 3; ++i) {
            // SetSelected forces a tab open, so it is passed just for the requested one; the
            // comparison ignores case.
            ImGuiTabItemFlags flags =
                SDL_strcasecmp(screens.controls_tab_request.c_str(), tabs[i].key) == 0 ? ImGuiTabItemFlags_SetSelected
                                                                                      : 0;
            // EndTabItem belongs to an open tab alone, so a closed one skips the rest.
            if (!begin_cut_tab(tabs[i].label, flags)) continue;
            switch (i) {
            case 0: draw_binding_table(screens, false); break;
            case 1:
                draw_player2_section(screens);
                ImGui::Separator();
                draw_binding_table(screens, true);
                break;
            default: draw_hotkeys_table(screens); break;
            }
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // A request left standing would select its tab again in every frame and keep the player from
    // switching.
    screens.controls_tab_request.clear();
    ImGui::EndDisabled();
    // Comes after the tabs, so a "+" pressed in this frame opens its prompt at once, and at the
    // page's own ID level, outside the tab bar and the read-only state.
    draw_input_prompt(screens);
}

}  // namespace ferrolin
