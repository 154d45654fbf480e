/*
 * Checks how input bindings are named, validated, read from JSON and written back, and how a new
 * binding is captured from live events. The binding tests start from fixed tables and defaults,
 * then feed JSON through parse_triggers and parse_names and compare the result, the error text and
 * what was kept on failure. The capture tests drive an InputCapture as a small state machine:
 * start with a mode, pass events to handle_event, then collect the result with take. Mode 0
 * records a key, mode 1 a gamepad input, and mode 2 a chord that may mix both.
 */
#include "data/input.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace ferrolin {
namespace {

// Fails the test if the text is not valid JSON, so that a rejection seen in the tables below comes
// from the binding parsers and not from a typing slip in the JSON.
Json parse(const char* text) {
    std::string error;
    Json v = json_parse(text, &error);
    EXPECT_EQ(error, "") << text;
    return v;
}

TEST(Bindings, Tables) {
    ASSERT_EQ(pad_buttons().size(), 14u);
    ASSERT_EQ(pad_button_defaults().size(), 14u);
    ASSERT_EQ(gamepad_input_names().size(), 31u);
    ASSERT_EQ(hotkey_actions().size(), 5u);
    EXPECT_EQ(pad_buttons()[4].id, "cross");
    EXPECT_EQ(pad_buttons()[13].label, "R2");
    EXPECT_EQ(hotkey_actions()[2].label, "Save state");
    EXPECT_EQ(gamepad_button_names().size(), 21u);
    EXPECT_EQ(gamepad_button_names()[20], "touchpad");
    EXPECT_EQ(gamepad_axis_names()[1].negative, "lefty-");
    // A trigger moves one way only, so its negative name is empty, while a stick axis has a name
    // for each direction.
    EXPECT_EQ(gamepad_axis_names()[5].negative, "");
    // The button and axis numbers are SDL's.
    EXPECT_EQ(gamepad_button_names()[SDL_GAMEPAD_BUTTON_DPAD_RIGHT], "dpright");
    EXPECT_EQ(gamepad_button_names()[SDL_GAMEPAD_BUTTON_MISC1], "misc1");
    EXPECT_EQ(gamepad_axis_names()[SDL_GAMEPAD_AXIS_RIGHT_TRIGGER].positive, "righttrigger");
    // The two tables are kept in the same order, so an index into one is good for the other.
    for (size_t i = 0; i < pad_buttons().size(); ++i) EXPECT_EQ(pad_buttons()[i].id, pad_button_defaults()[i].id);
}

TEST(Bindings, DefaultsAreValid) {
    // The built-in defaults have to pass the same checks as names read from JSON; a default that
    // failed them could be written out and then be refused when read back.
    for (const PadButtonDefaults& row : pad_button_defaults()) {
        for (const std::string& key : row.keys) EXPECT_TRUE(is_key_name(key)) << key;
        for (const std::string& pad : row.gamepad) EXPECT_TRUE(is_gamepad_input_name(pad)) << pad;
    }
    for (const HotkeyAction& action : hotkey_actions())
        for (const Chord& chord : default_hotkey(action.id))
            for (const std::string& input : chord) EXPECT_TRUE(check_input(input, nullptr)) << input;
    EXPECT_EQ(default_keyboard("start"), (std::vector<std::string>{"Return", "Keypad Enter"}));
    EXPECT_EQ(default_gamepad("up"), (std::vector<std::string>{"dpup", "lefty-"}));
    EXPECT_TRUE(default_keyboard("nope").empty());
    EXPECT_TRUE(default_hotkey("nope").empty());
    // The outer list holds alternatives and each inner list holds inputs pressed together: Escape
    // alone, or Back and Start at once.
    EXPECT_EQ(default_hotkey("menu"), (Triggers{{"Escape"}, {"pad:back", "pad:start"}}));
}

TEST(Bindings, Labels) {
    EXPECT_EQ(binding_label({}), "unbound");
    // Alternatives are joined by "or" and the inputs of one chord by "+".
    EXPECT_EQ(binding_label({{"F2"}, {"pad:guide", "pad:south"}}), "F2 or Pad Guide + Pad South");
    EXPECT_EQ(input_label("Return"), "Return");
    EXPECT_EQ(input_label("pad:lefty-"), "Pad Left stick up");
    // The "pad:" prefix alone decides that an input is a gamepad one. An unknown name after it is
    // shown as it stands, and "pad" without the colon is treated as a key name.
    EXPECT_EQ(input_label("pad:"), "Pad ");
    EXPECT_EQ(input_label("pad:nope"), "Pad nope");
    EXPECT_EQ(input_label("pad"), "pad");
    EXPECT_EQ(gamepad_input_label("south"), "Pad South");
}

// A plain string is one trigger, a list holds alternatives, and a list inside it is a chord. The
// limit of 8 triggers is checked before the entries: nine entries with a bad last one report the
// count, not the unknown name, and keep nothing. A bad input drops its whole chord but leaves the
// earlier triggers, so ["Tab", ["F2", "pad:x"]] keeps just Tab.
TEST(Bindings, ParseTriggers) {
    struct Case {
        const char* json;
        bool ok;
        Triggers triggers;  // what was accepted
        const char* error;
    } cases[] = {
        {"\"\"", true, {}, ""},
        {"[]", true, {}, ""},
        {"\"F2\"", true, {{"F2"}}, ""},
        {"[\"F2\", \"pad:guide\"]", true, {{"F2"}, {"pad:guide"}}, ""},
        {"[[\"pad:guide\", \"pad:south\"], \"Tab\"]", true, {{"pad:guide", "pad:south"}, {"Tab"}}, ""},
        {"\"pad:lefty-\"", true, {{"pad:lefty-"}}, ""},
        {"\"Keypad Enter\"", true, {{"Keypad Enter"}}, ""},
        {"[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\"]", true,
         {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}, {"H"}}, ""},
        {"[\"F2\", \"F2\"]", true, {{"F2"}, {"F2"}}, ""},
        {"[\"F2\", 3]", false, {{"F2"}}, "expected an input or a chord (a list of 1 to 4 inputs)"},
        {"[[]]", false, {}, "expected an input or a chord (a list of 1 to 4 inputs)"},
        {"[[\"A\", \"B\", \"C\", \"D\", \"E\"]]", false, {}, "expected an input or a chord (a list of 1 to 4 inputs)"},
        {"[{}]", false, {}, "expected an input or a chord (a list of 1 to 4 inputs)"},
        {"3", false, {}, "expected an input, a chord or a list of them"},
        {"null", false, {}, "expected an input, a chord or a list of them"},
        {"{}", false, {}, "expected an input, a chord or a list of them"},
        {"\"pad:nope\"", false, {}, "unknown input \"pad:nope\""},
        {"\"NotAKey\"", false, {}, "unknown input \"NotAKey\""},
        {"[\"\"]", false, {}, "unknown input \"\""},
        {"\"pad:\"", false, {}, "unknown input \"pad:\""},
        {"[[\"F2\", 1]]", false, {}, "a chord is a list of inputs"},
        {"[\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"NotAKey\"]", false, {}, "at most 8 triggers"},
        {"[\"Tab\", [\"F2\", \"pad:x\"]]", false, {{"Tab"}}, "unknown input \"pad:x\""},
    };
    for (const Case& c : cases) {
        // The stale entry shows that the output is cleared first, even when parsing fails before
        // anything is accepted.
        Triggers t{{"stale"}};
        std::string error;
        EXPECT_EQ(parse_triggers(parse(c.json), t, &error), c.ok) << c.json;
        EXPECT_EQ(t, c.triggers) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

// With gamepad set, names are written bare, so "south" is accepted and "pad:south" is not. An
// empty string on its own means no binding, but inside a list it is an unknown name. As with
// triggers, the names accepted before a failure stay in the output.
TEST(Bindings, ParseNames) {
    struct Case {
        const char* json;
        bool gamepad, ok;
        std::vector<std::string> names;
        const char* error;
    } cases[] = {
        {"[\"Return\", \"Keypad Enter\"]", false, true, {"Return", "Keypad Enter"}, ""},
        {"\"Nope\"", false, false, {}, "unknown key \"Nope\""},
        {"\"\"", false, true, {}, ""},
        {"[]", false, true, {}, ""},
        {"3", false, false, {}, "expected a name or a list of names"},
        {"[\"X\", 3]", false, false, {"X"}, "expected a name or a list of names"},
        {"[\"X\", \"\"]", false, false, {"X"}, "unknown key \"\""},
        {"\"south\"", true, true, {"south"}, ""},
        {"\"pad:south\"", true, false, {}, "unknown gamepad input \"pad:south\""},
        {"[\"dpup\", \"lefty-\"]", true, true, {"dpup", "lefty-"}, ""},
        {"\"South\"", true, false, {}, "unknown gamepad input \"South\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names{"stale"};
        std::string error;
        EXPECT_EQ(parse_names(parse(c.json), c.gamepad, names, &error), c.ok) << c.json;
        EXPECT_EQ(names, c.names) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
    }
}

// SDL finds key names in any case, so a name typed in another case is valid
// and stays as written: what is read is what gets written back.
TEST(Bindings, KeysAreKeptAsWritten) {
    std::vector<std::string> names;
    // The error pointer may be null when the caller does not want the text.
    ASSERT_TRUE(parse_names(parse("[\"return\", \"KEYPAD ENTER\"]"), false, names, nullptr));
    EXPECT_EQ(names, (std::vector<std::string>{"return", "KEYPAD ENTER"}));
    EXPECT_EQ(names_to_json(names).dump(), "[\"return\", \"KEYPAD ENTER\"]\n");
    Triggers t;
    ASSERT_TRUE(parse_triggers(parse("[[\"left ctrl\", \"pad:south\"], \"f2\"]"), t, nullptr));
    EXPECT_EQ(t, (Triggers{{"left ctrl", "pad:south"}, {"f2"}}));
    Triggers back;
    ASSERT_TRUE(parse_triggers(triggers_to_json(t), back, nullptr));
    EXPECT_EQ(back, t);
    // Gamepad names are the table's own, case included.
    EXPECT_FALSE(check_input("pad:South", nullptr));
}

TEST(Bindings, ChecksKeepSdlErrorText) {
    // Looking up an unknown key name in SDL sets SDL's error text. The checks must put back what
    // was there, or a caller about to report an earlier SDL failure would show the wrong message.
    SDL_SetError("the error being reported");
    EXPECT_FALSE(is_key_name("NotAKey"));
    EXPECT_FALSE(is_key_name(""));
    EXPECT_FALSE(check_input("AlsoNot", nullptr));
    std::vector<std::string> names;
    EXPECT_FALSE(parse_names(Json("Nope"), false, names, nullptr));
    Triggers t;
    EXPECT_FALSE(parse_triggers(Json("Nope"), t, nullptr));
    EXPECT_STREQ(SDL_GetError(), "the error being reported");
}

TEST(Bindings, JsonFormsRoundTrip) {
    // Each value gets the shortest form that reads back the same: an empty string for unbound, a
    // bare string for one single-input trigger, and a list otherwise.
    EXPECT_EQ(triggers_to_json({}), Json(""));
    EXPECT_EQ(triggers_to_json({{"F2"}}), Json("F2"));
    EXPECT_EQ(triggers_to_json({{"F2"}, {"Tab"}}).dump(), "[\"F2\", \"Tab\"]\n");
    // A lone chord keeps its outer list. Written flat as ["pad:back", "pad:start"], it would read
    // back as two separate triggers.
    EXPECT_EQ(triggers_to_json({{"pad:back", "pad:start"}}).dump(), "[\n  [\"pad:back\", \"pad:start\"]\n]\n");
    EXPECT_EQ(triggers_to_json(default_hotkey("menu")).dump(),
              "[\n  \"Escape\",\n  [\"pad:back\", \"pad:start\"]\n]\n");
    EXPECT_EQ(names_to_json({}), Json(""));
    EXPECT_EQ(names_to_json({"X"}), Json("X"));
    EXPECT_EQ(names_to_json({"X", "V"}).dump(), "[\"X\", \"V\"]\n");

    // The samples run from unbound up to both limits, a chord of four inputs and a list of eight
    // triggers.
    const Triggers samples[] = {{},
                                {{"F2"}},
                                {{"pad:guide", "pad:south"}},
                                {{"Escape"}, {"pad:back", "pad:start"}, {"A", "B", "C", "D"}},
                                {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}, {"F"}, {"G"}, {"H"}}};
    for (const Triggers& t : samples) {
        Triggers back;
        std::string error;
        ASSERT_TRUE(parse_triggers(triggers_to_json(t), back, &error)) << error;
        EXPECT_EQ(back, t);
    }
    for (const PadButtonDefaults& row : pad_button_defaults()) {
        std::vector<std::string> keys, pads;
        ASSERT_TRUE(parse_names(names_to_json(row.keys), false, keys, nullptr));
        ASSERT_TRUE(parse_names(names_to_json(row.gamepad), true, pads, nullptr));
        EXPECT_EQ(keys, row.keys);
        EXPECT_EQ(pads, row.gamepad);
    }
}

// ---- capture, driven by synthetic events ----

SDL_Event key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    e.key.scancode = code;
    e.key.down = down;
    e.key.repeat = repeat;
    return e;
}

using test::pad_axis_event;
using test::pad_button_event;

// Takes the result, or returns a marker that is no input name, so that "no result" can't be
// mistaken for an empty list.
std::vector<std::string> taken(InputCapture& c) {
    std::vector<std::string> out;
    return c.take(out) ? out : std::vector<std::string>{"(nothing)"};
}

TEST(Capture, IdleTakesNothing) {
    InputCapture c;
    EXPECT_FALSE(c.handle_event(key(SDL_SCANCODE_A, true)));
    EXPECT_FALSE(c.active || c.done);
}

TEST(Capture, KeyMode) {
    InputCapture c;
    c.start(0);
    // While a key is wanted, gamepad input is taken but not recorded. Returning true keeps the
    // event from going on to other handlers.
    EXPECT_TRUE(c.handle_event(pad_button_event(SDL_GAMEPAD_BUTTON_SOUTH, true)));
    EXPECT_TRUE(c.handle_event(pad_axis_event(SDL_GAMEPAD_AXIS_LEFTX, -30000)));
    EXPECT_TRUE(c.active);
    EXPECT_TRUE(c.pressed.empty());
    // Keys without a name are taken and ignored, and SDL's error text stays.
    SDL_SetError("kept");
    // Three kinds of nameless key: the unknown code 0, an unassigned code inside SDL's range, and
    // one past its end that must not be looked up out of bounds.
    for (int code : {0, 0x1FF, SDL_SCANCODE_COUNT + 3}) {
        EXPECT_TRUE(c.handle_event(key(static_cast<SDL_Scancode>(code), true))) << code;
        EXPECT_TRUE(c.active) << code;
    }
    EXPECT_STREQ(SDL_GetError(), "kept");
    // A key capture finishes on the press, without waiting for the release, which is why the
    // release further down is no longer taken.
    EXPECT_TRUE(c.handle_event(key(SDL_SCANCODE_RETURN, true)));
    EXPECT_FALSE(c.active);
    EXPECT_EQ(taken(c), (std::vector<std::string>{"Return"}));
    EXPECT_EQ(taken(c), (std::vector<std::string>{"(nothing)"}));  // handed over once
    // Finished or idle: events go on to their usual handlers.
    EXPECT_FALSE(c.handle_event(key(SDL_SCANCODE_RETURN, false)));
}

// An axis counts as pressed once it is strictly more than 16384 from rest: 16385 is recorded and
// 16384 is not, and the same holds on the negative side. Stick names carry a sign and trigger
// names do not. Axis 6 lies past the last known axis and is taken without being recorded.
TEST(Capture, GamepadModeAxesAroundTheThresholds) {
    struct Case {
        Uint8 axis;
        Sint16 value;
        const char* result;  // null: nothing recorded
    } cases[] = {
        {SDL_GAMEPAD_AXIS_LEFTX, -20000, "leftx-"},
        {SDL_GAMEPAD_AXIS_LEFTX, 20000, "leftx+"},
        {SDL_GAMEPAD_AXIS_LEFTY, -16385, "lefty-"},
        {SDL_GAMEPAD_AXIS_LEFTY, -16384, nullptr},
        {SDL_GAMEPAD_AXIS_RIGHTY, 16385, "righty+"},
        {SDL_GAMEPAD_AXIS_RIGHTY, 16384, nullptr},
        {SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 20000, "righttrigger"},
        {SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 32767, "lefttrigger"},
        {SDL_GAMEPAD_AXIS_LEFTX, -12000, nullptr},
        {SDL_GAMEPAD_AXIS_LEFTX, 12000, nullptr},
        {6, 32767, nullptr},
    };
    for (const Case& k : cases) {
        // Each row needs a new capture, since a recorded input ends the one before it.
        InputCapture c;
        c.start(1);
        EXPECT_TRUE(c.handle_event(pad_axis_event(k.axis, k.value)));
        if (k.result) {
            EXPECT_EQ(taken(c), (std::vector<std::string>{k.result})) << int(k.axis) << " " << k.value;
        } else {
            EXPECT_TRUE(c.active) << int(k.axis) << " " << k.value;
            EXPECT_TRUE(c.pressed.empty());
        }
    }
    InputCapture c;
    c.start(1);
    EXPECT_TRUE(c.handle_event(key(SDL_SCANCODE_A, true)));
    // The button names run from 0 to 20, so 21 has none; like the key before it, it is taken and
    // the capture goes on waiting.
    EXPECT_TRUE(c.handle_event(pad_button_event(21, true)));
    EXPECT_TRUE(c.active);
    EXPECT_TRUE(c.handle_event(pad_button_event(SDL_GAMEPAD_BUTTON_SOUTH, true)));
    // A gamepad capture gives the bare name that parse_names accepts, while a chord capture below
    // adds the "pad:" prefix that triggers use.
    EXPECT_EQ(taken(c), (std::vector<std::string>{"south"}));
}

// A chord collects inputs in the order they were first pressed and finishes when the last held one
// is released. An axis is pressed beyond 16384 but released only much nearer to rest, still held
// at 9000 and let go at 8191, so that a stick wavering near the threshold does not end the chord
// early.
TEST(Capture, ChordWithHysteresis) {
    InputCapture c;
    c.start(2);
    c.handle_event(key(SDL_SCANCODE_LCTRL, true));
    c.handle_event(pad_button_event(SDL_GAMEPAD_BUTTON_SOUTH, true));
    EXPECT_EQ(c.pressed, (std::vector<std::string>{"Left Ctrl", "pad:south"}));
    c.handle_event(key(SDL_SCANCODE_LCTRL, true, true));  // repeat adds nothing
    // South is still down, so letting go of Ctrl leaves the capture running with Ctrl already in
    // the chord.
    c.handle_event(key(SDL_SCANCODE_LCTRL, false));
    EXPECT_TRUE(c.active);
    c.handle_event(pad_axis_event(SDL_GAMEPAD_AXIS_LEFTX, 20000));
    c.handle_event(pad_axis_event(SDL_GAMEPAD_AXIS_LEFTX, 9000));  // inside the band: still held
    // With both buttons up, the stick alone keeps the capture open.
    c.handle_event(pad_button_event(SDL_GAMEPAD_BUTTON_SOUTH, false));
    EXPECT_TRUE(c.active);
    c.handle_event(key(SDL_SCANCODE_LCTRL, true));  // again: stands in the chord once
    c.handle_event(key(SDL_SCANCODE_LCTRL, false));
    EXPECT_TRUE(c.active);
    // One step below 8192 the stick counts as released; nothing is held any more and the chord is
    // complete.
    c.handle_event(pad_axis_event(SDL_GAMEPAD_AXIS_LEFTX, 8191));
    EXPECT_FALSE(c.active);
    EXPECT_EQ(taken(c), (std::vector<std::string>{"Left Ctrl", "pad:south", "pad:leftx+"}));
}

TEST(Capture, ChordStopsAtFourInputs) {
    InputCapture c;
    c.start(2);
    const SDL_Scancode keys[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D, SDL_SCANCODE_E};
    for (SDL_Scancode k : keys) c.handle_event(key(k, true));
    // The fifth key is dropped without an error, which matches the limit of four inputs that
    // parse_triggers puts on a chord.
    EXPECT_EQ(c.pressed.size(), 4u);
    for (SDL_Scancode k : keys) c.handle_event(key(k, false));
    EXPECT_EQ(taken(c), (std::vector<std::string>{"A", "B", "C", "D"}));
}

// Escape pressed alone cancels in each mode, but only on its release. On the press it can't yet be
// told from the start of a chord, so the capture stays active until then, even in key mode, where
// other keys finish at once.
TEST(Capture, Escape) {
    for (int mode : {0, 1, 2}) {
        InputCapture c;
        c.start(mode);
        EXPECT_TRUE(c.handle_event(key(SDL_SCANCODE_ESCAPE, true)));
        EXPECT_TRUE(c.active);
        EXPECT_TRUE(c.handle_event(key(SDL_SCANCODE_ESCAPE, false)));
        EXPECT_FALSE(c.active);
        EXPECT_EQ(taken(c), (std::vector<std::string>{"(nothing)"})) << mode;
    }
    // With another input held, Escape is part of the chord.
    InputCapture c;
    c.start(2);
    c.handle_event(pad_button_event(SDL_GAMEPAD_BUTTON_BACK, true));
    c.handle_event(key(SDL_SCANCODE_ESCAPE, true));
    c.handle_event(key(SDL_SCANCODE_ESCAPE, false));
    // Back is the last input held, so its release completes the chord; the inputs stand in the
    // order they were pressed.
    c.handle_event(pad_button_event(SDL_GAMEPAD_BUTTON_BACK, false));
    EXPECT_EQ(taken(c), (std::vector<std::string>{"pad:back", "Escape"}));
}

TEST(Capture, ReleaseOfInputHeldBeforeStartAndOtherEvents) {
    InputCapture c;
    c.start(2);
    // The release of an input whose press was not seen must not finish the capture. Otherwise
    // letting go of the key or button that opened it would end it at once with nothing recorded.
    EXPECT_TRUE(c.handle_event(key(SDL_SCANCODE_A, false)));
    EXPECT_TRUE(c.active);
    EXPECT_TRUE(c.pressed.empty());
    SDL_Event mouse{};
    mouse.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    // Mouse, window and quit events are passed on, so the application still reacts to them while a
    // capture is running.
    EXPECT_FALSE(c.handle_event(mouse));
    SDL_Event window{};
    window.type = SDL_EVENT_WINDOW_FOCUS_LOST;
    EXPECT_FALSE(c.handle_event(window));
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    EXPECT_FALSE(c.handle_event(quit));
    // Starting again drops what was pressed.
    c.handle_event(key(SDL_SCANCODE_B, true));
    // The new start comes while B is still held and in another mode; none of the old state may
    // leak into it.
    c.start(0);
    EXPECT_TRUE(c.pressed.empty() && c.held.empty() && c.active && !c.done);
}

// A virtual gamepad through SDL's own event path, as a player's would arrive.
TEST(Capture, VirtualGamepadButton) {
    ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError();
    test::VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();

    InputCapture c;
    c.start(2);
    // SDL_UpdateJoysticks turns the virtual pad's new state into events and the loop drains the
    // queue into the capture. Events of other kinds may come along and are ignored there.
    auto pump = [&] {
        SDL_UpdateJoysticks();
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) c.handle_event(e);
    };
    pad.button(SDL_GAMEPAD_BUTTON_EAST, true);
    // Pumping after each change fixes the order of the events. With both changes in a single pump,
    // which input came first in the chord would be up to SDL.
    pump();
    pad.axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 30000);
    pump();
    EXPECT_EQ(c.pressed, (std::vector<std::string>{"pad:east", "pad:righttrigger"}));
    pad.button(SDL_GAMEPAD_BUTTON_EAST, false);
    // A trigger at rest reads -32768 raw, which the gamepad maps to 0.
    pad.axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, SDL_JOYSTICK_AXIS_MIN);
    pump();
    EXPECT_EQ(taken(c), (std::vector<std::string>{"pad:east", "pad:righttrigger"}));
}

}  // namespace
}  // namespace ferrolin
