// Where the keyboard and gamepad cursor stands as a player moves between
// the page list and the pages: always on an item they can see and use.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/app.h"
#include "gui_driver.h"

namespace ferrolin {
namespace {

using test::gui_item;
using test::gui_window;

class CursorTest : public test::GuiTest {
protected:
    // PageDown for the next page, PageUp for the previous one.
    static SDL_Keycode page_key(bool next) { return next ? SDLK_PAGEDOWN : SDLK_PAGEUP; }
    static SDL_Scancode page_code(bool next) { return next ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_PAGEUP; }
    // One Ctrl+PageDown (or PageUp) as a macro tool sends it: the four
    // events at once, then a single frame.
    void chord(bool next) {
        const SDL_Keycode k = page_key(next);
        const SDL_Scancode sc = page_code(next);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, SDL_KMOD_LCTRL);
        key(k, sc, true, SDL_KMOD_LCTRL);
        key(k, sc, false, SDL_KMOD_LCTRL);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    }
    static ImGuiID on() { return GImGui->NavId; }
    // Frames until the GUI has taken every input event: it takes a key's
    // press and release in separate frames, so a burst of chords leaves it
    // some to take after the pages have turned.
    void drain() {
        for (int i = 0; i < 200 && !GImGui->InputEventsQueue.empty(); ++i) frames(1);
        frames(2);
    }
};

// Into a page from the list, by Enter or South on its entry, by Right from
// the list, or back in through the window's own panes: the cursor is on the
// page's first enabled item, never on an item of the page shown before.
TEST_F(CursorTest, APageEnteredFromTheListHasTheCursorOnItsFirstItem) {
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        App& a = open(Video);
        if (pad_alone) attach_pad();
        const ImGuiID software = gui_item("page", {"Software"});
        const ImGuiID scale = gui_item("page", {"##scale"});
        step(pad_alone, move_down);
        ASSERT_EQ(on(), scale);
        ASSERT_TRUE(cursor_on_page());
        step(pad_alone, move_down);  // off the first item, so a stale cursor would show

        // Out to the list, down to Graphics, chosen.
        step(pad_alone, move_back);
        step(pad_alone, move_left);
        step(pad_alone, move_enter);
        ASSERT_EQ(GImGui->NavWindow, gui_window("nav"));
        ASSERT_TRUE(step_to(pad_alone, gui_item("nav", {"  Graphics"}), move_down, 8));
        step(pad_alone, move_enter);
        ASSERT_EQ(a.page, Graphics);
        EXPECT_EQ(on(), software);
        EXPECT_TRUE(cursor_on_page());

        // Out to the panes and back in: the cursor is where it was on the page.
        step(pad_alone, move_right);
        const ImGuiID gpu = gui_item("page", {"GPU (experimental)"});
        ASSERT_EQ(on(), gpu);
        step(pad_alone, move_back);
        step(pad_alone, move_right);
        ASSERT_EQ(on(), gui_window("page")->ChildId);
        step(pad_alone, move_enter);
        EXPECT_EQ(on(), gpu);
        EXPECT_TRUE(cursor_on_page());

        // A page clicked in the list, then entered: its own first item, not
        // the Graphics page's last one.
        ASSERT_TRUE(click("nav", {"  Audio"}));
        step(pad_alone, move_right);
        const ImGuiID mute = gui_item("page", {"##mute"});
        EXPECT_EQ(on(), mute);
        EXPECT_TRUE(cursor_on_page());

        // Right from the list enters the page it shows.
        step(pad_alone, move_back);
        step(pad_alone, move_left);
        step(pad_alone, move_enter);
        ASSERT_EQ(GImGui->NavWindow, gui_window("nav"));
        step(pad_alone, move_up);
        step(pad_alone, move_right);
        EXPECT_EQ(a.page, Audio);
        EXPECT_EQ(on(), mute);
        EXPECT_TRUE(cursor_on_page());

        // And the item acts.
        step(pad_alone, move_enter);
        EXPECT_EQ(saved_at({"audio", "mute"}), "true");
        app.reset();
        pad.reset();
        SDL_RemovePath((dir / "settings.json").c_str());
    }
}

// Every page entered both ways (from the list and by its keys) and walked
// down to its last item and back: after each press an item is outlined.
TEST_F(CursorTest, EveryPageWalkedShowsTheCursorAfterEachPress) {
    const auto shown = [] {
        const ImGuiContext& g = *GImGui;
        return g.NavCursorVisible && g.NavId != 0 && g.NavIdIsAlive;
    };
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        App& a = open(Disc);
        if (pad_alone) attach_pad();
        step(pad_alone, move_down);
        ASSERT_TRUE(shown());
        const auto walk = [&](Move way) {
            Standing last;
            for (int i = 0; i < 80 && standing() != last; ++i) {
                last = standing();
                step(pad_alone, way);
                ASSERT_TRUE(shown()) << page_name(a.page) << ", press " << i + 1;
            }
        };
        for (int32_t p = 0; p < 8; ++p) {
            SCOPED_TRACE(page_name(p));
            // From the list.
            if (GImGui->NavWindow != gui_window("nav")) {
                step(pad_alone, move_back);
                step(pad_alone, move_left);
                step(pad_alone, move_enter);
            }
            ASSERT_TRUE(shown());
            const ImGuiID entry = gui_item("nav", {std::string("  ") + page_name(p)});
            ASSERT_TRUE(step_to(pad_alone, entry, move_down, 8) || step_to(pad_alone, entry, move_up, 8));
            step(pad_alone, move_enter);
            frames(2);
            ASSERT_EQ(a.page, p);
            ASSERT_TRUE(shown());
            walk(move_down);
            walk(move_up);
            // By the page keys, away and back.
            for (const bool next : {true, false}) {
                if (pad_alone) {
                    press(next ? SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER : SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
                } else {
                    press_ctrl_key(next ? SDLK_PAGEDOWN : SDLK_PAGEUP, next ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_PAGEUP);
                }
                frames(2);
                ASSERT_TRUE(shown());
            }
            ASSERT_EQ(a.page, p);
            walk(move_down);
        }
        app.reset();
        pad.reset();
    }
}

// Escape (East) steps out of the page; once more it goes into the list, on
// the shown page's entry, and stays there: the next Down or Up moves along
// the list, never onto the list's frame or onto nothing.
TEST_F(CursorTest, EscapeTwiceLeavesTheCursorOnTheShownPagesEntry) {
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        App& a = open(Video);
        if (pad_alone) attach_pad();
        step(pad_alone, move_down);
        ASSERT_TRUE(cursor_on_page());
        step(pad_alone, move_back);
        EXPECT_EQ(on(), gui_window("page")->ChildId) << "out of the page, onto its pane";
        const ImGuiID video = gui_item("nav", {"  Video"});
        for (int i = 0; i < 2; ++i) {
            step(pad_alone, move_back);
            EXPECT_EQ(GImGui->NavWindow, gui_window("nav")) << "Escape " << i + 2;
            EXPECT_EQ(on(), video) << "Escape " << i + 2;
            EXPECT_TRUE(GImGui->NavCursorVisible && GImGui->NavIdIsAlive) << "Escape " << i + 2;
        }
        step(pad_alone, move_down);
        EXPECT_EQ(on(), gui_item("nav", {"  Graphics"}));
        step(pad_alone, move_up);
        step(pad_alone, move_up);
        EXPECT_EQ(on(), gui_item("nav", {"  Disc"}));
        EXPECT_EQ(a.page, Video) << "moving along the list turns no page";
        // From the list's pane too.
        step(pad_alone, move_enter);
        ASSERT_EQ(a.page, Disc);
        step(pad_alone, move_back);
        step(pad_alone, move_left);
        ASSERT_EQ(on(), gui_window("nav")->ChildId);
        step(pad_alone, move_back);
        EXPECT_EQ(on(), gui_item("nav", {"  Disc"}));
        EXPECT_TRUE(GImGui->NavCursorVisible);
        app.reset();
        pad.reset();
    }
}

// Walking down a page in a window of the usual size, every item the cursor
// reaches is in view; the last one brings the end of the page with it, so
// the help under it can be read (Graphics, with the CRT filter's sliders).
TEST_F(CursorTest, TheLastItemOfAPageBringsItsHelpIntoView) {
    for (const bool pad_alone : {false, true}) {
        SCOPED_TRACE(pad_alone ? "gamepad alone" : "keyboard alone");
        App& a = open(Graphics, {}, false);
        a.screens.file.settings.video.renderer = "gpu";
        a.screens.file.settings.video.filter.filter = "crt";
        frames(2);
        if (pad_alone) attach_pad();
        const ImGuiWindow* page = gui_window("page");
        ASSERT_GT(page->ScrollMax.y, 0.0f) << "the page was meant not to fit";
        const ImGuiID curvature = gui_item("page", {"filters", "###filter_3d", "filter_3d", "##crt_curvature"});
        step(pad_alone, move_down);
        for (int i = 0; i < 20 && on() != curvature; ++i) {
            step(pad_alone, move_down);
            const ImRect item = ImGui::WindowRectRelToAbs(GImGui->NavWindow, GImGui->NavWindow->NavRectRel[0]);
            EXPECT_TRUE(GImGui->NavWindow->InnerClipRect.Contains(item))
                << "press " << i + 2 << " left the cursor out of sight";
        }
        ASSERT_EQ(on(), curvature);
        frames(2);
        const std::vector<std::string> seen = test::drawn_lines(page->InnerClipRect);
        ASSERT_FALSE(seen.empty());
        EXPECT_NE(seen.back().find("Softer than the others."), std::string::npos)
            << "the help's last line: " << seen.back();
        app.reset();
        pad.reset();
    }
}

// A page without an enabled item keeps the cursor on its entry in the list.
TEST_F(CursorTest, APageWithoutAnItemKeepsTheCursorOnItsEntry) {
    App& a = open(Disc);
    key_enter_page();
    key_to_list();
    ASSERT_TRUE(key_nav_to(gui_item("nav", {"  Play"}), SDLK_UP, SDL_SCANCODE_UP));
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_EQ(a.page, Play);
    frames(3);
    EXPECT_EQ(on(), gui_item("nav", {"  Play"}));
    EXPECT_TRUE(GImGui->NavCursorVisible);
}

// At start the cursor rests on the start page: the first arrow or d-pad
// press, or the first Enter, Space or South, shows it on that page's first
// item, not on the page list's frame, and presses nothing.
TEST_F(CursorTest, TheFirstPressAtStartShowsTheStartPagesFirstItem) {
    struct Case {
        const char* name;
        bool pad_alone;
        Move move;
        bool space;
    } cases[] = {{"Down", false, move_down, false},  {"Enter", false, move_enter, false},
                 {"Space", false, move_enter, true}, {"d-pad down", true, move_down, false},
                 {"South", true, move_enter, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_SetWindowSize(window, 1280, 900);
        App& a = start_in(dir);
        if (c.pad_alone) attach_pad();
        frames(2);
        ASSERT_EQ(a.page, Disc);
        EXPECT_FALSE(GImGui->NavCursorVisible) << "shown before any key";
        if (c.space) {
            press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
        } else {
            step(c.pad_alone, c.move);
        }
        EXPECT_TRUE(cursor_on_page());
        EXPECT_EQ(on(), gui_item("page", {"Choose a file..."}));
        EXPECT_FALSE(a.dialog->dialog_open) << "the first press chose a file";
        pad.reset();
    }
}

// A held chord turns one page: the key's repeats, which the system sends
// while it is held, are not presses.
TEST_F(CursorTest, AHeldPageKeyTurnsOnePage) {
    for (const bool next : {true, false}) {
        SCOPED_TRACE(next ? "Ctrl+PageDown" : "Ctrl+PageUp");
        App& a = open(System);
        key_enter_page();
        const SDL_Keycode k = page_key(next);
        const SDL_Scancode sc = page_code(next);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, SDL_KMOD_LCTRL);
        key(k, sc, true, SDL_KMOD_LCTRL);
        frames(1);
        for (int i = 0; i < 6; ++i) {
            key(k, sc, true, SDL_KMOD_LCTRL, true);
            frames(1);
        }
        key(k, sc, false, SDL_KMOD_LCTRL);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
        drain();
        EXPECT_EQ(a.page, next ? Play : Mods);
    }
}

// Chords one frame apart each turn the page, one step a frame, and the
// navigation never takes one for its own PageDown or PageUp.
TEST_F(CursorTest, PageKeyChordsOneFrameApartEachTurnThePage) {
    struct Case {
        const char* name;
        bool from_list;
        bool next;
    } cases[] = {{"in the page, next", false, true},
                 {"in the page, previous", false, false},
                 {"in the list, next", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& a = open(System);
        key_enter_page();
        if (c.from_list) key_to_list();
        int32_t expected = System;
        for (int i = 0; i < 16; ++i) {
            chord(c.next);
            frames(1);
            expected = (expected + (c.next ? 1 : 7)) % 8;
            ASSERT_EQ(a.page, expected) << "chord " << i + 1;
        }
        drain();
        EXPECT_EQ(a.page, System);
        EXPECT_EQ(gui_window("page")->Scroll.y, 0.0f) << "the page was scrolled as by PageDown";
        EXPECT_EQ(on(), gui_item("page", {0, "##in"})) << "not on the System page's first item";
        EXPECT_TRUE(cursor_on_page());
        // Two chords within one frame: one step now, the second in the next.
        chord(true);
        chord(true);
        frames(1);
        EXPECT_EQ(a.page, Play);
        frames(1);
        EXPECT_EQ(a.page, Disc);
        drain();
        EXPECT_EQ(a.page, Disc);
    }
}

// A key that goes away with the cursor on it (a binding's "x", a row's
// Default) hands the cursor to the row's "+".
TEST_F(CursorTest, ARemovedBindingHandsTheCursorToItsRow) {
    App& a = open(Controls);
    key_enter_page();
    const test::IdPath row = {"controls", "Keyboard", "keys", "up"};
    const auto item = [&](test::IdPath tail) {
        test::IdPath path = row;
        path.insert(path.end(), tail.begin(), tail.end());
        return gui_item("page", path);
    };
    ASSERT_TRUE(key_nav_to(item({"0", "##chip"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    ASSERT_TRUE(key_nav_to(item({"0", "x"}), SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    frames(1);  // the pressed "x" stays the active item until a frame without it
    ASSERT_EQ(saved_at({"input", "keyboard", "up"}), "\"\"");
    EXPECT_EQ(on(), item({"+"}));
    EXPECT_TRUE(cursor_on_page());
    ASSERT_TRUE(key_nav_to(item({"Default"}), SDLK_RIGHT, SDL_SCANCODE_RIGHT, 3));
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    frames(1);
    ASSERT_EQ(saved_at({"input", "keyboard", "up"}), "(absent)");
    EXPECT_EQ(on(), item({"+"}));
    EXPECT_TRUE(cursor_on_page());
    EXPECT_FALSE(a.screens.capture.active);
}

}  // namespace
}  // namespace ferrolin
