// The Controls and Mods pages on the real window, driven through the App's
// event path with pushed keyboard and virtual-gamepad events.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls_page.h"
#include "app/mods_page.h"
#include "app/window.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::gui_item;
using test::gui_window;
using test::IdPath;
using test::TempDir;

// A parse failure is recorded as a non-fatal expectation with the offending text, and the value is
// still returned, so a mistyped literal fails the test without stopping it. The expected values in
// js() and the stored chords some tests inject both pass through here.
Json parse_json(const std::string& text) {
    std::string error;
    Json value = json_parse(text, &error);
    EXPECT_EQ(error, "") << text;
    return value;
}

// Puts the manifest in <root>/<id>/mod.json, making the directories on the way, so the root need
// not exist before the first call. The folder takes its name from the id argument alone; nothing
// here compares it with the "id" inside the manifest, so callers keep the two equal. The mod's
// directory is returned.
std::string write_mod(const std::string& root, const std::string& id, const std::string& manifest) {
    const std::string dir = path_join(root, id);
    EXPECT_TRUE(make_dirs(dir));
    test::write_text(path_join(dir, "mod.json"), manifest);
    return dir;
}

// The tests lean on positions and numbers in this manifest. Entries 0 and 1 of the speed combo are
// "2x" and the default "4x", and presets[0] is turbo. The frames option has slider_max 5 below max
// 10, with "unlimited" as the toggle that opens the upper half; gamma snaps to steps of 0.05;
// budget has a min but no max, so it is a field and not a slider. Reordering values or changing a
// range means changing the expectations too.
const char* const kFastForward = R"({
  "schema": 1, "id": "fast_forward", "name": "Fast forward", "version": "1.2",
  "description": "Runs the game faster while its key is held.", "kind": "builtin", "requires_port": 3,
  "options": [
    {"id": "speed", "name": "Speed", "type": "enum", "description": "How much faster",
     "values": [{"id": "2x", "label": "Twice"}, {"id": "4x", "label": "Four times"}, {"id": "8x"}],
     "default": "4x"},
    {"id": "mute", "name": "Mute while fast", "type": "bool", "default": true},
    {"id": "hold", "name": "Hold to speed up", "type": "binding", "default": "Tab"},
    {"id": "frames", "name": "Frame skip", "type": "int", "group": "Advanced", "applies": "restart",
     "min": 1, "max": 10, "slider_max": 5, "input_toggle": "unlimited", "default": 2},
    {"id": "unlimited", "name": "Beyond the slider", "type": "bool", "group": "Advanced", "default": false},
    {"id": "gamma", "name": "Gamma", "type": "float", "group": "Advanced", "min": 0, "max": 2, "step": 0.05,
     "default": 1},
    {"id": "budget", "name": "Budget", "type": "int", "group": "Advanced", "min": 0, "step": 5, "default": 10}
  ],
  "presets": [
    {"id": "turbo", "name": "Turbo", "description": "Everything fast", "values": {"speed": "8x", "mute": false}},
    {"id": "calm", "name": "Calm", "values": {"speed": "2x"}}
  ]})";

// The id and the name are pasted into the JSON text without escaping, so neither may contain a
// quote or a backslash.
std::string data_mod(const std::string& id, const std::string& name) {
    return R"({"schema": 1, "id": ")" + id + R"(", "name": ")" + name +
           R"(", "kind": "data", "textures": {"dir": "png", "filter": "nearest"}})";
}

// The App on the real window, with a found game whose mods folder and the
// user's mods folder hold the mods below.
class PagesTest : public test::GuiTest {
protected:
    // Every file is written before open(), so that the App finds the mods in place when it starts.
    // A test that needs one more mod writes it before calling this. The mods go into two roots:
    // game / "mods" for those of the game and dir / "mods" for the user's own, and some messages
    // and the refusal of "stray" depend on which root a mod lies in.
    App& start_with_mods(int32_t page) {
        // An empty file is enough for the game to count as found: options.game names it below, and
        // the game's mods folder lies beside it.
        test::write_text(game / "wqx", "");
        write_mod(game / "mods", "fast_forward", kFastForward);
        write_mod(game / "mods", "widescreen",
                  R"({"schema": 1, "id": "widescreen", "name": "Widescreen", "kind": "builtin", "applies": "restart"})");
        // Schema 2 is refused, yet the mod still gets a row in the list. It is also the first row,
        // which is why several tests expect "broken" as the page shown when nothing else was
        // picked.
        write_mod(game / "mods", "broken", R"({"schema": 2, "id": "broken", "name": "Broken"})");
        // Read up to its options, then refused for its kind: listed, but its binding counts nowhere.
        write_mod(game / "mods", "odd",
                  R"({"schema": 1, "id": "odd", "name": "Odd binding", "kind": "weird",
                      "options": [{"id": "key", "name": "Key", "type": "binding", "default": "F7"}]})");
        write_mod(dir / "mods", "pack_a", data_mod("pack_a", "Alpha pack"));
        write_mod(dir / "mods", "pack_b", data_mod("pack_b", "Beta pack"));
        // Valid in every field, but a builtin mod in the user's folder: it is listed as unusable
        // because of where it lies.
        write_mod(dir / "mods", "stray", R"({"schema": 1, "id": "stray", "name": "Stray", "kind": "builtin"})");
        AppOptions options;
        options.game = game / "wqx";
        return open(page, options);
    }

    // The same JSON as saved_at reads it from the file.
    static std::string js(const char* text) {
        // Parsing and dumping again puts the literal into the dumper's own layout, so the spacing
        // in a test's literal does not matter when the two strings are compared. Trailing newlines
        // are dropped for the same reason.
        std::string dumped = parse_json(text).dump();
        while (!dumped.empty() && dumped.back() == '\n') dumped.pop_back();
        return dumped;
    }

    // A directory of its own, apart from the user's dir, so that the game's mods and the user's
    // mods come from different roots.
    TempDir game;
};

// Builds the path of a widget in one button's row of the Keyboard tab. The rest is "+" or
// "Default" for the row's own buttons, or a chip's position followed by "##chip" or "x", its
// remove button. Positions count from 0 and close up after a removal, so the same path can name
// another chip later.
IdPath key_row(const char* button, const IdPath& rest) {
    IdPath path{"controls", "Keyboard", "keys", button};
    path.insert(path.end(), rest.begin(), rest.end());
    return path;
}

// One row is taken through its whole life: add, duplicate, remove, unbound, default, and at last
// the reset of the whole tab. After each step both sides are checked, the live settings through s
// and the file through saved_at, because a change could reach one and not the other.
TEST_F(PagesTest, KeyboardBindingIsRecordedClearedAndReset) {
    App& a = open(Controls);
    const Settings& s = a.settings->settings;
    ASSERT_TRUE(click("page", key_row("circle", {"+"})));
    EXPECT_TRUE(a.screens.capture.active);
    // Mode 0 records a key for a button. Later tests pass the same numbers to begin_input_capture:
    // 0 for the keyboard map, 1 for the gamepad map and 2 for hotkeys, which take chords.
    EXPECT_EQ(a.screens.capture.mode, 0);
    std::string text = frame_text();
    EXPECT_NE(text.find("Circle: press a key."), std::string::npos) << text;
    EXPECT_NE(text.find("Escape cancels."), std::string::npos);

    tap(SDLK_X, SDL_SCANCODE_X);
    frames(2);
    EXPECT_FALSE(a.screens.capture.active);
    // The button had no entry of its own, only the default C. The first addition therefore starts
    // from the default and appends to it, giving C and X; storing X alone would have lost C.
    EXPECT_EQ(keyboard_binding(s, "circle"), (std::vector<std::string>{"C", "X"}));
    EXPECT_EQ(saved_at({"input", "keyboard", "circle"}), js(R"(["C", "X"])"));
    EXPECT_EQ(frame_text().find("press a key"), std::string::npos) << "the prompt stayed open";
    // Both chips of "X" name the other button; the chip of "C" names none.
    EXPECT_NE(hover_text("page", key_row("circle", {"1", "##chip"})).find("Also bound to Cross"), std::string::npos);
    EXPECT_NE(hover_text("page", key_row("cross", {"0", "##chip"})).find("Also bound to Circle"), std::string::npos);
    EXPECT_EQ(hover_text("page", key_row("circle", {"0", "##chip"})).find("Also bound to"), std::string::npos);
    EXPECT_NE(hover_text("page", key_row("circle", {"1", "x"})).find("Remove X"), std::string::npos);

    // A key the button already has is not stored twice.
    ASSERT_TRUE(click("page", key_row("circle", {"+"})));
    tap(SDLK_C, SDL_SCANCODE_C);
    frames(2);
    EXPECT_EQ(keyboard_binding(s, "circle"), (std::vector<std::string>{"C", "X"}));

    // Removing the chips one by one leaves the button unbound, not on its defaults.
    ASSERT_TRUE(click("page", key_row("circle", {"0", "x"})));
    // A single remaining input is saved as a plain string and not as a list of one, so the
    // expected text is "X" without brackets.
    EXPECT_EQ(saved_at({"input", "keyboard", "circle"}), js(R"("X")"));
    // Position 0 again: with C gone, the chip of X has moved up from position 1.
    ASSERT_TRUE(click("page", key_row("circle", {"0", "x"})));
    EXPECT_EQ(keyboard_binding(s, "circle"), std::vector<std::string>{});
    // The empty string in the file means "bound to nothing". It has to differ from an absent
    // entry, which means "use the defaults"; without that difference an unbound button would get C
    // back at the next start.
    EXPECT_EQ(saved_at({"input", "keyboard", "circle"}), js(R"("")"));
    EXPECT_NE(frame_text().find("| Circle | unbound [ + ] [ Default ] |"), std::string::npos);

    ASSERT_TRUE(click("page", key_row("circle", {"Default"})));
    // Default erases the entry instead of writing C into it, so the lookup falls through to the
    // built-in default and the file holds nothing for the button.
    EXPECT_EQ(s.input.keyboard.count("circle"), 0u);
    EXPECT_EQ(keyboard_binding(s, "circle"), std::vector<std::string>{"C"});
    EXPECT_EQ(saved_at({"input", "keyboard", "circle"}), "(absent)");

    // These edits go round the page, so the dirty mark is set by hand. "up" gets an empty list,
    // the unbound state, to show that the reset brings back a default there as well as in place of
    // another key.
    a.screens.file.settings.input.keyboard["cross"] = {"V"};
    a.screens.file.settings.input.keyboard["up"] = {};
    a.screens.dirty = true;
    frames(1);
    ASSERT_TRUE(click("page", {"controls", "Keyboard", "Reset the keyboard"}));
    EXPECT_TRUE(s.input.keyboard.empty());
    EXPECT_EQ(saved_at({"input", "keyboard"}), "(absent)");
    EXPECT_EQ(keyboard_binding(s, "up"), std::vector<std::string>{"Up"});
}

// Calls collect_bindings and also_bound_text directly, without hovering over anything, so that
// many pairs can be checked at once. The App is needed only for its settings and its list of mods.
TEST_F(PagesTest, ConflictTooltipsNameTheOtherBindings) {
    App& a = start_with_mods(Controls);
    Settings& s = a.screens.file.settings;
    s.input.keyboard["circle"] = {"C", "X"};
    s.input.keyboard["triangle"] = {"P"};
    s.input.keyboard["select"] = {"Tab", "F7"};
    s.input.hotkeys["fullscreen"] = {{"Left Ctrl", "P"}};
    s.input.hotkeys["menu"] = {{"pad:south"}};
    // Taken after all the edits above, since the cases below are answered from this collection.
    // The hotkeys come first and the mods' bindings after them, which makes back() the one of Fast
    // forward.
    const std::vector<BindingEntry> bindings = collect_bindings(a.screens);
    std::vector<std::string> ids;
    for (const BindingEntry& b : bindings) ids.push_back(b.id);
    // The odd mod has an error, so its binding takes part in nothing.
    EXPECT_EQ(ids, (std::vector<std::string>{"hotkey:pause", "hotkey:fullscreen", "hotkey:save_state",
                                             "hotkey:load_state", "hotkey:menu", "mod:fast_forward.hold"}));
    EXPECT_EQ(bindings.back().label, "Fast forward: Hold to speed up");

    // The field own is the button or binding that asks, and it is left out of the answer. Take
    // "south": Cross has it by default and the menu hotkey was given pad:south above, so Circle is
    // told "Cross, the hotkey Menu", while the menu hotkey itself is told only "Cross". Buttons
    // come before hotkeys, and an empty answer means no clash. Buttons are named by their bare id,
    // hotkeys and mod options by the prefixed ids that collect_bindings gives.
    struct Case {
        bool gamepad;
        const char* name;
        const char* own;
        const char* expected;
    } cases[] = {
        {false, "X", "circle", "Cross"},
        {false, "X", "cross", "Circle"},
        {false, "P", "triangle", "the hotkey Pause"},
        {false, "P", "hotkey:pause", "Triangle"},
        {false, "Left Ctrl", "hotkey:fullscreen", ""},  // a chord of several inputs clashes with nothing
        {false, "Tab", "select", "Fast forward: Hold to speed up"},
        {false, "Tab", "mod:fast_forward.hold", "Select"},
        {false, "F7", "select", ""},
        {true, "south", "circle", "Cross, the hotkey Menu"},
        {true, "south", "hotkey:menu", "Cross"},
        {true, "east", "circle", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(also_bound_text(s, bindings, c.gamepad, c.name, c.own), c.expected) << c.name << " " << c.own;
}

// The whole path without mouse or keyboard: tab, chip, "+", capture, and back to the same "+". The
// capture and the GUI's navigation listen to the same pad, so the test checks at each step which
// of the two gets the input.
TEST_F(PagesTest, GamepadAloneBindsAButtonAndSeesTheConflict) {
    App& a = open(Controls);
    attach_pad();
    pad_enter_page();
    ASSERT_EQ(GImGui->NavId, gui_item("page", {"controls", "Keyboard"}));
    // One step right from the Keyboard tab is the Gamepad tab; the south button then opens it, and
    // only after that can its rows be reached.
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    const ImGuiID south = gui_item("page", {"controls", "Gamepad", "pad", "cross", "0", "##chip"});
    ASSERT_TRUE(pad_nav_to(south, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    const ImGuiID plus = gui_item("page", {"controls", "Gamepad", "pad", "cross", "+"});
    ASSERT_TRUE(pad_nav_to(plus, SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(a.screens.capture.active);
    // The GUI's gamepad navigation is off while the prompt waits. Otherwise the button meant for
    // the binding would also move the cursor or press the item under it.
    EXPECT_FALSE(nav_gamepad_on());
    EXPECT_NE(frame_text().find("Cross: press a gamepad button, trigger or stick direction."), std::string::npos);

    // The right shoulder turns pages, except while it is being bound.
    button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    // A gamepad binding is taken at the press, unlike a hotkey's chord, which ends at the release.
    // The shoulder is therefore still down here, and navigation may come back only once it is let
    // go, or the same press would go on to turn the page.
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(gamepad_binding(a.settings->settings, "cross"), (std::vector<std::string>{"south", "rightshoulder"}));
    EXPECT_EQ(saved_at({"input", "gamepad", "cross"}), js(R"(["south", "rightshoulder"])"));
    EXPECT_FALSE(nav_gamepad_on()) << "the held shoulder would reach the GUI";
    button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
    EXPECT_TRUE(nav_gamepad_on());
    EXPECT_EQ(a.page, Controls);
    // The cursor is back on "+", which the next press relies on to open the prompt a second time.
    EXPECT_EQ(GImGui->NavId, plus);

    // A stick direction, from the same "+". The navigation waits for the
    // stick to come back within 10000 of its centre.
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    // The sign of the axis decides the stored name: a negative value on the left stick's X axis
    // gives "leftx-".
    axis(SDL_GAMEPAD_AXIS_LEFTX, -20000);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(gamepad_binding(a.settings->settings, "cross"),
              (std::vector<std::string>{"south", "rightshoulder", "leftx-"}));
    // At -12000 the stick is still further than 10000 from its centre, so navigation stays off; at
    // -9000 it is near enough and navigation returns. The binding itself was stored at -20000, so
    // these steps test only the handing back.
    axis(SDL_GAMEPAD_AXIS_LEFTX, -12000);
    EXPECT_FALSE(nav_gamepad_on());
    axis(SDL_GAMEPAD_AXIS_LEFTX, -9000);
    EXPECT_TRUE(nav_gamepad_on());
    axis(SDL_GAMEPAD_AXIS_LEFTX, 0);
    EXPECT_EQ(GImGui->NavId, plus);

    // R1 now shares the right shoulder: its chip says so where the gamepad is.
    const ImGuiID shoulder = gui_item("page", {"controls", "Gamepad", "pad", "cross", "1", "##chip"});
    ASSERT_TRUE(pad_nav_to(shoulder, SDL_GAMEPAD_BUTTON_DPAD_LEFT));
    EXPECT_NE(frame_text().find("Also bound to R1"), std::string::npos);
}

// The eighth chord disables "+", where the gamepad's focus comes back to.
TEST_F(PagesTest, GamepadStopsAtTheEighthChord) {
    App& a = open(Controls);
    // Seven chords are put in place, so that the one captured below is the eighth and the last
    // that fits.
    a.screens.file.settings.input.hotkeys["pause"] = {{"P"}, {"F1"}, {"F2"}, {"F3"}, {"F4"}, {"F6"}, {"F7"}};
    attach_pad();
    pad_enter_page();
    // Two steps to the right pass the Gamepad tab and stop on Hotkeys.
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    const IdPath plus{"controls", "Hotkeys", "hotkeys", "pause", "+"};
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);  // onto one of the Pause row's chips
    ASSERT_TRUE(pad_nav_to(gui_item("page", plus), SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(a.screens.capture.active);
    // Pressed and let go with nothing else held, so it is a chord of one input. Hotkeys mix keys
    // and pad inputs in one list and store the pad's with a "pad:" prefix; the gamepad map stores
    // the bare name.
    press(SDL_GAMEPAD_BUTTON_NORTH);
    pump(2);
    ASSERT_EQ(hotkey_triggers(a.settings->settings, "pause").size(), 8u);
    EXPECT_EQ(saved_at({"input", "hotkeys", "pause"}), js(R"(["P", "F1", "F2", "F3", "F4", "F6", "F7", "pad:north"])"));
    // The cursor has come back to a button that is now disabled. The press after this must do
    // nothing, neither open a prompt nor get the focus stuck.
    ASSERT_EQ(GImGui->NavId, gui_item("page", plus));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(frame_text().find("Pause: press"), std::string::npos);
}

// The Keyboard tab and the player-2 choice by a gamepad alone: a key prompt
// opened and left with the east button, a chip removed, its Default back.
TEST_F(PagesTest, GamepadLeavesAKeyPromptWithItsEastButton) {
    App& a = open(Controls);
    attach_pad();
    pad_enter_page();
    ASSERT_EQ(GImGui->NavId, gui_item("page", {"controls", "Keyboard"}));
    ASSERT_TRUE(pad_nav_to(gui_item("page", key_row("square", {"0", "##chip"})), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    const ImGuiID plus = gui_item("page", key_row("square", {"+"}));
    ASSERT_TRUE(pad_nav_to(plus, SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(a.screens.capture.active);
    EXPECT_NE(frame_text().find("Square: press a key."), std::string::npos);
    press(SDL_GAMEPAD_BUTTON_SOUTH);  // the capture waits for a key: a pad's button is not one
    EXPECT_TRUE(a.screens.capture.active);
    // East cancels a key prompt, because someone holding only a gamepad has no Escape key to
    // press. The cancelled prompt must leave no entry at all, so count() is 0 and the defaults
    // still apply.
    press(SDL_GAMEPAD_BUTTON_EAST);
    pump(2);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(frame_text().find("Square: press"), std::string::npos);
    EXPECT_EQ(a.settings->settings.input.keyboard.count("square"), 0u);
    EXPECT_TRUE(nav_gamepad_on());
    EXPECT_EQ(a.page, Controls);
    // The cursor returns to the "+" that opened the prompt, also after a cancel, so the row can be
    // worked on from there.
    EXPECT_EQ(GImGui->NavId, plus);

    ASSERT_TRUE(pad_nav_to(gui_item("page", key_row("square", {"0", "x"})), SDL_GAMEPAD_BUTTON_DPAD_LEFT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"input", "keyboard", "square"}), js(R"("")"));
    ASSERT_TRUE(pad_nav_to(gui_item("page", key_row("square", {"Default"})), SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"input", "keyboard", "square"}), "(absent)");
    EXPECT_EQ(keyboard_binding(a.settings->settings, "square"), std::vector<std::string>{"Z"});

    // Up to the tabs, over to Gamepad, down to the second player's choice.
    const ImGuiID keyboard_tab = gui_item("page", {"controls", "Keyboard"});
    const ImGuiID gamepad_tab = gui_item("page", {"controls", "Gamepad"});
    const ImGuiID hotkeys_tab = gui_item("page", {"controls", "Hotkeys"});
    // Going up from the row may end on the Keyboard tab or on the Hotkeys tab, depending on which
    // lies nearer above the item, so either one ends the loop. The limit of 30 presses keeps a
    // lost cursor from hanging the test.
    for (int i = 0; i < 30 && GImGui->NavId != keyboard_tab && GImGui->NavId != hotkeys_tab; ++i)
        press(SDL_GAMEPAD_BUTTON_DPAD_UP);
    // Gamepad lies between the other two tabs: to the right of Keyboard and to the left of
    // Hotkeys.
    ASSERT_TRUE(pad_nav_to(gamepad_tab, GImGui->NavId == keyboard_tab ? SDL_GAMEPAD_BUTTON_DPAD_RIGHT
                                                                        : SDL_GAMEPAD_BUTTON_DPAD_LEFT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(pad_nav_to(gui_item("page", {"controls", "Gamepad", "Off"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    ASSERT_TRUE(pad_nav_to(gui_item("page", {"controls", "Gamepad", "First gamepad"}), SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    // Only one pad is attached, so choosing the first gamepad for player 2 makes this very pad
    // player 2, as the page's list then says.
    EXPECT_EQ(saved_at({"input", "player2"}), js(R"("first")"));
    EXPECT_NE(frame_text().find("1. test pad (player 2)"), std::string::npos);
}

// The danger here is the Space that opens the prompt. The GUI sees it go down, then the capture
// takes over and swallows the release. Unless the GUI is told, it goes on believing that Space is
// held and "+" active.
TEST_F(PagesTest, KeyboardActivationLeavesNoKeyHeldInTheGui) {
    App& a = open(Controls);
    key_enter_page();
    ASSERT_TRUE(key_nav_to(gui_item("page", key_row("up", {"0", "##chip"})), SDLK_DOWN, SDL_SCANCODE_DOWN));
    const ImGuiID plus = gui_item("page", key_row("up", {"+"}));
    ASSERT_TRUE(key_nav_to(plus, SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    // Two rounds are needed. The first can pass even with a key left held; the second needs a
    // fresh press of Space on the same "+", which the GUI would not notice if it took the key as
    // still down.
    for (const char* k : {"Y", "G"}) {
        // Space opens the prompt; its release goes to the capture, never to the GUI.
        key(SDLK_SPACE, SDL_SCANCODE_SPACE, true);
        frames(2);
        ASSERT_TRUE(a.screens.capture.active) << "Space on \"+\" did not open the prompt before " << k;
        key(SDLK_SPACE, SDL_SCANCODE_SPACE, false);
        // The scancode comes from the key's name and the keycode from the current layout without
        // modifiers, so both parts of the pushed event fit together.
        const SDL_Scancode sc = SDL_GetScancodeFromName(k);
        tap(SDL_GetKeyFromScancode(sc, SDL_KMOD_NONE, false), sc);
        frames(2);
        EXPECT_FALSE(a.screens.capture.active);
        EXPECT_FALSE(ImGui::IsAnyItemActive());
    }
    // Both keys were appended to the default Up, in the order they were pressed.
    EXPECT_EQ(keyboard_binding(a.settings->settings, "up"), (std::vector<std::string>{"Up", "Y", "G"}));
    EXPECT_EQ(saved_at({"input", "keyboard", "up"}), js(R"(["Up", "Y", "G"])"));
}

// Runs one hotkey through the rules for chords: several inputs held together make one trigger,
// equal triggers are kept once, a trigger holds at most four inputs and a hotkey at most eight
// triggers. The expected counts build on each other, so the steps cannot be reordered.
TEST_F(PagesTest, HotkeyChordsAreStoredOnceAndAtMostEight) {
    App& a = open(Controls);
    // The odd capitals are deliberate: the tab's name is matched without regard to case. The
    // request is emptied once it has been served, so that it does not pull the user back to this
    // tab in every later frame.
    a.screens.controls_tab_request = "HotKeys";
    frames(2);
    EXPECT_EQ(a.screens.controls_tab_request, "");
    const Settings& s = a.settings->settings;
    // The same as key_row, for the Pause row of the Hotkeys tab.
    const auto row = [](const IdPath& rest) {
        IdPath path{"controls", "Hotkeys", "hotkeys", "pause"};
        path.insert(path.end(), rest.begin(), rest.end());
        return path;
    };
    // All keys go down in the given order before any comes up, which is what makes them one chord.
    // The frame in between lets the page draw with everything held. The order of the presses is
    // the order in which the chord is stored.
    const auto chord = [&](std::initializer_list<std::pair<SDL_Keycode, SDL_Scancode>> keys) {
        for (auto [k, sc] : keys) key(k, sc, true);
        frames(1);
        for (auto [k, sc] : keys) key(k, sc, false);
        frames(2);
    };
    ASSERT_TRUE(click("page", row({"+"})));
    // Only the modifier is held here, to see the prompt list it while the chord is still open.
    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, SDL_KMOD_LCTRL);
    std::string text = frame_text();
    EXPECT_NE(text.find("Pause: press a key, a gamepad input, or several together (a chord)."), std::string::npos);
    EXPECT_NE(text.find("Left Ctrl"), std::string::npos) << "the inputs held so far";
    // Letting go of everything ends the capture, so Left Ctrl alone becomes a trigger of its own.
    // That is why the list below has three entries and not two.
    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    frames(2);
    ASSERT_TRUE(click("page", row({"+"})));
    chord({{SDLK_LCTRL, SDL_SCANCODE_LCTRL}, {SDLK_P, SDL_SCANCODE_P}});
    EXPECT_EQ(hotkey_triggers(s, "pause"), (Triggers{{"P"}, {"Left Ctrl"}, {"Left Ctrl", "P"}}));
    // A trigger of one input is saved as a string and a trigger of several as an inner list, so
    // ["Left Ctrl", "P"] inside the outer list is one chord and not two alternatives.
    EXPECT_EQ(saved_at({"input", "hotkeys", "pause"}), js(R"(["P", "Left Ctrl", ["Left Ctrl", "P"]])"));

    // The same chord again adds nothing.
    ASSERT_TRUE(click("page", row({"+"})));
    chord({{SDLK_LCTRL, SDL_SCANCODE_LCTRL}, {SDLK_P, SDL_SCANCODE_P}});
    EXPECT_EQ(hotkey_triggers(s, "pause").size(), 3u);

    // A chord stops at four inputs; Escape held with others is one of them.
    ASSERT_TRUE(click("page", row({"+"})));
    // Five keys are held, but the chord is full after four: C is ignored and the rest is stored
    // when all are released. Escape is the second key here, and since Left Shift was already down
    // it counts as an input and does not cancel.
    chord({{SDLK_LSHIFT, SDL_SCANCODE_LSHIFT},
           {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE},
           {SDLK_A, SDL_SCANCODE_A},
           {SDLK_B, SDL_SCANCODE_B},
           {SDLK_C, SDL_SCANCODE_C}});
    EXPECT_EQ(hotkey_triggers(s, "pause").back(), (Chord{"Left Shift", "Escape", "A", "B"}));

    // Escape alone cancels: nothing is stored and the prompt closes.
    ASSERT_TRUE(click("page", row({"+"})));
    tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    frames(2);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(frame_text().find("Pause: press"), std::string::npos);
    // Four triggers: P, Left Ctrl, Left Ctrl with P, and the chord of four.
    EXPECT_EQ(hotkey_triggers(s, "pause").size(), 4u);

    a.screens.file.settings.input.hotkeys["pause"] = {{"P"}, {"F1"}, {"F2"}, {"F3"}, {"F4"}, {"F6"}, {"F7"}, {"F8"}};
    frames(1);
    ASSERT_TRUE(click("page", row({"+"})));
    EXPECT_FALSE(a.screens.capture.active) << "\"+\" is disabled at eight chords";
    // Starts the capture without the button, because the button is disabled. The limit of eight
    // must hold in the storing as well, so F10 is dropped and the size stays 8.
    begin_input_capture(a.screens, 2, "pause");
    chord({{SDLK_F10, SDL_SCANCODE_F10}});
    EXPECT_EQ(hotkey_triggers(s, "pause").size(), 8u);

    // Position 1 is F1; the seven others keep their order.
    ASSERT_TRUE(click("page", row({"1", "x"})));
    EXPECT_EQ(hotkey_triggers(s, "pause"), (Triggers{{"P"}, {"F2"}, {"F3"}, {"F4"}, {"F6"}, {"F7"}, {"F8"}}));
    EXPECT_EQ(saved_at({"input", "hotkeys", "pause"}), js(R"(["P", "F2", "F3", "F4", "F6", "F7", "F8"])"));
    ASSERT_TRUE(click("page", row({"Default"})));
    EXPECT_EQ(saved_at({"input", "hotkeys", "pause"}), "(absent)");
    EXPECT_EQ(hotkey_triggers(s, "pause"), (Triggers{{"P"}}));
}

// Capturing what a binding already holds appends nothing, but the pad button
// or hotkey gets an entry of its own (its "Default" button shows); a mod's
// option set back to its default stores nothing; a capture whose mod went
// away changes nothing.
TEST_F(PagesTest, CapturingWhatIsAlreadyBoundAddsNothing) {
    App& a = start_with_mods(Controls);
    const Settings& s = a.settings->settings;
    // The pad's events go straight to the App's handler, so this test needs no virtual gamepad
    // attached.
    const auto tap_pad = [&](SDL_GamepadButton b) {
        for (bool down : {true, false}) app->handle_event(test::pad_button_event(b, down));
    };
    // Keypad Enter is already one of the two default keys of this button. The capture adds no
    // third key, yet the file now spells out both defaults as an entry of the button's own.
    begin_input_capture(a.screens, 0, "start");
    tap(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER);
    frames(2);
    EXPECT_EQ(saved_at({"input", "keyboard", "start"}), js(R"(["Return", "Keypad Enter"])"));

    begin_input_capture(a.screens, 1, "up");
    // Up on the left stick is the negative direction of its Y axis, and "lefty-" is already among
    // the defaults. The return to 0 leaves the stick at rest before the next capture begins.
    app->handle_event(test::pad_axis_event(SDL_GAMEPAD_AXIS_LEFTY, -30000));
    app->handle_event(test::pad_axis_event(SDL_GAMEPAD_AXIS_LEFTY, 0));
    frames(2);
    EXPECT_EQ(saved_at({"input", "gamepad", "up"}), js(R"(["dpup", "lefty-"])"));

    begin_input_capture(a.screens, 2, "menu");
    // The outer loop is the state and the inner one the buttons: both go down, then both come up.
    // With the loops swapped, Back would be let go before Start went down, and the capture would
    // end with Back alone.
    for (bool down : {true, false})
        for (SDL_GamepadButton b : {SDL_GAMEPAD_BUTTON_BACK, SDL_GAMEPAD_BUTTON_START})
            app->handle_event(test::pad_button_event(b, down));
    frames(2);
    EXPECT_EQ(hotkey_triggers(s, "menu"), default_hotkey("menu"));
    EXPECT_EQ(saved_at({"input", "hotkeys", "menu"}), js(R"(["Escape", ["pad:back", "pad:start"]])"));
    a.screens.controls_tab_request = "hotkeys";
    frames(2);
    EXPECT_NE(frame_text().find("| Menu | [ Escape ] [ x ] [ Pad Back + Pad Start ] [ x ] [ + ] [ Default ] |"),
              std::string::npos);

    // Tab is the option's default. Unlike a hotkey, a mod's option that equals its default is not
    // written, so no "mods" object appears in the file.
    begin_mod_key_capture(a.screens, "fast_forward", "hold");
    tap(SDLK_TAB, SDL_SCANCODE_TAB);
    frames(2);
    EXPECT_EQ(saved_at({"mods"}), "(absent)") << "the option's default is stored as nothing";

    begin_mod_key_capture(a.screens, "fast_forward", "hold");
    // A copy of the list, put back at the end. Emptying the list while the prompt is open stands
    // for a mod that disappears during the capture; the press that follows must close the prompt
    // without writing to an option that can no longer be found.
    const std::vector<ModInfo> mods = a.screens.mods;
    a.screens.mods.clear();
    tap_pad(SDL_GAMEPAD_BUTTON_NORTH);
    frames(2);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(saved_at({"mods"}), "(absent)");
    // The document in memory is checked too, since an empty "mods" object left there would reach
    // the file with the next save. The document need not be an object yet, so that is asked before
    // the lookup.
    EXPECT_FALSE(a.screens.file.doc.is_object() && a.screens.file.doc.find("mods"));
    a.screens.mods = mods;
}

// With two pads of the same name, only the number in front and the player behind tell them apart,
// so the expected text covers both lines at once.
TEST_F(PagesTest, SecondPlayersGamepadIsNamed) {
    App& a = open(Controls);
    attach_pad();
    test::VirtualPad second;
    ASSERT_TRUE(second.ok());
    a.screens.controls_tab_request = "gamepad";
    pump(2);
    EXPECT_NE(frame_text().find("The keyboard and every gamepad are player 1; the second pad stays empty."),
              std::string::npos);
    ASSERT_TRUE(click("page", {"controls", "Gamepad", "Second gamepad"}));
    EXPECT_EQ(saved_at({"input", "player2"}), js(R"("second")"));
    std::string text = frame_text();
    EXPECT_NE(text.find("1. test pad (player 1)\n2. test pad (player 2)"), std::string::npos) << text;
    EXPECT_NE(text.find("Both players' gamepads use this map (south is the PlayStation cross)."), std::string::npos);
    // Only the players change places. The pads keep their numbers, which follow the order of the
    // pads and not the choice.
    ASSERT_TRUE(click("page", {"controls", "Gamepad", "First gamepad"}));
    EXPECT_NE(frame_text().find("1. test pad (player 2)\n2. test pad (player 1)"), std::string::npos);
    a.screens.controls_tab_request = "hotkeys";
    frames(1);
    EXPECT_NE(frame_text().find("The mods' bindings are on the Mods screen. Player 2's gamepad never fires one."),
              std::string::npos);
}

// A settings file of a newer schema may hold things this launcher does not understand, so writing
// it could lose them. Each control is tried in turn and must leave the settings alone, while the
// values that can be read are still shown.
TEST_F(PagesTest, NewerSettingsFileIsOnlyShown) {
    // Kept as a string so that the last line can compare the file character by character; even a
    // rewrite with the same values but other spacing would fail.
    const std::string text = R"({"schema": 9, "input": {"keyboard": {"circle": "V"}}, "mods": {}})";
    test::write_text(dir / "settings.json", text);
    App& a = start_with_mods(Controls);
    ASSERT_TRUE(a.screens.read_only());
    // In this test a true result from click means only that the widget was found and pressed. The
    // button is disabled, so the assertion holds and the effect is missing, which the next line
    // checks.
    ASSERT_TRUE(click("page", key_row("circle", {"+"})));
    EXPECT_FALSE(a.screens.capture.active);
    ASSERT_TRUE(click("page", key_row("circle", {"0", "x"})));
    // V comes from the newer file: read-only still means read, and the remove button did not take
    // the key away.
    EXPECT_EQ(keyboard_binding(a.settings->settings, "circle"), std::vector<std::string>{"V"});
    a.page = Mods;
    frames(2);
    ASSERT_TRUE(click("modlist", {"fast_forward", "##on"}));
    ASSERT_TRUE(click("modlist", {"pack_b", "###name"}));
    EXPECT_EQ(a.screens.mod_page, "broken") << "the list is disabled as a whole";
    // The list does not answer, so the page is changed through the function, in order to try the
    // controls on the mod's own page too.
    select_mod_page(a.screens, "fast_forward");
    frames(2);
    ASSERT_TRUE(click("mod", {"Enabled"}));
    ASSERT_TRUE(click("mod", {"turbo", "##preset"}));
    ASSERT_TRUE(click("mod", {"opts", "hold", "+"}));
    EXPECT_FALSE(a.screens.capture.active);
    ModSettings reader{&a.screens.file.doc};
    EXPECT_FALSE(reader.mod_enabled("fast_forward"));
    // Shut down before the file is read, so that a save made on leaving would be caught as well.
    a.shutdown();
    EXPECT_EQ(test::read_text(dir / "settings.json"), text);
}

// The sentence depends on three things: whether the game was found, and whether each of the two
// folders is known. An unknown folder is an empty string and must not turn up in the sentence as a
// blank path.
TEST_F(PagesTest, ModsPageWithoutModsSaysWhere) {
    App& a = open(Mods);
    struct Case {
        bool game_found;
        std::string game_mods, user_mods, sentence;
    } cases[] = {
        {false, "", "",
         "The game was not found, so neither were its mods (the Play screen says where the launcher looked)."},
        {true, game / "mods", dir / "mods",
         "No mods were found in " + (game / "mods") + "; data mods (texture packs) go in " + (dir / "mods") + "."},
        {false, "", dir / "mods", "No mods were found; data mods (texture packs) go in " + (dir / "mods") + "."},
        {true, game / "mods", "", "No mods were found in " + (game / "mods") + "."},
    };
    for (const Case& c : cases) {
        // Gives the screens new folders inside the running App, so each case needs no new window.
        // Every case starts from fresh screens.
        reset_settings_screens(a.screens, SettingsDir{dir.path(), 0, ""}, c.game_mods, c.user_mods, c.game_found);
        const std::string text = frame_text();
        // The page may break the sentence over several lines, so the comparison allows for line
        // breaks.
        EXPECT_TRUE(test::holds_wrapped(text, c.sentence)) << text;
    }
}

// A mod option's combo box shows the chosen choice whole wherever the page has
// room for it, at the window's first size at scale 1 and 1.5 and on a large one.
TEST_F(PagesTest, ModChoicesAreShownWhole) {
    // Labels of rising length; the third is the hard case for the width of the box.
    const char* labels[] = {"16:9 (most monitors)", "16:10 (Steam Deck)", "4:3 with blurred borders (an old TV)"};
    write_mod(game / "mods", "aspect",
              std::string(R"({"schema": 1, "id": "aspect", "name": "Aspect", "kind": "builtin", "options": [)") +
                  R"({"id": "shape", "name": "Shape of the picture", "type": "enum", "default": "a", "values": [)" +
                  R"({"id": "a", "label": ")" + labels[0] + R"("}, {"id": "b", "label": ")" + labels[1] +
                  R"("}, {"id": "c", "label": ")" + labels[2] + R"("}]}, )" +
                  R"({"id": "level", "name": "Level", "type": "int", "min": 1, "max": 4, "default": 2}]})");
    App& a = start_with_mods(Mods);
    // The second size is the first one times 1.5: 960 x 620 becomes 1440 x 930, so the page has
    // the same room in relation to its text.
    struct Case {
        float scale;
        int w, h;
    } cases[] = {{1.0f, 960, 620}, {1.5f, 1440, 930}, {1.0f, 1600, 900}};
    for (const Case& c : cases) {
        SDL_SetWindowSize(window, c.w, c.h);
        apply_gui_style(c.scale);
        select_mod_page(a.screens, "aspect");
        frames(3);
        // The default, entry 0, comes last. Each click thus picks something other than the current
        // choice, and each size ends with nothing stored, so the next one starts from the same
        // state.
        for (int i : {2, 1, 0}) {
            SCOPED_TRACE(std::string(labels[i]) + " at scale " + std::to_string(c.scale) + ", " +
                         std::to_string(c.w) + " wide");
            // In a table or stacked, whichever the page chose.
            IdPath combo{"opts", "shape", "##v"};
            ImRect rect;
            // The call serves only as a test of the form: a table puts its name in front of the
            // path, and the stacked form does not. The rectangle is fetched again after the
            // choice.
            if (!locate("mod", combo, rect)) combo = {"shape", "##v"};
            ASSERT_TRUE(click("mod", combo));
            // ImGui's own name for the window of an open combo at the first popup level; the
            // number is the entry's position in the list.
            ASSERT_TRUE(click("##Combo_00", {i, "###entry"}));
            EXPECT_EQ(saved_at({"mods", "aspect", "shape"}), i == 0 ? "(absent)" : js(i == 1 ? "\"b\"" : "\"c\""));
            ASSERT_TRUE(locate("mod", combo, rect));
            const ImGuiStyle& style = ImGui::GetStyle();
            // The text needs its own width, the padding to its left, and the arrow button, which
            // is a square as wide as a frame is high. A box narrower than the sum would cut the
            // label.
            EXPECT_GE(rect.GetWidth(),
                      ImGui::CalcTextSize(labels[i]).x + style.FramePadding.x + ImGui::GetFrameHeight())
                << "the chosen text is cut";
        }
    }
}

// A box out of sight draws nothing, into its own place or another's: what a
// box in sight, wholly or in part, shows is its own choice alone, however the
// pane is scrolled.
TEST_F(PagesTest, ABoxOutOfSightDrawsIntoNoOtherBox) {
    // Twelve options, more than a small pane can show, each with a label that ends in its own
    // number, so text that strays into another box can be recognised.
    std::string options;
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        options += std::string(i ? ", " : "") + R"({"id": "o)" + n + R"(", "name": "Option )" + n +
                   R"(", "type": "enum", "default": "v", "values": [{"id": "v", "label": "Choice )" + n + R"("}]})";
    }
    write_mod(game / "mods", "many", R"({"schema": 1, "id": "many", "name": "Many", "kind": "builtin", "options": [)" +
                                         options + "]}");
    App& a = start_with_mods(Mods);
    SDL_SetWindowSize(window, 640, 420);
    apply_gui_style(1.0f);
    select_mod_page(a.screens, "many");
    frames(3);
    // Counts how often each situation came up. Without the checks on these at the end, the test
    // could pass without a single box having been cut or hidden.
    int whole = 0, in_part = 0, out_of_sight = 0;
    // Nine positions from the top to the bottom: step 0 is no scroll, step 4 half of ScrollMax and
    // step 8 all of it.
    for (int step = 0; step <= 8; ++step) {
        ImGuiWindow* pane = gui_window("mod");
        ImGui::SetScrollY(pane, step / 8.0f * pane->ScrollMax.y);
        frames(2);
        for (int i = 0; i < 12; ++i) {
            const std::string id = "o" + std::to_string(i);
            ImRect rect;
            // The options may be in a table or stacked, so both paths are tried. A box out of
            // sight must still be found, since it keeps its place in the layout.
            ASSERT_TRUE(locate("mod", {"opts", id.c_str(), "##v"}, rect) || locate("mod", {id.c_str(), "##v"}, rect));
            const ImRect view = gui_window("mod")->InnerClipRect;
            if (!view.Overlaps(rect)) {
                ++out_of_sight;
                continue;
            }
            (view.Contains(rect) ? whole : in_part) += 1;
            const std::string own = "Choice " + std::to_string(i);
            const std::vector<std::string> shown = test::drawn_lines(rect);
            if (view.Contains(rect)) {
                // A box fully in view must show exactly one line, its own choice. A second line
                // would be text drawn there by another box.
                EXPECT_EQ(shown, std::vector<std::string>{own}) << "scrolled " << step << "/8";
                continue;
            }
            // Cut by the pane's edge, the glyphs it cuts into are left out:
            // what remains are letters of its own, in their order, once each.
            std::string letters;
            for (const std::string& line : shown)
                for (const char c : line)
                    if (c != ' ') letters += c;
            bool in_order = true;
            // Each letter is looked for after the place of the one before it. For "Choice 3" the
            // remains "Coe3" pass: C at 0, o at 2, e at 5 and 3 at 7. A 7 from another box is not
            // found, and a second C fails because the search for it starts at 1. After a miss,
            // found + 1 wraps to 0, but in_order has already ended the loop.
            for (size_t c = 0, at = 0; c < letters.size() && in_order; ++c) {
                const size_t found = own.find(letters[c], at);
                in_order = found != std::string::npos;
                at = found + 1;
            }
            EXPECT_TRUE(in_order) << "\"" << letters << "\" in " << own << ", scrolled " << step << "/8";
        }
    }
    // Each kind of place was met.
    EXPECT_GT(whole, 0);
    EXPECT_GT(in_part, 0);
    EXPECT_GT(out_of_sight, 0);
}

// Options too long for a table are stacked, each inside the window: a long
// name wraps beside a bool's check box and its Default button, and a long
// choice is cut in its box. The keyboard reaches every control in sight.
TEST_F(PagesTest, StackedOptionsStayInsideTheWindow) {
    // The raw string has a delimiter of its own because the labels end in a bracket followed by a
    // quote, which would close a plain raw string in the middle of the manifest.
    write_mod(game / "mods", "duel_view",
              R"json({"schema": 1, "id": "duel_view", "name": "Duel view", "kind": "builtin",
      "options": [
        {"id": "aspect", "name": "Aspect ratio of the duel field when the window is wide", "type": "enum",
         "default": "4:3", "values": [{"id": "4:3", "label": "4:3 (as the PS1 drew it, with borders)"},
                                      {"id": "16:9", "label": "16:9 (most monitors and TVs)"}]},
        {"id": "corners", "name": "Move the life-point counters to the corners", "type": "bool",
         "applies": "restart", "default": false}]})json");
    App& a = start_with_mods(Mods);
    struct Case {
        float scale;
        int w, h;
    } cases[] = {{1.0f, 960, 620}, {1.0f, 640, 420}, {1.5f, 960, 630}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", " + std::to_string(c.w) + " x " + std::to_string(c.h));
        SDL_SetWindowSize(window, c.w, c.h);
        apply_gui_style(c.scale);
        // The settings of the size before are removed and loaded again as absent. The check box
        // would otherwise still be ticked from that round, and Space would clear it instead of
        // storing true.
        SDL_RemovePath((dir / "settings.json").c_str());
        a.screens.file.load(dir.path());
        select_mod_page(a.screens, "duel_view");
        frames(3);
        const IdPath check_box{"corners", "##v"};
        ImRect combo;
        // The path has no table name in front, so finding it proves the stacked form as well as
        // its visibility.
        ASSERT_TRUE(locate_in_sight("mod", {"aspect", "##v"}, combo)) << "not stacked";
        // Down from the mod's Enabled, past the choice, onto the check box:
        // each control reached is in sight.
        ASSERT_TRUE(click("mod", {"Enabled"}));
        // Stops as soon as the check box is reached, or after six presses if it never is; the
        // assertion after the loop tells the two apart.
        for (int i = 0; i < 6 && GImGui->NavId != gui_item("mod", check_box); ++i) {
            press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
            ImGuiWindow* holder = GImGui->NavWindow;
            // ImGui keeps the cursor's rectangle relative to the window that holds it, and index 0
            // is that window's main layer. It has to be made absolute before it can be compared
            // with the clip rectangle.
            const ImRect item = ImGui::WindowRectRelToAbs(holder, holder->NavRectRel[0]);
            EXPECT_TRUE(holder->InnerClipRect.Contains(item)) << "press " << i + 1 << " went out of sight";
        }
        ASSERT_EQ(GImGui->NavId, gui_item("mod", check_box));
        press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
        EXPECT_EQ(saved_at({"mods", "duel_view", "corners"}), "true");
        frames(2);
        // Nothing sticks out of the page or the mod's region.
        for (const char* name : {"page", "mod"}) {
            const ImGuiWindow* w = gui_window(name);
            // CursorMaxPos is the furthest point any item has reached, so one comparison covers
            // the whole content. The half pixel allows for rounding at fractional scales.
            EXPECT_LE(w->DC.CursorMaxPos.x, w->WorkRect.Max.x + 0.5f) << name;
        }
        // The check box and its Default button hold no letter of the name.
        ImRect box, reset;
        ASSERT_TRUE(locate_in_sight("mod", check_box, box));
        ASSERT_TRUE(locate("mod", {"corners", "Default"}, reset));
        frames(1);
        // The message reads the first line, which exists only when the expectation fails; the
        // streamed part is not evaluated otherwise, so an empty list is never indexed.
        EXPECT_TRUE(test::drawn_lines(box).empty()) << test::drawn_lines(box)[0];
        EXPECT_EQ(test::drawn_lines(reset), std::vector<std::string>{"Default"});
        const ImGuiWindow* region = gui_window("mod");
        EXPECT_TRUE(region->InnerClipRect.Contains(reset));
        // The long choice is cut in its box, and whole in its list.
        ASSERT_TRUE(locate_in_sight("mod", {"aspect", "##v"}, combo));
        frames(1);
        const std::vector<std::string> shown = test::drawn_lines(combo);
        ASSERT_EQ(shown.size(), 1u);
        // Where the box has room the label stands whole. Where it has not, the three dots must say
        // that something is missing; a label that merely stops would fail.
        EXPECT_TRUE(shown[0] == "4:3 (as the PS1 drew it, with borders)" || shown[0].find("...") != std::string::npos)
            << shown[0];
        ASSERT_TRUE(click("mod", {"aspect", "##v"}));
        EXPECT_NE(frame_text().find("4:3 (as the PS1 drew it, with borders)"), std::string::npos);
        // Closes the list, so that the next size does not start with a popup open over the page.
        press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    }
}

// The Mods page in its wide form, the options in tables, showing Fast forward.
class ModsPageTest : public PagesTest {
protected:
    // Hides the fixture's open() that takes a page, so the tests of this class call it without
    // arguments and begin on the page of Fast forward. They need a window wide enough for the list
    // and the tables, since the paths from option() exist only in that form.
    App& open() {
        App& a = start_with_mods(Mods);
        select_mod_page(a.screens, "fast_forward");
        frames(3);
        return a;
    }
    // The table's name is "opts" followed by the group, so an empty group gives "opts" and
    // Advanced gives "optsAdvanced". The label is "##v" for the widget, or "+" or "Default" for
    // the buttons beside it.
    static IdPath option(const char* group, const char* id, const char* label) {
        return {std::string("opts") + group, id, label};
    }
    // Made anew on each call and pointed at the live document, so it answers with the state of
    // that moment.
    ModSettings reader() { return ModSettings{&app->screens.file.doc}; }
};

// Follows one rule through each kind of control: only what differs from the default is stored.
// When the last value goes, the mod's object and "mods" go with it, which is why "(absent)" keeps
// coming back between the steps.
TEST_F(ModsPageTest, ModOnOffPresetsAndChoices) {
    App& a = open();
    ASSERT_TRUE(click("modlist", {"fast_forward", "##on"}));
    EXPECT_EQ(saved_at({"mods"}), js(R"({"fast_forward": {"enabled": true}})"));
    // The check box in the list and the one on the mod's page work on the same setting: the first
    // switched the mod on, and this one switches it off again.
    ASSERT_TRUE(click("mod", {"Enabled"}));
    EXPECT_EQ(saved_at({"mods"}), "(absent)");

    ASSERT_TRUE(click("mod", option("", "mute", "##v")));
    EXPECT_EQ(saved_at({"mods"}), js(R"({"fast_forward": {"mute": false}})"));
    ASSERT_TRUE(click("mod", option("", "mute", "Default")));
    EXPECT_EQ(saved_at({"mods"}), "(absent)");

    ASSERT_TRUE(click("mod", option("", "speed", "##v")));
    ASSERT_TRUE(click("##Combo_00", {0, "###entry"}));
    EXPECT_EQ(saved_at({"mods", "fast_forward", "speed"}), js(R"("2x")"));
    ASSERT_TRUE(click("mod", option("", "speed", "##v")));
    ASSERT_TRUE(click("##Combo_00", {1, "###entry"}));  // the default: stored as nothing
    EXPECT_EQ(saved_at({"mods"}), "(absent)");

    // The preset writes both of its values, as each differs from its default: "8x" instead of "4x"
    // and false instead of true.
    ASSERT_TRUE(click("mod", {"turbo", "##preset"}));
    EXPECT_EQ(saved_at({"mods"}), js(R"({"fast_forward": {"speed": "8x", "mute": false}})"));
    const ModInfo& mod = *std::find_if(a.screens.mods.begin(), a.screens.mods.end(),
                                       [](const ModInfo& m) { return m.id == "fast_forward"; });
    // Asked before the second preset is applied, which changes the speed and would make the answer
    // false.
    EXPECT_TRUE(reader().preset_in_place(mod, mod.presets[0]));
    EXPECT_FALSE(reader().mod_enabled("fast_forward")) << "a preset does not switch the mod on";
    ASSERT_TRUE(click("mod", {"calm", "##preset"}));
    EXPECT_EQ(saved_at({"mods", "fast_forward", "speed"}), js(R"("2x")"));

    // A stored value the option refuses shows the default and says so.
    a.screens.file.doc.member("mods").member("fast_forward").set("speed", Json("9x"));
    const std::string text = frame_text();
    EXPECT_NE(text.find("Four times"), std::string::npos);
    EXPECT_NE(text.find("mods.fast_forward.speed: not one of the option's values; the default is shown"),
              std::string::npos);
}

// Typed text can be any number, so the limits are applied when it is stored. The frames option has
// two upper limits, 5 and 10, and its toggle decides which of them holds; the order of the steps
// follows that toggle.
TEST_F(ModsPageTest, TypedNumbersAreClampedAndSnapped) {
    App& a = open();
    const IdPath frames_widget = option("Advanced", "frames", "##v");
    type_into("mod", frames_widget, "9");  // the slider's top is 5 while the toggle is off
    EXPECT_EQ(saved_at({"mods", "fast_forward", "frames"}), js("5"));

    ASSERT_TRUE(click("mod", option("Advanced", "unlimited", "##v")));
    EXPECT_EQ(saved_at({"mods", "fast_forward", "unlimited"}), js("true"));
    EXPECT_NE(frame_text().find("1 to 10"), std::string::npos);
    // With the toggle on, 12 is cut to the maximum 10, -4 is raised to the minimum 1, and 8 stays
    // although it is past the slider's end.
    type_into("mod", frames_widget, "12");
    EXPECT_EQ(saved_at({"mods", "fast_forward", "frames"}), js("10"));
    type_into("mod", frames_widget, "-4");
    EXPECT_EQ(saved_at({"mods", "fast_forward", "frames"}), js("1"));
    type_into("mod", frames_widget, "8");
    EXPECT_EQ(saved_at({"mods", "fast_forward", "frames"}), js("8"));
    // Off again: the value in effect falls to 5, while the file keeps 8. Lowering happens on
    // reading, so switching the toggle back on would restore the typed number.
    ASSERT_TRUE(click("mod", option("Advanced", "unlimited", "##v")));
    const ModInfo& mod = *std::find_if(a.screens.mods.begin(), a.screens.mods.end(),
                                       [](const ModInfo& m) { return m.id == "fast_forward"; });
    EXPECT_EQ(reader().effective_option_value(mod, *find_option(mod, "frames")), Json(5));
    EXPECT_EQ(saved_at({"mods", "fast_forward", "frames"}), js("8")) << "the typed value stays in the file";

    // 0.4999 is nearest to ten steps of 0.05 and becomes 0.5. The page shows it with two decimals,
    // the file in its shortest form.
    type_into("mod", option("Advanced", "gamma", "##v"), "0.4999");
    EXPECT_EQ(saved_at({"mods", "fast_forward", "gamma"}), js("0.5"));
    EXPECT_NE(frame_text().find("0.50"), std::string::npos);
    type_into("mod", option("Advanced", "gamma", "##v"), "0.35");  // 7 steps of 0.05: 0.35000000000000003
    EXPECT_EQ(saved_at({"mods", "fast_forward", "gamma"}), js("0.35"));
    type_into("mod", option("Advanced", "gamma", "##v"), "7");
    EXPECT_EQ(saved_at({"mods", "fast_forward", "gamma"}), js("2"));

    type_into("mod", option("Advanced", "budget", "##v"), "-3");  // only a min: a field
    EXPECT_EQ(saved_at({"mods", "fast_forward", "budget"}), js("0"));
    // One press of the step button adds the option's own step, 5, to the 0 stored by the line
    // above. The button is a part of the number field, hence the longer path.
    ASSERT_TRUE(click("mod", {"optsAdvanced", "budget", "##v", "+"}));
    EXPECT_EQ(saved_at({"mods", "fast_forward", "budget"}), js("5"));
    ASSERT_TRUE(click("mod", option("Advanced", "budget", "Default")));
    EXPECT_EQ(saved_at({"mods", "fast_forward", "budget"}), "(absent)");
}

// The keyboard's cursor on each form a number option takes (a slider, a
// field with step buttons, a field with its range beside it): the option's
// description shows, as it does on the other kinds of option.
TEST_F(ModsPageTest, TheCursorOnANumberShowsItsDescription) {
    App& a = open();
    // Every option gets a text with its own name in it, so a tooltip left over from another option
    // cannot pass for the right one.
    for (ModInfo& mod : a.screens.mods)
        for (ModOption& option : mod.options) option.description = "About " + option.name + ".";
    // This reference stays good through the push_back below, because that grows the mod's options
    // and not the list of mods. Pointers to single options would not survive it, so find_option is
    // called afresh in the loop.
    const ModInfo& mod = *std::find_if(a.screens.mods.begin(), a.screens.mods.end(),
                                       [](const ModInfo& m) { return m.id == "fast_forward"; });
    struct Case {
        const char* what;
        const char* id;
        bool toggle;  // the slider's toggle on: a field with its range beside it
    } cases[] = {{"an int slider", "frames", false},
                 {"an int field with its range", "frames", true},
                 {"a float slider", "gamma", false},
                 {"an int field with step buttons", "budget", false},
                 {"a decimal field with step buttons and no range", "drift", false}};
    // A decimal option of no range: a field with step buttons.
    for (ModInfo& m : a.screens.mods) {
        if (m.id != "fast_forward") continue;
        // A copy of gamma keeps its type, step and group, so the new option lands in the same
        // table. Without min and max there is no slider to draw, and the field with step buttons
        // is left.
        ModOption drift = *find_option(m, "gamma");
        drift.id = "drift";
        drift.name = "Drift";
        drift.description = "About Drift.";
        drift.has_min = drift.has_max = false;
        m.options.push_back(drift);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set through the settings and not by a click, so the mouse stays away from the options
        // and cannot be the cause of the description that shows.
        ModSettings(&a.screens.file.doc).set_option_value(mod, *find_option(mod, "unlimited"), Json(c.toggle));
        frames(2);
        // The range is written out only beside the plain field, so its presence confirms that the
        // case really has the form it is named for.
        EXPECT_EQ(frame_text().find("1 to 10") != std::string::npos, c.toggle);
        ImRect rect;
        ASSERT_TRUE(locate_in_sight("mod", option("Advanced", c.id, "##v"), rect));
        // The keyboard's cursor counts only while it is visible. No key was pressed on the way
        // here, so it is switched on by hand, and a few frames are left for the tooltip to come
        // up.
        ImGui::SetNavCursorVisible(true);
        frames(3);
        const std::string about = "About " + find_option(mod, c.id)->name + ".";
        EXPECT_TRUE(shows_wrapped(about)) << frame_text();
    }
}

// A preset whose name fits its button still explains itself, to the
// keyboard's cursor on it as to the mouse.
TEST_F(ModsPageTest, APresetThatFitsShowsItsDescription) {
    open();
    ImRect rect;
    ASSERT_TRUE(locate_in_sight("mod", {"turbo", "##preset"}, rect));
    ImGui::SetNavCursorVisible(true);
    frames(3);
    EXPECT_TRUE(shows_wrapped("Everything fast")) << frame_text();
    // The cursor is hidden before the mouse moves in; otherwise the text could still come from the
    // keyboard, and the second half would prove nothing.
    ImGui::SetNavCursorVisible(false);
    mouse_to(rect.GetCenter().x, rect.GetCenter().y);
    frames(3);
    EXPECT_TRUE(shows_wrapped("Everything fast")) << frame_text();
}

// The wide mod list with names longer than it is wide: a cut name is whole
// in the tooltip of the keyboard's cursor on it, and a broken mod's "!" stays
// inside the list, as does every row.
TEST_F(ModsPageTest, TheModListsCutNamesAreReadableByKeysAndItsMarksInside) {
    App& a = open();
    const std::string name = "Fast forward: the game runs faster for as long as its key is held down by the player";
    // The name is changed in memory, after the mods were read, so the manifest shared with the
    // other tests can stay as it is.
    for (ModInfo& mod : a.screens.mods)
        if (mod.id == "fast_forward") mod.name = name;
    // Built by hand for the same purpose: a row that needs both a long name and the mark of an
    // error.
    ModInfo broken;
    broken.id = "broken_one";
    broken.name = "A broken mod whose name is also longer than the list of mods is wide";
    broken.dir = "/home/a-player/.local/share/wqx/mods/broken_one";
    broken.error = "mod.json: not valid JSON";
    a.screens.mods.push_back(broken);
    frames(3);
    const ImGuiWindow* list = gui_window("modlist");
    ASSERT_NE(list, nullptr) << "meant to be wide enough for the list";
    EXPECT_LE(list->DC.CursorMaxPos.x, list->WorkRect.Max.x + 0.5f) << "a row reaches past the list's edge";
    std::string shown;
    // Limited to what the list's own window draws within its visible part, so a mark that was
    // drawn but clipped away does not count.
    for (const std::string& line : test::drawn_lines(list->InnerClipRect, list->Name)) shown += line + "\n";
    EXPECT_NE(shown.find('!'), std::string::npos) << "the broken mod's mark is not in the list:\n" << shown;
    // Confirms the setup: if the name fitted the list, the tooltip checked below would have
    // nothing to add.
    EXPECT_FALSE(test::holds_wrapped(shown, name)) << "meant to be cut:\n" << shown;

    ImRect rect;
    ASSERT_TRUE(locate_in_sight("modlist", {"fast_forward", "###name"}, rect));
    ImGui::SetNavCursorVisible(true);
    frames(3);
    std::string tip;
    // Gathers the text of every tooltip on show, since ImGui makes up their window names itself.
    // Windows that are inactive or hidden keep old contents and are skipped.
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Tooltip))
            for (const std::string& line : test::drawn_lines(w->Rect(), w->Name)) tip += line + "\n";
    EXPECT_TRUE(test::holds_wrapped(tip, name)) << "the cursor's tooltip: " << tip;
}

// A mod's binding can be edited before the mod is switched on, and editing it must not switch the
// mod on: the expected object holds "hold" and no "enabled".
TEST_F(ModsPageTest, BindingOptionTakesChordsWhileTheModStaysOff) {
    App& a = open();
    ASSERT_TRUE(click("mod", option("", "hold", "+")));
    ASSERT_TRUE(a.screens.capture.active);
    EXPECT_NE(frame_text().find(
                  "Fast forward: Hold to speed up: press a key, a gamepad input, or several together (a chord)."),
              std::string::npos);
    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
    key(SDLK_F, SDL_SCANCODE_F, true);
    // F comes up first while Left Ctrl is still held. The chord must stay open until the last key
    // is released and still contain both keys, in the order they were pressed.
    key(SDLK_F, SDL_SCANCODE_F, false);
    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    frames(2);
    EXPECT_EQ(saved_at({"mods"}), js(R"({"fast_forward": {"hold": ["Tab", ["Left Ctrl", "F"]]}})"));
    ASSERT_TRUE(click("mod", {"opts", "hold", "0", "x"}));
    // The outer brackets stay even with one trigger left. A bare ["Left Ctrl", "F"] would read as
    // two separate keys, either of which fires.
    EXPECT_EQ(saved_at({"mods", "fast_forward", "hold"}), js(R"([["Left Ctrl", "F"]])"));

    a.screens.file.doc.member("mods").member("fast_forward").set(
        "hold", parse_json(R"(["F1", "F2", "F3", "F4", "F5", "F6", "F8", "F9"])"));
    frames(1);
    ASSERT_TRUE(click("mod", option("", "hold", "+")));
    EXPECT_FALSE(a.screens.capture.active) << "\"+\" is disabled at eight chords";
    // Past the disabled button once more: the limit of eight is kept for a mod's option where the
    // chord is stored, so F10 adds nothing.
    begin_mod_key_capture(a.screens, "fast_forward", "hold");
    tap(SDLK_F10, SDL_SCANCODE_F10);
    frames(2);
    const ModInfo& mod = *std::find_if(a.screens.mods.begin(), a.screens.mods.end(),
                                       [](const ModInfo& m) { return m.id == "fast_forward"; });
    EXPECT_EQ(reader().option_triggers(mod, *find_option(mod, "hold")).size(), 8u);

    // Only a binding option of a listed mod opens the prompt.
    begin_mod_key_capture(a.screens, "fast_forward", "speed");
    begin_mod_key_capture(a.screens, "gone", "hold");
    EXPECT_FALSE(a.screens.capture.active);
}

// The order decides the priority among data mods. Without a stored order the packs stand as they
// were found, and the first real move writes down the complete list.
TEST_F(ModsPageTest, TexturePacksMoveEarlierAndLater) {
    App& a = open();
    ASSERT_TRUE(click("modlist", {"pack_b", "###name"}));
    ASSERT_EQ(a.screens.mod_page, "pack_b");
    EXPECT_EQ(usable_data_mod_ids(a.screens), (std::vector<std::string>{"pack_a", "pack_b"}));
    std::string text = frame_text();
    EXPECT_NE(text.find("Priority 2 of 2"), std::string::npos);
    EXPECT_TRUE(test::holds_wrapped(text, "A texture pack: the PNGs in png/ replace the game's textures (nearest "
                                          "filtering). Only the GPU renderer (Graphics) draws them."))
        << text;
    // Pack_b is the last of two, so there is nothing to move. No order may be written for a press
    // that changes nothing.
    ASSERT_TRUE(click("mod", {"Later"}));
    EXPECT_EQ(saved_at({"mod_order"}), "(absent)") << "the last cannot go later";
    ASSERT_TRUE(click("mod", {"Earlier"}));
    EXPECT_EQ(saved_at({"mod_order"}), js(R"(["pack_b", "pack_a"])"));
    text = frame_text();
    EXPECT_NE(text.find("Priority 1 of 2"), std::string::npos);
    EXPECT_NE(text.find("Data mods\n[ ] Beta pack\n[ ] Alpha pack"), std::string::npos) << text;
    ASSERT_TRUE(click("mod", {"Earlier"}));
    EXPECT_EQ(saved_at({"mod_order"}), js(R"(["pack_b", "pack_a"])"));
    ASSERT_TRUE(click("mod", {"Later"}));
    // This is the order the packs started in, yet it stays in the file: unlike an option's value,
    // an order that equals the default is not taken out again.
    EXPECT_EQ(saved_at({"mod_order"}), js(R"(["pack_a", "pack_b"])"));
}

// Each broken mod is refused at a different point: its schema, its folder, its kind. The page must
// give the reason and the path of the manifest, so that the user knows which file to look at.
TEST_F(ModsPageTest, UnusableModsAreListedWithTheirError) {
    App& a = open();
    for (const auto& [id, error] : std::vector<std::pair<std::string, std::string>>{
             {"broken", "mod.json: schema 2 (this launcher reads schema 1)"},
             {"stray", "a built-in mod comes with the game; this directory holds data mods"},
             {"odd", "kind \"weird\": not a kind this launcher knows (builtin, data)"}}) {
        ASSERT_TRUE(click("modlist", {id, "###name"}));
        ASSERT_EQ(a.screens.mod_page, id);
        const std::string text = frame_text();
        EXPECT_TRUE(test::holds_wrapped(text, "This mod cannot be used: " + error)) << text;
        // Stray lies in the user's folder and the other two in the game's, so the expected path
        // starts from a different root.
        const std::string manifest = path_join(id == "stray" ? dir / "mods/stray" : game / ("mods/" + id), "mod.json");
        EXPECT_TRUE(test::holds_wrapped(text, manifest)) << text;
        EXPECT_EQ(text.find("Enabled"), std::string::npos);
        // The box in the list is still there and is found by the click, but it must not switch the
        // mod on.
        ASSERT_TRUE(click("modlist", {id, "##on"}));
        EXPECT_FALSE(reader().mod_enabled(id));
    }
}

// Starts on another mod's page, so that picking Fast forward from the list is part of what the
// gamepad has to manage.
TEST_F(ModsPageTest, GamepadAloneSwitchesAModOnAndMovesASlider) {
    App& a = open();
    select_mod_page(a.screens, "broken");
    attach_pad();
    pad_enter_page();
    ASSERT_TRUE(pad_nav_to(gui_item("modlist", {"fast_forward", "##on"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    // From the row's check box to its name beside it: pressing the name opens the mod's page,
    // pressing the box would have switched the mod on.
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(a.screens.mod_page, "fast_forward");
    ASSERT_TRUE(pad_nav_to(gui_item("mod", {"Enabled"}), SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"mods"}), js(R"({"fast_forward": {"enabled": true}})"));

    // The option's description reaches a gamepad user through the focused widget.
    ASSERT_TRUE(pad_nav_to(gui_item("mod", option("", "speed", "##v")), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    EXPECT_NE(frame_text().find("How much faster"), std::string::npos);
    // The combo opens with the cursor on the current choice, "4x". One step down is "8x", and the
    // second press takes it.
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"mods", "fast_forward", "speed"}), js(R"("8x")"));

    ASSERT_TRUE(pad_nav_to(gui_item("mod", option("Advanced", "frames", "##v")), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    // South takes hold of the slider, right moves it by one from the default 2 to 3, and south
    // lets it go. Without the first press, right would move the cursor to the next item.
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    press(SDL_GAMEPAD_BUTTON_DPAD_RIGHT);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"mods", "fast_forward", "frames"}), js("3"));
}

// An option's Default goes away once pressed: the cursor goes to the option.
TEST_F(ModsPageTest, DefaultHandsTheCursorToItsOption) {
    open();
    attach_pad();
    pad_enter_page();
    ASSERT_TRUE(pad_nav_to(gui_item("modlist", {"fast_forward", "##on"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    ASSERT_TRUE(pad_nav_to(gui_item("mod", {"Enabled"}), SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    const ImGuiID speed = gui_item("mod", option("", "speed", "##v"));
    ASSERT_TRUE(pad_nav_to(speed, SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(saved_at({"mods", "fast_forward", "speed"}), js(R"("8x")"));
    ASSERT_TRUE(pad_nav_to(gui_item("mod", option("", "speed", "Default")), SDL_GAMEPAD_BUTTON_DPAD_RIGHT, 3));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"mods"}), "(absent)");
    // The button under the cursor no longer exists at this point. Left alone, the cursor would be
    // nowhere, and the next press on the pad would start from an unexpected place.
    EXPECT_EQ(GImGui->NavId, speed);
    EXPECT_TRUE(cursor_on_page());
}

// A preset, a binding option's chord, a texture pack's place and the narrow
// window's picker, all by a gamepad alone.
TEST_F(ModsPageTest, GamepadAloneAppliesPresetsBindsAndOrders) {
    App& a = open();
    attach_pad();
    pad_enter_page();
    ASSERT_TRUE(pad_nav_to(gui_item("modlist", {"fast_forward", "##on"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    ASSERT_TRUE(pad_nav_to(gui_item("mod", {"Enabled"}), SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(pad_nav_to(gui_item("mod", {"turbo", "##preset"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    // The preset adds its two values beside "enabled" and does not replace the mod's object, so
    // the mod stays on.
    EXPECT_EQ(saved_at({"mods"}), js(R"({"fast_forward": {"enabled": true, "speed": "8x", "mute": false}})"));

    ASSERT_TRUE(pad_nav_to(gui_item("mod", {"opts", "hold", "0", "##chip"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    const ImGuiID plus = gui_item("mod", option("", "hold", "+"));
    ASSERT_TRUE(pad_nav_to(plus, SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(a.screens.capture.active);
    // A mod's binding uses the mode of the hotkeys, so it takes chords and pad inputs as they do.
    EXPECT_EQ(a.screens.capture.mode, 2);
    button(SDL_GAMEPAD_BUTTON_BACK, true);
    button(SDL_GAMEPAD_BUTTON_START, true);
    EXPECT_NE(frame_text().find("Pad Back + Pad Start"), std::string::npos);
    button(SDL_GAMEPAD_BUTTON_START, false);
    EXPECT_TRUE(a.screens.capture.active) << "the chord ends when everything is let go";
    button(SDL_GAMEPAD_BUTTON_BACK, false);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(saved_at({"mods", "fast_forward", "hold"}), js(R"(["Tab", ["pad:back", "pad:start"]])"));
    EXPECT_TRUE(nav_gamepad_on());
    EXPECT_EQ(GImGui->NavId, plus);

    // Back to the list by way of the mod's heading, down to the second pack.
    ASSERT_TRUE(pad_nav_to(gui_item("mod", {"Enabled"}), SDL_GAMEPAD_BUTTON_DPAD_UP));
    // A step left may land on another item of the page first, so it is repeated until the focus is
    // in the list's window, five times at most.
    for (int i = 0; i < 5 && GImGui->NavWindow != gui_window("modlist"); ++i) press(SDL_GAMEPAD_BUTTON_DPAD_LEFT);
    const ImGuiID pack_on = gui_item("modlist", {"pack_b", "##on"}), pack_name = gui_item("modlist", {"pack_b", "###name"});
    // Moving down the list can land on a row's check box or on its name, so both end the loop; the
    // step right that follows reaches the name from either.
    for (int i = 0; i < 10 && GImGui->NavId != pack_on && GImGui->NavId != pack_name; ++i)
        press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    ASSERT_TRUE(pad_nav_to(pack_name, SDL_GAMEPAD_BUTTON_DPAD_RIGHT));
    // Picking it takes the focus to its page, where nothing is level with its row.
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_EQ(a.screens.mod_page, "pack_b");
    ASSERT_EQ(GImGui->NavId, gui_item("mod", {"Enabled"}));
    EXPECT_EQ(saved_at({"mods", "pack_b"}), "(absent)") << "the focus only lands on the check box";
    ASSERT_TRUE(pad_nav_to(gui_item("mod", {"Earlier"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"mod_order"}), js(R"(["pack_b", "pack_a"])"));

    // Too narrow for the list: the mod is picked from the combo.
    SDL_SetWindowSize(window, 960, 620);
    apply_gui_style(1.5f);
    pump(3);
    ASSERT_TRUE(pad_nav_to(gui_item("page", {"##mod"}), SDL_GAMEPAD_BUTTON_DPAD_UP));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    // Rows: broken, Fast forward, Odd binding, Widescreen, Stray, then the packs in their order.
    ASSERT_TRUE(pad_nav_to(gui_item("##Combo_00", {1, "###entry"}), SDL_GAMEPAD_BUTTON_DPAD_UP));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(a.screens.mod_page, "fast_forward");
    // Opened again, the list has the cursor on the mod chosen, and nothing over its entries.
    ASSERT_TRUE(pad_nav_to(gui_item("page", {"##mod"}), SDL_GAMEPAD_BUTTON_DPAD_UP));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    // Entry 3 is Widescreen, two below the entry the list opened on. Reaching it by going down
    // shows that the cursor did start on the chosen mod.
    ASSERT_TRUE(pad_nav_to(gui_item("##Combo_00", {3, "###entry"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_NE(a.screens.mod_page, "fast_forward");
    // Chosen elsewhere since (as a click would): the list follows the choice,
    // not the entry its cursor was last on.
    select_mod_page(a.screens, "fast_forward");
    ASSERT_TRUE(pad_nav_to(gui_item("page", {"##mod"}), SDL_GAMEPAD_BUTTON_DPAD_UP));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    pump(2);
    EXPECT_EQ(GImGui->NavId, gui_item("##Combo_00", {1, "###entry"}));
    for (ImGuiWindow* w : GImGui->Windows)
        EXPECT_FALSE(w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Tooltip))
            << "a tooltip over the list's entries";
}

// On the smallest window at a large scale, every chip keeps its remove
// button in sight and the prompt stays inside the window.
// On the striped binding tables the chips stand out on both row colours, and
// the + buttons keep a visible background.
TEST_F(PagesTest, ChipsStandOutOnEveryRow) {
    // The colours are read from the finished picture and not from the style, since the result
    // depends on what was drawn beneath a chip and how the layers were blended.
    App& a = open(Controls, {}, false);
    struct Case {
        const char* tab;
        IdPath chip, add;
    } cases[] = {
        {"keyboard", key_row("up", {"0", "##chip"}), key_row("up", {"+"})},
        {"keyboard", key_row("down", {"0", "##chip"}), key_row("down", {"+"})},
        {"hotkeys", {"controls", "Hotkeys", "hotkeys", "pause", "0", "##chip"}, {"controls", "Hotkeys", "hotkeys", "pause", "+"}},
        {"hotkeys", {"controls", "Hotkeys", "hotkeys", "fullscreen", "0", "##chip"},
         {"controls", "Hotkeys", "hotkeys", "fullscreen", "+"}},
    };
    for (float scale : {1.0f, 1.5f}) {
        apply_gui_style(scale);
        for (const Case& c : cases) {
            // The third element from the end is the row's name: in the path controls, Keyboard,
            // keys, up, 0, ##chip it is "up".
            SCOPED_TRACE(c.chip[c.chip.size() - 3].text + " at scale " + std::to_string(scale));
            a.screens.controls_tab_request = c.tab;
            frames(2);
            ImRect chip, add;
            ASSERT_TRUE(locate_in_sight("page", c.chip, chip));
            ASSERT_TRUE(locate("page", c.add, add));
            const test::Picture p = picture();
            const int y = int(chip.GetCenter().y);
            // All three samples lie at the same height, so they belong to the same row. The row's
            // colour is taken two pixels left of the chip, the chip's own colour halfway into its
            // left padding, before the text begins, and that of "+" two pixels inside its edge.
            const uint32_t row = p.rgb(int(chip.Min.x) - 2, y);
            const uint32_t fill = p.rgb(int(chip.Min.x + ImGui::GetStyle().FramePadding.x / 2), y);
            const uint32_t plus = p.rgb(int(add.Min.x) + 2, y);
            // The ratio is 1 for equal colours. The chip has to stand out clearly and needs 1.5;
            // the button only has to keep a visible background and needs 1.2.
            EXPECT_GE(test::contrast_ratio(fill, row), 1.5) << std::hex << "chip " << fill << " on the row " << row;
            EXPECT_GE(test::contrast_ratio(plus, row), 1.2) << std::hex << "+ " << plus << " on the row " << row;
        }
    }
}

// At scale 1.5 a window of 960 x 620 has the room of about 640 x 413 at scale 1, so long chips and
// the prompt both come under pressure.
TEST_F(PagesTest, NothingLeavesASmallWindow) {
    App& a = start_with_mods(Controls);
    SDL_SetWindowSize(window, 960, 620);
    apply_gui_style(1.5f);
    // Four inputs with long names, the most a chord can hold, make the widest chip the table has
    // to cope with.
    a.screens.file.settings.input.hotkeys["menu"] = {{"pad:back", "pad:north", "pad:leftshoulder", "pad:rightshoulder"}};
    // A remove button of a short chip, then one of a long chip of the same table.
    struct Case {
        const char* tab;
        IdPath short_chip, long_chip;
    } cases[] = {
        {"hotkeys", {"controls", "Hotkeys", "hotkeys", "pause", "0", "x"},
         {"controls", "Hotkeys", "hotkeys", "menu", "0", "x"}},
        {"gamepad", {"controls", "Gamepad", "pad", "cross", "0", "x"}, {"controls", "Gamepad", "pad", "l1", "0", "x"}},
        {"gamepad", {"controls", "Gamepad", "pad", "cross", "0", "x"},
         {"controls", "Gamepad", "pad", "right", "1", "x"}},
    };
    for (const Case& c : cases) {
        a.screens.controls_tab_request = c.tab;
        frames(2);
        // The navigation clips what it keeps to the column: a cut button comes back narrower.
        ImRect rect, reference;
        // The remove button of a short chip cannot be squeezed, so its width serves as the measure
        // for the one behind the long chip.
        ASSERT_TRUE(locate("page", c.short_chip, reference)) << c.tab;
        ASSERT_TRUE(locate("page", c.long_chip, rect)) << c.tab;
        EXPECT_FLOAT_EQ(rect.GetWidth(), reference.GetWidth()) << c.tab << ": cut at the bindings' column";
    }
    // A chord cut short keeps the key its modifiers go with.
    a.screens.file.settings.input.hotkeys["pause"] = {{"Left Ctrl", "Left Shift", "Left Alt", "P"}};
    a.screens.controls_tab_request = "hotkeys";
    frames(2);
    const std::string text = frame_text();
    const size_t chip = text.find("| Pause | [ ... + ");
    EXPECT_NE(chip, std::string::npos) << text;
    // The text " + P" is four characters long, so the first position plus 4 is where its closing
    // bracket starts. That must be the first bracket with a remove button after the Pause chip
    // begins, which proves that P ends this chip and was not found in a later one.
    EXPECT_EQ(text.find(" + P ] [ x ]", chip) + 4, text.find(" ] [ x ]", chip)) << text;
    a.page = Mods;
    begin_mod_key_capture(a.screens, "fast_forward", "hold");
    frames(3);
    const ImGuiWindow* prompt = gui_window("Press an input");
    ASSERT_NE(prompt, nullptr);
    ASSERT_TRUE(prompt->Active);
    // The content with the padding on both sides must fit the prompt's width. The two checks after
    // it then make sure that the prompt itself lies within the window.
    EXPECT_LE(prompt->ContentSize.x + 2 * ImGui::GetStyle().WindowPadding.x, prompt->Size.x) << "the text is cut";
    EXPECT_GE(prompt->Pos.x, 0.0f);
    EXPECT_LE(prompt->Pos.x + prompt->Size.x, ImGui::GetMainViewport()->Size.x);
}

TEST_F(PagesTest, NarrowWindowPicksTheModFromACombo) {
    App& a = start_with_mods(Mods);
    SDL_SetWindowSize(window, 960, 620);
    apply_gui_style(1.5f);
    // No mod has this id, as when the chosen one has been removed since; the page must still have
    // something to show.
    select_mod_page(a.screens, "gone");
    frames(2);
    EXPECT_EQ(a.screens.mod_page, "broken") << "the picker falls back on the first row";
    ImGuiWindow* list = gui_window("modlist");
    // The list's window may never have been made, or may be left over from a wider form and
    // inactive; both count as not drawn.
    EXPECT_TRUE(!list || !list->Active) << "the wide form's list is drawn";
    ASSERT_TRUE(click("page", {"##mod"}));
    std::string text = frame_text();
    EXPECT_NE(text.find("Alpha pack off"), std::string::npos) << text;
    EXPECT_NE(text.find("Stray cannot be used"), std::string::npos) << text;
    // broken, Fast forward, Odd binding, Widescreen, Stray, then the data mods.
    ASSERT_TRUE(click("##Combo_00", {1, "###entry"}));
    ASSERT_EQ(a.screens.mod_page, "fast_forward");
    // Too narrow for tables: the options are stacked, outside any table.
    ASSERT_TRUE(click("mod", {"mute", "##v"}));
    EXPECT_EQ(saved_at({"mods", "fast_forward", "mute"}), js("false"));
    ASSERT_TRUE(click("mod", {"mute", "Default"}));
    EXPECT_EQ(saved_at({"mods"}), "(absent)");
}
// With a gamepad alone: every page in turn by the shoulder button, and a
// setting changed on one of them.
TEST_F(PagesTest, GamepadAloneWalksEveryPageAndChangesASetting) {
    App& a = open(Play);
    attach_pad();
    // Pages are numbered from 0 in the order the shoulder button turns them. The eighth press
    // leads from page 7 round to Play.
    for (int32_t p = 0; p < 8; ++p) {
        ASSERT_EQ(a.page, p);
        const std::string text = frame_text();
        EXPECT_NE(text.find(page_name(p)), std::string::npos) << page_name(p);
        press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    }
    EXPECT_EQ(a.page, Play);
    // Turning back from Play wraps as well and lands on System, page 7. Five more presses lead to
    // page 2, Video.
    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    EXPECT_EQ(a.page, System);
    for (int i = 0; i < 5; ++i) press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    ASSERT_EQ(a.page, Video);

    // The shoulder left the cursor on the page's first item.
    ASSERT_TRUE(pad_nav_to(gui_item("page", {"##fullscreen"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    frames(2);
    // The live setting and the file are both checked, since the pad's press has to get through to
    // each of them.
    EXPECT_TRUE(a.settings->settings.video.fullscreen);
    EXPECT_EQ(saved_at({"video", "fullscreen"}), js("true"));
}

}  // namespace
}  // namespace ferrolin
