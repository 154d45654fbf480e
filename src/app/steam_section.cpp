// The System page's Steam section as drawn: the panel's state and actions
// live with the rest of Steam's code, the widgets here.
#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>
#include <vector>

#include "app/widgets.h"
#include "app/window.h"
#include "steam/steam_panel.h"

namespace ferrolin {

namespace {

std::string record_label(const SteamShortcutRecord& record) {
    return account_label({record.account, record.account_name, false});
}

// An account's label in that room: a long name is cut, never the id after it,
// which tells two accounts of one name apart.
std::string fitted_account_label(const SteamAccount& account, float room) {
    const std::string whole = account_label(account);
    if (account.name.empty() || ImGui::CalcTextSize(whole.c_str()).x <= room) return whole;
    const std::string id = " (" + account.id + ")";
    return elide_text(account.name, room - ImGui::CalcTextSize(id.c_str()).x) + id;
}

// A combo's list no wider than its box, so the lines wrapped to it stay on the page.
void list_as_wide_as_the_box(float width) {
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, FLT_MAX));
}

// The room for a line of such a list.
float list_line_room(float width) {
    const ImGuiStyle& style = ImGui::GetStyle();
    return width - 2 * style.WindowPadding.x - style.ScrollbarSize;
}

// The whole of a text shown cut, off the last item: the GUI would put it
// under the item, over the controls the cursor goes to next.
void whole_above(const std::string& shown, const std::string& whole) {
    if (shown != whole && mouse_or_cursor_on_last_item()) show_tooltip_off_item(whole);
}

}  // namespace

void SteamPanel::draw(float column) {
    if (!settings) return;
    const float section_top = ImGui::GetCursorScreenPos().y;
    section_heading("Steam");
    const ImRect heading = last_item_rect();
    ImGui::BeginDisabled(settings->state == 3);
    // The lines under the first one start where the page's values do.
    const float indent = column - ImGui::GetCursorPosX();
    bool hand_on = cursor_moves;
    cursor_moves = false;
    const auto pressed_away = [&](bool done) {
        if (done) cursor_moves = cursor_on_last_item();
    };
    row_label("Library", column);
    // The line that names what the buttons below act on.
    const float subject_top = ImGui::GetCursorScreenPos().y;
    ImGui::PushTextWrapPos(0.0f);
    const ImVec4 dimmed = ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled);

    const SteamShortcutRecord& record = settings->settings.launcher.steam;
    // The lines naming what the section's controls act on.
    ImRect subject;
    if (record.appid != 0) {
        ImGui::Text("In Steam, for %s", record_label(record).c_str());
        subject = last_item_rect();
        ImGui::Indent(indent);
        wrapped_path("", record.dir, &dimmed);
        subject.Add(last_item_rect());
        if (launcher_moved()) {
            const ImVec4 accent = rgb_color(kColorAccent, 1.0f);
            wrapped_text("The launcher has moved since it was added (the shortcut starts " + record.exe + ").", &accent);
            if (ImGui::Button("Update shortcut")) pressed_away(update_shortcut());
            take_cursor_if(hand_on);
            ImGui::SameLine();
        }
        if (launcher_moved()) wrap_if_needed(button_width("Remove from Steam"), 0.0f);
        if (ImGui::Button("Remove from Steam")) pressed_away(remove_from_steam());
        take_cursor_if(hand_on);
    } else if (choosing) {
        ImGui::TextUnformatted("Add to Steam");
        subject = last_item_rect();
        ImGui::Indent(indent);
        const char* close = "Cancel";
        const bool chosen = install_index >= 0 && static_cast<size_t>(install_index) < installs.size();
        // The folder's box and its line name the account's box or line under them.
        ImRect folder(ImVec2(FLT_MAX, FLT_MAX), ImVec2(-FLT_MAX, -FLT_MAX));
        if (installs.size() >= 2) {
            // The labels name different places: they alone tell the folders apart.
            const float width = ImGui::GetContentRegionAvail().x;
            const std::string preview =
                chosen ? elide_text(installs[install_index].label, combo_preview_room(width)) : std::string();
            ImGui::SetNextItemWidth(width);
            list_as_wide_as_the_box(width);
            const bool open = begin_combo_as_written("##steam_dir", preview);
            folder.Add(last_item_rect());
            if (!open && chosen) whole_above(preview, installs[install_index].label);
            if (open) {
                for (size_t i = 0; i < installs.size(); ++i) {
                    ImGui::PushID(static_cast<int>(i));
                    const ImGuiSelectableFlags flags =
                        installs[i].accounts.empty() ? ImGuiSelectableFlags_Disabled : ImGuiSelectableFlags_None;
                    // The folder chosen again keeps its account; another takes its most recent.
                    if (whole_list_entry(installs[i].label, list_line_room(width),
                                    static_cast<int32_t>(i) == install_index, flags) &&
                        static_cast<int32_t>(i) != install_index)
                        select(static_cast<int32_t>(i), -1);
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            take_cursor_if(hand_on);
        }
        // The folder chosen, whole however long.
        if (chosen) {
            wrapped_path("", installs[install_index].dir, &dimmed);
            folder.Add(last_item_rect());
        }
        if (!chosen) {
            close = "Close";
        } else {
            // A copy: Add empties the lists within this frame.
            const std::vector<SteamAccount> accounts = installs[install_index].accounts;
            const bool account_chosen = account_index >= 0 && static_cast<size_t>(account_index) < accounts.size();
            if (accounts.size() >= 2) {
                const float width = ImGui::GetContentRegionAvail().x;
                const std::string preview =
                    account_chosen ? fitted_account_label(accounts[account_index], combo_preview_room(width))
                                   : std::string();
                ImGui::SetNextItemWidth(width);
                list_as_wide_as_the_box(width);
                const bool open = begin_combo_as_written("##steam_account", preview);
                name_items(folder, last_item_rect());
                if (!open && account_chosen) whole_above(preview, account_label(accounts[account_index]));
                if (open) {
                    for (size_t i = 0; i < accounts.size(); ++i) {
                        ImGui::PushID(static_cast<int>(i));
                        if (whole_list_entry(account_label(accounts[i]), list_line_room(width),
                                        static_cast<int32_t>(i) == account_index))
                            select(install_index, static_cast<int32_t>(i));
                        ImGui::PopID();
                    }
                    ImGui::EndCombo();
                }
                take_cursor_if(hand_on);
            } else if (account_chosen) {
                const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("For ").x;
                const std::string shown = fitted_account_label(accounts[account_index], room);
                ImGui::Text("For %s", shown.c_str());
                name_items(folder, last_item_rect());
                whole_above(shown, account_label(accounts[account_index]));
            }
            if (account_chosen) {
                if (ImGui::Button("Add")) pressed_away(add_to_steam());
                take_cursor_if(hand_on);
                ImGui::SameLine();
            }
        }
        if (chosen) wrap_if_needed(button_width(close), 0.0f);
        if (ImGui::Button(close)) {
            reset();
            pressed_away(true);
        }
        take_cursor_if(hand_on);
    } else {
        ImGui::TextUnformatted("Not in Steam");
        subject = last_item_rect();
        ImGui::Indent(indent);
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
        ImGui::TextUnformatted("Adds the game to your Steam library as a non-Steam game, for Steam's Game Mode, "
                               "controller settings and overlay. Steam must be closed.");
        ImGui::PopStyleColor();
        if (ImGui::Button("Add to Steam")) {
            look_for_steam();
            pressed_away(true);
        }
        take_cursor_if(hand_on);
    }
    ImGui::Unindent(indent);
    // A button brings the line naming what it acts on into sight with it,
    // and the section's heading when that fits too.
    const float subject_end = subject_top + ImGui::GetFrameHeight();
    name_cursor_block(subject_top, subject_end);
    name_cursor_block(section_top, subject_end);
    // The heading and the subject name all that follows them in the section.
    const ImVec2 end = ImGui::GetCursorScreenPos();
    const float right = end.x + ImGui::GetContentRegionAvail().x;
    const float bottom = end.y - ImGui::GetStyle().ItemSpacing.y;
    name_items(heading, ImRect(ImVec2(end.x, heading.Max.y), ImVec2(right, bottom)));
    name_items(subject, ImRect(ImVec2(end.x, subject.Max.y), ImVec2(right, bottom)));

    if (!message.empty()) {
        const float message_top = ImGui::GetCursorScreenPos().y;
        ImGui::Indent(indent);
        const ImVec4 colour = message_ok ? ImGui::GetStyleColorVec4(ImGuiCol_Text) : rgb_color(kColorAccent, 1.0f);
        wrapped_text(message, &colour);
        ImGui::Unindent(indent);
        message_under_items(section_top, message_top);
    }
    ImGui::PopTextWrapPos();
    ImGui::EndDisabled();
}

}  // namespace ferrolin
