#include "steam/steam_panel.h"

#include <imgui.h>

#include <cfloat>
#include <algorithm>
#include <cstdio>

#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"
#include "steam/shortcuts.h"

namespace ferrolin {

namespace {

// A record read from settings.json may have been edited by hand: its account
// must name a folder under userdata before it is used in a path.
bool record_usable(const SteamShortcutRecord& record) {
    return !record.dir.empty() && is_steam_account_id(record.account);
}

// The record's art list may name any file in the grid folder, another
// shortcut's picture too: only the launcher's own names for its appid go.
std::vector<std::string> own_art(const SteamShortcutRecord& record) {
    const std::vector<std::string> own = steam_art_names(record.appid);
    std::vector<std::string> names;
    for (const std::string& name : record.art)
        if (std::find(own.begin(), own.end(), name) != own.end()) names.push_back(name);
    return names;
}

std::string record_label(const SteamShortcutRecord& record) {
    return account_label({record.account, record.account_name, false});
}

}  // namespace

std::string account_label(const SteamAccount& account) {
    if (account.name.empty()) return "account " + account.id;
    return account.name + " (" + account.id + ")";
}

void SteamPanel::set_up(const SteamHooks& hooks, SettingsFile* settings_file, std::function<void()> changed) {
    lookup = hooks.lookup;
    steam_running = hooks.steam_running;
    launcher_path = hooks.launcher_path;
    game_name = hooks.game_name;
    art = hooks.art;
    settings = settings_file;
    on_changed = std::move(changed);
}

void SteamPanel::set_message(const std::string& text, bool ok) {
    message = text;
    message_ok = ok;
    std::fprintf(stderr, "launcher: steam: %s\n", text.c_str());
}

bool SteamPanel::launcher_moved() const {
    if (!settings || settings->settings.launcher.steam.appid == 0) return false;
    return launcher_path() != settings->settings.launcher.steam.exe;
}

bool SteamPanel::refuse_while_steam_runs(const std::string& label) {
    if (!steam_running()) return true;
    set_message("Steam is running. Quit Steam first (Steam > Exit; on the Steam Deck, from the desktop), then press " +
                    label +
                    " again: Steam keeps its shortcuts in memory and writes them back when it exits, which would undo "
                    "the change.",
                false);
    return false;
}

void SteamPanel::look_for_steam() {
    const SteamLookup found = lookup();
    installs = find_steam_installs(found);
    looked_in.clear();
    for (const SteamCandidate& candidate : found.candidates)
        looked_in += (looked_in.empty() ? "" : ", ") + candidate.path;
    choosing = true;
    message.clear();
    install_index = account_index = -1;
    for (size_t i = 0; i < installs.size(); ++i) {
        if (installs[i].accounts.empty()) continue;
        install_index = static_cast<int32_t>(i);
        account_index = most_recent_account(installs[i]);
        break;
    }
    if (installs.empty()) {
        set_message("Steam was not found" + (looked_in.empty() ? std::string(".") : " (looked in " + looked_in + ").") +
                        " Install Steam and log in once, then try again.",
                    false);
    } else if (install_index < 0) {
        set_message(
            "No account has logged in to Steam here yet (" + installs[0].dir + "). Log in once, then try again.",
            false);
    }
}

void SteamPanel::select(int32_t install, int32_t account) {
    if (install < 0 || static_cast<size_t>(install) >= installs.size()) return;
    install_index = install;
    const std::vector<SteamAccount>& accounts = installs[install].accounts;
    account_index = account >= 0 && static_cast<size_t>(account) < accounts.size()
                        ? account
                        : most_recent_account(installs[install]);
}

void SteamPanel::reset() {
    choosing = false;
    installs.clear();
    install_index = account_index = -1;
    message.clear();
}

bool SteamPanel::write_shortcut(const std::string& dir, const std::string& account, const std::string& account_name,
                                const SteamShortcutRecord* old_record, const std::string& verb,
                                std::string& extra) {
    const std::string failed = "Not " + verb + ": ";
    const std::string account_dir = path_join(path_join(dir, "userdata"), account);
    if (dir.empty() || !is_steam_account_id(account) || !is_dir(account_dir)) {
        set_message(failed + "Steam's folder for the account is gone (" + account_dir + ").", false);
        return false;
    }
    const std::string vdf_path = shortcuts_vdf_path(dir, account);
    VdfNode root;
    std::string error;
    if (!load_shortcuts(vdf_path, root, error)) {
        set_message(failed + error, false);
        return false;
    }
    ShortcutSpec shortcut;
    shortcut.name = game_name;
    shortcut.exe = launcher_path();
    if (shortcut.exe.empty()) {
        set_message(failed + "the launcher's own path could not be found.", false);
        return false;
    }
    const std::string grid = steam_grid_dir(dir, account);
    for (const ArtItem& item : art) {
        if (item.suffix != "_icon.png") continue;
        const uint32_t appid = steam_shortcut_appid(shortcut.exe, shortcut.name);
        shortcut.icon = path_join(grid, std::to_string(appid) + "_icon.png");
        break;
    }
    if (old_record) remove_shortcut(root, old_record->appid);
    const uint32_t appid = put_shortcut(root, shortcut);
    if (!save_shortcuts(vdf_path, root, error)) {
        set_message(failed + error, false);
        return false;
    }

    // The shortcut is in place; pictures Steam lacks it replaces with its own.
    extra.clear();
    std::vector<std::string> written;
    if (!write_art_files(grid, appid, art, written, error))
        extra = " Its pictures could not all be written (" + error + "): Steam shows its own for those.";
    if (old_record && record_usable(*old_record)) {
        const std::string old_grid = steam_grid_dir(old_record->dir, old_record->account);
        // With the same appid the new pictures carry the old names: keep them.
        std::vector<std::string> stale;
        for (const std::string& name : own_art(*old_record))
            if (old_grid != grid || std::find(written.begin(), written.end(), name) == written.end())
                stale.push_back(name);
        remove_art_files(old_grid, stale);
    }
    settings->settings.launcher.steam = {dir, account, account_name, appid, shortcut.exe, shortcut.name, written};
    if (on_changed) on_changed();
    return true;
}

bool SteamPanel::add_to_steam() {
    if (install_index < 0 || account_index < 0 || static_cast<size_t>(install_index) >= installs.size()) return false;
    const SteamInstall& install = installs[install_index];
    if (static_cast<size_t>(account_index) >= install.accounts.size()) return false;
    if (!refuse_while_steam_runs("Add to Steam")) return false;
    // Copies: the lists go once the shortcut is added.
    const std::string dir = install.dir;
    const SteamAccount account = install.accounts[account_index];
    std::string extra;
    if (!write_shortcut(dir, account.id, account.name, nullptr, "added", extra)) return false;
    choosing = false;
    installs.clear();
    set_message("Added to Steam for " + account_label(account) +
                    ". Start Steam: the game is in the library (with the non-Steam games), and starts this launcher." +
                    extra,
                true);
    return true;
}

bool SteamPanel::update_shortcut() {
    if (!settings || settings->settings.launcher.steam.appid == 0) return false;
    if (!refuse_while_steam_runs("Update shortcut")) return false;
    const SteamShortcutRecord old_record = settings->settings.launcher.steam;
    std::string extra;
    if (!write_shortcut(old_record.dir, old_record.account, old_record.account_name, &old_record, "updated", extra))
        return false;
    set_message("The shortcut now starts " + settings->settings.launcher.steam.exe + "." + extra, true);
    return true;
}

bool SteamPanel::remove_entry(int& removed) {
    removed = 0;
    const SteamShortcutRecord& record = settings->settings.launcher.steam;
    if (!record_usable(record)) return true;
    const std::string path = shortcuts_vdf_path(record.dir, record.account);
    // A missing file loads as an empty list: nothing to remove.
    VdfNode root;
    std::string error;
    if (!load_shortcuts(path, root, error)) {
        set_message("Not removed: " + error, false);
        return false;
    }
    removed = remove_shortcut(root, record.appid);
    if (removed > 0 && !save_shortcuts(path, root, error)) {
        set_message("Not removed: " + error, false);
        return false;
    }
    return true;
}

bool SteamPanel::remove_from_steam() {
    if (!settings || settings->settings.launcher.steam.appid == 0) return false;
    if (!refuse_while_steam_runs("Remove from Steam")) return false;
    int removed = 0;
    if (!remove_entry(removed)) return false;
    SteamShortcutRecord& record = settings->settings.launcher.steam;
    if (record_usable(record)) remove_art_files(steam_grid_dir(record.dir, record.account), own_art(record));
    record = {};
    if (on_changed) on_changed();
    set_message(removed > 0 ? "Removed from Steam."
                            : "It was no longer in Steam's shortcuts (removed in Steam, or the account is gone); "
                              "forgotten here.",
                true);
    return true;
}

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
