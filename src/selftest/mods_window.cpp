// The Mods page on the real window: the mods beside the game and the data mods
// of the settings folder in one list, a mod's key recorded through the prompt
// and saved without switching the mod on, a preset applied, and a picture of
// each kind of mod page, with nothing left in the status bar.
#include <SDL3/SDL.h>

#include <string>

#include "app/app.h"
#include "app/mods_page.h"
#include "data/json.h"
#include "data/mods.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// Drives a real App through its Mods page: manifests are written first, the App scans them as it
// starts, and each step then changes the model or settings and pumps frames before a picture or
// check. Results are read from the model, from settings.json on disk and from the status bar. The
// steps share one App, so a binding or preset set early is still there in the later pictures.
constexpr char kHdPack[] =
    "{\"schema\": 1, \"id\": \"hd_pack\", \"name\": \"HD pack\", \"version\": \"1.0\", \"kind\": \"data\",\n"
    "                  \"description\": \"A texture pack in the settings directory.\", \"textures\": {}}";
constexpr char kSecondPack[] =
    "{\"schema\": 1, \"id\": \"hd_pack_2\", \"name\": \"Second pack\", \"kind\": \"data\", \"textures\": {}}";

// The new page needs frames to be laid out and drawn before the picture is taken.
void show_mod(App& app, const std::string& screens, const char* id, const char* picture) {
    select_mod_page(app.screens, id);
    pump_three_frames(app);
    take_picture(app, screens, picture);
}

}  // namespace

void test_mods_screen(SDL_Window* window, const std::string& work) {
    const std::string screens = path_join(work, "screens");
    const std::string dir = path_join(work, "modsui");
    make_dirs(screens);
    const std::string game = make_game_dir_with_mods(path_join(work, "modsui-game"));
    // Both packs must be on disk before the App is made, because the check right after it already
    // expects them.
    write_mod_manifest(path_join(dir, "mods"), "hd_pack", kHdPack);
    write_mod_manifest(path_join(dir, "mods"), "hd_pack_2", kSecondPack);

    AppOptions options;
    options.game = game;
    App app(window, SDL_GetRenderer(window), SettingsDir{dir, 0, ""}, options);
    SettingsScreens& model = app.screens;
    // Nine is the game's seven manifests plus the two packs written above.
    check(model.mods.size() == 9 && model.game_mods_dir == path_join(path_dir(game), "mods") &&
              model.user_mods_dir == path_join(dir, "mods") && usable_data_mod_ids(model).size() == 2,
          "the launcher finds the mods beside the game and the data mods in the settings directory");

    app.page = Mods;
    show_mod(app, screens, "fast_forward", "10-Mods-fast_forward.png");

    begin_mod_key_capture(model, "fast_forward", "toggle");
    // A frame passes between opening the prompt and the key press, so the prompt is up when the
    // key arrives.
    pump_one_frame(app);
    press_key(window, app, SDL_SCANCODE_X);
    // Read back from the file rather than from memory, which proves that the binding was saved.
    const Json saved = json_parse(read_text_file(path_join(dir, "settings.json")));
    const Json* mods = saved.find("mods");
    const Json* mod = mods ? mods->find("fast_forward") : nullptr;
    const Json* toggle = mod ? mod->find("toggle") : nullptr;
    // A found toggle implies a found mod, so mod needs no test of its own.
    check(toggle && *toggle == Json("X") && !mod->find("enabled"),
          "a mod's binding through the prompt is saved (and the mod stays off)");
    pump_two_frames(app);
    take_picture(app, screens, "11-Mods-binding-conflict.png");

    show_mod(app, screens, "every_type", "12-Mods-every-type.png");
    show_mod(app, screens, "broken", "13-Mods-broken.png");
    show_mod(app, screens, "presets", "14-Mods-presets.png");

    // Works directly on the App's document, without going through the page's controls.
    ModSettings settings{&app.settings->doc};
    for (const ModInfo& info : model.mods)
        if (info.id == "presets" && info.presets.size() == 2) settings.apply_preset(info, info.presets[1]);
    pump_three_frames(app);
    take_picture(app, screens, "15-Mods-presets-typed.png");

    show_mod(app, screens, "hd_pack_2", "16-Mods-data.png");
    // Read after the last page, so it also covers what the earlier steps left showing.
    const std::string status = app.status_text();
    check(status.empty(), "no error in the status bar: " + status);
}

}  // namespace ferrolin
