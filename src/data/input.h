// The input-binding vocabulary shared with the game through settings.json:
// pad buttons, gamepad input names, hotkeys, binding texts and their JSON
// forms, and the capture of a new binding from SDL events.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/json.h"

namespace ferrolin {

using Chord = std::vector<std::string>;    // 1 to 4 inputs held together
using Triggers = std::vector<Chord>;       // any chord fires; empty = unbound

struct PadButton {
    std::string id;
    std::string label;
};

struct PadButtonDefaults {
    std::string id;
    std::vector<std::string> keys;
    std::vector<std::string> gamepad;
};

struct GamepadInputName {
    std::string name;
    std::string label;
};

struct HotkeyAction {
    std::string id;
    std::string label;
    std::string help;
};

const std::vector<PadButton>& pad_buttons();
const std::vector<PadButtonDefaults>& pad_button_defaults();
const std::vector<HotkeyAction>& hotkey_actions();
const std::vector<GamepadInputName>& gamepad_input_names();
// The name of each SDL gamepad button number 0..20.
const std::vector<std::string>& gamepad_button_names();
struct AxisNames {
    std::string negative;  // empty: the axis has no negative direction
    std::string positive;
};
// The names of each SDL gamepad axis's directions, by axis number 0..5.
const std::vector<AxisNames>& gamepad_axis_names();

std::vector<std::string> default_keyboard(const std::string& id);
std::vector<std::string> default_gamepad(const std::string& id);
Triggers default_hotkey(const std::string& id);

bool is_key_name(const std::string& name);
bool is_gamepad_input_name(const std::string& name);

std::string gamepad_input_label(const std::string& name);
std::string input_label(const std::string& input);
std::string binding_label(const Triggers& triggers);

Json names_to_json(const std::vector<std::string>& names);
bool parse_names(const Json& value, bool gamepad, std::vector<std::string>& names, std::string* error);
Json triggers_to_json(const Triggers& triggers);
bool check_input(const std::string& input, std::string* error);
bool parse_triggers(const Json& value, Triggers& triggers, std::string* error);

// Records a new binding: one key (mode 0), one gamepad input (mode 1) or a
// chord of keys and "pad:" inputs (mode 2).
class InputCapture {
public:
    bool active = false;
    bool done = false;
    int32_t mode = 0;
    std::vector<std::string> pressed;
    std::vector<std::string> held;
    std::vector<std::string> result;

    void start(int32_t mode);
    // True when the event was taken and must go nowhere else.
    bool handle_event(const SDL_Event& event);
    void press(const std::string& name);
    void release(const std::string& name);
    bool take(std::vector<std::string>& out);
};

}  // namespace ferrolin
