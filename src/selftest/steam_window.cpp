// The System page's Steam section on the real window, as a player meets it:
// nothing looked up before Add to Steam, Add refused while Steam runs, the
// shortcut, its pictures and the record written, the next start reading the
// record, a moved launcher's shortcut updated, Remove giving Steam's file back
// byte for byte, and the cases where there is nothing to do or it must not.
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/steam_fixtures.h"
#include "selftest/steam_tools.h"
#include "steam/shortcuts.h"

namespace ferrolin {

namespace {

// The contents that walkthrough_options gives the five pictures, in the suffix order
// grid_pictures_text uses. kNoPictures is the same text with every file missing.
constexpr char kAllPictures[] = "capsule|wide|hero|logo|icon|";
constexpr char kNoPictures[] = "|||||";
constexpr char kOtherPicture[] = "another game's";

// Everything the three Apps share, and what their hooks report.
struct SteamWindowWalk {
    SDL_Window* window = nullptr;
    std::string screens;
    std::string ui;      // U: the walkthrough's folder
    std::string home;    // H
    std::string steam;   // S, the first Steam folder
    std::string vdf_a;   // shortcuts.vdf of account 39734383
    std::string vdf_b;   // of account 39734494
    std::string grid;    // account 39734383's grid folder
    std::string exe;     // the launcher's path as the hook reports it
    SettingsDir settings_dir;
    AppOptions options;
    // Counted up by the lookup hook, so a check can tell that nothing searched for Steam.
    int lookups = 0;
    bool steam_runs = false;
    // Null until start(), so panel(), record() and picture() need a start() first. Declared last,
    // it is destroyed before the members that the hooks read.
    std::unique_ptr<App> app;

    App& start() {
        // The old App goes before the new one is built. With the assignment alone, both would
        // exist for a moment on the same window and settings folder.
        app.reset();
        app = std::make_unique<App>(window, SDL_GetRenderer(window), settings_dir, options);
        app->page = System;
        return *app;
    }
    SteamPanel& panel() { return app->steam; }
    const SteamShortcutRecord& record() const { return app->settings->settings.launcher.steam; }
    void picture(const char* name) { scroll_down_and_shoot(window, *app, screens, name, steam_check); }
    std::string record_line(uint32_t appid) const {
        // Has the form steam_record_text gives, always with the first account, the one the
        // walkthrough adds the shortcut for.
        return "39734383 " + std::to_string(appid) + " " + exe;
    }
};

// The hooks hold a reference to walk and read it on every call, so a later change to exe, home or
// steam_runs takes effect without a new App. In return walk must stay where it is and outlive
// every App started with these options.
AppOptions walkthrough_options(SteamWindowWalk& walk) {
    AppOptions options;
    options.echo_game_output = false;
    options.check_updates = false;
    options.steam.lookup = [&walk] {
        ++walk.lookups;
        return steam_lookup(walk.home, "");
    };
    options.steam.steam_running = [&walk] { return walk.steam_runs; };
    options.steam.launcher_path = [&walk] { return walk.exe; };
    // Short texts stand for the pictures, so a mixed-up suffix or a missing file is visible when
    // the files are read back as one text.
    options.steam.art = {{"p.png", "capsule"}, {".png", "wide"}, {"_hero.png", "hero"}, {"_logo.png", "logo"},
                         {"_icon.png", "icon"}};
    return options;
}

void make_fixture_home(SteamWindowWalk& walk) {
    std::string error;
    // For the second account only the folder is made and not its shortcuts.vdf, so the refused Add
    // can be recognised by that file still being absent.
    const bool made =
        write_text_file(path_join(walk.steam, "config/loginusers.vdf"), steam_accounts_fixture()) &&
        write_text_file(walk.vdf_a, shortcuts_fixture()) && make_dirs(path_dir(walk.vdf_b), &error) &&
        make_dirs(path_join(walk.home, ".var/app/com.valvesoftware.Steam/.local/share/Steam/userdata/777"), &error);
    steam_check(made, "the fixture Steam folders: " + error);
    // A file with the same kind of name but another appid, which Remove must leave in place.
    steam_check(write_text_file(path_join(walk.grid, "12345p.png"), kOtherPicture),
                "another shortcut's picture in the grid folder");
}

// Add for the first account, and everything it writes.
void walk_first_start(SteamWindowWalk& walk, uint32_t appid) {
    // Leaves the shortcut, its pictures and the saved record on disk, which walk_second_start
    // picks up.
    App& app = walk.start();
    SteamPanel& panel = walk.panel();
    pump_three_frames(app);
    walk.picture("20-System-steam.png");
    steam_check(walk.lookups == 0 && !panel.choosing, "nothing looks for Steam before Add to Steam is pressed");

    panel.look_for_steam();
    pump_two_frames(app);
    // This home has two accounts with a userdata folder, in id order 39734383 and 39734494, so the
    // most recent one is at index 1.
    steam_check(walk.lookups == 1 && panel.installs.size() == 2 && panel.install_index == 0 &&
                    panel.account_index == 1 && panel.message.empty(),
                "Add to Steam: two Steam folders, the most recent account chosen");
    walk.picture("20b-System-steam-choose.png");

    walk.steam_runs = true;
    // The second account is still the chosen one, so vdf_b is the file a wrong write would create.
    // Add is called first, and the rest looks at what it left behind.
    const bool refused = !panel.add_to_steam() && contains(panel.message, "Steam is running") &&
                         !is_file(walk.vdf_b) && walk.record().appid == 0;
    steam_check(refused, "Steam running: nothing is written, the player is asked to quit it");
    walk.picture("20c-System-steam-running.png");
    walk.steam_runs = false;
    // Account 0 of folder 0 is 39734383, whose file already holds two shortcuts; the rest of the
    // walk is about that file.
    panel.select(0, 0);

    const bool added = panel.add_to_steam() && !panel.choosing && walk.record().appid == appid;
    steam_check(added, "Add: the shortcut written for the account chosen: " + panel.message);
    const std::vector<std::string> names = shortcut_app_names(walk.vdf_a);
    // The backup equals the fixture because this is the first save over it.
    steam_check(names.size() == 3 && names[2] == "Quillmoor" &&
                    read_text_file(walk.vdf_a + ".bak") == shortcuts_fixture(),
                "the file: the other two shortcuts kept, the game's after them, the old file kept as .bak");

    VdfNode root;
    std::string error;
    load_shortcuts(walk.vdf_a, root, error);
    const VdfNode* entry = find_shortcut(root, appid);
    steam_check(entry && vdf_child_text(*entry, "Exe", "") == quoted(walk.exe) &&
                    vdf_child_text(*entry, "AppName", "") == "Quillmoor",
                "the entry starts this launcher, named after the game");
    // The icon field must name the same _icon.png that was written into the grid folder, and the
    // record must list all five pictures.
    steam_check(entry &&
                    vdf_child_text(*entry, "icon", "") ==
                        path_join(walk.grid, std::to_string(appid) + "_icon.png") &&
                    grid_pictures_text(walk.grid, appid) == kAllPictures && walk.record().art.size() == 5,
                "the pictures in the account's grid folder by appid, the icon the shortcut's, recorded");
    // Removed from the copy in memory only. The file keeps the entry, which the second start
    // needs.
    remove_shortcut(root, appid);
    steam_check(write_binary_vdf(root) == shortcuts_fixture(), "the other shortcuts are byte for byte as they were");
    // Read from settings.json itself, not from the running App, so a record that was set but not
    // saved fails here.
    steam_check(steam_record_text(walk.settings_dir) == walk.record_line(appid),
                "launcher.steam saved at once: the account, the appid, the path");
    pump_two_frames(app);
    walk.picture("20d-System-steam-added.png");
}

// The record read at the next start, the shortcut following the launcher,
// then removed; an entry gone behind the launcher's back; a damaged file.
void walk_second_start(SteamWindowWalk& walk, uint32_t appid) {
    // The old App is gone before the count is cleared, so only lookups by the new one are counted.
    walk.app.reset();
    walk.lookups = 0;
    App& app = walk.start();
    SteamPanel& panel = walk.panel();
    steam_check(walk.record().appid != 0 && !panel.launcher_moved() && walk.lookups == 0,
                "the next start reads the record and does not look for Steam");

    const std::string old_exe = walk.exe;
    // The hook now reports another path while the record still holds the old one, which is the
    // difference launcher_moved() has to notice.
    walk.exe = path_join(walk.ui, "Moved/wqx-launcher");
    pump_three_frames(app);
    steam_check(panel.launcher_moved(), "the launcher moved: Update shortcut offered");
    walk.picture("20e-System-steam-moved.png");

    walk.steam_runs = true;
    // The backup, the number of entries and the recorded path together show that neither Steam's
    // file nor the record was touched.
    steam_check(!panel.update_shortcut() && read_text_file(walk.vdf_a + ".bak") == shortcuts_fixture() &&
                    shortcut_app_names(walk.vdf_a).size() == 3 && walk.record().exe == old_exe,
                "Update shortcut with Steam running: nothing changed");
    walk.steam_runs = false;
    // The appid is computed from the exe path as well as the name, so a moved launcher gets a new
    // one, and its pictures need new file names.
    const uint32_t moved_appid = steam_shortcut_appid(walk.exe, "Quillmoor");

    bool updated = panel.update_shortcut();
    VdfNode root;
    std::string error;
    // The count stays at three: the two other shortcuts and one for the game. An update that only
    // added an entry would give four.
    updated = updated && load_shortcuts(walk.vdf_a, root, error) && !find_shortcut(root, appid) &&
              find_shortcut(root, moved_appid) && shortcut_app_names(walk.vdf_a).size() == 3 &&
              !panel.launcher_moved() && steam_record_text(walk.settings_dir) == walk.record_line(moved_appid);
    steam_check(updated, "Update shortcut: the old entry replaced by one for the new path, in one write: " +
                             panel.message);
    steam_check(grid_pictures_text(walk.grid, moved_appid) == kAllPictures &&
                    grid_pictures_text(walk.grid, appid) == kNoPictures,
                "the pictures moved to the new appid");

    walk.steam_runs = true;
    steam_check(!panel.remove_from_steam() && walk.record().appid != 0, "Remove with Steam running: nothing changed");
    walk.steam_runs = false;
    // remove_from_steam runs first, and the file and the record are read only after it succeeded.
    // Empty text from steam_record_text means settings.json no longer has the record.
    const bool removed = panel.remove_from_steam() && read_text_file(walk.vdf_a) == shortcuts_fixture() &&
                         walk.record().appid == 0 && steam_record_text(walk.settings_dir).empty();
    steam_check(removed, "Remove: the file byte for byte as it was before Add, launcher.steam gone: " + panel.message);
    steam_check(grid_pictures_text(walk.grid, moved_appid) == kNoPictures &&
                    read_text_file(path_join(walk.grid, "12345p.png")) == kOtherPicture,
                "Remove: its pictures gone, another shortcut's left");
    pump_two_frames(app);
    walk.picture("20f-System-steam-removed.png");

    // The shortcut is added once more, so that there is a record to forget when its entry has
    // disappeared from the file.
    panel.look_for_steam();
    panel.select(0, 0);
    // The entry disappears behind the launcher's back, as when it is removed in Steam.
    const bool forgotten = panel.add_to_steam() && write_text_file(walk.vdf_a, shortcuts_fixture()) &&
                           panel.remove_from_steam() && contains(panel.message, "no longer") &&
                           read_text_file(walk.vdf_a) == shortcuts_fixture();
    steam_check(forgotten, "a shortcut already gone from Steam: forgotten, the file left alone");

    steam_check(write_text_file(walk.vdf_b, "garbage"), "a damaged shortcuts.vdf written");
    panel.look_for_steam();
    // The second account, whose shortcuts file was just damaged. The appid of 0 checked below
    // relies on the record having been cleared by the step before.
    panel.select(0, 1);
    const bool left_alone = !panel.add_to_steam() && contains(panel.message, "left as it is") &&
                            read_text_file(walk.vdf_b) == "garbage" && walk.record().appid == 0;
    steam_check(left_alone, "a damaged shortcuts file: not added, untouched: " + panel.message);
    panel.reset();
}

}  // namespace

// Sets up every path in walk, then runs the two starts in order, since the second begins from the
// files and the record the first left. The counters belong to the caller and stay in use for later
// Steam checks.
void self_test_steam_window(SDL_Window* window, const std::string& work, int32_t* checks, int32_t* failures) {
    use_steam_counters(checks, failures);
    SteamWindowWalk walk;
    walk.window = window;
    walk.screens = path_join(work, "screens");
    walk.ui = path_join(work, "steam-ui");
    walk.home = path_join(walk.ui, "home");
    walk.steam = path_join(walk.home, ".local/share/Steam");
    walk.vdf_a = shortcuts_vdf_path(walk.steam, "39734383");
    walk.vdf_b = shortcuts_vdf_path(walk.steam, "39734494");
    walk.grid = steam_grid_dir(walk.steam, "39734383");
    walk.exe = path_join(walk.ui, "Games/wqx-launcher");
    walk.settings_dir = SettingsDir{path_join(walk.ui, "settings"), 0, ""};
    // Files left by an earlier run would break the checks that expect no record and no second
    // shortcuts file. The screens folder lies outside this one and is kept.
    delete_tree(walk.ui);
    make_dirs(walk.screens);

    make_fixture_home(walk);
    walk.options = walkthrough_options(walk);
    // Computed while walk.exe is still the first path; walk_second_start changes it.
    const uint32_t appid = steam_shortcut_appid(walk.exe, "Quillmoor");
    walk_first_start(walk, appid);
    walk_second_start(walk, appid);

    // A home without Steam: the places looked in are named.
    walk.options.steam.lookup = [&walk] { return steam_lookup(path_join(walk.ui, "nowhere"), ""); };
    // A new App is needed, because the lookup hook was replaced in walk.options and an App gets
    // its options when it is built.
    App& app = walk.start();
    walk.panel().look_for_steam();
    pump_two_frames(app);
    steam_check(walk.panel().installs.empty() && contains(walk.panel().message, "not found"),
                "no Steam: said, with where the launcher looked");
    walk.picture("20g-System-steam-not-found.png");
    // Ends the App here, while the caller's window and everything in walk still exist.
    walk.app.reset();
}

}  // namespace ferrolin
