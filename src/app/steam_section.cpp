// The System page's Steam section as drawn: the panel's state and actions
// live with the rest of Steam's code, the widgets here.
#include <imgui.h>

#include <cfloat>

#include "app/widgets.h"
#include "app/window.h"
#include "steam/steam_panel.h"

namespace ferrolin {

namespace {

std::string record_label(const SteamShortcutRecord& record) {
    return account_label({record.account, record.account_name, false});
}

}  // namespace

void SteamPanel::draw(float column) {
    if (!settings) return;
    section_heading("Steam");
    ImGui::BeginDisabled(settings->state == 3);
    // The lines under the first one start where the page's values do.
    const float indent = column - ImGui::GetCursorPosX();
    bool hand_on = cursor_moves;
    cursor_moves = false;
    const auto pressed_away = [&](bool done) {
        if (done) cursor_moves = cursor_on_last_item();
    };
    row_label("Library", column);
    ImGui::PushTextWrapPos(0.0f);

    const SteamShortcutRecord& record = settings->settings.launcher.steam;
    if (record.appid != 0) {
        ImGui::Text("In Steam, for %s", record_label(record).c_str());
        ImGui::Indent(indent);
        draw_path_line("", record.dir);
        if (launcher_moved()) {
            const ImVec4 accent = rgb_color(kColorAccent, 1.0f);
            wrapped_text("The launcher has moved since it was added (the shortcut starts " + record.exe + ").", &accent);
            if (ImGui::Button("Update shortcut")) pressed_away(update_shortcut());
            take_cursor_if(hand_on);
            ImGui::SameLine();
        }
        if (ImGui::Button("Remove from Steam")) pressed_away(remove_from_steam());
        take_cursor_if(hand_on);
    } else if (choosing) {
        ImGui::TextUnformatted("Add to Steam");
        ImGui::Indent(indent);
        const char* close = "Cancel";
        const bool chosen = install_index >= 0 && static_cast<size_t>(install_index) < installs.size();
        if (installs.size() >= 2) {
            // The label stays whole; the folder keeps its end, as a path line does.
            std::string preview;
            if (chosen) {
                const std::string label = installs[install_index].label + ": ";
                const float room = combo_preview_room(ImGui::GetContentRegionAvail().x);
                preview = label + elide_path_left(installs[install_index].dir,
                                                  room - ImGui::CalcTextSize(label.c_str()).x);
            }
            ImGui::SetNextItemWidth(-FLT_MIN);
            if (ImGui::BeginCombo("##steam_dir", preview.c_str())) {
                for (size_t i = 0; i < installs.size(); ++i) {
                    const std::string line = installs[i].label + ": " + installs[i].dir;
                    ImGui::PushID(static_cast<int>(i));
                    const ImGuiSelectableFlags flags =
                        installs[i].accounts.empty() ? ImGuiSelectableFlags_Disabled : ImGuiSelectableFlags_None;
                    if (ImGui::Selectable(line.c_str(), static_cast<int32_t>(i) == install_index, flags))
                        select(static_cast<int32_t>(i), -1);
                    ImGui::PopID();
                }
                ImGui::EndCombo();
            }
            take_cursor_if(hand_on);
        } else if (chosen) {
            draw_path_line("", installs[install_index].dir);
        }
        if (!chosen) {
            close = "Close";
        } else {
            // A copy: Add empties the lists within this frame.
            const std::vector<SteamAccount> accounts = installs[install_index].accounts;
            const bool account_chosen = account_index >= 0 && static_cast<size_t>(account_index) < accounts.size();
            if (accounts.size() >= 2) {
                const std::string preview = account_chosen ? account_label(accounts[account_index]) : std::string();
                ImGui::SetNextItemWidth(-FLT_MIN);
                if (ImGui::BeginCombo("##steam_account", preview.c_str())) {
                    for (size_t i = 0; i < accounts.size(); ++i) {
                        ImGui::PushID(static_cast<int>(i));
                        if (ImGui::Selectable(account_label(accounts[i]).c_str(),
                                              static_cast<int32_t>(i) == account_index))
                            select(install_index, static_cast<int32_t>(i));
                        ImGui::PopID();
                    }
                    ImGui::EndCombo();
                }
                take_cursor_if(hand_on);
            } else if (account_chosen) {
                ImGui::Text("For %s", account_label(accounts[account_index]).c_str());
            }
            if (account_chosen) {
                if (ImGui::Button("Add")) pressed_away(add_to_steam());
                take_cursor_if(hand_on);
                ImGui::SameLine();
            }
        }
        if (ImGui::Button(close)) {
            reset();
            pressed_away(true);
        }
        take_cursor_if(hand_on);
    } else {
        ImGui::TextUnformatted("Not in Steam");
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

    if (!message.empty()) {
        ImGui::Indent(indent);
        const ImVec4 colour = message_ok ? ImGui::GetStyleColorVec4(ImGuiCol_Text) : rgb_color(kColorAccent, 1.0f);
        wrapped_text(message, &colour);
        ImGui::Unindent(indent);
    }
    ImGui::PopTextWrapPos();
    ImGui::EndDisabled();
}

}  // namespace ferrolin
