// The panes a page scrolls in, in the smallest windows: their scroll bar is
// seen only while there is something to scroll, its room kept all the same;
// and the Mods page's own pane shows its top whenever the page, or the mod
// it shows, is shown anew.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/mods_page.h"
#include "app/window.h"
#include "data/paths.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::gui_item;
using test::gui_window;

// A style colour as the picture holds it, 0xRRGGBB.
uint32_t picture_colour(ImGuiCol col) {
    const ImU32 c = ImGui::ColorConvertFloat4ToU32(ImGui::GetStyle().Colors[col]);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// What the picture shows in the strip a pane keeps for its scroll bar, off
// the pane's rounded corners: the pixels other than the pane's background,
// and those of the bar's grab.
struct Strip {
    int other = 0, grab = 0;
    uint32_t example = 0;  // one of the others
};
Strip strip_seen(const test::Picture& picture, ImGuiWindow* pane) {
    const ImRect strip = ImGui::GetWindowScrollbarRect(pane, ImGuiAxis_Y);
    const float corner = pane->WindowRounding + 1.0f;
    const uint32_t background = picture_colour(ImGuiCol_ChildBg), grab = picture_colour(ImGuiCol_ScrollbarGrab);
    Strip seen;
    const int bottom = std::min(picture.h, static_cast<int>(std::floor(strip.Max.y - corner)));
    for (int y = static_cast<int>(std::ceil(strip.Min.y + corner)); y < bottom; ++y)
        for (int x = static_cast<int>(std::ceil(strip.Min.x)); x < static_cast<int>(std::floor(strip.Max.x)); ++x) {
            const uint32_t c = picture.rgb(x, y);
            if (c == grab) ++seen.grab;
            if (c != background) {
                ++seen.other;
                seen.example = c;
            }
        }
    return seen;
}

// A built-in mod with this many options of long names: its page is taller
// than any of the smallest windows.
std::string long_mod(const std::string& id, const std::string& name, int options) {
    std::string json = R"({"schema": 1, "id": ")" + id + R"(", "name": ")" + name +
                       R"(", "kind": "builtin", "description": "Lays the cards out for a wide window.", "options": [)";
    for (int i = 0; i < options; ++i)
        json += std::string(i ? ", " : "") + R"({"id": "o)" + std::to_string(i) + R"(", "name": "Option number )" +
                std::to_string(i) + R"( of a mod whose options have long names", "type": "bool", "default": false})";
    return json + "]}";
}

class ScrollBarTest : public SmallWindowTest {
protected:
    // Mods besides the filled launcher's "duel_view", put in its game's
    // folder before it starts.
    void add_mod(const std::string& id, const std::string& manifest) {
        ASSERT_TRUE(make_dirs(game / ("mods/" + id)));
        test::write_text(game / ("mods/" + id + "/mod.json"), manifest);
    }
    // The pane each page scrolls in.
    static ImGuiWindow* scrolling_pane(int32_t page) { return gui_window(page == Mods ? "mod" : "page"); }
};

// Frame after frame as the page, the mod shown and the footer change, in the
// smallest windows: the bar of the pane that scrolls the page is seen exactly
// while that pane has something to scroll in that frame, from the frame the
// change is drawn in; and the pane lays its content out as wide whether or
// not it scrolls.
TEST_F(ScrollBarTest, AScrollBarIsSeenOnlyWhileItsPaneScrolls) {
    ASSERT_NO_FATAL_FAILURE(add_mod("quiet", R"({"schema": 1, "id": "quiet", "name": "Quiet", "kind": "builtin"})"));
    // A message in the footer takes its lines from the panes.
    const auto message = [](int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += std::string(i ? "\n" : "") + "A line of the message, " + std::to_string(i);
        return text;
    };
    struct State {
        int32_t page;
        const char* mod;
        int footer;  // the lines of the footer's message
    };
    std::vector<State> states;
    for (int32_t page = 0; page < 8; ++page) states.push_back({page, "duel_view", 0});
    for (const int footer : {0, 4, 0})
        for (const char* mod : {"quiet", "duel_view", "quiet"}) states.push_back({Mods, mod, footer});
    for (const int32_t page : {Audio, Video, Audio, System, Audio})
        for (const int footer : {0, 14, 0}) states.push_back({page, "", footer});
    for (const Smallest& size : kSmallest) {
        App& a = start_filled();
        use(size);
        mouse_to(1, 1);
        frames(3);
        float width = -1.0f;
        int seen[2][2] = {};  // [the Mods page's pane][scrolls]
        // The footer's message alone made a pane start or stop scrolling.
        bool footer_flipped = false;
        const State* before = nullptr;
        bool scrolled_before = false;
        for (const State& state : states) {
            a.page = state.page;
            if (state.page == Mods) select_mod_page(a.screens, state.mod);
            a.status = message(state.footer);
            for (int frame = 0; frame < 3; ++frame) {
                SCOPED_TRACE(std::string(page_name(state.page)) + " " + state.mod + ", " +
                             std::to_string(state.footer) + " lines below, frame " + std::to_string(frame) +
                             " at scale " + std::to_string(size.scale));
                const test::Picture picture = this->picture();
                ImGuiWindow* pane = scrolling_pane(state.page);
                ASSERT_NE(pane, nullptr);
                EXPECT_TRUE(pane->ScrollbarY) << "the pane keeps no room for its bar";
                const bool scrolls = pane->ScrollMax.y > 0.0f;
                ++seen[state.page == Mods][scrolls];
                // Without its room, nothing of a bar was drawn.
                const Strip strip = pane->ScrollbarY ? strip_seen(picture, pane) : Strip{};
                if (scrolls) {
                    EXPECT_GT(strip.grab, 0) << "no bar on a pane that scrolls by " << pane->ScrollMax.y;
                } else {
                    EXPECT_EQ(strip.other, 0) << "a pane with nothing to scroll shows its bar, e.g. #" << std::hex
                                              << strip.example;
                }
                if (width < 0.0f) width = pane->WorkRect.GetWidth();
                EXPECT_EQ(pane->WorkRect.GetWidth(), width) << (scrolls ? "scrolling" : "with nothing to scroll");
                if (frame < 2) continue;
                footer_flipped |= before && before->page == state.page && std::string(before->mod) == state.mod &&
                                  before->footer != state.footer && scrolled_before != scrolls;
                before = &state;
                scrolled_before = scrolls;
            }
        }
        EXPECT_TRUE(footer_flipped) << "no pane started scrolling for the footer alone";
        // Both kinds of pane were seen scrolling and with nothing to scroll.
        for (const int mods : {0, 1})
            for (const int scrolls : {0, 1})
                EXPECT_GT(seen[mods][scrolls], 0) << (mods ? "the Mods page's pane" : "the page pane")
                                                  << (scrolls ? " scrolling" : " with nothing to scroll")
                                                  << " at scale " << size.scale;
    }
}

// The Mods page scrolls in its own pane only: the page pane around it keeps
// no strip for a bar besides the mod pane's, whose content reaches as far
// right as every other page's, in the smallest windows and in a roomy one,
// where the mods' list stands beside it.
TEST_F(ScrollBarTest, TheModsPageScrollsInOneStrip) {
    const Smallest roomy{1.0f, 1280, 900};
    for (const Smallest& size : {kSmallest[0], kSmallest[1], roomy}) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h) + " at scale " +
                     std::to_string(size.scale));
        App& a = start_filled();
        use(size);
        a.page = Play;
        frames(3);
        const float content_end = gui_window("page")->WorkRect.Max.x;
        a.page = Mods;
        select_mod_page(a.screens, "duel_view");
        frames(3);
        const ImGuiWindow* page = gui_window("page");
        const ImGuiWindow* mod = gui_window("mod");
        ASSERT_NE(mod, nullptr);
        EXPECT_TRUE(mod->ScrollbarY) << "the mod's pane keeps no room for its bar";
        EXPECT_FALSE(page->ScrollbarY) << "the page pane keeps a strip beside the mod pane's";
        EXPECT_EQ(mod->WorkRect.Max.x, content_end) << "the mod's content is narrower than the other pages'";
    }
}

// How the Mods page is entered again: a click on its entry in the page list,
// Enter or South on that entry, the page keys or the shoulders.
enum class Route { click, list_enter, list_south, ctrl_page_down, ctrl_page_up, r1, l1 };
const char* route_name(Route r) {
    static const char* const names[] = {"a click in the list", "the list's Enter", "the list's South",
                                        "Ctrl+PageDown", "Ctrl+PageUp", "R1", "L1"};
    return names[static_cast<int>(r)];
}

// The Mods page's pane scrolled to its end, the page left and entered again by
// every route, in the smallest windows: the pane shows its top, the mod's
// name first, with the cursor's item in sight where the route puts it on one.
TEST_F(ScrollBarTest, TheModsPaneShowsItsTopWhenThePageIsEnteredAgain) {
    for (const Smallest& size : kSmallest) {
        for (const Route route : {Route::click, Route::list_enter, Route::list_south, Route::ctrl_page_down,
                                  Route::ctrl_page_up, Route::r1, Route::l1}) {
            SCOPED_TRACE(std::string("entered by ") + route_name(route) + " at scale " + std::to_string(size.scale));
            App& a = start_filled(true);
            use(size);
            if (!pad) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            const bool pad_alone = route == Route::list_south || route == Route::r1 || route == Route::l1;
            const bool back = route == Route::ctrl_page_up || route == Route::l1;
            const bool keys = route != Route::click && route != Route::list_enter && route != Route::list_south;
            // Left for Play, or for the page the keys come back from.
            const int32_t from = !keys ? Play : back ? System : Controls;
            a.page = Mods;
            select_mod_page(a.screens, "duel_view");
            frames(3);
            ImGuiWindow* pane = gui_window("mod");
            ASSERT_NE(pane, nullptr);
            ImGui::SetScrollY(pane, 1e6f);
            frames(2);
            ASSERT_GT(pane->Scroll.y, 0.0f) << "the pane was meant to scroll";
            ASSERT_EQ(pane->Scroll.y, pane->ScrollMax.y);
            a.page = from;
            frames(3);
            switch (route) {
            case Route::click: ASSERT_TRUE(click("nav", {"  Mods"})); break;
            case Route::ctrl_page_down:
            case Route::ctrl_page_up:
                press_ctrl_key(back ? SDLK_PAGEUP : SDLK_PAGEDOWN, back ? SDL_SCANCODE_PAGEUP : SDL_SCANCODE_PAGEDOWN);
                break;
            case Route::r1:
            case Route::l1: press(back ? SDL_GAMEPAD_BUTTON_LEFT_SHOULDER : SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER); break;
            default:
                step(pad_alone, move_down);
                step(pad_alone, move_back);
                step(pad_alone, move_left);
                step(pad_alone, move_enter);
                ASSERT_EQ(GImGui->NavWindow, gui_window("nav"));
                ASSERT_TRUE(step_to(pad_alone, gui_item("nav", {"  Mods"}), move_down, 8));
                step(pad_alone, move_enter);
                break;
            }
            frames(3);
            ASSERT_EQ(a.page, Mods);
            EXPECT_EQ(pane->Scroll.y, 0.0f) << "the pane kept its place of " << pane->ScrollMax.y;
            const std::vector<std::string> lines = test::drawn_lines(pane->InnerClipRect, pane->Name);
            EXPECT_TRUE(!lines.empty() && lines.front().rfind("Duel view:", 0) == 0) << joined(lines);
            if (route != Route::click) {
                EXPECT_TRUE(cursor_item_in_sight({}, true));
            }
        }
    }
}

// Another mod chosen while the pane is scrolled shows that mod's page from
// its top, and so does the first one chosen again: by the keyboard in the
// "Mod" box of the smallest windows, and by a click in the mods' list of a
// wider one.
TEST_F(ScrollBarTest, AnotherModChosenShowsItsTop) {
    ASSERT_NO_FATAL_FAILURE(add_mod("hand_view", long_mod("hand_view", "Hand view", 16)));
    ASSERT_NO_FATAL_FAILURE(add_mod("field_view", long_mod("field_view", "Field view", 16)));
    const Smallest wide{1.0f, 960, 620};
    for (const Smallest& size : {kSmallest[0], kSmallest[1], wide}) {
        App& a = start_filled();
        use(size);
        a.page = Mods;
        select_mod_page(a.screens, "hand_view");
        frames(3);
        const bool listed = gui_window("modlist") && gui_window("modlist")->Active;
        ASSERT_EQ(listed, size.w == wide.w && size.scale == wide.scale) << "the layout was not the one meant";
        if (!listed) {
            ASSERT_NO_FATAL_FAILURE(key_enter_page());
            ASSERT_EQ(GImGui->NavId, gui_item("page", {"##mod"}));
        }
        for (const char* next : {"field_view", "hand_view"}) {
            SCOPED_TRACE(std::string(next) + " chosen at " + std::to_string(size.w) + " x " + std::to_string(size.h) +
                         " at scale " + std::to_string(size.scale));
            ImGuiWindow* pane = gui_window("mod");
            ASSERT_NE(pane, nullptr);
            ImGui::SetScrollY(pane, 1e6f);
            frames(2);
            ASSERT_GT(pane->Scroll.y, 0.0f) << "the pane was meant to scroll";
            if (listed) {
                ASSERT_TRUE(click("modlist", {next, "###name"}));
            } else {
                // The box opens on the chosen mod's entry; the other is the
                // next one down or up.
                const auto at = [&](const std::string& id) {
                    return std::find_if(a.screens.mods.begin(), a.screens.mods.end(),
                                        [&](const ModInfo& m) { return m.id == id; }) -
                           a.screens.mods.begin();
                };
                const long steps = at(next) - at(a.screens.mod_page);
                press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
                for (long i = 0; i < std::abs(steps); ++i)
                    press_key(steps > 0 ? SDLK_DOWN : SDLK_UP, steps > 0 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP);
                press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
            }
            frames(2);
            ASSERT_EQ(a.screens.mod_page, next);
            EXPECT_EQ(pane->Scroll.y, 0.0f) << "the pane kept its place";
            const std::vector<std::string> lines = test::drawn_lines(pane->InnerClipRect, pane->Name);
            const std::string name = std::string(next) == "hand_view" ? "Hand view" : "Field view";
            EXPECT_TRUE(!lines.empty() && lines.front().rfind(name, 0) == 0) << joined(lines);
        }
    }
}

}  // namespace
}  // namespace ferrolin
