/*
 * Carries out the panel's actions: look for Steam, choose an install and account, then add, update
 * or remove the launcher's shortcut. The choice lives in installs and two indices, where -1 means
 * none; what was added lives in the settings record, whose appid is 0 when there is no shortcut.
 * Adding works from the choice, while updating and removing work from the record alone. Each of
 * the three first checks that Steam is not running, and each outcome past that check ends in a
 * message.
 */
#include "steam/steam_panel.h"

#include <algorithm>
#include <cstdio>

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
    // Worked out from the record's appid, so a listed name that belongs to another appid is
    // dropped.
    const std::vector<std::string> own = steam_art_names(record.appid);
    std::vector<std::string> names;
    for (const std::string& name : record.art)
        if (std::find(own.begin(), own.end(), name) != own.end()) names.push_back(name);
    return names;
}

}  // namespace

std::string account_label(const SteamAccount& account) {
    if (account.name.empty()) return "account " + account.id;
    return account.name + " (" + account.id + ")";
}

// Must run before the other methods, which call lookup, steam_running and launcher_path without
// testing them. The settings pointer is kept, so the file object has to outlive its use here.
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
    // A recorded shortcut starts the exe path saved with it, so any difference means it needs
    // update_shortcut.
    return launcher_path() != settings->settings.launcher.steam.exe;
}

// Returns true when the action may go on, and false, with the message set, when Steam runs.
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
    // Preselects the first install that has an account, so an empty one ahead of it in the list is
    // passed over.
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
        // installs[0] exists here, as the empty list was handled above.
        set_message(
            "No account has logged in to Steam here yet (" + installs[0].dir + "). Log in once, then try again.",
            false);
    }
}

// A bad install index changes nothing. A bad account index picks that install's most recent
// account, so select(1, -1) means install 1 with its default, or -1 if it has no accounts.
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

// Shared by adding and updating; old_record is null when adding. The order is check, load, change
// in memory, save, write pictures, delete old pictures, record. A failure up to the save returns
// false with the settings record unchanged; after it the shortcut counts as done.
bool SteamPanel::write_shortcut(const std::string& dir, const std::string& account, const std::string& account_name,
                                const SteamShortcutRecord* old_record, const std::string& verb,
                                std::string& extra) {
    const std::string failed = "Not " + verb + ": ";
    const std::string account_dir = path_join(path_join(dir, "userdata"), account);
    // When updating, dir and account come from the settings record, so they are checked before any
    // file is opened.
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
        // The same exe and name go into put_shortcut below, so this appid matches the entry's, and
        // the icon path names the file write_art_files will write later.
        const uint32_t appid = steam_shortcut_appid(shortcut.exe, shortcut.name);
        shortcut.icon = path_join(grid, std::to_string(appid) + "_icon.png");
        break;
    }
    // A moved launcher has a new appid, so put_shortcut alone would leave the old entry beside the
    // new one. With an unchanged appid the entry is rebuilt and goes to the end of the list.
    if (old_record) remove_shortcut(root, old_record->appid);
    const uint32_t appid = put_shortcut(root, shortcut);
    if (!save_shortcuts(vdf_path, root, error)) {
        set_message(failed + error, false);
        return false;
    }

    // The shortcut is in place; pictures Steam lacks it replaces with its own.
    extra.clear();
    // Holds the names that really were written, even after a failure. A picture error only adds a
    // note to the message, since the shortcut is already saved.
    std::vector<std::string> written;
    if (!write_art_files(grid, appid, art, written, error))
        extra = " Its pictures could not all be written (" + error + "): Steam shows its own for those.";
    if (old_record && record_usable(*old_record)) {
        const std::string old_grid = steam_grid_dir(old_record->dir, old_record->account);
        // With the same appid the new pictures carry the old names: keep them.
        std::vector<std::string> stale;
        // After a move to a new appid none of the old names are in written, so all go. In another
        // grid folder they all go too, as the new files cannot be the same ones.
        for (const std::string& name : own_art(*old_record))
            if (old_grid != grid || std::find(written.begin(), written.end(), name) == written.end())
                stale.push_back(name);
        remove_art_files(old_grid, stale);
    }
    // Recorded only now, so the record describes a shortcut that is on disk. The names in written
    // are what own_art later filters for removal.
    settings->settings.launcher.steam = {dir, account, account_name, appid, shortcut.exe, shortcut.name, written};
    if (on_changed) on_changed();
    return true;
}

bool SteamPanel::add_to_steam() {
    // Without a valid choice this returns false and sets no message.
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
    // From here install refers to a destroyed element, so only the copies may be used. The indices
    // keep their values, but the size check at the top refuses them while the list is empty.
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
    // A copy, because write_shortcut takes references to these fields and overwrites the record
    // itself.
    const SteamShortcutRecord old_record = settings->settings.launcher.steam;
    std::string extra;
    if (!write_shortcut(old_record.dir, old_record.account, old_record.account_name, &old_record, "updated", extra))
        return false;
    set_message("The shortcut now starts " + settings->settings.launcher.steam.exe + "." + extra, true);
    return true;
}

// The return value tells whether the record may be forgotten, and removed how many entries went.
// False means a file error, with the message already set.
bool SteamPanel::remove_entry(int& removed) {
    removed = 0;
    const SteamShortcutRecord& record = settings->settings.launcher.steam;
    // An unusable record leads to no file, so there is nothing to remove and it can simply be
    // forgotten.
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
    // Saved only when an entry went, so a file without the shortcut is not rewritten and a missing
    // one is not created.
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
    // On failure the record stays, so the removal can be tried again.
    if (!remove_entry(removed)) return false;
    SteamShortcutRecord& record = settings->settings.launcher.steam;
    // Must come before the record is cleared: the folder and the file names are both worked out
    // from it.
    if (record_usable(record)) remove_art_files(steam_grid_dir(record.dir, record.account), own_art(record));
    record = {};
    if (on_changed) on_changed();
    // Both cases count as success: the record is gone either way, and the count only picks the
    // wording.
    set_message(removed > 0 ? "Removed from Steam."
                            : "It was no longer in Steam's shortcuts (removed in Steam, or the account is gone); "
                              "forgotten here.",
                true);
    return true;
}

}  // namespace ferrolin
