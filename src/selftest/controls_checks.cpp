// Bindings: their JSON forms, labels and defaults, how settings.json keeps
// changed bindings and player2, and the capture that records a new binding.
#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "data/input.h"
#include "data/json.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

using Names = std::vector<std::string>;

// The written document's "input" object, null when the file has none.
Json written_input(const std::string& path) {
    const Json doc = json_parse(read_text_file(path));
    const Json* input = doc.find("input");
    // The object is copied out because find points into doc, which is gone once this returns.
    return input ? *input : Json();
}

// A save whose failure fails the step's check; only a saved file is read back.
bool saved_or_failed(SettingsFile& file, std::string& error, const std::string& text) {
    // On success nothing is counted here, since the caller goes on to its own check. On failure
    // the caller skips that check, so the attempt is counted and failed here under the same text.
    if (file.save(&error)) return true;
    ++self_test_counters().checks;
    check_failed(text);
    return false;
}

SDL_Event key_event(bool down, SDL_Scancode scancode) {
    // All other fields stay zero, the key code and the repeat flag among them, so a capture can
    // name the key only from its scancode.
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.scancode = scancode;
    event.key.down = down;
    return event;
}

SDL_Event button_event(bool down, uint8_t button) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    event.gbutton.button = button;
    event.gbutton.down = down;
    return event;
}

SDL_Event axis_event(uint8_t axis, int16_t value) {
    SDL_Event event{};
    event.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    event.gaxis.axis = axis;
    event.gaxis.value = value;
    return event;
}

bool takes(InputCapture& capture, const Names& expected) {
    // Order counts as well as content: a chord taken as B, A does not match an expected A, B. When
    // take returns false, got is not compared at all.
    Names got;
    return capture.take(got) && got == expected;
}

bool takes_nothing(InputCapture& capture) {
    Names got;
    return !capture.take(got);
}

}  // namespace

void test_controls(const std::string& dir) {
    std::string error;

    // Accepted forms must come back exactly as written, so a player's file
    // is never respelled by a save.
    const char* const round_trips[] = {
        R"("F2")",
        R"("")",
        R"(["F2", "pad:guide"])",
        R"([["pad:guide", "pad:south"], "Tab"])",
        R"("Keypad Enter")",
        R"("pad:lefty-")",
    };
    for (const char* text : round_trips) {
        const Json parsed = json_parse(text);
        Triggers triggers;
        const bool accepted = parse_triggers(parsed, triggers, &error);
        // Parsed values are compared, not text, so spacing does not matter but shape does: a lone
        // "F2" that came back as ["F2"] would fail.
        check(accepted && triggers_to_json(triggers) == parsed,
              std::string("a binding round trip: ") + text + " " + error);
    }

    {
        Triggers triggers;
        // This form cannot join the round trips above because it does not come back as written: an
        // empty list goes in and an empty string comes out, both meaning no triggers.
        const bool accepted = parse_triggers(json_parse("[]"), triggers, &error);
        check(accepted && triggers.empty() && triggers_to_json(triggers) == Json(""), "[] is unbound, written \"\"");
    }

    // The outer list holds alternatives and an inner list holds one chord. The last two cases are
    // therefore about size: a single chord of five keys, then nine alternatives of one key each.
    const char* const refused[] = {
        "3",
        R"(["F2", 3])",
        R"("pad:nope")",
        R"("NotAKey")",
        "[[]]",
        R"([["F2", 1]])",
        R"([["A", "B", "C", "D", "E"]])",
        R"(["A", "B", "C", "D", "E", "F", "G", "H", "I"])",
    };
    for (const char* text : refused) {
        // Each refusal must say why itself, not show the message of the one before.
        error.clear();
        Triggers triggers;
        const bool accepted = parse_triggers(json_parse(text), triggers, &error);
        check(!accepted && !error.empty(), std::string("a bad binding is refused: ") + text);
    }

    // Alternatives are joined with "or" and the inputs of a chord with "+", and the "pad:" prefix
    // turns into the word Pad.
    check(binding_label({{"F2"}, {"pad:guide", "pad:south"}}) == "F2 or Pad Guide + Pad South", "binding_label");

    {
        const Json parsed = json_parse(R"(["Return", "Keypad Enter"])");
        Names names;
        const bool accepted = parse_names(parsed, false, names, &error);
        check(accepted && names.size() == 2 && names_to_json(names) == parsed, "key names: a list");
    }
    {
        Names names;
        // The same name is parsed twice with only the flag changed: false reads key names, true
        // gamepad names. In these lists a gamepad input has no "pad:" prefix, unlike in triggers,
        // where keys and buttons can mix.
        const bool as_key = parse_names(Json("south"), false, names, &error);
        const bool as_pad = parse_names(Json("south"), true, names, &error);
        check(!as_key && as_pad, "a gamepad name is not a key name");
    }

    // No file is loaded into this object, so the lookups below can only answer with built-in
    // values.
    const Settings defaults;
    const Triggers menu = {{"Escape"}, {"pad:back", "pad:start"}};
    check(keyboard_binding(defaults, "start") == Names{"Return", "Keypad Enter"} &&
              gamepad_binding(defaults, "up") == Names{"dpup", "lefty-"} &&
              hotkey_triggers(defaults, "fullscreen") == Triggers{{"F11"}} &&
              hotkey_triggers(defaults, "save_state") == Triggers{{"F5"}} &&
              hotkey_triggers(defaults, "load_state") == Triggers{{"F9"}} && hotkey_triggers(defaults, "menu") == menu,
          "the defaults");
    // The game looks these up by SDL's own names: any other spelling would
    // leave a button dead there.
    for (const PadButton& button : pad_buttons())
        for (const std::string& key : keyboard_binding(defaults, button.id))
            check(is_key_name(key), "a default key is an SDL scancode name: " + key);

    const std::string settings_dir = path_join(dir, "input");
    const std::string settings_path = path_join(settings_dir, "settings.json");
    Json doc;

    SettingsFile first;
    // save is given no path, so load has to come first to tell the object which folder it belongs
    // to.
    first.load(settings_dir);
    first.settings.input.keyboard["cross"] = {"X", "V"};
    first.settings.input.hotkeys["pause"] = {{"pad:guide", "pad:start"}};
    const bool first_saved = first.save(&error);
    check(first_saved, error);

    {
        doc = json_parse(read_text_file(settings_path));
        const Json* input = doc.find("input");
        // Equality with the whole object also rules out extra members, such as a default binding
        // or player2. The doubled brackets matter: [["pad:guide", "pad:start"]] is one chord,
        // while a single pair would mean either button alone.
        const Json expected =
            json_parse(R"({"keyboard": {"cross": ["X", "V"]}, "hotkeys": {"pause": [["pad:guide", "pad:start"]]}})");
        check(input && *input == expected, "only the changed bindings are written");
    }

    // A new object is used so that the values must come from the file and not from what first
    // still holds in memory.
    SettingsFile second;
    second.load(settings_dir);
    check(keyboard_binding(second.settings, "cross") == Names{"X", "V"} &&
              hotkey_triggers(second.settings, "pause") == Triggers{{"pad:guide", "pad:start"}} &&
              second.warnings.empty(),
          "the bindings read back");

    {
        const std::string text = "a reset removes the input object the launcher made";
        // Empty maps mean that every binding is back at its default. Nothing else was in the input
        // object, so it has to disappear whole and not stay behind as an empty one.
        second.settings.input.keyboard.clear();
        second.settings.input.hotkeys.clear();
        if (saved_or_failed(second, error, text)) {
            doc = json_parse(read_text_file(settings_path));
            check(!doc.find("input"), text);
        }
    }

    // One bad name, one good name and one unknown member share the object. Only "Nope" may warn,
    // and it must not take the valid "circle" down with it; "future" passes without a warning.
    write_fixture_file(settings_path,
                       R"({"schema": 1, "input": {"keyboard": {"cross": "Nope", "circle": "V"}, "future": 1}})");

    SettingsFile third;
    third.load(settings_dir);
    check(third.warnings.size() == 1 && keyboard_binding(third.settings, "cross") == Names{"X"} &&
              keyboard_binding(third.settings, "circle") == Names{"V"},
          "a bad key name: a warning and the default");

    {
        const std::string text = "unknown members of input are kept";
        // Changing a binding makes the save rewrite the input object that also holds "future",
        // which has to survive next to the new value.
        third.settings.input.keyboard["circle"] = {"B"};
        if (saved_or_failed(third, error, text)) {
            const Json input = written_input(settings_path);
            check(input.is_object() && input.find("future"), text);
        }
    }

    check(third.settings.input.player2 == "off", "input.player2: off by default");

    {
        const std::string text = "input.player2 is written";
        third.settings.input.player2 = "second";
        if (saved_or_failed(third, error, text)) {
            const Json input = written_input(settings_path);
            const Json* player2 = input.find("player2");
            check(player2 && *player2 == Json("second"), text);
        }
    }

    SettingsFile fourth;
    fourth.load(settings_dir);
    check(fourth.settings.input.player2 == "second" && fourth.warnings.empty(), "input.player2 reads back");

    {
        // Once the file has the member, "off" is a choice the player made
        // and stays visible there.
        const std::string text = "input.player2 set back to off stays in the file";
        fourth.settings.input.player2 = "off";
        if (saved_or_failed(fourth, error, text)) {
            const Json input = written_input(settings_path);
            const Json* player2 = input.find("player2");
            check(player2 && *player2 == Json("off"), text);
        }
    }

    write_fixture_file(settings_path, R"({"schema": 1, "input": {"player2": "third"}})");
    fourth.load(settings_dir);
    check(fourth.settings.input.player2 == "off" && fourth.warnings.size() == 1 &&
              fourth.warnings[0].find("input.player2") != std::string::npos,
          "a bad input.player2: a warning and off");

    write_fixture_file(settings_path, R"({"schema": 1})");
    // This object has already loaded files that had the member. Loading must forget that too, or
    // the save below would write "off" as it did for the earlier file.
    fourth.load(settings_dir);
    {
        const std::string text = "no input.player2 written for a file without one";
        if (saved_or_failed(fourth, error, text)) {
            doc = json_parse(read_text_file(settings_path));
            check(!doc.find("input"), text);
        }
    }

    InputCapture capture;
    // The number picks the kind of capture: 0 ends at the first key, 1 at the first gamepad input,
    // and 2 gathers keys or buttons into a chord until they are released.
    capture.start(0);
    capture.handle_event(button_event(true, SDL_GAMEPAD_BUTTON_SOUTH));
    check(capture.active, "a key capture ignores the gamepad");
    capture.handle_event(key_event(true, SDL_SCANCODE_V));
    check(takes(capture, {"V"}) && !capture.active, "a key capture: the first key");

    capture.start(1);
    // Stick axes run from -32768 to 32767, so -30000 is a nearly full push, and its sign becomes
    // the "-" of "lefty-". The trigger below moves only from 0 upwards, so its name carries no
    // sign.
    capture.handle_event(axis_event(SDL_GAMEPAD_AXIS_LEFTY, -30000));
    check(takes(capture, {"lefty-"}), "a gamepad capture: a stick direction");

    capture.start(1);
    capture.handle_event(axis_event(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 20000));
    check(takes(capture, {"righttrigger"}), "a gamepad capture: a trigger");

    capture.start(2);
    capture.handle_event(button_event(true, SDL_GAMEPAD_BUTTON_GUIDE));
    capture.handle_event(button_event(true, SDL_GAMEPAD_BUTTON_SOUTH));
    // With both buttons still down there is nothing to take yet, but pressed already lists them in
    // the order they went down.
    check(takes_nothing(capture) && capture.pressed == Names{"pad:guide", "pad:south"}, "a chord builds while held");
    // Letting go of one button must not shrink the chord: South is released first and is still
    // part of the result.
    capture.handle_event(button_event(false, SDL_GAMEPAD_BUTTON_SOUTH));
    capture.handle_event(button_event(false, SDL_GAMEPAD_BUTTON_GUIDE));
    check(takes(capture, {"pad:guide", "pad:south"}), "a chord: everything held, once released");

    capture.start(2);
    capture.handle_event(key_event(true, SDL_SCANCODE_F2));
    // The release is needed here, unlike in the key capture above, because until then F2 could
    // still be the start of a longer chord.
    capture.handle_event(key_event(false, SDL_SCANCODE_F2));
    check(takes(capture, {"F2"}), "a binding capture: one key");

    capture.start(2);
    // E goes down while the other four are held. It is left out without ending or spoiling the
    // capture, so the result is the first four in press order.
    const SDL_Scancode five[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E};
    for (SDL_Scancode code : five) capture.handle_event(key_event(true, code));
    for (SDL_Scancode code : five) capture.handle_event(key_event(false, code));
    check(takes(capture, {"A", "B", "C", "D"}), "a chord stops at the game's 4 inputs");

    capture.start(2);
    // The same press and release gave {"F2"} for another key, but here they must leave no result,
    // so Escape cannot be recorded through a capture even though it is a default trigger of the
    // menu hotkey.
    capture.handle_event(key_event(true, SDL_SCANCODE_ESCAPE));
    capture.handle_event(key_event(false, SDL_SCANCODE_ESCAPE));
    check(!capture.active && takes_nothing(capture), "Escape cancels");
}

}  // namespace ferrolin
