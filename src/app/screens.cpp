/*
 * Fills the settings model, saves it when it has changed, and turns captured input into bindings.
 * Events go to the capture first; the per-frame update then applies a finished capture, which
 * edits the settings and sets the dirty flag that both save functions check. The same update keeps
 * the GUI's gamepad navigation off while input is being captured, and after that until the pads
 * used for it are at rest.
 */
#include "app/screens.h"

#include <imgui.h>

#include <algorithm>

#include "app/widgets.h"

namespace ferrolin {

// The qualified name reaches the free function; unqualified, this method would call itself.
void SettingsScreens::draw_saved_note() const {
    if (show_notes) ferrolin::draw_saved_note();
}

void SettingsScreens::draw_restart_marker(float indent) const {
    if (show_notes) ferrolin::draw_restart_marker(indent);
}

void reset_settings_screens(SettingsScreens& screens, const SettingsDir& dir, const std::string& game_mods_dir,
                            const std::string& user_mods_dir, bool game_found) {
    screens.dir = dir;
    screens.game_found = game_found;
    screens.game_mods_dir = game_mods_dir;
    screens.user_mods_dir = user_mods_dir;
    screens.mods.clear();
    if (!dir.path.empty()) screens.file.load(dir.path);
    if (!game_mods_dir.empty()) screens.mods = scan_mods(game_mods_dir, false);
    if (!user_mods_dir.empty()) {
        // The game's mods are already listed, so a user mod with the same id is the one marked. It
        // stays in the list, and an error it already had is kept.
        for (ModInfo& mod : scan_mods(user_mods_dir, true)) {
            bool taken = std::any_of(screens.mods.begin(), screens.mods.end(),
                                     [&](const ModInfo& other) { return other.id == mod.id; });
            if (mod.error.empty() && taken) mod.error = "the game has a mod with this id";
            screens.mods.push_back(std::move(mod));
        }
    }
    screens.mod_page = screens.mods.empty() ? "" : screens.mods.front().id;
}

namespace {

void save(SettingsScreens& screens) {
    std::string error;
    if (screens.file.save(&error)) {
        screens.save_error.clear();
    } else {
        screens.save_error = error;
    }
    // Cleared even when saving fails: the error stays in save_error, and autosave does not try
    // again every frame but waits for the next change.
    screens.dirty = false;
}

bool can_save(const SettingsScreens& screens) {
    return screens.dirty && screens.file.state != 3 && !screens.dir.path.empty();
}

}  // namespace

void autosave_settings(SettingsScreens& screens) {
    // A field being typed in or a slider being dragged is never saved half-way.
    if (can_save(screens) && !ImGui::IsAnyItemActive()) save(screens);
}

// Unlike autosave, this writes even while a field or slider is active.
void save_settings_now(SettingsScreens& screens) {
    if (can_save(screens)) save(screens);
}

bool feed_input_capture(SettingsScreens& screens, const SDL_Event& event) {
    if (!screens.capture.active) return false;
    bool taken = screens.capture.handle_event(event);
    // Remembers that a pad fed the capture, so update_input_capture can wait for its release.
    if (taken && (event.type == SDL_EVENT_GAMEPAD_AXIS_MOTION || event.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN))
        screens.pad_used = true;
    return taken;
}

namespace {

// The size is tested before adding, so a limit of 7 lets the list grow to 8: with 7 chords the new
// one becomes the eighth, with 8 it is dropped. A chord already present is not repeated.
void append_chord(Triggers& triggers, const Chord& chord, size_t max_before) {
    if (std::find(triggers.begin(), triggers.end(), chord) == triggers.end() && triggers.size() <= max_before)
        triggers.push_back(chord);
}

void append_name(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

}  // namespace

void apply_input_capture(SettingsScreens& screens) {
    std::vector<std::string> result;
    if (!screens.capture.take(result) || result.empty()) return;
    Settings& s = screens.file.settings;
    switch (screens.capture_kind) {
    case 3: {
        auto mod = std::find_if(screens.mods.begin(), screens.mods.end(),
                                [&](const ModInfo& m) { return m.id == screens.capture_target; });
        // The mod or its option may no longer be in the list; returning here leaves the settings
        // unchanged and not dirty.
        if (mod == screens.mods.end()) return;
        const ModOption* option = find_option(*mod, screens.capture_option);
        if (!option) return;
        ModSettings mod_settings{&screens.file.doc};
        Triggers triggers = mod_settings.option_triggers(*mod, *option);
        append_chord(triggers, result, 7);
        mod_settings.set_option_value(*mod, *option, triggers_to_json(triggers));
        break;
    }
    case 2: {
        Triggers triggers = hotkey_triggers(s, screens.capture_target);
        // The settings file holds at most 8 chords per action.
        append_chord(triggers, result, 7);
        s.input.hotkeys[screens.capture_target] = triggers;
        break;
    }
    case 0:
    case 1: {
        bool keys = screens.capture_kind == 0;
        std::vector<std::string> names =
            keys ? keyboard_binding(s, screens.capture_target) : gamepad_binding(s, screens.capture_target);
        // A key or gamepad binding takes only the first captured name, as one more alternative;
        // kinds 2 and 3 store the whole result as a single chord.
        append_name(names, result.front());
        (keys ? s.input.keyboard : s.input.gamepad)[screens.capture_target] = names;
        break;
    }
    default: return;
    }
    screens.dirty = true;
}

namespace {

// True while a button is held or an axis is well off its rest position on a gamepad that is open.
// Sticks (axes 0 to 3) move both ways from zero, so -12000 counts and 8000 does not; triggers (4
// and 5) only go up from zero.
bool any_gamepad_busy() {
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    bool busy = false;
    for (int i = 0; ids && i < count && !busy; ++i) {
        SDL_Gamepad* pad = SDL_GetGamepadFromID(ids[i]);
        if (!pad) continue;
        for (int b = 0; b <= 25 && !busy; ++b) busy = SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(b));
        for (int a = 0; a <= 3 && !busy; ++a) {
            Sint16 v = SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(a));
            busy = v < -10000 || v > 10000;
        }
        for (int a = 4; a <= 5 && !busy; ++a) busy = SDL_GetGamepadAxis(pad, static_cast<SDL_GamepadAxis>(a)) > 10000;
    }
    SDL_free(ids);
    return busy;
}

void set_gamepad_navigation(bool on) {
    ImGuiIO& io = ImGui::GetIO();
    if (on) {
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    } else {
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    }
}

}  // namespace

// Applying comes first, so a capture that has just finished is stored in this frame. Without the
// wait for idle pads, the button just bound would still be down when navigation came back and
// could press something in the GUI.
void update_input_capture(SettingsScreens& screens) {
    apply_input_capture(screens);
    if (screens.pad_used) {
        if (screens.capture.active || any_gamepad_busy()) {
            set_gamepad_navigation(false);
            return;
        }
        screens.pad_used = false;
    }
    set_gamepad_navigation(!screens.capture.active);
}

}  // namespace ferrolin
