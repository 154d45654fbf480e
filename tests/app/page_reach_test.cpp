// Every part of a page is within the keys' reach in the smallest windows: a
// key that finds no item its way steps the pane that way, a key towards the
// cursor's item out of sight brings it back, a press on an item out of sight
// only shows it, and a page without an item steps on its own pane. The
// keyboard alone and the gamepad alone.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/cursor_rules.h"
#include "app/drawn_items.h"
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

// The keys that step a pane, each way in turn: the gamepad has its d-pad's
// two of them.
std::vector<Input> pane_keys(bool pad_alone) {
    std::vector<Input> keys = {{pad_alone, Key::down}, {pad_alone, Key::up}};
    if (!pad_alone)
        keys.insert(keys.end(),
                    {{false, Key::page_down}, {false, Key::page_up}, {false, Key::end}, {false, Key::home}});
    return keys;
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
    // Presses the key until the pane stops moving: each press steps it that
    // way by the key's step (Up and Down less than a view, so no line is
    // skipped; PageUp and PageDown a view less a line; Home and End to the
    // edge at once), the cursor staying on its item: every line on the way is
    // seen.
    void step_to_edge(const Input& in, const char* pane_name, ImGuiID item) {
        ImGuiWindow* pane = gui_window(pane_name);
        const bool end = towards_end(in.key);
        // A line of the pane's own text, at the scale the pane is drawn at.
        const float line = pane->FontRefSize + ImGui::GetStyle().ItemSpacing.y;
        for (int i = 0; i < 200; ++i) {
            const float before = pane->Scroll.y;
            press_edge_key(in);
            ASSERT_EQ(on(), item) << "press " << i + 1 << " moved the cursor";
            const float moved = std::fabs(pane->Scroll.y - before), edge = end ? pane->ScrollMax.y : 0.0f;
            if (moved < 0.5f) {
                ASSERT_NEAR(pane->Scroll.y, edge, 0.5f) << "press " << i + 1 << " stopped short of the edge";
                return;
            }
            ASSERT_EQ(pane->Scroll.y > before, end) << "press " << i + 1 << " went the other way";
            const bool at_edge = std::fabs(pane->Scroll.y - edge) < 0.5f;
            const float view = pane->InnerClipRect.GetHeight();
            if (in.key == Key::home || in.key == Key::end) {
                ASSERT_TRUE(at_edge) << "press " << i + 1 << " moved " << moved << ", not to the edge";
            } else if (in.key == Key::page_up || in.key == Key::page_down) {
                ASSERT_LE(moved, view - line + 1.0f) << "press " << i + 1 << " skipped a line";
                if (!at_edge) {
                    ASSERT_NEAR(moved, view - line, 1.0f) << "press " << i + 1 << ": a view less a line";
                }
            } else {
                ASSERT_LE(moved, view - line) << "press " << i + 1 << " skipped lines";
            }
        }
        FAIL() << "the pane never stopped";
    }

    std::string first_line, last_line;
};

// A long settings check's message under Play, the Play page's only item.
std::string long_check_message() {
    std::string message = "The game does not accept the settings file:";
    for (int i = 1; i <= 60; ++i) message += "\nsettings: member " + std::to_string(i) + " is not one this build reads";
    return message;
}

// Each key at each edge of a page, in both smallest windows, by the keyboard
// alone and the gamepad alone: the Graphics page with the Software renderer
// at its last item, "GPU (experimental)", above the settings that need it;
// and Play, the page's only item, between the disc's lines and a long
// settings check's message. Pressed again and again, a key that finds no
// item steps the pane to its edge, the cursor staying; every line of the
// page is seen on the way. The key back then brings the item back into
// sight first, and the next press goes on.
TEST_F(PageReachTest, AKeyThatFindsNoItemStepsThePaneAndTheKeyBackBringsTheItem) {
    struct Case {
        int32_t page;
        const char* item;
        bool end;  // the keys towards the page's end
    } cases[] = {{Graphics, "GPU (experimental)", true}, {Play, "Play", true}, {Play, "Play", false}};
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            for (const Input& in : inputs(c.end)) {
                SCOPED_TRACE(std::string(page_name(c.page)) + ", " + input_name(in) + " at scale " +
                             std::to_string(size.scale));
                App& a = start_filled(true);
                use(size);
                a.run_message = long_check_message();
                a.run_lines.clear();
                a.crash_path.clear();
                a.page = c.page;
                frames(3);
                ASSERT_EQ(a.settings->settings.video.renderer, "software");
                ASSERT_NO_FATAL_FAILURE(read_edges("page"));
                if (in.pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                step(in.pad_alone, move_down);
                frames(4);
                const ImGuiID item = test::gui_item("page", {c.item});
                ASSERT_TRUE(step_to(in.pad_alone, item, move_down, 6));
                ASSERT_TRUE(cursor_item_in_sight({}, false));
                if (!c.end) {
                    // From the page's end, so that the way to its top is long.
                    ASSERT_NO_FATAL_FAILURE(
                        step_to_edge({in.pad_alone, in.pad_alone ? Key::down : Key::end}, "page", item));
                    press_edge_key({in.pad_alone, Key::up});
                    ASSERT_TRUE(cursor_item_in_sight({}, false));
                }
                ASSERT_NO_FATAL_FAILURE(step_to_edge(in, "page", item));
                EXPECT_TRUE(shows_edge("page", c.end));
                // The key back.
                const Input back{in.pad_alone, c.end ? Key::up : Key::down};
                const bool was_in_sight = cursor_item_in_sight({}, false);
                press_edge_key(back);
                EXPECT_EQ(on(), item) << "the first press back moved on";
                EXPECT_TRUE(cursor_item_in_sight({}, false)) << "the first press back did not bring the item back";
                if (was_in_sight) continue;
                const ImGuiWindow* pane = gui_window("page");
                const float put = pane->Scroll.y;
                press_edge_key(back);
                if (c.page == Graphics) {
                    EXPECT_NE(on(), item) << "the next press back did not move";
                    EXPECT_TRUE(cursor_item_in_sight({}, true)) << "after the next move";
                } else {
                    EXPECT_EQ(on(), item);
                    EXPECT_NE(pane->Scroll.y, put) << "the next press back did not step";
                }
                pad.reset();
            }
        }
    }
}

// PageUp, as Up does, shows the page's top with the item it lands on when
// both fit: on the Graphics page with the Software renderer, the cursor on
// "GPU (experimental)" and the page scrolled just past its heading, PageUp
// lands on "Software" with the heading in sight again.
TEST_F(PageReachTest, PageUpShowsThePagesTopWithTheItemItLandsOn) {
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        App& a = start_filled();
        use(size);
        a.page = Graphics;
        frames(3);
        step(false, move_down);
        frames(4);
        const ImGuiID gpu = test::gui_item("page", {"GPU (experimental)"});
        ASSERT_TRUE(step_to(false, gpu, move_down, 4));
        ImGuiWindow* pane = gui_window("page");
        ImGui::SetScrollY(pane, 2 * ImGui::GetTextLineHeightWithSpacing());
        frames(2);
        ASSERT_GT(pane->Scroll.y, 0.0f);
        ASSERT_TRUE(cursor_item_in_sight({}, false));
        press_edge_key({false, Key::page_up});
        EXPECT_EQ(on(), test::gui_item("page", {"Software"}));
        EXPECT_TRUE(cursor_item_in_sight({}, true));
    }
}

// Enter, Space and the gamepad's South on an item stepped out of sight bring
// it back and do nothing else: "GPU (experimental)" stays unchosen and
// settings.json unwritten, Play starts no game; the next press acts.
TEST_F(PageReachTest, APressOnAnItemOutOfSightOnlyShowsIt) {
    struct Press {
        const char* name;
        bool pad_alone;
        SDL_Keycode key;
        SDL_Scancode code;
    } presses[] = {{"Enter", false, SDLK_RETURN, SDL_SCANCODE_RETURN},
                   {"Space", false, SDLK_SPACE, SDL_SCANCODE_SPACE},
                   {"South", true, 0, SDL_SCANCODE_UNKNOWN}};
    int cases = 0;
    for (const Smallest& size : kSmallest) {
        for (const int32_t page : {Graphics, Play}) {
            for (const Press& p : presses) {
                SCOPED_TRACE(std::string(page_name(page)) + ", " + p.name + " at scale " + std::to_string(size.scale));
                App& a = start_filled(true);
                use(size);
                // A game that counts its starts, probe and run alike, in a
                // file of this case's own: an earlier case's game may still run.
                const std::string starts = dir / ("starts " + std::to_string(++cases));
                test::write_script(game / "wqx", "echo started >> \"" + starts + "\"\nexit 0\n");
                a.run_message = long_check_message();
                a.run_lines.clear();
                a.crash_path.clear();
                a.page = page;
                frames(3);
                if (p.pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                SDL_ShowWindow(window);
                step(p.pad_alone, move_down);
                frames(4);
                const ImGuiID item = test::gui_item("page", {page == Play ? "Play" : "GPU (experimental)"});
                ASSERT_TRUE(step_to(p.pad_alone, item, move_down, 6));
                for (int i = 0; i < 60 && cursor_item_in_sight({}, false); ++i) press_edge_key({p.pad_alone, Key::down});
                ASSERT_FALSE(cursor_item_in_sight({}, false)) << "the item never left the view";
                const auto act = [&] {
                    if (p.pad_alone) {
                        press(SDL_GAMEPAD_BUTTON_SOUTH);
                    } else {
                        press_key(p.key, p.code);
                    }
                    frames(2);
                };
                act();
                EXPECT_EQ(on(), item);
                EXPECT_TRUE(cursor_item_in_sight({}, false)) << "the press did not show the item";
                EXPECT_EQ(a.settings->settings.video.renderer, "software");
                EXPECT_EQ(saved_at({"video", "renderer"}).find("gpu"), std::string::npos) << "the choice was written";
                EXPECT_FALSE(test::exists(starts)) << "the game was started";
                EXPECT_EQ(a.run_message, long_check_message());
                act();
                if (page == Graphics) {
                    EXPECT_EQ(a.settings->settings.video.renderer, "gpu") << "the next press did not act";
                } else {
                    EXPECT_TRUE(test::exists(starts)) << "the next press did not act";
                    // Its game ends before the next case writes another.
                    const Uint64 deadline = SDL_GetTicks() + 30000;
                    while (a.game.process && SDL_GetTicks() < deadline) {
                        a.frame();
                        SDL_Delay(5);
                    }
                    ASSERT_EQ(a.game.process, nullptr) << "the game did not end";
                }
                pad.reset();
            }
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
                const std::vector<Input> keys = pane_keys(pad_alone);
                for (const Input& in : keys) {
                    SCOPED_TRACE(input_name(in));
                    const bool end = towards_end(in.key);
                    ASSERT_FALSE(shows_edge("page", end)) << "the edge was in sight already";
                    ASSERT_NO_FATAL_FAILURE(step_to_edge(in, "page", pane->ChildId));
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
// The keys on the box, and on the page's pane once Escape stepped out onto
// it, step that pane as a page without items is stepped, to its end and
// back to its top; the cursor stays where it was.
TEST_F(PageReachTest, TheModsOwnPaneUnderItsBoxGoesOnWithTheKeys) {
    for (const Smallest& size : kSmallest) {
        for (const bool on_pane : {false, true}) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::string(pad_alone ? "the gamepad alone" : "the keyboard alone") +
                             (on_pane ? " on the page's pane" : " on the box") + " at scale " +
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
                ImGuiID cursor = test::gui_item("page", {"##mod"});
                ASSERT_EQ(on(), cursor);
                if (on_pane) {
                    step(pad_alone, move_back);
                    cursor = gui_window("page")->ChildId;
                    ASSERT_EQ(on(), cursor);
                }
                const std::vector<Input> keys = pane_keys(pad_alone);
                for (const Input& in : keys) {
                    SCOPED_TRACE(input_name(in));
                    ASSERT_FALSE(shows_edge("mod", towards_end(in.key))) << "the edge was in sight already";
                    ASSERT_NO_FATAL_FAILURE(step_to_edge(in, "mod", cursor));
                    EXPECT_TRUE(shows_edge("mod", towards_end(in.key)));
                }
                pad.reset();
            }
        }
    }
}

// The Mods page with a short mod pane (a footer message of several lines),
// its first items below the part of the pane in sight: Down from the "Mod"
// box lands on the mod's first item ("Enabled"), wherever the pane was
// scrolled; End from the box goes to the page's last item, and Home from
// there back to the box.
TEST_F(PageReachTest, DownFromTheModBoxLandsOnTheModsFirstItem) {
    const std::string status = long_status(700);
    for (const Smallest& size : kSmallest) {
        for (const bool scrolled : {false, true}) {
            for (const bool pad_alone : {false, true}) {
                SCOPED_TRACE(std::string(pad_alone ? "the gamepad alone" : "the keyboard alone") +
                             (scrolled ? ", the pane scrolled" : "") + " at scale " + std::to_string(size.scale));
                App& a = start_filled();
                use(size);
                a.status = status;
                a.page = Mods;
                select_mod_page(a.screens, "duel_view");
                frames(3);
                if (pad_alone) {
                    ASSERT_NO_FATAL_FAILURE(attach_pad());
                }
                step(pad_alone, move_down);
                frames(3);
                const ImGuiID box = test::gui_item("page", {"##mod"});
                ASSERT_EQ(on(), box);
                ImGuiWindow* pane = gui_window("mod");
                if (scrolled) {
                    ImGui::SetScrollY(pane, pane->ScrollMax.y / 2);
                    frames(2);
                }
                step(pad_alone, move_down);
                frames(2);
                EXPECT_EQ(on(), test::gui_item("mod", {"Enabled"})) << "Down went elsewhere";
                EXPECT_TRUE(cursor_item_in_sight({}, false));
                if (pad_alone) {
                    pad.reset();
                    continue;
                }
                step(false, move_up);
                ASSERT_EQ(on(), box);
                press_edge_key({false, Key::end});
                frames(2);
                // The page's last item: nothing the cursor can reach lies below it.
                const ImGuiID last = on();
                EXPECT_EQ(GImGui->NavWindow, pane);
                step(false, move_down);
                EXPECT_EQ(on(), last) << "End stopped short of the page's last item";
                press_edge_key({false, Key::home});
                frames(2);
                EXPECT_EQ(on(), box) << "Home did not come back to the box";
            }
        }
    }
}

// A mod with presets and more options than its pane under the "Mod" box
// shows, in the smallest windows: End from the box scrolls the pane down to
// its last item, and Home, from there or from an item in the pane's middle,
// comes back to the box with the pane at its top, "Enabled" and every preset
// whole in sight under the box.
TEST_F(PageReachTest, HomeFromTheModsPaneShowsItsFirstItems) {
    make_dirs(game / "mods/tuned_view");
    test::write_text(game / "mods/tuned_view/mod.json", R"json({"schema": 1, "id": "tuned_view",
      "name": "Tuned view", "kind": "builtin",
      "presets": [{"id": "near", "name": "Near", "values": {"zoom": 0.5}},
                  {"id": "far", "name": "Far", "values": {"zoom": 1.5}},
                  {"id": "still", "name": "Still", "values": {"sway": false}}],
      "options": [
        {"id": "zoom", "name": "How far the camera draws back", "type": "float", "min": 0, "max": 2,
         "step": 0.05, "default": 1, "description": "Further back shows the whole field."},
        {"id": "sway", "name": "Let the camera sway with the duel", "type": "bool", "default": true},
        {"id": "tilt", "name": "How far the field tilts", "type": "float", "min": 0, "max": 1, "step": 0.1,
         "default": 0.5},
        {"id": "glow", "name": "Glow around the cards in play", "type": "bool", "default": false},
        {"id": "speed", "name": "How fast the cards are dealt", "type": "float", "min": 0.5, "max": 2,
         "step": 0.1, "default": 1},
        {"id": "hints", "name": "Show the hints under the field", "type": "bool", "default": true}]})json");
    const std::vector<std::pair<test::IdPath, const char*>> first_items = {
        {{"Enabled"}, "Enabled"}, {{"near", "##preset"}, "Near"}, {{"far", "##preset"}, "Far"},
        {{"still", "##preset"}, "Still"}};
    // Whether the item lies whole inside the mod's pane and the page around it.
    const auto whole_in_sight = [](const test::IdPath& path, const char* name) -> ::testing::AssertionResult {
        const ImGuiWindow* pane = gui_window("mod");
        ImRect item;
        if (!drawn_last_frame(pane, test::gui_item("mod", path), item))
            return ::testing::AssertionFailure() << name << " was not drawn";
        item.Translate(pane->DC.CursorStartPos);
        for (const ImGuiWindow* w = pane; w && (w->Flags & ImGuiWindowFlags_ChildWindow); w = w->ParentWindow)
            if (item.Min.y < w->InnerClipRect.Min.y - 0.5f || item.Max.y > w->InnerClipRect.Max.y + 0.5f)
                return ::testing::AssertionFailure() << name << " at " << item.Min.y << ".." << item.Max.y
                                                     << " is outside " << w->InnerClipRect.Min.y << ".."
                                                     << w->InnerClipRect.Max.y << " of " << w->Name;
        return ::testing::AssertionSuccess();
    };
    for (const Smallest& size : kSmallest) {
        for (const bool from_middle : {false, true}) {
            SCOPED_TRACE(std::string(from_middle ? "from the pane's middle" : "from its last item") + " at scale " +
                         std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            a.page = Mods;
            select_mod_page(a.screens, "tuned_view");
            frames(3);
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            const ImGuiID box = test::gui_item("page", {"##mod"});
            ASSERT_EQ(on(), box);
            for (const auto& [path, name] : first_items) ASSERT_TRUE(whole_in_sight(path, name)) << "at first";
            press_edge_key({false, Key::end});
            frames(2);
            const ImGuiWindow* pane = gui_window("mod");
            ASSERT_EQ(GImGui->NavWindow, pane) << "End did not go into the mod's pane";
            ASSERT_FALSE(whole_in_sight(first_items[0].first, "Enabled")) << "the pane was meant not to fit";
            if (from_middle) {
                for (int i = 0; i < 3; ++i) press_edge_key({false, Key::up});
                ASSERT_EQ(GImGui->NavWindow, pane);
                ASSERT_GT(pane->Scroll.y, 0.5f) << "the middle item was meant to leave the pane scrolled";
            }
            press_edge_key({false, Key::home});
            frames(3);
            EXPECT_EQ(on(), box) << "Home did not come back to the box";
            EXPECT_TRUE(cursor_item_in_sight({}, false));
            EXPECT_NEAR(pane->Scroll.y, 0.0f, 0.5f) << "the mod's pane does not show its top";
            for (const auto& [path, name] : first_items) EXPECT_TRUE(whole_in_sight(path, name));
        }
    }
}

// The footer growing by several lines and shrinking again, with the cursor
// on the Graphics page's last item: stepped on past it, the page stays as
// the player put it; with the item in sight (before any key at the edge, and
// once the next moves came back to it) the page stays where it was, rather
// than jumping on to its end.
TEST_F(PageReachTest, TheFooterChangingLeavesTheScrollAsThePlayerPutIt) {
    const std::string status = long_status(400);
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
                    // Stepped on until the item is out of sight.
                    for (int i = 0; i < 60 && cursor_item_in_sight({}, false); ++i) step(pad_alone, move_down);
                    ASSERT_EQ(on(), gpu);
                }
                if (before == Before::moved_back) {
                    // Brought back first.
                    step(pad_alone, move_up);
                    ASSERT_EQ(on(), gpu);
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
