// The box of the game's last lines on the Play page, in the smallest
// windows: how many lines it shows, and that the keys and the wheel scroll it
// back to the earlier lines, where it stays.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/app.h"
#include "gui_driver.h"
#include "small_window_fixture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// A game that prints 40 short lines, each on one line of the box, then fails.
const std::string kForty =
    "for a in \"$@\"; do [ \"$a\" = --print-settings ] && exit 0; done\n"
    "i=1; while [ $i -le 40 ]; do echo \"port: line $i\"; i=$((i+1)); done\nexit 1\n";

class LastLinesBoxTest : public SmallWindowTest {
protected:
    // The run made by the keys (Enter on Play) and over, its lines in the box.
    void run_forty(const Smallest& size) {
        App& a = start_on_play(size, kForty);
        ASSERT_NO_FATAL_FAILURE(key_enter_page());
        ASSERT_EQ(GImGui->NavId, gui_item("page", {"Play"}));
        press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
        ASSERT_NO_FATAL_FAILURE(run_until_ended(a));
        frames(8);
        ASSERT_EQ(a.run_lines.size(), 40u) << a.run_message;
        ASSERT_EQ(a.run_lines.back(), "port: line 40");
    }
    // The cursor moved down onto the box, which shows it whole.
    void key_to_box() {
        ImGuiWindow* log = gui_window("log");
        ASSERT_NE(log, nullptr);
        ASSERT_TRUE(key_nav_to(log->ChildId, SDLK_DOWN, SDL_SCANCODE_DOWN, 10)) << "Down never reached the box";
        frames(2);
    }
    // The lines the box shows whole, each without its leading blanks.
    static std::vector<std::string> box_lines() {
        const ImGuiWindow* log = gui_window("log");
        std::vector<std::string> lines;
        for (const std::string& line : test::drawn_lines(log->InnerClipRect, log->Name)) {
            const size_t text = line.find_first_not_of(' ');
            lines.push_back(text == std::string::npos ? "" : line.substr(text));
        }
        return lines;
    }
};

// After a run of 40 short lines, the box shows 9 of them in both smallest
// windows: 8 whole, the top of a ninth cut by its frame (it is made to hold 8
// lines at least). Landed on by the keys, it is whole in sight, at its end.
TEST_F(LastLinesBoxTest, TheBoxShowsNineLinesInTheSmallestWindows) {
    for (const Smallest& size : kSmallest) {
        SCOPED_TRACE("at scale " + std::to_string(size.scale));
        ASSERT_NO_FATAL_FAILURE(run_forty(size));
        ASSERT_NO_FATAL_FAILURE(key_to_box());
        const ImGuiWindow* log = gui_window("log");
        const ImGuiWindow* page = gui_window("page");
        EXPECT_TRUE(page->InnerClipRect.Contains(log->Rect())) << "the box is not whole in sight";
        EXPECT_NEAR(log->Scroll.y, log->ScrollMax.y, 0.5f) << "the box does not show its end";
        const std::vector<std::string> shown = box_lines();
        int whole = 0;
        for (const std::string& line : shown) whole += line.rfind("port: line ", 0) == 0;
        EXPECT_GE(whole, 8) << joined(shown);
        EXPECT_GE(shown.size(), 9u) << joined(shown);
        EXPECT_EQ(shown.empty() ? "" : shown.back(), "port: line 40") << joined(shown);
        app.reset();
        record.reset();
    }
}

// The box scrolled back by each way a player has: inside it (Enter, or the
// gamepad's South), Up, PageUp and Home, and the d-pad's up; the mouse wheel
// over it. Each shows earlier lines at once, the box stays where it was put
// over the frames that follow (the run is over: no line comes), also once the
// cursor has left it, and pressed on, it reaches the first line.
TEST_F(LastLinesBoxTest, TheKeysAndTheWheelScrollTheBoxBackAndItStays) {
    enum class Way { up, page_up, home, pad_up, wheel };
    const std::pair<Way, const char*> ways[] = {{Way::up, "Up"},
                                               {Way::page_up, "PageUp"},
                                               {Way::home, "Home"},
                                               {Way::pad_up, "the d-pad's up"},
                                               {Way::wheel, "the wheel"}};
    for (const Smallest& size : kSmallest) {
        for (const auto& [way, name] : ways) {
            SCOPED_TRACE(std::string(name) + " at scale " + std::to_string(size.scale));
            ASSERT_NO_FATAL_FAILURE(run_forty(size));
            if (way == Way::pad_up) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            ASSERT_NO_FATAL_FAILURE(key_to_box());
            ImGuiWindow* log = gui_window("log");
            ASSERT_GT(log->ScrollMax.y, 0.0f) << "the lines were meant not to fit the box";
            ASSERT_NEAR(log->Scroll.y, log->ScrollMax.y, 0.5f);
            if (way == Way::pad_up) {
                press(SDL_GAMEPAD_BUTTON_SOUTH);
            } else if (way != Way::wheel) {
                press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
            }
            if (way != Way::wheel) {
                ASSERT_EQ(GImGui->NavWindow, log) << "the box was not entered";
            }
            const ImVec2 centre = log->InnerClipRect.GetCenter();
            const auto back = [&] {
                switch (way) {
                case Way::up: press_key(SDLK_UP, SDL_SCANCODE_UP); break;
                case Way::page_up: press_key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP); break;
                case Way::home: press_key(SDLK_HOME, SDL_SCANCODE_HOME); break;
                case Way::pad_up: press(SDL_GAMEPAD_BUTTON_DPAD_UP); break;
                case Way::wheel:
                    wheel_at(centre.x, centre.y, 1.0f);
                    frames(2);
                    break;
                }
            };
            back();
            const float put = log->Scroll.y;
            EXPECT_LT(put, log->ScrollMax.y - 0.5f) << "the box did not scroll back";
            const std::vector<std::string> seen = box_lines();
            EXPECT_TRUE(std::find(seen.begin(), seen.end(), "port: line 40") == seen.end()) << joined(seen);
            frames(10);
            EXPECT_EQ(log->Scroll.y, put) << "the box went back to its end";
            if (way != Way::wheel) {
                // Out of the box: it keeps its place.
                if (way == Way::pad_up) {
                    press(SDL_GAMEPAD_BUTTON_EAST);
                } else {
                    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
                }
                EXPECT_EQ(GImGui->NavId, log->ChildId) << "the box was not left";
                frames(5);
                EXPECT_EQ(log->Scroll.y, put) << "leaving the box sent it back to its end";
                if (way == Way::pad_up) {
                    press(SDL_GAMEPAD_BUTTON_SOUTH);
                } else {
                    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
                }
                ASSERT_EQ(GImGui->NavWindow, log) << "the box was not entered again";
                EXPECT_EQ(log->Scroll.y, put) << "entering the box sent it back to its end";
            }
            for (int i = 0; i < 80 && log->Scroll.y > 0.5f; ++i) back();
            EXPECT_EQ(log->Scroll.y, 0.0f) << "the box never reached its top";
            const std::vector<std::string> top = box_lines();
            EXPECT_EQ(top.empty() ? "" : top.front(), "port: line 1") << joined(top);
            frames(10);
            EXPECT_EQ(log->Scroll.y, 0.0f) << "the box left its top";
            mouse_to(1, 1);
            pad.reset();
            app.reset();
            record.reset();
        }
    }
}

// Up and Down inside the box (entered by Enter, or by the gamepad's South
// with its d-pad) step it as a notch of the wheel does, whatever time the
// frame took: the launcher waits for events, so the frame of a key comes
// at once after the last one, or a long idle wait later.
TEST_F(LastLinesBoxTest, AnArrowStepsTheBoxAsTheWheelDoesWhateverTheFramesTime) {
    // The GUI's clock for the frames to come, after the fixture's own.
    static float frame_time = 1.0f / 60.0f;
    ImGuiContextHook hook;
    hook.Type = ImGuiContextHookType_NewFramePre;
    hook.Callback = [](ImGuiContext* context, ImGuiContextHook*) { context->IO.DeltaTime = frame_time; };
    for (const Smallest& size : kSmallest) {
        for (const bool pad_alone : {false, true}) {
            SCOPED_TRACE(std::string(pad_alone ? "the d-pad" : "the arrows") + " at scale " +
                         std::to_string(size.scale));
            frame_time = 1.0f / 60.0f;
            ASSERT_NO_FATAL_FAILURE(run_forty(size));
            const ImGuiID clock = ImGui::AddContextHook(GImGui, &hook);
            if (pad_alone) {
                ASSERT_NO_FATAL_FAILURE(attach_pad());
            }
            ASSERT_NO_FATAL_FAILURE(key_to_box());
            ImGuiWindow* log = gui_window("log");
            // The wheel's notch, over the box at its end.
            const ImVec2 centre = log->InnerClipRect.GetCenter();
            const float end = log->Scroll.y;
            wheel_at(centre.x, centre.y, 1.0f);
            frames(2);
            const float notch = end - log->Scroll.y;
            ASSERT_GT(notch, 0.0f) << "the wheel did not scroll the box";
            mouse_to(1, 1);
            step(pad_alone, move_enter);
            ASSERT_EQ(GImGui->NavWindow, log) << "the box was not entered";
            // A frame at once (a millisecond) and one after the launcher's
            // longest idle wait (a quarter of a second), each way.
            for (const float time : {0.001f, 0.25f}) {
                for (const Move m : {move_up, move_down}) {
                    SCOPED_TRACE(std::string(m == move_up ? "up" : "down") + " in a frame of " +
                                 std::to_string(time) + " s");
                    const float before = log->Scroll.y;
                    // The press's own frame takes that time; those after it
                    // (its release) a sixtieth of a second, so it does not repeat.
                    frame_time = time;
                    if (pad_alone) {
                        const SDL_GamepadButton b =
                            m == move_up ? SDL_GAMEPAD_BUTTON_DPAD_UP : SDL_GAMEPAD_BUTTON_DPAD_DOWN;
                        pad->button(b, true);
                        pump(1);
                        frame_time = 1.0f / 60.0f;
                        pump(1);
                        pad->button(b, false);
                        pump(2);
                    } else {
                        const SDL_Keycode k = m == move_up ? SDLK_UP : SDLK_DOWN;
                        const SDL_Scancode sc = m == move_up ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN;
                        key(k, sc, true);
                        frames(1);
                        frame_time = 1.0f / 60.0f;
                        key(k, sc, false);
                        frames(2);
                    }
                    frames(2);
                    EXPECT_NEAR(log->Scroll.y, before + (m == move_up ? -notch : notch), 0.5f);
                }
            }
            ImGui::RemoveContextHook(GImGui, clock);
            pad.reset();
            app.reset();
            record.reset();
        }
    }
}

}  // namespace
}  // namespace ferrolin
