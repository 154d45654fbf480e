// The self-test's check areas, in the order the driver runs them. Each counts
// into the run's counters; an area with files keeps them in its own folder.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "data/mods.h"
#include "selftest/update_tools.h"
#include "update/apply.h"

namespace ferrolin {

class App;

void test_paths();
void test_json();
void test_lookup(const std::string& dir);
void test_settings_file(const std::string& dir);
void test_controls(const std::string& dir);
void test_mods(const std::string& dir);
// The first mod of the list with exactly this id, or null.
const ModInfo* find_mod_by_id(const std::vector<ModInfo>& mods, const std::string& id);
void test_disc(const std::string& dir);
void test_game(const std::string& dir);
// The real game's part of the game area: the game is a path or "beside" (the
// one the launcher's own lookup finds in its folder); WQX_SELFTEST_DISC, when
// not empty, adds a run of 300 frames.
void test_real_game(const std::string& dir, const std::string& game);
void test_release();
void test_update_settings(const std::string& dir);
void test_http(const std::string& dir);
// The self-update, counted into checks and failures; its sections follow, each
// in its own folder, with the tar the area chose.
void test_update(const std::string& dir, int32_t* checks, int32_t* failures);
void test_sha256(const std::string& dir);
void test_update_plan(const std::string& dir, const std::string& tar);
void test_update_appimage(const std::string& dir);
void test_update_folder(const std::string& dir, const std::string& tar);
// One check of a failed apply: nothing installed, the message holds expected,
// the install as before and no staging folder left.
void check_apply_changes_nothing(const std::string& install, const TreeSnapshot& before, const UpdatePlan& plan,
                                 const ApplyResult& result, const std::string& what, const std::string& expected);
// Steam's files without a window, counted into checks and failures: the
// shortcuts file in memory and on disk, accounts, Steam's folders in a made-up
// home, the record in settings.json, the pictures, the process list.
void self_test_steam(const std::string& dir, int32_t* checks, int32_t* failures);
void test_shortcuts_vdf();
void test_shortcuts_file(const std::string& dir);
void test_steam_find(const std::string& dir);
// The first-run window on an existing window: every page by keyboard and
// gamepad, a picture of each in screens.
void test_first_run_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& ui_dir,
                           const std::string& screens);
// The Play, Controls, Graphics and Disc pages with a checked disc and the
// stand-in game, in work/play; pictures in work/screens.
void test_play(SDL_Window* window, const std::string& work);
// The Mods page with the mods beside a game folder and two data mods, in
// work/modsui and work/modsui-game; pictures in work/screens.
void test_mods_screen(SDL_Window* window, const std::string& work);
// The update prompt and the System page's Updates section against the
// stand-in curl's release answers, in work/updates-ui and work/updates-files;
// pictures in work/screens.
void test_update_window(SDL_Window* window, const std::string& work);
// A whole self-update through the prompt to the relaunch, AppImage and
// release folder, in work/update-flow; pictures in work/screens.
void test_update_flow(SDL_Window* window, const std::string& work);
// The options of every App of the two update walkthroughs: release
// owner/game, version 0.4.1, no echo of the game's output, and the pages it
// would open in a browser added to opened instead. The stand-in curl answers
// the release check with the file reply from now on.
AppOptions start_update_walk(std::vector<std::string>* opened, const std::string& reply);
// Frames until the App's release check has ended, then three more.
void wait_for_update_check(App& app);
// The same on the Play page, where the prompt may open.
void wait_for_update_check_on_play(App& app);
// The System page's Steam section driven on the window against a made-up home,
// counted into checks and failures; its pictures go to work/screens.
void self_test_steam_window(SDL_Window* window, const std::string& work, int32_t* checks, int32_t* failures);

}  // namespace ferrolin
