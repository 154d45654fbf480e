// A scroll of the player's own (the wheel) away from the cursor's item stays
// where the player put it, all the way down a page and back up, in the
// smallest windows. The GUI lays out lines scrolled above the window a pixel
// apart from where it lays them out below it, so each notch that takes Play
// (a button of a fractional height at scale 1.5) past the window's top is a
// change of layout; none of those may take the page back to the cursor.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "app/app.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

class PlayerScrollTest : public SmallWindowTest {};

TEST_F(PlayerScrollTest, TheWheelsScrollStaysWhereThePlayerPutIt) {
    // A settings check that fails with sixty lines: a message far taller
    // than the view under Play.
    const std::string check =
        "for a in \"$@\"; do [ \"$a\" = --print-settings ] && { i=1; while [ $i -le 60 ]; do "
        "echo \"settings: member $i is not one this build reads\"; i=$((i+1)); done; exit 64; }; done\nexit 0\n";
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("scale " + std::to_string(size.scale));
        App& a = start_on_play(size, check);
        ASSERT_NO_FATAL_FAILURE(key_enter_page());
        ASSERT_EQ(GImGui->NavId, gui_item("page", {"Play"}));
        step(false, move_enter);
        frames(8);
        ASSERT_NE(a.run_message.find("settings: member 60"), std::string::npos) << a.run_message;
        ImGuiWindow* page = gui_window("page");
        ASSERT_GT(page->ScrollMax.y, 2 * page->InnerClipRect.GetHeight()) << "the page was meant to be tall";
        const ImVec2 centre = page->InnerClipRect.GetCenter();
        mouse_to(centre.x, centre.y);
        frames(2);
        int notches = 0;
        for (const float way : {-1.0f, 1.0f}) {
            for (int i = 0; i < 400; ++i) {
                const float before = page->Scroll.y;
                if (way < 0 ? before >= page->ScrollMax.y : before <= 0.0f) break;
                wheel_at(centre.x, centre.y, way);
                frames(2);
                const float put = page->Scroll.y;
                ASSERT_NE(put, before) << "the wheel did not scroll, notch " << notches << " at " << before << " of " << page->ScrollMax.y << " hovered " << (GImGui->HoveredWindow ? GImGui->HoveredWindow->Name : "none");
                // The test is of the rules that follow the keys' cursor.
                ASSERT_TRUE(GImGui->NavCursorVisible);
                ASSERT_EQ(GImGui->NavId, gui_item("page", {"Play"}));
                frames(3);
                ASSERT_EQ(page->Scroll.y, put) << "the page left where the wheel put it, notch " << notches
                                               << (way < 0 ? " down" : " up");
                ++notches;
            }
        }
        EXPECT_GT(notches, 4);
        app.reset();
    }
}

}  // namespace
}  // namespace ferrolin
