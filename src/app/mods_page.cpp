#include "app/mods_page.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/cursor_rules.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"

namespace ferrolin {

namespace {

// A whole number for the GUI's int widgets: truncated, and kept within int.
int to_int(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

bool is_usable_data_mod(const ModInfo& mod) { return mod.kind == "data" && mod.error.empty(); }

const ModInfo* listed_mod(const SettingsScreens& screens, const std::string& id) {
    for (const ModInfo& mod : screens.mods)
        if (mod.id == id) return &mod;
    return nullptr;
}

// The page's rows: everything that is not a usable data mod in list order,
// then the usable data mods in their effective order.
struct ModRows {
    std::vector<const ModInfo*> rows;
    std::vector<std::string> data_order;
    size_t first_data = SIZE_MAX;  // the row where the data mods begin
};

ModRows mod_rows(const SettingsScreens& screens, const ModSettings& settings) {
    ModRows out;
    for (const ModInfo& mod : screens.mods)
        if (!is_usable_data_mod(mod)) out.rows.push_back(&mod);
    out.data_order = data_mod_order(settings, usable_data_mod_ids(screens));
    if (!out.data_order.empty()) out.first_data = out.rows.size();
    for (const std::string& id : out.data_order) {
        for (const ModInfo& mod : screens.mods) {
            if (mod.id == id && is_usable_data_mod(mod)) {
                out.rows.push_back(&mod);
                break;
            }
        }
    }
    return out;
}

void data_mods_separator(const SettingsScreens& screens) {
    ImGui::SeparatorText("Data mods");
    if (ImGui::IsItemHovered())
        show_tooltip("Texture packs, the first in this list winning where two replace the same texture "
                     "(Earlier/Later on a mod's page). In " +
                     screens.user_mods_dir);
}

// Tooltips of labels are out of a gamepad's reach, so the focused widget shows them too.
void nav_tooltip(const std::string& text) {
    if (!text.empty() && cursor_rests_on_last_item()) show_tooltip(text);
}

// True when the keyboard or a gamepad picked the row (not the mouse).
bool draw_mod_row(SettingsScreens& screens, ModSettings& settings, const ModInfo& mod) {
    const bool broken = !mod.error.empty();
    bool on = settings.mod_enabled(mod.id);
    ImGui::BeginDisabled(broken);
    if (ImGui::Checkbox("##on", &on)) {
        settings.set_mod_enabled(mod.id, on);
        screens.dirty = true;
    }
    if (ImGui::IsItemHovered()) show_tooltip(on ? "On: the game starts with this mod" : "Off");
    ImGui::EndDisabled();
    ImGui::SameLine();
    const ImGuiStyle& style = ImGui::GetStyle();
    float room = ImGui::GetContentRegionAvail().x;
    if (broken) room -= ImGui::CalcTextSize("!").x + style.ItemSpacing.x;
    const std::string shown = elide_text(mod.name, room);
    bool picked = false;
    if (selectable_as_written("###name", shown, screens.mod_page == mod.id, 0, ImVec2(room, 0))) {
        screens.mod_page = mod.id;
        picked = ImGui::GetIO().NavVisible;
    }
    whole_in_tooltip(shown, mod.name);
    if (broken) {
        ImGui::SameLine();
        ImGui::TextColored(rgb_color(kColorError, 1.0f), "!");
    }
    return picked;
}

// True when the keyboard or a gamepad picked a row.
bool draw_mod_list(SettingsScreens& screens, ModSettings& settings, const ModRows& rows) {
    bool picked = false;
    ImGui::BeginDisabled(screens.read_only());
    std::optional<ImRect> heading;
    ImVec2 data_top;
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const ModInfo& mod = *rows.rows[i];
        if (i == rows.first_data) {
            data_mods_separator(screens);
            heading = last_item_rect();
            data_top = ImGui::GetCursorScreenPos();
        }
        ImGui::PushID(mod.id.c_str());
        // A user's mod may repeat a game mod's id; its row still needs widgets of its own.
        const bool repeated = std::any_of(rows.rows.begin(), rows.rows.begin() + static_cast<std::ptrdiff_t>(i),
                                          [&](const ModInfo* other) { return other->id == mod.id; });
        if (repeated) ImGui::PushID(static_cast<int>(i));
        picked |= draw_mod_row(screens, settings, mod);
        if (repeated) ImGui::PopID();
        ImGui::PopID();
    }
    // The heading names the data mods' rows under it.
    if (heading) name_items(*heading, drawn_since(data_top));
    ImGui::EndDisabled();
    return picked;
}

// A mod picked by the keyboard or a gamepad takes the focus along to its page:
// the navigation crosses from the list only to an item level with the row,
// and a short page may have none.
// to_end: the pane shows its end, where End looks for the last item.
void draw_selected_mod(SettingsScreens& screens, bool take_focus, bool from_top, bool to_end = false) {
    // As every page, the page entered again, or another mod's page, shows
    // its top, not the place the pane was left scrolled to.
    if (from_top || screens.mod_shown != screens.mod_page) ImGui::SetNextWindowScroll(ImVec2(-1.0f, 0.0f));
    if (to_end) ImGui::SetNextWindowScroll(ImVec2(-1.0f, 1e9f));  // clamped to its end
    screens.mod_shown = screens.mod_page;
    begin_scrolling_pane("mod", ImVec2(0, 0), ImGuiChildFlags_NavFlattened);
    if (const ModInfo* mod = listed_mod(screens, screens.mod_page)) {
        // A mod that cannot be used has nothing on its page to take the focus.
        if (take_focus && mod->error.empty() && !screens.read_only()) ImGui::SetKeyboardFocusHere();
        draw_mod_page(screens, *mod);
    }
    ImGui::EndChild();
}

// The hint beside a number field, once the field's own tooltip is asked for:
// the hint is the last item drawn after it.
void draw_value_hint(const char* hint, const std::string& about) {
    nav_tooltip(about);
    if (!hint[0]) return;
    ImGui::SameLine();
    ImGui::TextDisabled("%s", hint);
}

// The number widgets of int and float options; true when a value was stored.
bool draw_number(const ModInfo& mod, const ModOption& option, ModSettings& settings, float width) {
    const bool toggle = settings.input_toggle_on(mod, option);
    const bool slider = option.has_min && option.has_max && !toggle;
    const double top = slider && option.has_slider_max ? option.slider_max : option.max;
    const double shown = settings.effective_option_value(mod, option).number;

    char hint[64] = "";
    if (toggle && option.has_min && option.has_max) {
        std::snprintf(hint, sizeof hint, "%g to %g", option.min, option.max);
        width -= ImGui::CalcTextSize(hint).x + ImGui::GetStyle().ItemSpacing.x;
    }
    ImGui::SetNextItemWidth(std::max(width, 1.0f));

    // A field with step buttons ends as their group, which has no id of its
    // own: the cursor on the field is on that group, as on one item.
    const ImGuiID field = ImGui::GetID("##v");
    const auto as_one_item = [&] {
        if (GImGui->LastItemData.ID == 0) GImGui->LastItemData.ID = field;
    };
    double value = 0;
    if (option.type == ModOption::kInt) {
        int v = to_int(shown);
        bool edited;
        if (slider) {
            edited = ImGui::SliderInt("##v", &v, to_int(option.min), to_int(top), "%d", ImGuiSliderFlags_AlwaysClamp);
        } else {
            // A step below 1 would take the buttons away; an int moves by at least 1.
            const int step = option.step > 0 ? std::max(1, to_int(option.step)) : 1;
            edited = ImGui::InputInt("##v", &v, toggle ? 0 : step, toggle ? 0 : 100);
            as_one_item();
        }
        draw_value_hint(hint, option.description);
        if (!edited) return false;
        value = v;
        if (option.has_min && value < option.min) value = std::trunc(option.min);
        if (option.has_max && value > top) value = std::trunc(top);
    } else {
        const double step = option.step;
        const char* format = step >= 1 ? "%.0f" : step >= 0.1 ? "%.1f" : step >= 0.01 ? "%.2f" : "%.3f";
        float v = static_cast<float>(shown);
        bool edited;
        if (slider) {
            edited = ImGui::SliderFloat("##v", &v, static_cast<float>(option.min), static_cast<float>(top), format,
                                        ImGuiSliderFlags_AlwaysClamp);
        } else {
            const float buttons = step > 0 && !toggle ? static_cast<float>(step) : 0.0f;
            edited = ImGui::InputFloat("##v", &v, buttons, buttons * 10.0f, format);
            as_one_item();
        }
        draw_value_hint(hint, option.description);
        if (!edited) return false;
        value = v;
        if (step > 0) {
            // Onto the step's grid from min, without the float's binary noise.
            const double base = option.has_min ? option.min : 0.0;
            const double k = std::round((value - base) / step);
            value = std::round((step * k + base) * 1e9) / 1e9;
        }
        if (option.has_min && value < option.min) value = option.min;
        if (option.has_max && value > top) value = top;
    }
    settings.set_option_value(mod, option, Json(value));
    return true;
}

bool draw_enum(const ModInfo& mod, const ModOption& option, ModSettings& settings, float width) {
    const Json current = settings.option_value(mod, option);
    const std::string id = current.is_string() ? current.text : "";
    std::string preview = id;
    for (const EnumValue& value : option.values) {
        if (value.id == id) {
            preview = value.label;
            break;
        }
    }
    bool changed = false;
    ImGui::SetNextItemWidth(width);
    // A long label is cut in the box; the list and the tooltip show it whole.
    const std::string shown = elide_text(preview, combo_preview_room(width));
    const bool open = begin_combo_as_written("##v", shown);
    if (!open) {
        // The description for the keyboard and the gamepad, then the whole
        // choice when the box shows it cut.
        const bool cut = shown != preview;
        const std::string& about = option.description;
        if ((cut && ImGui::IsItemHovered()) || ((cut || !about.empty()) && cursor_rests_on_last_item()))
            show_tooltip(about.empty() ? preview : cut ? about + "\n" + preview : about);
    }
    if (open) {
        for (size_t i = 0; i < option.values.size(); ++i) {
            const EnumValue& value = option.values[i];
            const bool selected = value.id == id;
            ImGui::PushID(static_cast<int>(i));
            if (list_entry_as_written("###entry", value.label, selected)) {
                settings.set_option_value(mod, option, Json(value.id));
                changed = true;
            }
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return changed;
}

// The width an enum option's combo box needs to show its widest choice.
float enum_width(const ModOption& option) {
    float widest = 0.0f;
    for (const EnumValue& value : option.values) widest = std::max(widest, combo_width_as_written(value.label));
    return widest;
}

bool small_default_button(const ModInfo& mod, const ModOption& option, ModSettings& settings) {
    if (!ImGui::SmallButton("Default")) return false;
    settings.reset_mod_option(mod.id, option);
    return true;
}

}  // namespace

std::vector<std::string> usable_data_mod_ids(const SettingsScreens& screens) {
    std::vector<std::string> ids;
    for (const ModInfo& mod : screens.mods)
        if (is_usable_data_mod(mod)) ids.push_back(mod.id);
    return ids;
}

void select_mod_page(SettingsScreens& screens, const std::string& mod_id) { screens.mod_page = mod_id; }

void begin_mod_key_capture(SettingsScreens& screens, const std::string& mod_id, const std::string& option_id) {
    const ModInfo* mod = listed_mod(screens, mod_id);
    const ModOption* option = mod ? find_option(*mod, option_id) : nullptr;
    if (!option || option->type != ModOption::kBinding) return;
    screens.capture.start(2);
    screens.capture_kind = 3;
    screens.capture_target = mod_id;
    screens.capture_option = option_id;
    screens.capture_label = mod->name + ": " + option->name;
    screens.open_input_prompt = true;
    release_gui_keys();
}

bool draw_mod_option(SettingsScreens& screens, const ModInfo& mod, const ModOption& option, ModSettings& settings,
                     const std::vector<BindingEntry>& bindings, bool stacked) {
    ImGui::PushID(option.id.c_str());
    bool changed = false;
    if (!stacked) {
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
    }
    const float line_end = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
    const float block_top = ImGui::GetCursorScreenPos().y;
    const float default_width = button_width("Default");
    const bool is_bool = option.type == ModOption::kBool;
    const ImGuiStyle& style = ImGui::GetStyle();

    // Stacked, the name wraps in what its line leaves it: beside it the
    // "(restart)" marker, and a bool's check box with its "Default" button.
    float name_room = ImGui::GetContentRegionAvail().x;
    if (stacked) {
        if (option.applies_restart) name_room -= ImGui::CalcTextSize("(restart)").x + style.ItemSpacing.x;
        if (is_bool) name_room -= ImGui::GetFrameHeight() + style.ItemSpacing.x;
        if (is_bool && settings.mod_option_is_set(mod.id, option)) name_room -= default_width + style.ItemSpacing.x;
    }
    ImGui::AlignTextToFramePadding();
    const std::vector<std::string> lines = wrap_lines(option.name, std::max(name_room, 1.0f));
    draw_lines(lines);
    ImRect names = last_item_rect();
    if (ImGui::IsItemHovered()) {
        // A word too long for the room was cut: the tooltip has it whole.
        const bool cut = option.name.find("...") == std::string::npos &&
                         std::any_of(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.find("...") != std::string::npos; });
        const std::string tip = cut ? option.name + (option.description.empty() ? "" : "\n" + option.description)
                                    : option.description;
        if (!tip.empty()) show_tooltip(tip);
    }
    if (option.applies_restart) {
        ImGui::SameLine();
        ImGui::TextDisabled("(restart)");
        if (ImGui::IsItemHovered()) show_tooltip("Changing it in the game takes effect at the next start");
        names.Add(last_item_rect());
    }
    // Where the option's control and its Default button lie.
    ImRect items(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
    const auto add_item = [&] { items.Add(last_item_rect()); };

    // A Default pressed goes away: the cursor on it goes to the option's control.
    bool handed = false;
    if (stacked && !is_bool && settings.mod_option_is_set(mod.id, option) &&
        small_default_button(mod, option, settings)) {
        changed = true;
        handed = cursor_on_last_item();
    }
    if (stacked && !is_bool && settings.mod_option_is_set(mod.id, option)) add_item();
    float width;
    if (stacked) {
        if (is_bool) ImGui::SameLine();
        width = ImGui::GetContentRegionAvail().x;
    } else {
        ImGui::TableSetColumnIndex(1);
        width = std::min(ImGui::GetContentRegionAvail().x, 260.0f * ImGui::GetStyle().FontScaleDpi);
    }
    // A binding's chips may wrap: their room is the control's, to the line's end.
    const ImVec2 control_start = ImGui::GetCursorScreenPos();
    items.Add(ImRect(control_start, ImVec2(control_start.x + ImGui::GetContentRegionAvail().x, control_start.y)));

    switch (option.type) {
    case ModOption::kBool: {
        bool value = settings.option_value(mod, option).boolean;
        if (ImGui::Checkbox("##v", &value)) {
            settings.set_option_value(mod, option, Json(value));
            changed = true;
        }
        nav_tooltip(option.description);
        break;
    }
    case ModOption::kInt:
    case ModOption::kFloat:
        changed |= draw_number(mod, option, settings, width);
        break;
    case ModOption::kEnum:
        changed |= draw_enum(mod, option, settings,
                             stacked ? width : fitted_combo_width(enum_width(option), ImGui::GetContentRegionAvail().x));
        break;
    case ModOption::kBinding: {
        Triggers triggers = settings.option_triggers(mod, option);
        if (draw_binding_cell(screens, "mod:" + mod.id + "." + option.id, triggers, bindings)) {
            settings.set_option_value(mod, option, triggers_to_json(triggers));
            changed = true;
        }
        if (screens.add_clicked) begin_mod_key_capture(screens, mod.id, option.id);
        break;
    }
    default: break;
    }
    const ImGuiID control = ImGui::GetItemID();
    add_item();
    take_cursor_if(handed);

    bool pressed = false;
    if (!stacked) {
        ImGui::TableSetColumnIndex(2);
        if (settings.mod_option_is_set(mod.id, option)) {
            pressed = small_default_button(mod, option, settings);
            add_item();
        }
        name_items(names, items);
    } else {
        if (is_bool && settings.mod_option_is_set(mod.id, option)) {
            ImGui::SameLine(line_end - default_width);
            pressed = small_default_button(mod, option, settings);
            add_item();
        }
        name_items(names, items);
        // The name stands above or beside the control: both in sight with the cursor.
        name_cursor_block(block_top, block_top + ImGui::GetFrameHeight());
        ImGui::Spacing();
    }
    if (pressed) {
        changed = true;
        if (cursor_on_last_item()) hand_cursor_to(control);
    }
    ImGui::PopID();
    return changed;
}

void draw_texture_pack_page(SettingsScreens& screens, const ModInfo& mod, ModSettings& settings) {
    const std::vector<std::string> installed = usable_data_mod_ids(screens);
    const std::vector<std::string> order = data_mod_order(settings, installed);
    const size_t n = order.size();
    const size_t i = static_cast<size_t>(std::find(order.begin(), order.end(), mod.id) - order.begin());

    ImGui::Spacing();
    wrapped_text("A texture pack: the PNGs in " + mod.textures_dir + "/ replace the game's textures (" +
                 mod.textures_filter + " filtering). Only the GPU renderer (Graphics) draws them.");
    ImGui::AlignTextToFramePadding();
    ImGui::Text("Priority %zu of %zu", i + 1, n);
    if (ImGui::IsItemHovered()) show_tooltip("Where two data mods replace the same texture, the earlier one wins.");
    ImGui::BeginDisabled(screens.read_only());
    ImGui::SameLine();
    wrap_if_needed(button_width("Earlier"), 0.0f);
    ImGui::BeginDisabled(i == 0 || i >= n);
    if (ImGui::Button("Earlier") && i > 0 && i < n) {
        move_data_mod(settings, installed, mod.id, -1);
        screens.dirty = true;
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    wrap_if_needed(button_width("Later"), 0.0f);
    ImGui::BeginDisabled(i + 1 >= n);
    if (ImGui::Button("Later") && i + 1 < n) {
        move_data_mod(settings, installed, mod.id, +1);
        screens.dirty = true;
    }
    ImGui::EndDisabled();
    ImGui::EndDisabled();
    const ImVec4 dimmed = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
    wrapped_path("", mod.dir, &dimmed);
}

void draw_mod_page(SettingsScreens& screens, const ModInfo& mod) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float scale = style.FontScaleDpi;
    ImGui::PushFont(nullptr, style.FontSizeBase * 1.2f);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(mod.name.c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopFont();
    if (!mod.version.empty()) {
        const std::string version = "v" + mod.version;
        ImGui::SameLine();
        wrap_if_needed(ImGui::CalcTextSize(version.c_str()).x, 0.0f);
        ImGui::TextDisabled("%s", version.c_str());
    }
    if (!mod.description.empty()) wrapped_text(mod.description);
    if (!mod.error.empty()) {
        const ImVec4 red = rgb_color(kColorError, 1.0f);
        wrapped_text("This mod cannot be used: " + mod.error, &red);
        const ImVec4 dimmed = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);
        wrapped_path("", path_join(mod.dir, "mod.json"), &dimmed);
        return;
    }

    ModSettings settings{&screens.file.doc};
    ImGui::BeginDisabled(screens.read_only());
    bool on = settings.mod_enabled(mod.id);
    if (ImGui::Checkbox("Enabled", &on)) {
        settings.set_mod_enabled(mod.id, on);
        screens.dirty = true;
    }
    ImGui::EndDisabled();
    if (mod.applies_restart) screens.draw_restart_marker(0.0f);

    if (mod.kind == "data") {
        draw_texture_pack_page(screens, mod, settings);
        return;
    }
    if (mod.options.empty()) return;

    if (!mod.presets.empty()) {
        ImGui::BeginDisabled(screens.read_only());
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Presets");
        ImGui::SameLine();
        const float indent = ImGui::GetCursorPosX();
        // A name wider than a whole line of the row is cut to it.
        const float line = ImGui::GetContentRegionAvail().x;
        bool first = true;
        for (const ModPreset& preset : mod.presets) {
            if (!first) {
                ImGui::SameLine();
                wrap_if_needed(std::min(button_width_as_written(preset.name), line), indent);
            }
            first = false;
            ImGui::PushID(preset.id.c_str());
            const bool in_place = settings.preset_in_place(mod, preset);
            if (in_place) ImGui::PushStyleColor(ImGuiCol_Button, style.Colors[ImGuiCol_ButtonActive]);
            if (button_in_room("##preset", preset.name, ImGui::GetContentRegionAvail().x, preset.description)) {
                settings.apply_preset(mod, preset);
                screens.dirty = true;
            }
            if (in_place) ImGui::PopStyleColor();
            ImGui::PopID();
        }
        ImGui::EndDisabled();
    }

    std::vector<std::string> groups{""};
    float label_width = 0.0f;
    for (const ModOption& option : mod.options) {
        if (std::find(groups.begin(), groups.end(), option.group) == groups.end()) groups.push_back(option.group);
        float w = ImGui::CalcTextSize(option.name.c_str()).x;
        if (option.applies_restart) w += ImGui::CalcTextSize("(restart)").x + style.ItemSpacing.x;
        label_width = std::max(label_width, w);
    }
    const float default_width = button_width("Default");
    const float spare =
        ImGui::GetContentRegionAvail().x - label_width - default_width - 6.0f * style.CellPadding.x;
    // Stacked also when the value column could not show an enum's widest choice.
    float value_need = 160.0f * scale;
    for (const ModOption& option : mod.options)
        if (option.type == ModOption::kEnum) value_need = std::max(value_need, enum_width(option));
    const bool stacked = value_need > spare;
    const std::vector<BindingEntry> bindings = collect_bindings(screens);

    ImGui::BeginDisabled(screens.read_only());
    for (const std::string& group : groups) {
        if (std::none_of(mod.options.begin(), mod.options.end(),
                         [&](const ModOption& option) { return option.group == group; }))
            continue;
        ImGui::Spacing();
        std::optional<ImRect> heading;
        if (group.empty()) {
            ImGui::Separator();
        } else {
            separator_text_as_written(group);
            heading = last_item_rect();
        }
        const ImVec2 group_top = ImGui::GetCursorScreenPos();
        const bool table = !stacked && ImGui::BeginTable(("opts" + group).c_str(), 3, ImGuiTableFlags_SizingFixedFit);
        if (table) {
            // The same name width in every group keeps the values in one column.
            ImGui::TableSetupColumn("name", ImGuiTableColumnFlags_WidthFixed, label_width);
            ImGui::TableSetupColumn("value", ImGuiTableColumnFlags_WidthStretch);
            ImGui::TableSetupColumn("default", ImGuiTableColumnFlags_WidthFixed, default_width);
        } else if (!stacked) {
            continue;
        }
        bool first = true;
        for (const ModOption& option : mod.options) {
            if (option.group != group) continue;
            if (draw_mod_option(screens, mod, option, settings, bindings, stacked)) screens.dirty = true;
            if (first && heading) {
                // The heading names the group's options: the cursor on the
                // first brings it into sight too. Stacked, the option ends
                // above the spacing line that follows it.
                const float end = ImGui::GetCurrentWindow()->DC.CursorMaxPos.y - (stacked ? style.ItemSpacing.y : 0.0f);
                name_cursor_block(heading->Min.y, heading->Max.y, end);
            }
            first = false;
        }
        if (table) ImGui::EndTable();
        // A group's heading names its options.
        if (heading) name_items(*heading, drawn_since(group_top));
    }
    ImGui::EndDisabled();

    const ImVec4 red = rgb_color(kColorError, 1.0f);
    for (const ModOption& option : mod.options) {
        std::string warning;
        settings.stored_option_value(mod, option, &warning);
        if (!warning.empty()) wrapped_text(warning, &red);
    }
    if (mod.requires_port > 0) {
        ImGui::Spacing();
        ImGui::TextDisabled("Built into the game (mod interface %d).", mod.requires_port);
    }
}

ModPaneAsk draw_mod_picker(SettingsScreens& screens, const std::vector<const ModInfo*>& rows,
                           const std::vector<std::string>& data_order, const ModSettings& settings) {
    if (rows.empty()) return ModPaneAsk::none;
    if (std::none_of(rows.begin(), rows.end(), [&](const ModInfo* mod) { return mod->id == screens.mod_page; }))
        screens.mod_page = rows.front()->id;
    const size_t first_data = data_order.empty() ? SIZE_MAX : rows.size() - data_order.size();
    const ModInfo* selected = listed_mod(screens, screens.mod_page);

    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Mod");
    ImGui::SameLine();
    // Home from the mod's pane comes back to the box, the page's first item.
    const ImGuiContext& g = *GImGui;
    const ImGuiWindow* page = ImGui::GetCurrentWindow();
    const bool in_mod_pane = g.NavWindow && g.NavWindow != page && g.NavWindow->ParentWindow == page;
    const bool home = in_mod_pane && edge_move_asked(-1);
    if (home) ImGui::NavMoveRequestCancel();
    const bool open = begin_cut_combo("##mod", selected ? selected->name : "", ImGui::GetContentRegionAvail().x,
                                      ImGuiComboFlags_HeightLarge);
    ModPaneAsk ask = ModPaneAsk::none;
    if (home) {
        take_cursor();
        ask = ModPaneAsk::top;
    } else if (!open && cursor_on_last_item()) {
        // From the box, Down goes to the mod's first item and End to its
        // last, wherever its pane is scrolled: the keys look for items only
        // in the part of the pane in sight.
        const bool usable = selected && selected->error.empty() && !screens.read_only();
        if (usable && arrow_move_asked(1)) {
            ImGui::NavMoveRequestCancel();
            ask = ModPaneAsk::first_item;
        } else if (edge_move_asked(1)) {
            ask = ModPaneAsk::end;
        }
    }
    if (open) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const ModInfo& mod = *rows[i];
            if (i == first_data) data_mods_separator(screens);
            ImGui::PushID(static_cast<int>(i));
            const char* state = !mod.error.empty() ? "cannot be used" : settings.mod_enabled(mod.id) ? "on" : "off";
            const float state_width = ImGui::CalcTextSize(state).x;
            const float line_end = ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x;
            const bool is_selected = mod.id == screens.mod_page;
            // A long name wraps short of the state beside its first line.
            const float room = line_end - ImGui::GetCursorPosX() - state_width - style.ItemSpacing.x;
            if (whole_list_entry(mod.name, room, is_selected)) screens.mod_page = mod.id;
            ImGui::SameLine(line_end - state_width);
            ImGui::TextDisabled("%s", state);
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::Spacing();
    return ask;
}

void draw_mods_page(SettingsScreens& screens, bool from_top) {
    screens.draw_saved_note();
    if (screens.mods.empty()) {
        std::string text;
        if (!screens.game_found && screens.user_mods_dir.empty()) {
            text = "The game was not found, so neither were its mods (the Play screen says where the launcher "
                   "looked).";
        } else {
            text = "No mods were found";
            if (screens.game_found) text += " in " + screens.game_mods_dir;
            if (!screens.user_mods_dir.empty()) text += "; data mods (texture packs) go in " + screens.user_mods_dir;
            text += ".";
        }
        wrapped_text(text);
        return;
    }

    ModSettings settings{&screens.file.doc};
    const ModRows rows = mod_rows(screens, settings);
    const ImGuiStyle& style = ImGui::GetStyle();
    const float scale = style.FontScaleDpi;
    const float avail = ImGui::GetContentRegionAvail().x;
    if (avail < 660.0f * scale) {
        const ModPaneAsk ask = draw_mod_picker(screens, rows.rows, rows.data_order, settings);
        draw_selected_mod(screens, ask == ModPaneAsk::first_item, from_top || ask == ModPaneAsk::top,
                          ask == ModPaneAsk::end);
        draw_input_prompt(screens);
        return;
    }

    float widest = 0.0f;
    for (const ModInfo* mod : rows.rows) widest = std::max(widest, ImGui::CalcTextSize(mod->name.c_str()).x);
    const float fit = widest + ImGui::GetFrameHeight() + style.ItemSpacing.x + 2.0f * style.WindowPadding.x +
                      style.ScrollbarSize;
    const float least = 230.0f * scale;
    const float w0 = least > fit ? least : std::min(fit, std::max(avail - 520.0f * scale, least));
    const float width = std::min(w0, 0.4f * avail);
    // The style draws no child borders; this list wants its frame.
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, 1.0f);
    ImGui::BeginChild("modlist", ImVec2(width, 0), ImGuiChildFlags_Borders | ImGuiChildFlags_NavFlattened);
    ImGui::PopStyleVar();
    const bool picked = draw_mod_list(screens, settings, rows);
    ImGui::EndChild();
    ImGui::SameLine();
    draw_selected_mod(screens, picked, from_top);
    draw_input_prompt(screens);
}

}  // namespace ferrolin
