// Every part of a page is within the keys' reach in the smallest windows:
// at the last item the cursor can reach the keys towards the end scroll the
// page on to its end, at the first those towards the top back to its top,
// and a page without an item scrolls on its own pane. The keyboard alone and
// the gamepad alone.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "app/mods_page.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// The keys that go along a page; the gamepad has its d-pad's two of them
// (the GUI gives its triggers and shoulders no page moves).
enum class Key { down, page_down, end, up, page_up, home };
const char* key_name(Key k) {
    static const char* const names[] = {"Down", "PageDown", "End", "Up", "PageUp", "Home"};
    return names[static_cast<int>(k)];
}
bool towards_end(Key k) { return k == Key::down || k == Key::page_down || k == Key::end; }

struct Input {
    bool pad_alone;
    Key key;
};
std::string input_name(const Input& in) {
    return in.pad_alone ? std::string("the d-pad's ") + (towards_end(in.key) ? "down" : "up") : key_name(in.key);
}
// Every key each way, by the keyboard alone and by the gamepad alone.
std::vector<Input> inputs(bool end) {
    std::vector<Input> all;
    for (const Key k : end ? std::vector<Key>{Key::down, Key::page_down, Key::end}
                           : std::vector<Key>{Key::up, Key::page_up, Key::home})
        all.push_back({false, k});
    all.push_back({true, end ? Key::down : Key::up});
    return all;
}

class PageReachTest : public SmallWindowTest {
protected:
    void press_edge_key(const Input& in) {
        if (in.pad_alone) {
            press(towards_end(in.key) ? SDL_GAMEPAD_BUTTON_DPAD_DOWN : SDL_GAMEPAD_BUTTON_DPAD_UP);
            return;
        }
        static const SDL_Keycode keys[] = {SDLK_DOWN, SDLK_PAGEDOWN, SDLK_END, SDLK_UP, SDLK_PAGEUP, SDLK_HOME};
        static const SDL_Scancode codes[] = {SDL_SCANCODE_DOWN,   SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_END,
                                             SDL_SCANCODE_UP,     SDL_SCANCODE_PAGEUP,   SDL_SCANCODE_HOME};
        press_key(keys[static_cast<int>(in.key)], codes[static_cast<int>(in.key)]);
    }
    // The first and the last line the pane draws, each read with the pane
    // scrolled to that edge; the pane is left at its top.
    void read_edges(const char* pane_name) {
        ImGuiWindow* pane = gui_window(pane_name);
        ASSERT_NE(pane, nullptr);
        ASSERT_GT(pane->ScrollMax.y, 0.0f) << "the page was meant not to fit its pane";
        ImGui::SetScrollY(pane, 1e6f);
        frames(2);
        const std::vector<std::string> bottom = test::drawn_lines(pane->InnerClipRect, pane->Name);
        ImGui::SetScrollY(pane, 0.0f);
        frames(2);
        const std::vector<std::string> top = test::drawn_lines(pane->InnerClipRect, pane->Name);
        ASSERT_FALSE(bottom.empty());
        ASSERT_FALSE(top.empty());
        first_line = top.front();
        last_line = bottom.back();
        ASSERT_NE(first_line, last_line);
    }
    // Whether the pane now shows the page's first line at its top, or its
    // last line at its bottom.
    ::testing::AssertionResult shows_edge(const char* pane_name, bool end) {
        const ImGuiWindow* pane = gui_window(pane_name);
        const std::vector<std::string> lines = test::drawn_lines(pane->InnerClipRect, pane->Name);
        if (!lines.empty() && (end ? lines.back() == last_line : lines.front() == first_line))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << (end ? last_line : first_line) << "\" is out of sight at "
                                             << pane->Scroll.y << " of " << pane->ScrollMax.y << ":\n"
                                             << joined(lines);
    }
    static ImGuiID on() { return GImGui->NavId; }

    std::string first_line, last_line;
};

// The Graphics page with the Software renderer: its last item is "GPU
// (experimental)", above the settings that need it. Down, PageDown and End
// there (the d-pad's down alone) bring the page's last line into sight; the
// cursor stays on the button, also when pressed again, and the next move
// shows the item it lands on.
TEST_F(PageReachTest, TheLastItemsKeysScrollThePageOnToItsEnd) {
    for (const Smallest& size : kSmallest) {
        for (const Input& in : inputs(true)) {
            SCOPED_TRACE(input_name(in) + " at scale " + std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            a.page = Graphics;
            frames(3);
            ASSERT_EQ(a.settings->settings.video.renderer, "software");
            ASSERT_NO_FATAL_FAILURE(read_edges("page"));
            if (in.pad_alone) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            step(in.pad_alone, move_down);
            ASSERT_TRUE(cursor_on_page());
            const ImGuiID gpu = test::gui_item("page", {"GPU (experimental)"});
            ASSERT_TRUE(step_to(in.pad_alone, gpu, move_down, 4));
            ASSERT_TRUE(cursor_item_in_sight({}, false));
            ASSERT_FALSE(shows_edge("page", true)) << "the end was in sight already";
            for (int again = 0; again < 2; ++again) {
                press_edge_key(in);
                EXPECT_EQ(on(), gpu) << "press " << again + 1;
                EXPECT_TRUE(cursor_on_page()) << "press " << again + 1;
                EXPECT_TRUE(shows_edge("page", true)) << "press " << again + 1;
                EXPECT_TRUE(cursor_pane_at_edge(true)) << "press " << again + 1;
            }
            // Still there a few frames on.
            frames(5);
            EXPECT_TRUE(shows_edge("page", true)) << "after a while";
            step(in.pad_alone, move_up);
            EXPECT_NE(on(), gpu) << "the next move did not move";
            EXPECT_TRUE(cursor_item_in_sight({}, true)) << "after the next move";
            pad.reset();
        }
    }
}

// The Play page with a checked disc: its first item, the Play button, lies
// under the disc's lines, further down than the pane shows with the page's
// heading. Up, PageUp and Home there (the d-pad's up alone) bring the page's
// first line back into sight, the cursor staying on Play; the next move
// shows the item it lands on.
TEST_F(PageReachTest, TheFirstItemsKeysScrollThePageBackToItsTop) {
    for (const Smallest& size : kSmallest) {
        for (const Input& in : inputs(false)) {
            SCOPED_TRACE(input_name(in) + " at scale " + std::to_string(size.scale));
            App& a = start_filled(true);
            use(size);
            a.page = Play;
            frames(3);
            ASSERT_NO_FATAL_FAILURE(read_edges("page"));
            if (in.pad_alone) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            step(in.pad_alone, move_down);
            frames(3);
            const ImGuiID play = test::gui_item("page", {"Play"});
            ASSERT_EQ(on(), play);
            ASSERT_TRUE(cursor_item_in_sight({}, false));
            ASSERT_FALSE(shows_edge("page", false)) << "the top was in sight already";
            for (int again = 0; again < 2; ++again) {
                press_edge_key(in);
                EXPECT_EQ(on(), play) << "press " << again + 1;
                EXPECT_TRUE(cursor_on_page()) << "press " << again + 1;
                EXPECT_TRUE(shows_edge("page", false)) << "press " << again + 1;
            }
            frames(5);
            EXPECT_TRUE(shows_edge("page", false)) << "after a while";
            step(in.pad_alone, move_down);
            EXPECT_NE(on(), play) << "the next move did not move";
            EXPECT_TRUE(cursor_item_in_sight({}, false)) << "after the next move";
            pad.reset();
        }
    }
}

// A settings file of a newer schema is read only: the Video, Graphics and
// Controls pages then have no item the cursor can reach. Right from the
// page's entry in the list puts the cursor on the page's pane, where Up and
// Down (the d-pad alone), PageUp, PageDown, Home and End scroll it, every
// press further, to its last line and back to its first; Left goes on to the
// list.
TEST_F(PageReachTest, APageWithoutAnItemScrollsOnItsPane) {
    for (const Smallest& size : kSmallest) {
        for (const int32_t page : {Video, Graphics, Controls}) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::string(page_name(page)) + (pad_alone ? ", the gamepad alone" : ", the keyboard alone") +
                             " at scale " + std::to_string(size.scale));
                test::write_text(dir / "settings.json", R"({"schema": 2, "video": {"renderer": "software"}})");
                App& a = open(page, {}, false);
                use(size);
                frames(3);
                ASSERT_EQ(a.settings->state, 3);
                ASSERT_NO_FATAL_FAILURE(read_edges("page"));
                if (pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                // The first press finds no item on the page: the cursor waits
                // on its entry in the list.
                step(pad_alone, move_down);
                frames(3);
                const ImGuiID entry = test::gui_item("nav", {std::string("  ") + page_name(page)});
                ASSERT_EQ(on(), entry);
                step(pad_alone, move_right);
                frames(3);
                const ImGuiWindow* pane = gui_window("page");
                EXPECT_EQ(GImGui->NavWindow, gui_window("##launcher"));
                EXPECT_EQ(on(), pane->ChildId);
                EXPECT_TRUE(GImGui->NavCursorVisible);
                // Each key pressed until its edge is in sight, every press
                // scrolling further; the cursor stays on the pane.
                std::vector<Input> keys = {{pad_alone, Key::down}, {pad_alone, Key::up}};
                if (!pad_alone)
                    keys.insert(keys.end(), {{false, Key::page_down}, {false, Key::page_up}, {false, Key::end},
                                             {false, Key::home}});
                for (const Input& in : keys) {
                    SCOPED_TRACE(input_name(in));
                    const bool end = towards_end(in.key);
                    ASSERT_FALSE(shows_edge("page", end)) << "the edge was in sight already";
                    for (int i = 0; i < 40 && !shows_edge("page", end); ++i) {
                        const float before = pane->Scroll.y;
                        press_edge_key(in);
                        EXPECT_EQ(on(), pane->ChildId) << "press " << i + 1;
                        ASSERT_TRUE(end ? pane->Scroll.y > before : pane->Scroll.y < before)
                            << "press " << i + 1 << " did not scroll from " << before;
                    }
                    EXPECT_TRUE(shows_edge("page", end));
                    EXPECT_TRUE(GImGui->NavCursorVisible);
                }
                step(pad_alone, move_left);
                EXPECT_EQ(on(), gui_window("nav")->ChildId);
                pad.reset();
            }
        }
    }
}

// A settings file of a newer schema on the Mods page in the smallest
// windows: the box that chooses the mod is the one item the cursor can
// reach, above the chosen mod's own pane, whose settings are all disabled.
// Down, PageDown and End on the box (the d-pad's down alone) bring that
// pane's last line into sight, and Up, PageUp and Home its first; the cursor
// stays on the box.
TEST_F(PageReachTest, TheModsOwnPaneUnderItsBoxGoesOnWithTheKeys) {
    for (const Smallest& size : kSmallest) {
        for (const bool pad_alone : {false, true}) {
            SCOPED_TRACE(std::string(pad_alone ? "the gamepad alone" : "the keyboard alone") + " at scale " +
                         std::to_string(size.scale));
            start_filled();
            test::write_text(dir / "settings.json", R"({"schema": 2})");
            App& a = start_in(dir, filled);
            use(size);
            a.page = Mods;
            select_mod_page(a.screens, "duel_view");
            frames(3);
            ASSERT_EQ(a.settings->state, 3);
            ASSERT_NO_FATAL_FAILURE(read_edges("mod"));
            if (pad_alone) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            step(pad_alone, move_down);
            frames(3);
            const ImGuiID box = test::gui_item("page", {"##mod"});
            ASSERT_EQ(on(), box);
            const std::vector<Input> ends = inputs(true), tops = inputs(false);
            for (size_t k = 0; k < ends.size(); ++k) {
                if (ends[k].pad_alone != pad_alone) continue;
                SCOPED_TRACE(input_name(ends[k]) + ", then " + input_name(tops[k]));
                ASSERT_FALSE(shows_edge("mod", true)) << "the end was in sight already";
                press_edge_key(ends[k]);
                EXPECT_TRUE(shows_edge("mod", true));
                EXPECT_EQ(on(), box);
                press_edge_key(tops[k]);
                EXPECT_TRUE(shows_edge("mod", false));
                EXPECT_EQ(on(), box);
            }
            pad.reset();
        }
    }
}

// The footer growing by several lines and shrinking again, with the cursor
// on the Graphics page's last item: scrolled on past it, the page stays as
// the player put it; with the item in sight (before any key at the edge, and
// once the next moves came back to it) the page stays where it was, rather
// than jumping on to its end.
TEST_F(PageReachTest, TheFooterChangingLeavesTheScrollAsThePlayerPutIt) {
    // Only shown: a place of the player's, whatever TMPDIR is.
    std::string status = "cannot open /home/a-player/a folder of the player's/with names that go on for a while/"
                         "crashes: no program to open it was found (install xdg-utils)";
    while (status.size() < 400) status += " and then some";
    enum class Before { scrolled_on, moved_there, moved_back };
    for (const Smallest& size : kSmallest) {
        for (const Before before : {Before::scrolled_on, Before::moved_there, Before::moved_back}) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::string(before == Before::scrolled_on   ? "scrolled on"
                                         : before == Before::moved_there ? "moved there"
                                                                         : "moved back") +
                             (pad_alone ? ", the gamepad alone" : ", the keyboard alone") + " at scale " +
                             std::to_string(size.scale));
                App& a = start_filled();
                use(size);
                a.page = Graphics;
                frames(3);
                if (pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                step(pad_alone, move_down);
                const ImGuiID gpu = test::gui_item("page", {"GPU (experimental)"});
                ASSERT_TRUE(step_to(pad_alone, gpu, move_down, 4));
                if (before != Before::moved_there) {
                    step(pad_alone, move_down);
                    ASSERT_TRUE(cursor_pane_at_edge(true));
                }
                if (before == Before::moved_back) {
                    step(pad_alone, move_up);
                    ASSERT_NE(on(), gpu);
                    step(pad_alone, move_down);
                    ASSERT_EQ(on(), gpu);
                }
                const ImGuiWindow* pane = gui_window("page");
                const float put = pane->Scroll.y;
                const bool in_sight = cursor_item_in_sight({}, false);
                ASSERT_EQ(in_sight, before != Before::scrolled_on);
                ASSERT_FALSE(cursor_pane_at_edge(true) && in_sight) << "the item and the end were meant not to fit";
                a.status = status;
                frames(3);
                EXPECT_EQ(pane->Scroll.y, put) << "the footer grown";
                if (in_sight) {
                    EXPECT_TRUE(cursor_item_in_sight({}, false)) << "the footer grown";
                }
                a.status.clear();
                frames(3);
                EXPECT_EQ(pane->Scroll.y, put) << "the footer shrunk";
                EXPECT_EQ(on(), gpu);
                step(pad_alone, move_up);
                EXPECT_TRUE(cursor_item_in_sight({}, true)) << "after the next move";
                pad.reset();
            }
        }
    }
}

}  // namespace
}  // namespace ferrolin
