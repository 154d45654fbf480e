// The System page's Steam section on the real window, driven with the mouse,
// the keyboard alone and a gamepad alone, against a Steam folder in a made-up
// home: real shortcuts.vdf files, real pictures, the real settings.json.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/window.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "selftest/steam_fixtures.h"
#include "steam/shortcuts.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// The text a successful Add leaves, checked by the mouse test and the gamepad test alike. The
// number in it is the account id, which is also the name of the account's folder under userdata.
const char* const kAdded =
    "Added to Steam for Second (39734494). Start Steam: the game is in the library (with the non-Steam games), and "
    "starts this launcher.";

// The tooltip a frame showed: its place and its text.
struct Tip {
    // Stays false in the Tip that last_tooltip returns when a frame had none; tip_clear_of tests
    // it before it reads the place or the text.
    bool shown = false;
    ImRect rect;
    std::string text;
};
// Reads what the latest frame left behind and draws nothing itself, so the caller runs its frames
// first. With several tooltips up, the first in Dear ImGui's window list is returned.
Tip last_tooltip() {
    for (const ImGuiWindow* w : GImGui->Windows) {
        // Dear ImGui keeps a window in this list after it stops being drawn, so Active is needed
        // to drop old tooltips. A new tooltip is Hidden for a frame while its size is measured,
        // and its place is not final until then.
        if (!w->Active || w->Hidden || !(w->Flags & ImGuiWindowFlags_Tooltip)) continue;
        Tip tip{true, w->Rect(), ""};
        for (const std::string& line : test::drawn_lines(w->Rect(), w->Name)) tip.text += line + "\n";
        return tip;
    }
    return {};
}

// Both tooltips and lists are held against this rectangle. It is asked for anew at each call
// because some tests resize the window.
ImRect main_window() { return ImRect(ImVec2(0, 0), ImGui::GetMainViewport()->Size); }

// The tooltip holds the whole text, inside the window, clear of the items.
::testing::AssertionResult tip_clear_of(const Tip& tip, const std::string& whole,
                                        std::initializer_list<std::pair<const char*, ImRect>> items) {
    // The checks run from the broadest to the narrowest, and the first to fail is the one
    // reported: a missing tooltip is not blamed for wrong text, nor a wrong text for its place.
    if (!tip.shown) return ::testing::AssertionFailure() << "no tooltip";
    if (!test::holds_wrapped(tip.text, whole)) return ::testing::AssertionFailure() << "the tooltip: " << tip.text;
    // Contains counts a shared edge as inside, while Overlaps below does not count one as a touch:
    // a tooltip that starts at y 100, under a box that ends at y 100, passes.
    if (!main_window().Contains(tip.rect))
        return ::testing::AssertionFailure() << "the tooltip at " << tip.rect.Min.x << "," << tip.rect.Min.y
                                             << " to " << tip.rect.Max.x << "," << tip.rect.Max.y
                                             << " leaves the window";
    for (const auto& [name, rect] : items)
        if (tip.rect.Overlaps(rect)) return ::testing::AssertionFailure() << "the tooltip lies over " << name;
    return ::testing::AssertionSuccess();
}

// The open list of a combo box, with the cursor in it, draws its entries
// whole and in order inside the window, and no tooltip lies over it.
::testing::AssertionResult list_whole(const std::vector<std::string>& entries) {
    // Dear ImGui names a combo box's list by its nesting depth, so 00 is a list opened straight
    // from a window, whichever box it belongs to. The window outlives the list, hence the test of
    // Active.
    const ImGuiWindow* list = test::gui_window("##Combo_00");
    if (!list || !list->Active) return ::testing::AssertionFailure() << "no list open";
    if (GImGui->NavWindow != list) return ::testing::AssertionFailure() << "the cursor left the list";
    if (!main_window().Contains(list->Rect())) return ::testing::AssertionFailure() << "the list leaves the window";
    std::string drawn, wanted;
    // Read within the clip rectangle, so that what is scrolled out of the list's view does not
    // count as drawn.
    for (const std::string& line : test::drawn_lines(list->InnerClipRect, list->Name)) drawn += line + "\n";
    for (const std::string& entry : entries) wanted += entry + "\n";
    // Both directions are needed: the first finds an entry that is missing or cut, the second
    // finds text that is drawn but not expected.
    if (!test::holds_wrapped(drawn, wanted) || !test::holds_wrapped(wanted, drawn))
        return ::testing::AssertionFailure() << "the list drew:\n" << drawn;
    // Unlike last_tooltip this goes through all the windows, since the tooltip that covers the
    // list need not be the first.
    for (const ImGuiWindow* w : GImGui->Windows)
        if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Tooltip) && w->Rect().Overlaps(list->Rect()))
            return ::testing::AssertionFailure() << "a tooltip lies over the list";
    return ::testing::AssertionSuccess();
}

// The app is handed callbacks that read this fixture's members when they are called, not when the
// app is opened. A test can thus change exe, running or xdg under a live app, and read in the
// counters how often the app asked.
class SteamSectionTest : public test::GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        steam = path_join(home.path(), ".local/share/Steam");
        make_dirs(path_join(steam, "userdata/12345/config"));
        make_dirs(path_join(steam, "userdata/39734494/config"));
        make_dirs(path_join(steam, "config"));
        // Only the first account starts with a shortcuts file. The second, which the chooser
        // proposes, has none, so a test can tell by the file's mere existence whether an Add wrote
        // anything.
        test::write_text(shortcuts_vdf_path(steam, "12345"), shortcuts_fixture());
        // The keys are 64-bit Steam ids, and userdata folders are named by what remains after
        // taking off 76561197960265728: 76561198000000222 gives 39734494, and 76561197960278073
        // gives 12345. MostRecent on the second makes it the proposed account, at index 1.
        test::write_text(path_join(steam, "config/loginusers.vdf"), R"("users" {
  "76561197960278073" { "AccountName" "first" }
  "76561198000000222" { "PersonaName" "Second" "MostRecent" "1" }
})");
    }

    // The callbacks capture the fixture itself, so the app that gets these options must not call
    // them once the test object is gone.
    AppOptions options() {
        AppOptions o;
        o.check_updates = false;
        o.steam.lookup = [this] {
            ++lookups;
            // xdg is empty unless a test sets it, and it has to be set before the press that
            // starts the lookup, not before the app opens.
            return steam_lookup(home.path(), xdg);
        };
        o.steam.steam_running = [this] {
            ++running_asked;
            return running;
        };
        // Asked again as the section is drawn, which is how a changed exe brings up the warning
        // and the Update shortcut button without a restart.
        o.steam.launcher_path = [this] { return exe; };
        return o;
    }
    App& open_system() { return open(System, options()); }

    std::string vdf(const std::string& account) { return shortcuts_vdf_path(steam, account); }
    // The record in memory, where saved_at is used for the settings as written. An appid of 0 in
    // it means no shortcut: it is what the tests expect after a removal and after an Add that
    // failed.
    const SteamShortcutRecord& record() { return app->settings->settings.launcher.steam; }
    // The text of the Steam section in the next frame.
    std::string section() {
        // Draws a frame, so the text is that of the state after the last press. The cut runs from
        // the heading up to the next section's "Settings file"; if that is not found, the length
        // becomes huge and substr stops at the end of the text.
        const std::string text = frame_text();
        const size_t at = text.find("Steam\n");
        return at == std::string::npos ? "(no Steam section)" : text.substr(at, text.find("Settings file") - at);
    }
    // Asks only whether the item is there; its place is dropped. A disabled item is still drawn,
    // so this says nothing about whether it can be pressed.
    bool drawn(const test::IdPath& path) {
        ImRect rect;
        return locate("page", path, rect);
    }

    test::TempDir home;
    std::string steam, xdg;
    std::string exe = "/games/quillmoor/wqx-launcher";
    bool running = false;
    // Counted over the whole test, not per app, and not set back by opening another one.
    int lookups = 0, running_asked = 0;
};

// The page is redrawn every frame, so a folder search or a process check made while drawing would
// be repeated each time. Five frames and then the zero counts show that both wait for a press.
TEST_F(SteamSectionTest, DrawingLooksNothingUp) {
    open_system();
    frames(5);
    const std::string text = section();
    for (const char* line : {"Steam", "Library", "Not in Steam",
                             "Adds the game to your Steam library as a non-Steam game, for Steam's Game Mode, "
                             "controller settings and overlay. Steam must be closed.",
                             "Add to Steam"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    // A missing text would be found at npos, the largest value. "Library" was found above, so here
    // the comparison truly tells the order of the two sections.
    EXPECT_LT(frame_text().find("Memory cards"), frame_text().find("Library"));
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(running_asked, 0);
}

TEST_F(SteamSectionTest, AddAndRemoveWithTheMouse) {
    open_system();
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    EXPECT_EQ(lookups, 1);
    // Opening the chooser does not ask whether Steam runs; the question comes with Add, where the
    // answer matters, and once only.
    EXPECT_EQ(running_asked, 0);
    std::string text = section();
    // Braces are how Dear ImGui's text log marks the preview of a combo box, so the last entry
    // shows that the second account is the chosen one and not merely one on offer.
    for (const std::string& line : {std::string("Add to Steam"), steam, std::string("{ Second (39734494) }")})
        EXPECT_TRUE(test::holds_wrapped(text, line)) << line << "\nin:\n" << text;
    EXPECT_FALSE(drawn({"##steam_dir"})) << "one folder: its path, no combo box";
    EXPECT_TRUE(drawn({"##steam_account"})) << "two accounts";
    ImRect add, cancel;
    ASSERT_TRUE(locate("page", {"Add"}, add));
    ASSERT_TRUE(locate("page", {"Cancel"}, cancel));
    EXPECT_EQ(add.Min.y, cancel.Min.y) << "side by side";

    ASSERT_TRUE(click("page", {"Add"}));
    EXPECT_EQ(running_asked, 1);
    text = section();
    for (const std::string& line : {std::string("In Steam, for Second (39734494)"), steam,
                                    std::string("Remove from Steam")})
        EXPECT_TRUE(test::holds_wrapped(text, line)) << line << "\nin:\n" << text;
    EXPECT_TRUE(test::holds_wrapped(text, kAdded)) << text;
    // The button is offered only when the recorded launcher path differs from the present one, and
    // here the two are the same.
    EXPECT_EQ(text.find("Update shortcut"), std::string::npos);
    ImRect remove;
    ASSERT_TRUE(locate("page", {"Remove from Steam"}, remove));
    const float line = ImGui::GetTextLineHeight();
    // A strip just under the button, one text line high with a little room: with the button ending
    // at y 100 and a line of 16, it spans 102 to 120. The button's own label stays outside, so its
    // colour cannot answer for the message's.
    const ImRect message(remove.Min.x, remove.Max.y + 2, 1280, remove.Max.y + 4 + line);
    const test::Picture shot = picture();
    EXPECT_TRUE(shot.has(message, 0xE8E6E3)) << "a success is in the text colour";
    // Both colours are checked, since finding the text colour alone would not rule out a message
    // drawn partly in the accent colour.
    EXPECT_FALSE(shot.has(message, 0xE8873A));
    // saved_at gives the value as JSON text, quotes included, which is why the expected strings
    // carry them.
    EXPECT_EQ(saved_at({"launcher", "steam", "account"}), "\"39734494\"");
    EXPECT_EQ(saved_at({"launcher", "steam", "exe"}), "\"" + exe + "\"");
    EXPECT_EQ(record().art.size(), 5u) << "the built-in pictures";
    // The names come from the record, so this ties the settings to the disk: each picture the
    // launcher says it placed is in the account's grid folder.
    for (const std::string& name : record().art)
        EXPECT_TRUE(test::exists(path_join(steam_grid_dir(steam, "39734494"), name))) << name;

    ASSERT_TRUE(click("page", {"Remove from Steam"}));
    text = section();
    EXPECT_NE(text.find("Not in Steam"), std::string::npos) << text;
    EXPECT_NE(text.find("Removed from Steam."), std::string::npos) << text;
    // The whole object is gone from the settings, not just emptied, so a later start finds no
    // trace of the shortcut.
    EXPECT_EQ(saved_at({"launcher", "steam"}), "(absent)");
    // The file was created by Add and is not deleted by Remove: it stays as a valid list with no
    // entries.
    EXPECT_EQ(test::read_text(vdf("39734494")), steam_empty_shortcuts());
}

TEST_F(SteamSectionTest, CancelAndCloseLeaveTheChooser) {
    open_system();
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    ASSERT_TRUE(click("page", {"Cancel"}));
    EXPECT_NE(section().find("Not in Steam"), std::string::npos);

    // Nothing found: the message in the accent colour, and only Close.
    test::TempDir empty;
    // Replaced on the open app, so the page stays as it was and only the next press sees a home
    // without Steam. It refers to a local folder and is good only within this test.
    app->steam.lookup = [&] { return steam_lookup(empty.path(), ""); };
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    const std::string text = section();
    EXPECT_TRUE(test::holds_wrapped(text, "Steam was not found (looked in " + empty / ".local/share/Steam")) << text;
    EXPECT_FALSE(drawn({"Add"}));
    EXPECT_FALSE(drawn({"Cancel"}));
    ImRect close;
    ASSERT_TRUE(locate("page", {"Close"}, close));
    const ImRect message(close.Min.x, close.Max.y + 2, 1280, close.Max.y + 4 + ImGui::GetTextLineHeight());
    const test::Picture shot = picture();
    EXPECT_TRUE(shot.has(message, 0xE8873A)) << "a failure is in the accent colour";
    EXPECT_FALSE(shot.has(message, 0xE8E6E3));
    ASSERT_TRUE(click("page", {"Close"}));
    EXPECT_NE(section().find("Not in Steam"), std::string::npos);
    // Close clears the message too, so the failure does not linger beside the Add to Steam button.
    EXPECT_EQ(app->steam.message, "");
}

TEST_F(SteamSectionTest, KeyboardAlone) {
    open_system();
    key_enter_page();
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Add to Steam"}), SDLK_DOWN, SDL_SCANCODE_DOWN, 80));
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(lookups, 1);
    // Stops the test here if the press opened nothing, as the Add button looked for next exists
    // only in the chooser.
    ASSERT_TRUE(app->steam.choosing);
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Add"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(record().account, "39734494");
    EXPECT_EQ(saved_at({"launcher", "steam", "account"}), "\"39734494\"");
    // The in-Steam block is shorter than the chooser: Remove is above where Add was.
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Remove from Steam"}), SDLK_UP, SDL_SCANCODE_UP));
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(record().appid, 0u);
    EXPECT_EQ(app->steam.message, "Removed from Steam.");
}

TEST_F(SteamSectionTest, GamepadAlone) {
    open_system();
    attach_pad();
    // Pad presses move the cursor only while Dear ImGui's gamepad navigation is on. Checked first,
    // so that a failure is not taken for a fault of the page's layout.
    ASSERT_TRUE(nav_gamepad_on());
    pad_enter_page();
    ASSERT_TRUE(pad_nav_to(test::gui_item("page", {"Add to Steam"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN, 80));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    ASSERT_TRUE(app->steam.choosing);
    ASSERT_TRUE(pad_nav_to(test::gui_item("page", {"Add"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(record().account, "39734494");
    EXPECT_TRUE(test::holds_wrapped(section(), kAdded));
}

// Every button of the section that goes away once pressed hands the cursor
// on to what replaced it, shown, by the keyboard alone and the gamepad alone.
TEST_F(SteamSectionTest, TheCursorFollowsEachButtonThatGoesAway) {
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        // The first round leaves exe at the moved path, so it is set back for the second.
        exe = "/games/quillmoor/wqx-launcher";
        open_system();
        if (pad_alone) attach_pad();
        const auto id = [](const char* label) { return test::gui_item("page", {label}); };
        // The id alone is not enough: Dear ImGui can keep an item as its navigation target without
        // showing the cursor on it, and a player would then see nothing selected.
        const auto on = [&](const char* label) {
            return GImGui->NavId == id(label) && cursor_on_page();
        };
        step(pad_alone, move_down);
        ASSERT_TRUE(step_to(pad_alone, id("Add to Steam"), move_down, 80));

        step(pad_alone, move_enter);
        ASSERT_TRUE(app->steam.choosing);
        // With one Steam folder there is no folder box, only its path, so the account box comes
        // first.
        EXPECT_TRUE(on("##steam_account")) << "the chooser's first control";
        ASSERT_TRUE(step_to(pad_alone, id("Add"), move_down, 3));
        ASSERT_TRUE(step_to(pad_alone, id("Cancel"), move_right, 3));
        step(pad_alone, move_enter);
        ASSERT_FALSE(app->steam.choosing);
        EXPECT_TRUE(on("Add to Steam")) << "after Cancel";

        step(pad_alone, move_enter);
        ASSERT_TRUE(step_to(pad_alone, id("Add"), move_down, 3));
        step(pad_alone, move_enter);
        ASSERT_NE(record().appid, 0u);
        EXPECT_TRUE(on("Remove from Steam")) << "after Add";

        // Changed under the running app; the next frames find the recorded path out of date and
        // draw Update shortcut to the left of Remove from Steam, where the cursor still is.
        exe = "/games/moved/wqx-launcher";
        frames(2);
        ASSERT_TRUE(step_to(pad_alone, id("Update shortcut"), move_left, 3));
        step(pad_alone, move_enter);
        ASSERT_EQ(record().exe, exe);
        // The update makes the two paths equal again, which takes away the very button that was
        // pressed; the cursor must land on the one that remains.
        EXPECT_TRUE(on("Remove from Steam")) << "after Update shortcut";

        step(pad_alone, move_enter);
        ASSERT_EQ(record().appid, 0u);
        EXPECT_TRUE(on("Add to Steam")) << "after Remove from Steam";

        // Without Steam the chooser has Close alone.
        ASSERT_EQ(rename(steam.c_str(), (steam + ".away").c_str()), 0);
        step(pad_alone, move_enter);
        EXPECT_TRUE(on("Close")) << "the chooser without Steam";
        step(pad_alone, move_enter);
        EXPECT_TRUE(on("Add to Steam")) << "after Close";
        ASSERT_EQ(rename((steam + ".away").c_str(), steam.c_str()), 0);
        // The app goes before its settings file is removed, so the next round opens on default
        // settings and not on what this one saved.
        app.reset();
        pad.reset();
        SDL_RemovePath((dir / "settings.json").c_str());
    }
}

// Two Steam folders (and one without accounts): combo boxes for the folder
// and the account, as wide as the section.
TEST_F(SteamSectionTest, SeveralFoldersAndAccounts) {
    test::TempDir data;
    // Together with the two folders in the home this gives three installs, in this order: the data
    // home's, which has no accounts, the usual one, and the Flatpak one. The expected index 1 is
    // therefore the first folder that has accounts.
    xdg = data.path();
    make_dirs(data / "Steam/userdata");
    const std::string flatpak = path_join(home.path(), ".var/app/com.valvesoftware.Steam/.local/share/Steam");
    make_dirs(path_join(flatpak, "userdata/777"));
    open_system();
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    ASSERT_EQ(app->steam.installs.size(), 3u);
    EXPECT_EQ(app->steam.install_index, 1);
    EXPECT_EQ(app->steam.account_index, 1);
    ImRect dirs, accounts;
    ASSERT_TRUE(locate("page", {"##steam_dir"}, dirs));
    ASSERT_TRUE(locate("page", {"##steam_account"}, accounts));
    const ImGuiWindow* page = test::gui_window("page");
    // One pixel of tolerance allows for rounding of the item's width.
    EXPECT_NEAR(dirs.Max.x, page->WorkRect.Max.x, 1.0f);
    EXPECT_NEAR(accounts.Max.x, page->WorkRect.Max.x, 1.0f);
    EXPECT_EQ(dirs.Min.x, accounts.Min.x);
    std::string text = section();
    EXPECT_TRUE(test::holds_wrapped(text, "{ ~/.local/share/Steam }\n" + steam))
        << "the label, then its folder:\n" << text;
    EXPECT_NE(text.find("Second (39734494)"), std::string::npos) << text;

    // The account combo: choose the first account.
    ASSERT_TRUE(click("page", {"##steam_account"}));
    // Entries are identified by their index and a fixed name. Dear ImGui starts the id afresh at
    // "###", so the visible label, whatever it is, plays no part in it.
    ASSERT_TRUE(click("##Combo_00", {0, "###entry"}));
    EXPECT_EQ(app->steam.account_index, 0);
    // The folder without accounts is listed but cannot be chosen; the Flatpak one can.
    ASSERT_TRUE(click("page", {"##steam_dir"}));
    ASSERT_TRUE(click("##Combo_00", {0, "###entry"}));
    EXPECT_EQ(app->steam.install_index, 1);
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << "a disabled line takes no click";
    // The refused click left the list open. It is closed here so that the next click on the box
    // opens it, rather than acting on the open one.
    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 0);
    ASSERT_TRUE(click("page", {"##steam_dir"}));
    ASSERT_TRUE(click("##Combo_00", {2, "###entry"}));
    EXPECT_EQ(app->steam.install_index, 2);
    // A new folder brings its own accounts, so the account index has to move with it; 777 is the
    // only one there. That folder has no loginusers.vdf, so the account is shown by its number.
    EXPECT_EQ(app->steam.account_index, 0);
    text = section();
    EXPECT_NE(text.find("For account 777"), std::string::npos) << text;
    EXPECT_FALSE(drawn({"##steam_account"}));
    ASSERT_TRUE(click("page", {"Add"}));
    EXPECT_EQ(record().dir, flatpak);
    EXPECT_EQ(record().account, "777");
    EXPECT_NE(section().find("In Steam, for account 777"), std::string::npos);
}

// Each chooser opens with the cursor on the chosen entry, the second of
// three: Enter (or South) to open it and again to close it keeps the choice,
// the folder's and its account's, by the keyboard alone and the gamepad alone.
TEST_F(SteamSectionTest, AChooserOpensOnTheChosenEntry) {
    for (const bool pad_alone : {false, true}) {
        for (const char* chooser : {"##steam_dir", "##steam_account"}) {
            SCOPED_TRACE(std::string(chooser) + (pad_alone ? " by the gamepad" : " by the keyboard"));
            App& a = open_system();
            if (pad_alone) {
                // A fatal failure inside a helper only returns from the helper. This wrapper ends
                // the test as well, instead of walking on without a pad.
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            // The flag is on the third account while the second is chosen. A cursor that started
            // on the top entry would change the choice to 0, and one that followed the flag would
            // change it to 2, so either shows in the checks below.
            const std::vector<SteamAccount> accounts = {
                {"12345", "first", false}, {"39734494", "Second", false}, {"777", "third", true}};
            // The chooser is filled by hand, without a lookup, so the folders need not exist:
            // these rounds choose among them but never press Add.
            a.steam.choosing = true;
            a.steam.installs = {{"/home/p/.steam/debian-installation", "~/.steam/debian-installation", accounts},
                                {"/home/p/.local/share/Steam", "~/.local/share/Steam", accounts},
                                {"/home/p/.var/app/com.valvesoftware.Steam/.local/share/Steam", "Flatpak", accounts}};
            a.steam.install_index = 1;
            a.steam.account_index = 1;
            frames(2);
            step(pad_alone, move_down);
            ASSERT_TRUE(step_to(pad_alone, test::gui_item("page", {chooser}), move_down, 80));
            step(pad_alone, move_enter);
            ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << "the list did not open";
            // Takes the entry the cursor stands on as the list opens, with no move in between.
            step(pad_alone, move_enter);
            EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
            EXPECT_EQ(a.steam.install_index, 1);
            EXPECT_EQ(a.steam.account_index, 1);
            if (pad_alone) pad.reset();
        }
    }
}

// The chooser in the smallest windows, at scale 1 and 1.5, with two Steam
// folders and with three (the third without accounts) under a long home, by
// the keyboard alone and the gamepad alone: the chosen folder is whole under
// its box, which shows its label; an open list draws every entry whole, the
// cursor on any of them, with no tooltip over it; the cut account's tooltip,
// for the mouse and the cursor, lies inside the window clear of its box and of
// Add and Cancel, which the cursor goes to next.
TEST_F(SteamSectionTest, TheChooserIsWholeInTheSmallestWindows) {
    // Both accounts carry this name, so only the id at the end tells them apart. With "
    // (39734494)" the label is 53 characters, too long for the box in these windows.
    const std::string name = "The player who named this account long ago";
    // Only shown: a home of known shape, whatever TMPDIR is.
    const std::string long_home = "/home/a-player-whose-home-folder-has-a-rather-long-name";
    // The folder without accounts is last, so taking only the first two leaves it out and keeps
    // the indices of the others.
    const std::vector<SteamInstall> found = {
        {path_join(long_home, ".local/share/Steam"), "~/.local/share/Steam",
         {{"12345", name, false}, {"39734494", name, true}}},
        {path_join(long_home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"), "Flatpak", {{"777", "", false}}},
        {path_join(long_home, ".local/share/a-data-home-of-its-own/Steam"), "$XDG_DATA_HOME/Steam", {}}};
    const std::vector<std::string> accounts = {name + " (12345)", name + " (39734494)"};
    // The second window is the first one times the scale: 640 by 1.5 is 960, and 420 by 1.5 is
    // 630. The page has the same room in proportion, and what differs is rounding and glyph sizes.
    const struct {
        float scale;
        int w, h;
    } smallest[] = {{1.0f, 640, 420}, {1.5f, 960, 630}};
    for (const auto& size : smallest) {
        for (const size_t folders : {2u, 3u}) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::to_string(folders) + " folders at scale " + std::to_string(size.scale) +
                             (pad_alone ? " by the gamepad" : " by the keyboard"));
                // A keyboard round can follow a gamepad round, and must not have the pad still
                // connected.
                pad.reset();
                App& a = open(System, options(), false);
                SDL_SetWindowSize(window, size.w, size.h);
                apply_gui_style(size.scale);
                if (pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                a.steam.choosing = true;
                a.steam.installs.assign(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(folders));
                a.steam.select(0, 1);
                std::vector<std::string> labels;
                for (const SteamInstall& install : a.steam.installs) labels.push_back(install.label);

                // Opened, the cursor on each entry in turn, and closed again.
                const auto walk = [&](const std::vector<std::string>& entries) {
                    step(pad_alone, move_enter);
                    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1) << "the list did not open";
                    EXPECT_TRUE(list_whole(entries)) << "opened";
                    for (const Move way : {move_down, move_up})
                        for (size_t i = 0; i < entries.size(); ++i) {
                            step(pad_alone, way);
                            EXPECT_TRUE(list_whole(entries)) << (way == move_down ? "down " : "up ") << i + 1;
                        }
                    step(pad_alone, move_back);
                    ASSERT_EQ(GImGui->OpenPopupStack.Size, 0) << "the list did not close";
                };
                const ImGuiID dirs = test::gui_item("page", {"##steam_dir"});
                const ImGuiID account = test::gui_item("page", {"##steam_account"});
                step(pad_alone, move_down);
                ASSERT_TRUE(step_to(pad_alone, dirs, move_down, 80));
                ASSERT_NO_FATAL_FAILURE(walk(labels));
                ASSERT_TRUE(step_to(pad_alone, account, move_down, 3));
                // The tooltip is hidden in its first frame, so a second one is needed before it
                // can be read. Both it and the box's place are taken before walk opens the list.
                frames(2);
                const Tip on_cursor = last_tooltip();
                // Dear ImGui stores the cursor's rectangle relative to its window; this turns it
                // into window-independent coordinates, the kind the tooltip and the buttons are
                // given in.
                const ImRect box = ImGui::WindowRectRelToAbs(GImGui->NavWindow, GImGui->NavWindow->NavRectRel[0]);
                ASSERT_NO_FATAL_FAILURE(walk(accounts));

                ImRect add, cancel;
                ASSERT_TRUE(locate("page", {"Add"}, add));
                ASSERT_TRUE(locate("page", {"Cancel"}, cancel));
                EXPECT_TRUE(tip_clear_of(on_cursor, accounts[1], {{"its box", box}, {"Add", add}, {"Cancel", cancel}}))
                    << "the cursor on the box";
                // The mouse, and each folder in its box, in the keyboard's pass alone.
                if (pad_alone) continue;
                ImRect hovered;
                ASSERT_TRUE(locate_in_sight("page", {"##steam_account"}, hovered));
                mouse_to(hovered.GetCenter().x, hovered.GetCenter().y);
                frames(3);
                EXPECT_TRUE(tip_clear_of(last_tooltip(), accounts[1],
                                         {{"its box", hovered}, {"Add", add}, {"Cancel", cancel}}))
                    << "the mouse on the box";
                // Moves the mouse off the box, so that its tooltip does not lie over the text read
                // below.
                mouse_to(1, 1);
                frames(2);

                // Each folder that can be chosen: its label in the box, the
                // folder whole under it, with the box at the view's top.
                ImGuiWindow* page = test::gui_window("page");
                // Folder 2, in the rounds that have it, holds no accounts and cannot be chosen, so
                // it is left out.
                for (const int32_t i : {1, 0}) {
                    a.steam.select(i, 1);
                    frames(2);
                    ImRect folder_box;
                    ASSERT_TRUE(locate_in_sight("page", {"##steam_dir"}, folder_box));
                    // Scrolls by the distance from the view's top to the box. With a scroll of 50,
                    // the box at y 300 and the view starting at 40, the new scroll is 310, which
                    // moves the content up by 260 and puts the box at 40.
                    ImGui::SetScrollY(page, page->Scroll.y + folder_box.Min.y - page->InnerClipRect.Min.y);
                    frames(2);
                    // Located again, because the first rectangle was taken before the scroll.
                    ASSERT_TRUE(locate("page", {"##steam_dir"}, folder_box));
                    frames(1);
                    // The box must draw exactly one line, equal to the label; a cut label would
                    // differ.
                    EXPECT_EQ(test::drawn_lines(folder_box), std::vector<std::string>{labels[static_cast<size_t>(i)]});
                    std::string seen;
                    for (const std::string& line : test::drawn_lines(page->InnerClipRect, page->Name))
                        seen += line + "\n";
                    EXPECT_TRUE(test::holds_wrapped(seen, a.steam.installs[static_cast<size_t>(i)].dir)) << seen;
                }
            }
        }
    }
}

// Long persona names in the smallest window: the box cuts an account's label
// in its name, never in the account id that ends it.
TEST_F(SteamSectionTest, LongAccountNamesKeepTheirIds) {
    // Replaces the file from SetUp before the chooser is opened, as names are read by the lookup
    // that the press starts.
    test::write_text(path_join(steam, "config/loginusers.vdf"), R"("users" {
  "76561197960278073" { "PersonaName" "The player who named this account long ago" }
  "76561198000000222" { "PersonaName" "The player who named this account long ago" "MostRecent" "1" }
})");
    SDL_SetWindowSize(window, 640, 420);
    open(System, options(), false);
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    ImRect combo;
    ASSERT_TRUE(locate_in_sight("page", {"##steam_account"}, combo));
    frames(1);
    std::vector<std::string> shown = test::drawn_lines(combo);
    ASSERT_EQ(shown.size(), 1u);
    // The dots right before the id prove two things at once: the label really was cut in this
    // window, and the cut fell within the name.
    EXPECT_NE(shown[0].find("... (39734494)"), std::string::npos) << shown[0];
}

TEST_F(SteamSectionTest, TheLauncherMoved) {
    open_system();
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    ASSERT_TRUE(click("page", {"Add"}));
    // Kept because the record, and so the warning, still names the old path after exe changes.
    const std::string old_exe = exe;
    exe = "/elsewhere/wqx-launcher";
    std::string text = section();
    EXPECT_NE(text.find("The launcher has moved since it was added (the shortcut starts " + old_exe + ")."),
              std::string::npos)
        << text;
    ImRect update, remove;
    ASSERT_TRUE(locate("page", {"Update shortcut"}, update));
    ASSERT_TRUE(locate("page", {"Remove from Steam"}, remove));
    EXPECT_EQ(update.Min.y, remove.Min.y);
    // The warning stands above the buttons, unlike the messages, so the strip searched is the 40
    // pixels over them.
    EXPECT_TRUE(picture().has(ImRect(0, update.Min.y - 40, 1280, update.Min.y), 0xE8873A)) << "the warning";

    ASSERT_TRUE(click("page", {"Update shortcut"}));
    text = section();
    EXPECT_NE(text.find("The shortcut now starts /elsewhere/wqx-launcher."), std::string::npos) << text;
    EXPECT_EQ(text.find("has moved"), std::string::npos);
    EXPECT_EQ(saved_at({"launcher", "steam", "exe"}), "\"/elsewhere/wqx-launcher\"");
}

TEST_F(SteamSectionTest, SteamRunningChangesNothing) {
    open_system();
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    // Set only once the chooser is open, as when Steam is started in the meantime: the answer that
    // counts is the one at the press of Add.
    running = true;
    ASSERT_TRUE(click("page", {"Add"}));
    const std::string text = section();
    EXPECT_NE(text.find("Steam is running. Quit Steam first"), std::string::npos) << text;
    EXPECT_TRUE(test::holds_wrapped(text, "then press Add to Steam again")) << text;
    EXPECT_TRUE(app->steam.choosing);
    // This account had no shortcuts file to begin with, so its absence shows that nothing was
    // written, not even an empty list.
    EXPECT_FALSE(test::exists(vdf("39734494")));
    EXPECT_FALSE(test::exists(dir / "settings.json"));
}

TEST_F(SteamSectionTest, UnparsableShortcutsAreLeftAsTheyAre) {
    // Spoils the file of the account the chooser proposes, so a plain Add runs into it. A file
    // that cannot be read must not be replaced, as the player's other shortcuts may be in it.
    test::write_text(vdf("39734494"), "not binary VDF");
    open_system();
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    ASSERT_TRUE(click("page", {"Add"}));
    // The expected text stops at the bracket, leaving the parser's detailed reason out of the
    // comparison.
    EXPECT_TRUE(
        test::holds_wrapped(section(), "Not added: " + vdf("39734494") + ": not a shortcuts file Steam wrote ("));
    EXPECT_EQ(test::read_text(vdf("39734494")), "not binary VDF");
    EXPECT_EQ(record().appid, 0u);
}

// A newer launcher's settings file: the section shows, dimmed, and takes no click.
TEST_F(SteamSectionTest, NewerSettingsFileDisablesTheSection) {
    test::write_text(dir / "settings.json", R"({"schema": 9})");
    open_system();
    ASSERT_TRUE(app->screens.read_only());
    EXPECT_NE(section().find("Not in Steam"), std::string::npos);
    // The click succeeds because the item is there to be aimed at; that it had no effect is shown
    // by the lookup count and the closed chooser.
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    EXPECT_EQ(lookups, 0);
    EXPECT_FALSE(app->steam.choosing);
}

// A folder without accounts chosen by hand: no account line, no Add.
TEST_F(SteamSectionTest, AFolderWithoutAccounts) {
    test::TempDir bare;
    make_dirs(bare / "userdata");
    open_system();
    // Gives one install with only a folder and a label, so its list of accounts is empty.
    app->steam.lookup = [&] { return SteamLookup{{{bare.path(), "bare"}}}; };
    ASSERT_TRUE(click("page", {"Add to Steam"}));
    ASSERT_TRUE(drawn({"Close"}));
    // The lookup leaves no folder chosen and the chooser shows Close. Selecting the folder by
    // hand, with -1 for no account, reaches the state between: a folder, nothing to add to, and
    // Cancel in place of Close.
    app->steam.select(0, -1);
    ASSERT_EQ(app->steam.install_index, 0);
    ASSERT_EQ(app->steam.account_index, -1);
    const std::string text = section();
    EXPECT_EQ(text.find("For "), std::string::npos) << text;
    EXPECT_FALSE(drawn({"Add"}));
    EXPECT_TRUE(drawn({"Cancel"}));
}

}  // namespace
}  // namespace ferrolin
