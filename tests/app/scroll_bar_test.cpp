// The panes a page scrolls in, in the smallest windows: their scroll bar is
// seen only while there is something to scroll, its room kept all the same.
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

}  // namespace
}  // namespace ferrolin
