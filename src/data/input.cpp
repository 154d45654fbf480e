/*
 * Holds the fixed tables of pad buttons, hotkeys and gamepad inputs, and moves bindings between
 * three forms: lists of names, JSON values and text for the player. The parsers check names
 * against SDL's key names or the gamepad table before they accept them. InputCapture records a new
 * binding: start arms it, handle_event translates SDL events into press and release calls, and
 * take hands over the finished result once. The number-indexed tables must keep SDL's button and
 * axis order, because events are translated by position.
 */
#include "data/input.h"

#include <algorithm>

namespace ferrolin {

const std::vector<PadButton>& pad_buttons() {
    static const std::vector<PadButton> rows = {
        {"up", "Up"},         {"down", "Down"},         {"left", "Left"},         {"right", "Right"},
        {"cross", "Cross"},   {"circle", "Circle"},     {"square", "Square"},     {"triangle", "Triangle"},
        {"start", "Start"},   {"select", "Select"},     {"l1", "L1"},             {"r1", "R1"},
        {"l2", "L2"},         {"r2", "R2"},
    };
    return rows;
}

// The ids are the ones in pad_buttons, and default_keyboard and default_gamepad look rows up by
// them. The gamepad column must use names from gamepad_input_names. The names in one cell are
// alternatives, so "up" answers to the D-pad as well as the left stick.
const std::vector<PadButtonDefaults>& pad_button_defaults() {
    static const std::vector<PadButtonDefaults> rows = {
        {"up", {"Up"}, {"dpup", "lefty-"}},
        {"down", {"Down"}, {"dpdown", "lefty+"}},
        {"left", {"Left"}, {"dpleft", "leftx-"}},
        {"right", {"Right"}, {"dpright", "leftx+"}},
        {"cross", {"X"}, {"south"}},
        {"circle", {"C"}, {"east"}},
        {"square", {"Z"}, {"west"}},
        {"triangle", {"S"}, {"north"}},
        {"start", {"Return", "Keypad Enter"}, {"start"}},
        {"select", {"Backspace", "Right Shift"}, {"back"}},
        {"l1", {"Q"}, {"leftshoulder"}},
        {"r1", {"E"}, {"rightshoulder"}},
        {"l2", {"1"}, {"lefttrigger"}},
        {"r2", {"3"}, {"righttrigger"}},
    };
    return rows;
}

const std::vector<HotkeyAction>& hotkey_actions() {
    static const std::vector<HotkeyAction> rows = {
        {"pause", "Pause", "Stops and resumes the game"},
        {"fullscreen", "Fullscreen", "Switches between the window and the full screen"},
        {"save_state", "Save state", "Saves the whole game to the quick slot (quick.state beside the settings file)"},
        {"load_state", "Load state", "Goes on from the quick slot (saved by this same build of the game)"},
        {"menu", "Menu", "Opens the in-game menu (the game pauses); again returns to the game"},
    };
    return rows;
}

// The first 21 rows stand in the order of SDL's gamepad button numbers, since gamepad_button_names
// copies them by index: button 9 is "leftshoulder". A row inserted or moved among them would give
// later buttons the wrong names. Triggers and stick directions follow and are found by name.
const std::vector<GamepadInputName>& gamepad_input_names() {
    static const std::vector<GamepadInputName> rows = {
        {"south", "South"},
        {"east", "East"},
        {"west", "West"},
        {"north", "North"},
        {"back", "Back"},
        {"guide", "Guide"},
        {"start", "Start"},
        {"leftstick", "Left stick click"},
        {"rightstick", "Right stick click"},
        {"leftshoulder", "Left shoulder"},
        {"rightshoulder", "Right shoulder"},
        {"dpup", "D-pad up"},
        {"dpdown", "D-pad down"},
        {"dpleft", "D-pad left"},
        {"dpright", "D-pad right"},
        {"misc1", "Misc"},
        {"paddle1", "Paddle 1"},
        {"paddle2", "Paddle 2"},
        {"paddle3", "Paddle 3"},
        {"paddle4", "Paddle 4"},
        {"touchpad", "Touchpad"},
        {"lefttrigger", "Left trigger"},
        {"righttrigger", "Right trigger"},
        {"leftx-", "Left stick left"},
        {"leftx+", "Left stick right"},
        {"lefty-", "Left stick up"},
        {"lefty+", "Left stick down"},
        {"rightx-", "Right stick left"},
        {"rightx+", "Right stick right"},
        {"righty-", "Right stick up"},
        {"righty+", "Right stick down"},
    };
    return rows;
}

const std::vector<std::string>& gamepad_button_names() {
    // Built once, on the first call, from the leading rows of gamepad_input_names. The bound 20 is
    // the last button number and matches the check in handle_event.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (size_t i = 0; i <= 20; ++i) n.push_back(gamepad_input_names()[i].name);
        return n;
    }();
    return names;
}

// Rows follow SDL's axis numbers: left x, left y, right x, right y, then the two triggers. A
// trigger rests at zero and moves one way, so its negative name is empty and handle_event skips
// that side.
const std::vector<AxisNames>& gamepad_axis_names() {
    static const std::vector<AxisNames> rows = {
        {"leftx-", "leftx+"}, {"lefty-", "lefty+"}, {"rightx-", "rightx+"},
        {"righty-", "righty+"}, {"", "lefttrigger"}, {"", "righttrigger"},
    };
    return rows;
}

namespace {

// The pointer leads into a static table and stays valid for the life of the program. An unknown id
// gives null, which the callers turn into an empty list.
const PadButtonDefaults* find_defaults(const std::string& id) {
    for (const PadButtonDefaults& row : pad_button_defaults())
        if (row.id == id) return &row;
    return nullptr;
}

// SDL's lookup sets its error text on failure; keep what was there, so a
// check never overwrites an error someone is about to report.
SDL_Scancode scancode_from_name(const std::string& name) {
    // A copy is needed because SDL_GetError returns SDL's own buffer, which a failed lookup
    // overwrites.
    std::string pending = SDL_GetError();
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) SDL_SetError("%s", pending.c_str());
    return code;
}

// The bare text "pad:" counts as a gamepad input with an empty name, which check_input then
// refuses because no table row has that name.
bool starts_with_pad(const std::string& input) { return input.size() >= 4 && input.compare(0, 4, "pad:") == 0; }

std::string quoted(const char* what, const std::string& text) { return std::string(what) + " \"" + text + "\""; }

// Callers that don't want the reason may pass a null error.
void set(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

std::vector<std::string> default_keyboard(const std::string& id) {
    const PadButtonDefaults* row = find_defaults(id);
    return row ? row->keys : std::vector<std::string>{};
}

std::vector<std::string> default_gamepad(const std::string& id) {
    const PadButtonDefaults* row = find_defaults(id);
    return row ? row->gamepad : std::vector<std::string>{};
}

// The outer list holds alternatives and the inner one inputs held together. The menu therefore
// opens on Escape alone, or on back and start pressed at the same time. An unknown id gives an
// unbound action.
Triggers default_hotkey(const std::string& id) {
    if (id == "pause") return {{"P"}};
    if (id == "fullscreen") return {{"F11"}};
    if (id == "save_state") return {{"F5"}};
    if (id == "load_state") return {{"F9"}};
    if (id == "menu") return {{"Escape"}, {"pad:back", "pad:start"}};
    return {};
}

// The empty name is turned away before SDL is asked.
bool is_key_name(const std::string& name) { return !name.empty() && scancode_from_name(name) != SDL_SCANCODE_UNKNOWN; }

bool is_gamepad_input_name(const std::string& name) {
    for (const GamepadInputName& row : gamepad_input_names())
        if (row.name == name) return true;
    return false;
}

// A name that isn't in the table is shown as written, so a label can be made for unchecked input
// too.
std::string gamepad_input_label(const std::string& name) {
    for (const GamepadInputName& row : gamepad_input_names())
        if (row.name == name) return "Pad " + row.label;
    return "Pad " + name;
}

std::string input_label(const std::string& input) {
    return starts_with_pad(input) ? gamepad_input_label(input.substr(4)) : input;
}

// Chords are joined with "or" and the inputs inside one with "+". The default for "menu" reads
// "Escape or Pad Back + Pad Start".
std::string binding_label(const Triggers& triggers) {
    if (triggers.empty()) return "unbound";
    std::string label;
    for (size_t c = 0; c < triggers.size(); ++c) {
        if (c) label += " or ";
        for (size_t i = 0; i < triggers[c].size(); ++i) {
            if (i) label += " + ";
            label += input_label(triggers[c][i]);
        }
    }
    return label;
}

// Picks the shortest form: an empty string for no names, a bare string for one, a list for more.
// parse_names reads all three back.
Json names_to_json(const std::vector<std::string>& names) {
    if (names.empty()) return Json("");
    if (names.size() == 1) return Json(names[0]);
    Json list = Json::array();
    for (const std::string& n : names) list.push(Json(n));
    return list;
}

// Fills names from a string or a list, stopping at the first bad element. On failure names keeps
// the elements accepted before it, so callers must go by the return value. An empty string alone
// means no binding, but inside a list it is refused as an unknown name. On success error is left
// as it was.
bool parse_names(const Json& value, bool gamepad, std::vector<std::string>& names, std::string* error) {
    names.clear();
    const char* kind_error = "expected a name or a list of names";
    std::vector<const Json*> elements;
    if (value.is_string()) {
        if (value.text.empty()) return true;
        // Pointing at the value itself lets a lone string and a list share the loop below without
        // copying.
        elements.push_back(&value);
    } else if (value.is_array()) {
        for (const Json& item : value.items) elements.push_back(&item);
    } else {
        set(error, kind_error);
        return false;
    }
    for (const Json* element : elements) {
        if (!element->is_string()) {
            set(error, kind_error);
            return false;
        }
        const std::string& name = element->text;
        if (gamepad) {
            if (!is_gamepad_input_name(name)) {
                set(error, quoted("unknown gamepad input", name));
                return false;
            }
            names.push_back(name);
        } else {
            if (!is_key_name(name)) {
                set(error, quoted("unknown key", name));
                return false;
            }
            // Kept as written: SDL takes key names in any case, so "return" is
            // valid as it stands and the player's file is not respelled.
            names.push_back(name);
        }
    }
    return true;
}

// A single chord of several inputs must stay nested, because a flat list means alternatives. Back
// and start together become [["pad:back", "pad:start"]], while ["pad:back", "pad:start"] would
// fire on either one.
Json triggers_to_json(const Triggers& triggers) {
    if (triggers.empty()) return Json("");
    if (triggers.size() == 1 && triggers[0].size() == 1) return Json(triggers[0][0]);
    Json list = Json::array();
    for (const Chord& chord : triggers) {
        if (chord.size() == 1) {
            list.push(Json(chord[0]));
        } else {
            Json inputs = Json::array();
            for (const std::string& input : chord) inputs.push(Json(input));
            list.push(std::move(inputs));
        }
    }
    return list;
}

// One place decides by the "pad:" prefix whether a text is looked up as a gamepad input or as a
// key name.
bool check_input(const std::string& input, std::string* error) {
    bool ok = starts_with_pad(input) ? is_gamepad_input_name(input.substr(4)) : is_key_name(input);
    if (!ok) set(error, quoted("unknown input", input));
    return ok;
}

namespace {

bool checked_chord(const Chord& chord, std::string* error) {
    for (const std::string& input : chord)
        if (!check_input(input, error)) return false;
    return true;
}

}  // namespace

// The reverse of triggers_to_json. A string is one trigger with one input, and each list element
// is either such a string or a nested chord. As in parse_names, a failure can leave the triggers
// read so far in the output.
bool parse_triggers(const Json& value, Triggers& triggers, std::string* error) {
    triggers.clear();
    if (value.is_string()) {
        if (value.text.empty()) return true;
        Chord chord{value.text};
        if (!checked_chord(chord, error)) return false;
        triggers.push_back(std::move(chord));
        return true;
    }
    if (!value.is_array()) {
        set(error, "expected an input, a chord or a list of them");
        return false;
    }
    if (value.items.size() > 8) {
        set(error, "at most 8 triggers");
        return false;
    }
    // The limit of four inputs to a chord is the same one InputCapture::press keeps, so a captured
    // chord can be written and read back. An empty nested list is refused, so no stored chord is
    // without inputs.
    for (const Json& element : value.items) {
        Chord chord;
        if (element.is_string()) {
            chord.push_back(element.text);
        } else if (element.is_array() && !element.items.empty() && element.items.size() <= 4) {
            for (const Json& input : element.items) {
                if (!input.is_string()) {
                    set(error, "a chord is a list of inputs");
                    return false;
                }
                chord.push_back(input.text);
            }
        } else {
            set(error, "expected an input or a chord (a list of 1 to 4 inputs)");
            return false;
        }
        if (!checked_chord(chord, error)) return false;
        triggers.push_back(std::move(chord));
    }
    return true;
}

// ---- capture ----

void InputCapture::start(int32_t mode_) {
    // Clears what an earlier capture left behind, including a result that was not taken.
    active = true;
    done = false;
    mode = mode_;
    pressed.clear();
    held.clear();
    result.clear();
}

namespace {

bool contains(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

// While a capture runs, key, gamepad button and gamepad axis events are swallowed even when the
// mode has no use for them, so they don't act elsewhere. Other events return false and go on as
// usual.
bool InputCapture::handle_event(const SDL_Event& event) {
    if (!active) return false;
    switch (event.type) {
    case SDL_EVENT_KEY_DOWN:
    case SDL_EVENT_KEY_UP: {
        // Auto-repeat of a held key adds nothing but must still be swallowed.
        if (event.key.repeat) return true;
        // Escape before any other input cancels, in every mode, since this test precedes the mode
        // check. The capture ends on the key's release, so that the release is swallowed as well,
        // and done stays false. Once a chord has begun, Escape is recorded like another key.
        if (event.key.scancode == SDL_SCANCODE_ESCAPE && pressed.empty()) {
            if (!event.key.down) active = false;
            return true;
        }
        if (mode == 1) return true;
        // Out of range, SDL would set its error text; such a key has no name anyway.
        if (event.key.scancode >= SDL_SCANCODE_COUNT) return true;
        const char* name = SDL_GetScancodeName(event.key.scancode);
        if (!name || !*name) return true;
        if (event.key.down) {
            press(name);
        } else {
            release(name);
        }
        return true;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: {
        if (mode == 0) return true;
        // Keeps the index within the 21 names of gamepad_button_names.
        if (event.gbutton.button > 20) return true;
        std::string name = gamepad_button_names()[event.gbutton.button];
        // The prefix is needed only where keys and gamepad inputs share one list, and it is the
        // one check_input expects.
        if (mode == 2) name = "pad:" + name;
        if (event.gbutton.down) {
            press(name);
        } else {
            release(name);
        }
        return true;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
        if (mode == 0 || event.gaxis.axis > 5) return true;
        const AxisNames& axis = gamepad_axis_names()[event.gaxis.axis];
        const std::string prefix = mode == 2 ? "pad:" : "";
        const int value = event.gaxis.value;
        // Pressing and releasing use different thresholds, so a stick trembling near one of them
        // doesn't flicker. On the positive side 20000 presses, 12000 changes nothing and 8000
        // releases. The negative side goes first, so a stick thrown straight across releases one
        // direction before it presses the other.
        if (!axis.negative.empty()) {
            if (value < -16384) {
                press(prefix + axis.negative);
            } else if (value >= -8191) {
                release(prefix + axis.negative);
            }
        }
        // The first press may have ended a one-input capture.
        if (!active) return true;
        if (value > 16384) {
            press(prefix + axis.positive);
        } else if (value <= 8191) {
            release(prefix + axis.positive);
        }
        return true;
    }
    default: return false;
    }
}

void InputCapture::press(const std::string& name) {
    // A chord takes at most four different inputs. A fifth is dropped before it reaches held, so
    // its later release can't affect the capture. An input already in pressed may go down again.
    if (!contains(pressed, name) && pressed.size() >= 4) return;
    // held is what is down right now, while pressed gathers what has taken part, in the order of
    // first press. A chord's result comes from pressed.
    if (!contains(held, name)) held.push_back(name);
    if (!contains(pressed, name)) pressed.push_back(name);
    // Modes 0 and 1 need one input and finish on the press, without waiting for the release.
    if (mode == 0 || mode == 1) {
        result = {name};
        active = false;
        done = true;
    }
}

void InputCapture::release(const std::string& name) {
    auto it = std::find(held.begin(), held.end(), name);
    // An input that was down before the capture started, or was dropped as the fifth, isn't in
    // held, and its release is ignored.
    if (it == held.end()) return;
    held.erase(it);
    // A chord is finished when the last held input goes up. Pressing Left Ctrl, then S, and
    // letting both go gives Left Ctrl and S, whichever was released first.
    if (held.empty() && !pressed.empty()) {
        result = pressed;
        active = false;
        done = true;
    }
}

// Delivers a result once: done is cleared here, so a second call returns false and leaves out
// alone until another capture finishes. A cancelled capture delivers nothing.
bool InputCapture::take(std::vector<std::string>& out) {
    if (!done) return false;
    done = false;
    out = result;
    return true;
}

}  // namespace ferrolin
