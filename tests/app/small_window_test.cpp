// Every page in the smallest window the launcher allows, at scale 1 and 1.5,
// filled with long texts: nothing is cut by the window or by the region that
// holds it, and what is cut on purpose with "..." is whole in a tooltip.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/controls_page.h"
#include "app/cursor_rules.h"
#include "app/mods_page.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"
#include "steam/steam_folders.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

TEST_F(SmallWindowTest, EveryPageIsWholeInTheSmallestWindows) {
    App& a = start_filled();
    for (const Smallest& size : kSmallest) {
        use(size);
        for (int32_t page = 0; page < 8; ++page) {
            // The Controls page's three tabs, the others once.
            for (const char* tab : page == Controls ? std::vector<const char*>{"keyboard", "gamepad", "hotkeys"}
                                                    : std::vector<const char*>{""}) {
                SCOPED_TRACE(std::string(page_name(page)) + " " + tab + " at scale " + std::to_string(size.scale));
                a.page = page;
                a.screens.controls_tab_request = tab;
                if (page == Mods) select_mod_page(a.screens, "duel_view");
                frames(3);
                // The page list, too short for every entry, shows this page's.
                const std::string entries = list_entries();
                EXPECT_NE(entries.find(std::string("[") + page_name(page) + "]"), std::string::npos) << entries;
                // Down the page to its end, a screenful at a time.
                ImGuiWindow* holder = gui_window(page == Mods ? "mod" : "page");
                ASSERT_NE(holder, nullptr);
                for (float y = 0.0f;; y += holder->InnerClipRect.GetHeight() / 2) {
                    ImGui::SetScrollY(holder, y);
                    frames(2);
                    const std::vector<std::string> cut = cut_off();
                    EXPECT_TRUE(cut.empty()) << "scrolled to " << y << ":\n" << joined(cut);
                    if (y >= holder->ScrollMax.y) break;
                }
                ImGui::SetScrollY(holder, 0.0f);
            }
        }
    }
}

// How a page is entered: from the page list by Enter or South on its entry,
// by the page keys or the shoulders from the page before or after it, or at
// the start.
enum class Route { list_enter, list_south, ctrl_page_down, ctrl_page_up, r1, l1, start };
const char* route_name(Route r) {
    static const char* const names[] = {"the list's Enter", "the list's South", "Ctrl+PageDown", "Ctrl+PageUp",
                                        "R1", "L1", "the start"};
    return names[static_cast<int>(r)];
}


// Every page entered by every route in the smallest windows, the keyboard
// and the gamepad each alone, with a checked disc so that Play's button can
// be pressed: the item the cursor lands on is in sight, and so is each item
// it reaches after.
TEST_F(SmallWindowTest, EveryPageEnteredByEveryRouteShowsTheCursorsItem) {
    for (const Smallest& size : kSmallest) {
        start_filled(true);
        ASSERT_EQ(app->disc_status(), 4);
        use(size);
        if (!pad) {
            ASSERT_NO_FATAL_FAILURE(attach_pad());
        }
        // A stacked option's controls, and the first word of its name.
        select_mod_page(app->screens, "duel_view");
        app->page = Mods;
        frames(3);
        std::map<ImGuiID, std::string> names;
        for (const auto& [option, first] : std::map<std::string, std::string>{
                 {"aspect", "Aspect"}, {"corners", "Move"}, {"zoom", "How"}, {"peek", "Show"}})
            for (const char* item : {"##v", "Default"}) names[gui_item("mod", {option, item})] = first;
        std::vector<std::pair<int32_t, Route>> entries;
        for (int32_t page = 0; page < 8; ++page)
            for (const Route route : {Route::list_enter, Route::list_south, Route::ctrl_page_down,
                                      Route::ctrl_page_up, Route::r1, Route::l1})
                entries.emplace_back(page, route);
        // The launcher starts on Play with a checked disc, else on Disc.
        entries.emplace_back(Play, Route::start);
        entries.emplace_back(Disc, Route::start);
        for (const auto& [page, route] : entries) {
            SCOPED_TRACE(std::string(page_name(page)) + " entered by " + route_name(route) + " at scale " +
                         std::to_string(size.scale));
            const bool pad_alone = route == Route::list_south || route == Route::r1 || route == Route::l1;
            const bool back = route == Route::ctrl_page_up || route == Route::l1;
            const int32_t from = (page + (back ? 1 : 7)) % 8;
            if (route == Route::start) {
                if (page == Disc) record.emplace(test::KnownDiscForTest::no_record());
                start_in(dir, filled);
                frames(3);
                step(false, move_down);
            } else {
                // Out of the page before, scrolled to its end.
                app->page = from;
                frames(3);
                ImGui::SetScrollY(gui_window("page"), 1e6f);
                frames(2);
                if (route == Route::ctrl_page_down || route == Route::ctrl_page_up) {
                    press_ctrl_key(back ? SDLK_PAGEUP : SDLK_PAGEDOWN,
                                   back ? SDL_SCANCODE_PAGEUP : SDL_SCANCODE_PAGEDOWN);
                } else if (route == Route::r1 || route == Route::l1) {
                    press(back ? SDL_GAMEPAD_BUTTON_LEFT_SHOULDER : SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
                } else {
                    step(pad_alone, move_down);
                    step(pad_alone, move_back);
                    step(pad_alone, move_left);
                    step(pad_alone, move_enter);
                    ASSERT_EQ(GImGui->NavWindow, gui_window("nav"));
                    const ImGuiID entry = gui_item("nav", {std::string("  ") + page_name(page)});
                    ASSERT_TRUE(step_to(pad_alone, entry, page > from ? move_down : move_up, 8));
                    step(pad_alone, move_enter);
                }
            }
            frames(3);
            ASSERT_EQ(app->page, page);
            EXPECT_TRUE(cursor_item_in_sight(names, true)) << "entered";
            // Down the page to its last item and back up; by the other
            // routes one step each way. A press that finds no item that way
            // steps the pane on towards its edge; a press towards the item
            // when it is out of sight brings it back.
            const bool walk = route == Route::list_enter || route == Route::list_south || route == Route::start;
            for (const Move way : {move_down, move_up}) {
                ImGuiID last = 0;
                for (int i = 0; i < (walk ? 60 : 1) && GImGui->NavId != last; ++i) {
                    last = GImGui->NavId;
                    const bool was_in_sight = cursor_item_in_sight({}, false);
                    const ImGuiWindow* pane = pane_to_step(GImGui->NavWindow);
                    const float before = pane->Scroll.y;
                    // A step of the view passes over no line: the line at its
                    // far edge is seen again at its near one. A landing whose
                    // lines begin less than a line past the view may go on to
                    // show them whole: no line lies wholly between the views.
                    const float line = pane->FontRefSize + ImGui::GetStyle().ItemSpacing.y;
                    const float step_most = pane->InnerClipRect.GetHeight() - line;
                    const float gap_most = pane->InnerClipRect.GetHeight() + line;
                    step(pad_alone, way);
                    if (GImGui->NavId != last) {
                        // The page's top comes with an item moved up to, where
                        // it fits and lies within a step.
                        EXPECT_TRUE(cursor_item_in_sight(names, way == move_up && before <= step_most + 0.5f))
                            << "press " << i + 1 << (way == move_down ? " down" : " up");
                        if (was_in_sight) {
                            EXPECT_LT(std::fabs(pane->Scroll.y - before), gap_most)
                                << "press " << i + 1 << (way == move_down ? " down" : " up") << " passed over lines";
                        }
                    } else if (was_in_sight) {
                        EXPECT_TRUE(way == move_down ? pane->Scroll.y > before || cursor_pane_at_edge(true)
                                                     : pane->Scroll.y < before || cursor_pane_at_edge(false))
                            << "press " << i + 1 << (way == move_down ? " down" : " up") << " at the edge did not step";
                    } else {
                        EXPECT_TRUE(cursor_item_in_sight({}, false))
                            << "press " << i + 1 << (way == move_down ? " down" : " up") << " brought nothing back";
                        last = 0;
                    }
                }
            }
        }
    }
}


// Every page in the smallest windows with the cursor on its last item and on
// one in its middle: the footer growing by several lines and shrinking again
// leaves the item in sight, and a scroll of the mouse wheel on a still
// layout stays where it was put.
TEST_F(SmallWindowTest, TheCursorsItemStaysInSightWhenTheFooterChanges) {
    const std::string status = long_status(400);
    for (const Smallest& size : kSmallest) {
        App& a = start_filled(true);
        use(size);
        for (int32_t page = 0; page < 8; ++page) {
            a.page = page;
            a.screens.controls_tab_request = page == Controls ? "keyboard" : "";
            frames(3);
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            // Down to the last item, counting the steps. The Down that finds
            // none scrolls the page on past the item where both do not fit
            // together: Up and Down again come back to it by a move.
            const int steps = press_till_still([&] { press_key(SDLK_DOWN, SDL_SCANCODE_DOWN); });
            const ImGuiID last_item = GImGui->NavId;
            if (!cursor_item_in_sight({}, false)) {
                press_key(SDLK_UP, SDL_SCANCODE_UP);
                if (GImGui->NavId != last_item) press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
            }
            ASSERT_EQ(GImGui->NavId, last_item);
            for (const bool middle : {false, true}) {
                SCOPED_TRACE(std::string(page_name(page)) + (middle ? ", a middle item" : ", the last item") +
                             " at scale " + std::to_string(size.scale));
                for (int i = 0; middle && i < steps / 2; ++i) press_key(SDLK_UP, SDL_SCANCODE_UP);
                // A page of one item has no middle one: Up only scrolled it to its top.
                if (middle && GImGui->NavId == last_item) continue;
                ASSERT_TRUE(cursor_item_in_sight({}, false)) << "before";
                // Where the item lies, and the scroll the player left.
                const ImGuiWindow* pane = GImGui->NavWindow;
                const ImRect item = pane->NavRectRel[ImGuiNavLayer_Main];
                const float put = pane->Scroll.y;
                a.status = status;
                frames(3);
                EXPECT_TRUE(cursor_item_in_sight({}, false)) << "the footer grown";
                // On every page the pane moves only to keep the item whole
                // (no item here has a message of its own to keep).
                const float view_top = pane->InnerClipRect.Min.y - (pane->DC.CursorStartPos.y + pane->Scroll.y);
                const bool whole_where_put = item.Min.y >= view_top + put - 0.5f &&
                                             item.Max.y <= view_top + put + pane->InnerClipRect.GetHeight() + 0.5f;
                if (whole_where_put) {
                    EXPECT_EQ(pane->Scroll.y, put) << "the footer grown moved a page whose item stayed whole";
                }
                a.status.clear();
                frames(3);
                EXPECT_TRUE(cursor_item_in_sight({}, false)) << "the footer shrunk";
                // The window made taller, then as small again.
                SDL_SetWindowSize(window, size.w, size.h + size.h / 2);
                frames(3);
                use(size);
                frames(3);
                EXPECT_TRUE(cursor_item_in_sight({}, false)) << "the window made smaller";
                // The wheel scrolls the pane under the mouse; nothing scrolls it back.
                ImGuiWindow* holder = GImGui->NavWindow;
                if (!middle || holder->ScrollMax.y <= 0.0f) continue;
                const ImVec2 centre = holder->InnerClipRect.GetCenter();
                const float before = holder->Scroll.y;
                wheel_at(centre.x, centre.y, before > 0.0f ? 3.0f : -3.0f);
                frames(2);
                const float wheeled = holder->Scroll.y;
                EXPECT_NE(wheeled, before) << "the wheel did not scroll";
                frames(5);
                EXPECT_EQ(holder->Scroll.y, wheeled) << "scrolled back on a still layout";
                mouse_to(1, 1);
                frames(2);
            }
        }
    }
}

// What an action writes next to its item, in the smallest windows, the
// item reached and pressed by the keyboard at the bottom of its pane: the
// item stays whole in sight, and so does its message.
TEST_F(SmallWindowTest, AnActionsMessageComesIntoSightWithItsItem) {
    TempDir nowhere, no_steam;
    const char* path = getenv("PATH");
    const std::string saved_path = path ? path : "";
    const std::string missing = dir / "a folder the player named at length/and another inside it/Quillmoor.cue";
    struct Case {
        const char* what;
        int32_t page;
        test::IdPath item;
        bool typed;  // the item is the path field: typed into, then Enter
    } cases[] = {
        {"the path field's Enter", Disc, {"##path"}, true},
        {"Use this path", Disc, {"##path"}, false},
        {"Add to Steam without Steam", System, {"Add to Steam"}, false},
        {"Open the directory without an opener", System, {"Open the directory"}, false},
    };
    for (const Smallest& size : kSmallest) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at scale " + std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            a.steam.reset();
            a.steam.lookup = [&] { return steam_lookup(no_steam.path(), ""); };
            SDL_strlcpy(a.path_field, missing.c_str(), sizeof a.path_field);
            a.disc_message.clear();
            a.page = c.page;
            frames(3);
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            ASSERT_TRUE(key_nav_to(test::gui_item("page", c.item), SDLK_DOWN, SDL_SCANCODE_DOWN, 80));
            if (c.typed) {
                a.path_field[0] = '\0';
                press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
                text_input(missing);
            } else if (std::string(c.what) == "Use this path") {
                // Beside the field.
                ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Use this path"}), SDLK_RIGHT, SDL_SCANCODE_RIGHT, 2));
            }
            setenv("PATH", nowhere.path().c_str(), 1);
            press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
            setenv("PATH", saved_path.c_str(), 1);
            frames(3);
            EXPECT_TRUE(cursor_item_in_sight({}, false));
            const std::string message = c.page == Disc ? a.disc_message : c.item[0].text == "Add to Steam"
                                                                             ? a.steam.message
                                                                             : a.status;
            ASSERT_FALSE(message.empty()) << "the action wrote nothing";
            // The footer's message is always in sight; one on the page comes into
            // it, as far as the pane holds it (paths of TMPDIR may lengthen it).
            if (message == a.status) continue;
            const std::vector<std::string> shown = cursor_pane_lines();
            EXPECT_TRUE(test::holds_as_far_as_it_goes(shown, message)) << joined(shown);
        }
    }
}

// A button the cursor moves onto, down or up, in the smallest windows, shows
// the lines that name what it acts on: the account and folder of the
// shortcut it updates or removes, the heading of the section it adds to.
TEST_F(SmallWindowTest, AButtonShowsWhatItActsOn) {
    const std::string folder = "/home/a-player/.local/share/Steam";  // only shown
    struct Case {
        const char* button;
        bool in_steam, moved;
        std::vector<std::string> lines;      // texts to be in sight, each within a line
        std::vector<std::string> own_lines;  // texts to be in sight, each a line of its own
    } cases[] = {
        {"Update shortcut", true, true, {"In Steam, for The player", folder.substr(0, 10)}, {}},
        {"Remove from Steam", true, true, {"In Steam, for The player", folder.substr(0, 10)}, {}},
        {"Remove from Steam", true, false, {"In Steam, for The player", folder.substr(0, 10)}, {}},
        // The section's heading, not the button's own label.
        {"Add to Steam", false, false, {"Not in Steam"}, {"Steam"}},
    };
    for (const Smallest& size : kSmallest) {
        App& a = start_filled();
        use(size);
        a.steam.reset();
        const std::string now = "/opt/wqx/wqx-launcher.AppImage";
        a.steam.launcher_path = [&] { return now; };
        a.page = System;
        for (const Case& c : cases) {
            SteamShortcutRecord& record = a.settings->settings.launcher.steam;
            record = SteamShortcutRecord{};
            if (c.in_steam) {
                record.appid = 77;
                record.account = "39734494";
                record.account_name = "The player who named this account long ago";
                record.dir = folder;
                record.exe = c.moved ? "/home/player/Downloads/wqx-launcher.AppImage" : now;
            }
            for (const SDL_Keycode way : {SDLK_DOWN, SDLK_UP}) {
                SCOPED_TRACE(std::string(c.button) + (c.moved ? ", the launcher moved," : "") +
                             (way == SDLK_DOWN ? " reached down" : " reached up") +
                             " at scale " + std::to_string(size.scale));
                const SDL_Scancode code = way == SDLK_DOWN ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP;
                a.page = Play;
                frames(3);
                a.page = System;
                frames(3);
                ASSERT_NO_FATAL_FAILURE(key_enter_page());
                // Up from past the button: first down to the page's last item.
                if (way == SDLK_UP) press_till_still([&] { press_key(SDLK_DOWN, SDL_SCANCODE_DOWN); });
                ASSERT_TRUE(key_nav_to(test::gui_item("page", {c.button}), way, code, 80));
                EXPECT_TRUE(cursor_item_in_sight({}, false));
                const std::vector<std::string> shown = cursor_pane_lines();
                for (const std::string& line : c.lines)
                    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                            [&](const std::string& s) { return s.find(line) != std::string::npos; }))
                        << "\"" << line << "...\" is out of sight:\n" << joined(shown);
                for (const std::string& line : c.own_lines)
                    EXPECT_TRUE(std::find(shown.begin(), shown.end(), line) != shown.end())
                        << "the line \"" << line << "\" is out of sight:\n" << joined(shown);
            }
        }
    }
}

// PageUp or PageDown from an item in the middle of a pane lands on an
// item in its way within a view less a line of it, in the same
// press: the item whole in sight with its option's name, the view moved by
// no more than a view less a line, so no line is passed over. Tried at every
// place the Mods pane scrolls to, in the smallest windows.
TEST_F(SmallWindowTest, APageKeyLandsInItsOwnPressWithinAViewLessALine) {
    for (const Smallest& size : kSmallest) {
        App& a = start_filled();
        use(size);
        select_mod_page(a.screens, "duel_view");
        a.page = Mods;
        frames(3);
        ASSERT_NO_FATAL_FAILURE(key_enter_page());
        ImGuiWindow* pane = gui_window("mod");
        ASSERT_NE(pane, nullptr);
        std::map<ImGuiID, std::string> names;
        for (const auto& [option, first] : std::map<std::string, std::string>{
                 {"aspect", "Aspect"}, {"corners", "Move"}, {"zoom", "How"}, {"peek", "Show"}})
            for (const char* item : {"##v", "Default"}) names[gui_item("mod", {option, item})] = first;
        // The pane's items, in its content's coordinates, walked down.
        std::vector<std::pair<ImGuiID, ImRect>> items;
        for (ImGuiID last = 0; items.size() < 60 && GImGui->NavId != last;) {
            last = GImGui->NavId;
            if (GImGui->NavWindow == pane) items.emplace_back(last, pane->NavRectRel[0]);
            press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
        }
        ASSERT_GE(items.size(), 4u);
        ASSERT_GT(pane->ScrollMax.y, 0.0f) << "the pane was meant to scroll";
        const float reach = pane->InnerClipRect.GetHeight() - (pane->FontRefSize + ImGui::GetStyle().ItemSpacing.y);
        int tried = 0;
        for (float y = 0.0f; y <= pane->ScrollMax.y; y += ImGui::GetFontSize() / 3) {
            for (const bool down : {true, false}) {
                ImGui::SetScrollY(pane, y);
                frames(2);
                // Fully in view, with another item fully in view on either side.
                const float top = pane->InnerClipRect.Min.y - pane->DC.CursorStartPos.y;
                const float bottom = top + pane->InnerClipRect.GetHeight();
                std::vector<size_t> in_view;
                for (size_t i = 0; i < items.size(); ++i)
                    if (items[i].second.Min.y >= top && items[i].second.Max.y <= bottom) in_view.push_back(i);
                if (in_view.size() < 3) continue;
                const size_t from = in_view[in_view.size() / 2];
                GImGui->NavWindow = pane;
                GImGui->NavId = items[from].first;
                GImGui->NavLayer = ImGuiNavLayer_Main;
                ImGui::SetNavCursorVisible(true);
                frames(3);
                const float before = pane->Scroll.y;
                SCOPED_TRACE(std::string(down ? "PageDown" : "PageUp") + " with the pane scrolled to " +
                             std::to_string(before) + " at scale " + std::to_string(size.scale));
                tap(down ? SDLK_PAGEDOWN : SDLK_PAGEUP, down ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_PAGEUP);
                frames(1);
                ++tried;
                const auto landed = std::find_if(items.begin(), items.end(),
                                                 [](const auto& item) { return item.first == GImGui->NavId; });
                ASSERT_NE(landed, items.end()) << "the cursor left the pane's items";
                const size_t to = static_cast<size_t>(landed - items.begin());
                EXPECT_TRUE(down ? to > from : to < from) << "the cursor went " << from << " to " << to;
                EXPECT_TRUE(cursor_item_in_sight(names, false)) << "in the press's own frame";
                const ImRect& was = items[from].second;
                const ImRect& now = items[to].second;
                EXPECT_TRUE(down ? now.Max.y <= was.Max.y + reach + 0.5f : now.Min.y >= was.Min.y - reach - 0.5f)
                    << "landed beyond a view less a line";
                EXPECT_LE(std::fabs(pane->Scroll.y - before), reach + 0.5f) << "the view passed over lines";
                frames(2);
                EXPECT_TRUE(cursor_item_in_sight(names, false));
            }
        }
        EXPECT_GT(tried, 0) << "no place with items on both sides of one";
    }
}

// Every page entered by a click on its entry in the list, from the page
// before scrolled to its end: it shows its top, the heading first.
TEST_F(SmallWindowTest, APageClickedInTheListShowsItsTop) {
    for (const Smallest& size : kSmallest) {
        App& a = start_filled(true);
        use(size);
        for (int32_t page = 0; page < 8; ++page) {
            SCOPED_TRACE(std::string(page_name(page)) + " at scale " + std::to_string(size.scale));
            a.page = (page + 7) % 8;
            frames(3);
            ImGui::SetScrollY(gui_window("page"), 1e6f);
            frames(2);
            ASSERT_TRUE(click("nav", {std::string("  ") + page_name(page)}));
            ASSERT_EQ(a.page, page);
            frames(2);
            EXPECT_EQ(gui_window("page")->Scroll.y, 0.0f);
            const std::vector<std::string> lines = test::drawn_lines(gui_window("page")->InnerClipRect, "");
            EXPECT_TRUE(!lines.empty() && lines.front().find(page_name(page)) != std::string::npos) << joined(lines);
        }
    }
}

// The gamepad's cursor on a choice box that shows its choice cut, in the
// smallest windows: the tooltip has the choice whole, whether or not the
// option has a description, and lies off the box.
TEST_F(SmallWindowTest, TheCursorOnACutChoiceShowsItWhole) {
    const std::string choice = "4:3 (as the PS1 drew it, with borders)";
    for (const Smallest& size : kSmallest) {
        for (const bool described : {true, false}) {
            SCOPED_TRACE(std::string(described ? "described" : "without a description") + " at scale " +
                         std::to_string(size.scale));
            App& a = start_filled();
            use(size);
            if (!pad) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            for (ModInfo& mod : a.screens.mods)
                for (ModOption& option : mod.options)
                    if (option.id == "aspect" && !described) option.description.clear();
            select_mod_page(a.screens, "duel_view");
            a.page = Mods;
            pump(3);
            ASSERT_NO_FATAL_FAILURE(pad_enter_page());
            ASSERT_TRUE(pad_nav_to(test::gui_item("mod", {"aspect", "##v"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
            pump(3);
            EXPECT_TRUE(test::holds_wrapped(tooltip_text(), choice)) << tooltip_text();
            const ImGuiWindow* tip = tooltip_window();
            ASSERT_NE(tip, nullptr);
            ImGuiWindow* holder = GImGui->NavWindow;
            const ImRect box = ImGui::WindowRectRelToAbs(holder, holder->NavRectRel[0]);
            EXPECT_FALSE(tip->Rect().Overlaps(box)) << "the tooltip covers the box";
        }
    }
}

// The window made smaller, or its scale larger, on the last page: the page
// list still shows its entry.
TEST_F(SmallWindowTest, ThePageListFollowsTheWindowsSize) {
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        App& a = start_filled();
        SDL_SetWindowSize(window, 960, 620);
        apply_gui_style(1.0f);
        a.page = System;
        frames(3);
        ASSERT_NE(list_entries().find("[System]"), std::string::npos) << list_entries();
        use(size);
        frames(3);
        EXPECT_NE(list_entries().find("[System]"), std::string::npos) << list_entries();
    }
}

// A long message and a save error at once: the footer wraps both whole
// under the panes, which give up the room.
TEST_F(SmallWindowTest, TheFootersMessagesAreWhole) {
    App& a = start_filled();
    const std::string status = long_status(300);
    const std::string save_error =
        "cannot write /home/a-player/.config/wqx-launcher/settings.json.tmp: No space left on device";
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        use(size);
        for (int32_t page : {Play, System}) {
            a.page = page;
            a.status = status;
            a.screens.save_error = save_error;
            frames(3);
            const std::vector<std::string> cut = cut_off();
            EXPECT_TRUE(cut.empty()) << joined(cut);
            const ImGuiWindow* launcher = gui_window("##launcher");
            const ImRect below(launcher->Rect().Min.x, gui_window("page")->Rect().Max.y, launcher->Rect().Max.x,
                               launcher->Rect().Max.y);
            const std::vector<std::string> lines = test::drawn_lines(below, launcher->Name);
            ASSERT_GE(lines.size(), 3u) << joined(lines);
            // Lines break at spaces and after a path's slashes.
            std::string text;
            for (const std::string& line : lines)
                text += (text.empty() || text.back() == '/' ? "" : " ") + line;
            EXPECT_EQ(text, status + " The settings could not be saved: " + save_error);
        }
    }
}

// The Steam folder a shortcut was added for, and the one folder the chooser
// found, wrap as every path does: whole, however long their names, broken
// after a slash, or inside a name only where it is wider than a line.
TEST_F(SmallWindowTest, TheSteamFolderIsWhole) {
    App& a = start_filled();
    const std::string folder = kLongHome + "/.var/app/"
                                     "com.valvesoftware.Steam.with-a-name-no-line-holds-whole-at-this-size/Steam";
    a.page = System;
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        use(size);
        a.steam.installs = {{folder, "Flatpak", {{"777", "", true}}}};
        a.steam.install_index = 0;
        a.steam.account_index = 0;
        frames(3);
        EXPECT_TRUE(shows_wrapped(folder)) << "the chooser: " << frame_text();
        // The folder wraps in the room its buttons start at.
        ImRect button;
        ASSERT_TRUE(locate_in_sight("page", {"Add"}, button));
        EXPECT_TRUE(path_wraps_whole(*app, drawn_path("page", folder).lines, folder,
                                     gui_window("page")->WorkRect.Max.x - button.Min.x))
            << "the chooser:\n" << joined(test::drawn_lines(gui_window("page")->InnerClipRect));
        a.steam.reset();
        SteamShortcutRecord& record = a.settings->settings.launcher.steam;
        record.appid = 77;
        record.account = "777";
        record.dir = folder;
        // Elsewhere, so the warning that names it does not name the folder.
        record.exe = "/opt/elsewhere/the-launcher-as-it-was-before-it-moved.AppImage";
        frames(3);
        EXPECT_TRUE(shows_wrapped(folder)) << "in Steam: " << frame_text();
        ASSERT_TRUE(locate_in_sight("page", {"Update shortcut"}, button));
        EXPECT_TRUE(path_wraps_whole(*app, drawn_path("page", folder).lines, folder,
                                     gui_window("page")->WorkRect.Max.x - button.Min.x))
            << "in Steam:\n" << joined(test::drawn_lines(gui_window("page")->InnerClipRect));
        const std::vector<std::string> cut = cut_off();
        EXPECT_TRUE(cut.empty()) << joined(cut);
        record = SteamShortcutRecord{};
        a.steam.choosing = true;
    }
}

// What is cut with "..." to fit the smallest window is whole in its tooltip,
// and every tooltip, however long, lies inside the window.
TEST_F(SmallWindowTest, WhatIsCutIsWholeInItsTooltip) {
    App& a = start_filled();
    select_mod_page(a.screens, "duel_view");
    // Where the mouse rests: on the item (on a chip when the item is its
    // remove button), on the remove button itself, on its row's label, or on
    // the name above it.
    enum At { on, remove, row_label, name_above };
    struct Case {
        int32_t page;
        const char* tab;
        const char* in;
        test::IdPath item;
        std::string whole;
        bool cut;
        At at;
    } cases[] = {
        {Controls, "hotkeys", "page", {"controls", "Hotkeys", "hotkeys", "menu", "0", "x"},
         "Right Ctrl + Right Shift + Right Alt + Keypad Enter", true, on},
        {Controls, "hotkeys", "page", {"controls", "Hotkeys", "hotkeys", "menu", "0", "x"},
         "Remove Right Ctrl + Right Shift + Right Alt + Keypad Enter", true, remove},
        {Controls, "hotkeys", "page", {"controls", "Hotkeys", "hotkeys", "menu", "+"},
         "Add a key, a gamepad input or a chord (up to 4 inputs held together)", false, on},
        {Controls, "hotkeys", "page", {"controls", "Hotkeys", "hotkeys", "menu", "0", "x"},
         "Opens the in-game menu (the game pauses); again returns to the game", false, row_label},
        {Mods, "", "page", {"##mod"}, "Duel view: the field, the counters and the cards as a wide screen shows them",
         true, on},
        {Mods, "", "mod", {"aspect", "##v"}, kAspectAbout, false, name_above},
        // A cut choice: the description, then the whole choice.
        {Mods, "", "mod", {"aspect", "##v"}, std::string(kAspectAbout) + "4:3 (as the PS1 drew it, with borders)", true,
         on},
        {System, "", "page", {"##steam_account"}, "The player who named this account long ago (39734494)", true, on},
    };
    for (const Smallest& size : kSmallest) {
        use(size);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.whole + " at scale " + std::to_string(size.scale));
            a.page = c.page;
            a.screens.controls_tab_request = c.tab;
            frames(3);
            ImRect rect;
            ASSERT_TRUE(locate_in_sight(c.in, c.item, rect));
            frames(1);
            std::string shown;
            for (const std::string& line : test::drawn_lines(rect)) shown += line;
            if (c.cut) {
                EXPECT_FALSE(test::holds_wrapped(shown, c.whole)) << "meant to be cut: " << shown;
            }
            // A chip is the button left of its remove button.
            if (c.item.back().text == "x" && c.at == on) rect.TranslateX(-rect.GetWidth() - 4.0f);
            // The mouse rests on the item; or somewhere left of it on its
            // row's label, or somewhere above it on the option's name.
            std::vector<ImVec2> spots{rect.GetCenter()};
            const float step = ImGui::GetFontSize() / 4;
            if (c.at != on && c.at != remove) spots.clear();
            for (float x = gui_window("page")->InnerClipRect.Min.x; c.at == row_label && x < rect.Min.x; x += step)
                spots.emplace_back(x, rect.GetCenter().y);
            for (float y = rect.Min.y - 1.0f; c.at == name_above && y > rect.Min.y - 4 * step * 3; y -= step)
                spots.emplace_back(rect.Min.x + 2 * step, y);
            for (const ImVec2& spot : spots) {
                mouse_to(spot.x, spot.y);
                frames(3);
                if (tooltip_window()) break;
            }
            EXPECT_TRUE(test::holds_wrapped(tooltip_text(), c.whole)) << tooltip_text();
            const ImGuiWindow* tip = tooltip_window();
            ASSERT_NE(tip, nullptr);
            const ImVec2 window_size = ImGui::GetMainViewport()->Size;
            EXPECT_TRUE(ImRect(ImVec2(0, 0), window_size).Contains(tip->Rect()))
                << "the tooltip at " << tip->Pos.x << "," << tip->Pos.y << " of " << tip->Size.x << "x" << tip->Size.y
                << " in a window of " << window_size.x << "x" << window_size.y;
            mouse_to(1, 1);
            frames(2);
        }
    }
}

// The chips of every binding table in the smallest windows, with no row, one
// row and every row changed from its default (a changed row shows its
// "Default" button): a chip is whole whenever its row has the room for it,
// and one that is cut says so, a chord by "... + " before what it keeps, so
// that it never reads as one input.
TEST_F(SmallWindowTest, AChipIsCutOnlyWhenItsRowLacksRoom) {
    App& a = start_filled();
    select_mod_page(a.screens, "duel_view");
    Settings& s = a.screens.file.settings;
    const ModInfo* mod = nullptr;
    for (const ModInfo& m : a.screens.mods)
        if (m.id == "duel_view") mod = &m;
    ASSERT_NE(mod, nullptr);
    const ModOption* peek = find_option(*mod, "peek");
    ASSERT_NE(peek, nullptr);
    const Chord long_chord = {"Right Ctrl", "Right Shift", "Right Alt", "Keypad Enter"};
    struct Place {
        int32_t page;
        std::string tab;
        test::IdPath table;  // none: the mod's stacked option
    } places[] = {{Controls, "keyboard", {"controls", "Keyboard", "keys"}},
                  {Controls, "gamepad", {"controls", "Gamepad", "pad"}},
                  {Controls, "hotkeys", {"controls", "Hotkeys", "hotkeys"}},
                  {Mods, "", {}}};
    for (const Smallest& size : kSmallest) {
        use(size);
        for (const Place& place : places) {
            for (const int changed : {0, 1, 14}) {
                SCOPED_TRACE(std::string(page_name(place.page)) + " " + place.tab + " with " +
                             std::to_string(changed) + " rows changed at scale " + std::to_string(size.scale));
                s.input.keyboard.clear();
                s.input.gamepad.clear();
                s.input.hotkeys.clear();
                ModSettings(&a.screens.file.doc).set_option_value(*mod, *peek, peek->default_value);
                // The whole text of every chip the table draws, and whether it is a chord.
                std::vector<std::pair<std::string, bool>> wholes;
                int row = 0;
                if (place.tab == "keyboard" || place.tab == "gamepad") {
                    const bool gamepad = place.tab == "gamepad";
                    for (const PadButton& button : pad_buttons()) {
                        auto& map = gamepad ? s.input.gamepad : s.input.keyboard;
                        std::vector<std::string> names =
                            gamepad ? default_gamepad(button.id) : default_keyboard(button.id);
                        // Another button's input added to it.
                        if (row++ < changed) {
                            names.push_back(gamepad ? default_gamepad("l1").front() : "Right Shift");
                            map[button.id] = names;
                        }
                        for (const std::string& name : names)
                            wholes.emplace_back(gamepad ? gamepad_input_label(name) : name, false);
                    }
                } else if (place.tab == "hotkeys") {
                    for (const HotkeyAction& action : hotkey_actions()) {
                        Triggers triggers = default_hotkey(action.id);
                        if (row++ < changed) {
                            triggers.push_back(long_chord);
                            s.input.hotkeys[action.id] = triggers;
                        }
                        for (const Chord& chord : triggers)
                            wholes.emplace_back(binding_label(Triggers{chord}), chord.size() > 1);
                    }
                } else {
                    Triggers triggers = ModSettings(&a.screens.file.doc).option_triggers(*mod, *peek);
                    if (changed) {
                        triggers.push_back(long_chord);
                        ModSettings(&a.screens.file.doc).set_option_value(*mod, *peek, triggers_to_json(triggers));
                    }
                    for (const Chord& chord : triggers)
                        wholes.emplace_back(binding_label(Triggers{chord}), chord.size() > 1);
                }
                a.page = place.page;
                a.screens.controls_tab_request = place.tab;
                frames(3);
                // The room a row gives its chips: the bindings' column, or the mod's pane.
                // A mod's options stand in a table where the window is wide enough.
                const ImGuiTable* table = place.table.empty()
                                              ? ImGui::TableFindByID(test::gui_item("mod", {"opts"}))
                                              : ImGui::TableFindByID(test::gui_item("page", place.table));
                float cell = gui_window("mod") ? gui_window("mod")->WorkRect.GetWidth() : 0.0f;
                if (table && table->LastFrameActive == ImGui::GetFrameCount())
                    cell = table->Columns[1].WorkMaxX - table->Columns[1].WorkMinX;
                else
                    ASSERT_TRUE(place.table.empty()) << "the table was not drawn";
                ASSERT_GT(cell, 0.0f);
                std::vector<std::string> texts;
                for (const auto& whole : wholes) texts.push_back(whole.first);
                const std::vector<float> widths = chip_widths(texts);
                std::map<std::string, int> expected, drawn;
                for (size_t i = 0; i < wholes.size(); ++i)
                    ++expected[widths[i] <= cell ? wholes[i].first : wholes[i].second ? "(a cut chord)" : "(a cut input)"];
                // Every chip the page draws, scrolled or not: "[ text ] [ x ]".
                const std::string text = frame_text();
                for (size_t at = text.find("] [ x ]"); at != std::string::npos; at = text.find("] [ x ]", at + 1)) {
                    const size_t open = text.rfind("[ ", at);
                    const std::string chip = text.substr(open + 2, at - open - 3);
                    const bool known = std::any_of(wholes.begin(), wholes.end(),
                                                   [&](const auto& whole) { return whole.first == chip; });
                    ++drawn[known                          ? chip
                            : chip.rfind("... + ", 0) == 0 ? "(a cut chord)"
                            : chip.find("...") != std::string::npos ? "(a cut input)"
                                                                     : "(neither whole nor marked) " + chip];
                }
                EXPECT_EQ(drawn, expected) << "in a row of " << cell << ":\n" << text;
            }
        }
    }
}

// The same state draws the same layout frame after frame, at widths around
// the smallest, with the page just too tall for its pane: a scroll bar that
// came and went there would change the width the page is laid out in, and
// with it the height that decides the bar. The width is the same whether or
// not the page fits its pane.
TEST_F(SmallWindowTest, TheSameStateDrawsTheSameLayout) {
    App& a = start_filled();
    select_mod_page(a.screens, "duel_view");
    for (const HotkeyAction& action : hotkey_actions()) {
        Triggers triggers = default_hotkey(action.id);
        triggers.push_back({"Right Ctrl", "Right Shift", "Right Alt", "Keypad Enter"});
        triggers.push_back({"Left Ctrl", "Left GUI"});
        a.screens.file.settings.input.hotkeys[action.id] = triggers;
    }
    struct Place {
        int32_t page;
        const char* tab;
        const char* pane;
    } places[] = {{Controls, "hotkeys", "page"}, {Controls, "keyboard", "page"}, {Mods, "", "mod"},
                  {System, "", "page"}};
    for (const Smallest& size : kSmallest) {
        apply_gui_style(size.scale);
        for (const Place& place : places) {
            a.page = place.page;
            for (int w = size.w; w <= size.w + 160; w += 4) {
                SCOPED_TRACE(std::string(page_name(place.page)) + " " + place.tab + " " + std::to_string(w) +
                             " wide at scale " + std::to_string(size.scale));
                a.screens.controls_tab_request = place.tab;
                // Tall enough for the page, which the paths of TMPDIR lengthen.
                int tall = 2000;
                const ImGuiWindow* pane = nullptr;
                float over = 0.0f;
                for (int tries = 0; tries < 3; ++tries) {
                    SDL_SetWindowSize(window, w, tall);
                    frames(3);
                    pane = gui_window(place.pane);
                    ASSERT_NE(pane, nullptr);
                    over = pane->ContentSize.y + 2 * pane->WindowPadding.y - pane->InnerRect.GetHeight();
                    if (over < 0.0f) break;
                    tall += static_cast<int>(std::ceil(over)) + 100;
                }
                ASSERT_LT(over, 0.0f) << "the page was meant to fit";
                const float width = pane->WorkRect.GetWidth();
                // One pixel less than the page needs.
                SDL_SetWindowSize(window, w, tall + static_cast<int>(std::floor(over)) - 1);
                frames(4);
                const std::string first = frame_text();
                const ImVec2 content = gui_window(place.pane)->ContentSize;
                const std::string second = frame_text();
                ASSERT_EQ(first, second);
                ASSERT_EQ(content.y, gui_window(place.pane)->ContentSize.y);
                ASSERT_EQ(gui_window(place.pane)->WorkRect.GetWidth(), width);
            }
        }
    }
}

// A path wraps as one, after a slash only, in the smallest window: the disc's
// folder has spaces in its names. The window is as tall as the path needs:
// its width decides where lines break.
TEST_F(SmallWindowTest, PathsWrapAfterASlashOnly) {
    App& a = start_filled();
    const std::string disc = path_join(disc_dir, "Quillmoor Disc.cue");
    for (const Smallest& size : kSmallest) {
        use(size);
        SDL_SetWindowSize(window, size.w, 4 * size.h);
        for (int32_t page : {Play, Disc}) {
            SCOPED_TRACE(std::string(page_name(page)) + " at scale " + std::to_string(size.scale));
            a.page = page;
            frames(3);
            const DrawnPath drawn = drawn_path("page", disc);
            ASSERT_GE(drawn.lines.size(), 2u)
                << "the path was meant to wrap:\n" << joined(test::drawn_lines(gui_window("page")->InnerClipRect));
            EXPECT_TRUE(path_wraps_whole(*app, drawn.lines, disc, drawn.width));
        }
    }
}

}  // namespace
}  // namespace ferrolin
