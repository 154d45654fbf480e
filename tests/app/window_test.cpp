/*
 * Checks that the launcher's style and window sizes follow the display scale, first through the
 * helper functions alone and then on a real window. The style test needs its own ImGui context,
 * while the window test lets create_window set up window, renderer and GUI together. That last
 * test runs in order: open, draw a few frames, read a pixel back, send close requests, shut the
 * App down, destroy the window. It also works from a temporary directory, so that stray files can
 * be noticed.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/app.h"
#include "app/window.h"
#include "data/paths.h"
#include "test_util.h"

namespace ferrolin {
namespace {

TEST(Style, Scale) {
    struct Case {
        float scale;
        ImVec2 padding;
        float font_dpi;
    } cases[] = {{1.0f, {16, 14}, 1.0f}, {1.5f, {24, 21}, 1.5f}};
    // apply_gui_style writes into the current ImGui context, so one has to exist first. Both cases
    // share it, so the 1.5 pass also shows that nothing is left over from scale 1.
    ImGui::CreateContext();
    for (const Case& c : cases) {
        apply_gui_style(c.scale);
        const ImGuiStyle& s = ImGui::GetStyle();
        EXPECT_FLOAT_EQ(s.WindowPadding.x, c.padding.x);
        EXPECT_FLOAT_EQ(s.WindowPadding.y, c.padding.y);
        EXPECT_FLOAT_EQ(s.FramePadding.x, 10 * c.scale);
        EXPECT_FLOAT_EQ(s.ItemSpacing.y, 8 * c.scale);
        EXPECT_FLOAT_EQ(s.FontScaleDpi, c.font_dpi);
        // The base size stays at 17 and the DPI factor carries the scale: 17 * 1.5 = 25.5 in the
        // second case.
        EXPECT_FLOAT_EQ(s.FontSizeBase * s.FontScaleDpi, 17 * c.scale);
        EXPECT_FLOAT_EQ(s.SelectableTextAlign.y, 0.5f);
        // Applying twice does not scale twice.
        apply_gui_style(c.scale);
        EXPECT_FLOAT_EQ(ImGui::GetStyle().WindowPadding.x, c.padding.x);
    }
    const ImGuiStyle& s = ImGui::GetStyle();
    EXPECT_FLOAT_EQ(s.Colors[ImGuiCol_WindowBg].x, 0x15 / 255.0f);
    EXPECT_FLOAT_EQ(s.Colors[ImGuiCol_CheckMark].x, 0xE8 / 255.0f);
    EXPECT_FLOAT_EQ(s.Colors[ImGuiCol_SliderGrab].w, 0.40f);
    EXPECT_FLOAT_EQ(s.Colors[ImGuiCol_ModalWindowDimBg].w, 0.45f);
    // What the launcher does not set keeps the dark preset's colours and the
    // library's sizes.
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    for (ImGuiCol col : {ImGuiCol_ResizeGrip, ImGuiCol_PlotLines, ImGuiCol_DragDropTarget}) {
        EXPECT_FLOAT_EQ(s.Colors[col].x, dark.Colors[col].x) << col;
        EXPECT_FLOAT_EQ(s.Colors[col].w, dark.Colors[col].w) << col;
    }
    // The loop ended at scale 1.5, so the untouched preset has to be scaled by the same factor
    // before its sizes can be compared.
    dark.ScaleAllSizes(1.5f);
    EXPECT_FLOAT_EQ(s.IndentSpacing, dark.IndentSpacing);
    EXPECT_FLOAT_EQ(s.ScrollbarSize, dark.ScrollbarSize);
    ImGui::DestroyContext();
}

// A display without a usable content scale gets the unscaled window; 1.5
// gives 1440 by 930 with a minimum of 960 by 630; sizes are truncated.
TEST(Window, SizesFollowTheDisplayScale) {
    struct Case {
        float reported;
        int width, height, min_width, min_height;
    } cases[] = {
        {0.0f, 960, 620, 640, 420},
        {-2.0f, 960, 620, 640, 420},
        {1.0f, 960, 620, 640, 420},
        {1.5f, 1440, 930, 960, 630},
        {1.33f, 1276, 824, 851, 558},
    };
    // The 1.33 row tells truncation from rounding: 960 * 1.33 = 1276.8 must give 1276, and 420 *
    // 1.33 = 558.6 must give 558.
    for (const Case& c : cases) {
        const float scale = usable_scale(c.reported);
        EXPECT_EQ(scaled_size(960, scale), c.width) << c.reported;
        EXPECT_EQ(scaled_size(620, scale), c.height) << c.reported;
        EXPECT_EQ(scaled_size(640, scale), c.min_width) << c.reported;
        EXPECT_EQ(scaled_size(420, scale), c.min_height) << c.reported;
    }
}

TEST(Style, RgbColor) {
    ImVec4 c = rgb_color(0xE8873A, 0.5f);
    EXPECT_FLOAT_EQ(c.x, 0xE8 / 255.0f);
    EXPECT_FLOAT_EQ(c.y, 0x87 / 255.0f);
    EXPECT_FLOAT_EQ(c.z, 0x3A / 255.0f);
    EXPECT_FLOAT_EQ(c.w, 0.5f);
}

// The offscreen driver: the real window, renderer and GUI, then the App.
TEST(Window, OpensStyledAndQuitsOnItsCloseRequest) {
    test::TempDir cwd;
    char* old_cwd = SDL_GetCurrentDirectory();
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    ASSERT_TRUE(create_window(window, renderer, error)) << error;
    int w = 0, h = 0, min_w = 0, min_h = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowMinimumSize(window, &min_w, &min_h);
    // The expected sizes use the scale of the display the test runs on, so the checks hold
    // whatever that scale is.
    const float scale = display_scale();
    EXPECT_EQ(w, scaled_size(960, scale));
    EXPECT_EQ(h, scaled_size(620, scale));
    EXPECT_EQ(min_w, scaled_size(640, scale));
    EXPECT_EQ(min_h, scaled_size(420, scale));
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_HIDDEN);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Quillmoor launcher");
    EXPECT_EQ(ImGui::GetIO().IniFilename, nullptr);

    {
        // The inner scope ends the App before destroy_window is called on the window and renderer
        // it was given.
        App app(window, renderer, SettingsDir{}, AppOptions{});
        for (int i = 0; i < 3; ++i) app.frame();

        // The frame is cleared to the window colour, which shows in its corner.
        SDL_Surface* shot = SDL_RenderReadPixels(renderer, nullptr);
        ASSERT_NE(shot, nullptr);
        Uint8 r = 0, g = 0, b = 0, a = 0;
        // The last pixel sits at width - 1, height - 1; its red value 0x15 is the WindowBg red
        // checked in the style test.
        ASSERT_TRUE(SDL_ReadSurfacePixel(shot, shot->w - 1, shot->h - 1, &r, &g, &b, &a));
        EXPECT_EQ(r, 0x15);
        EXPECT_EQ(g, 0x17);
        EXPECT_EQ(b, 0x1C);
        SDL_DestroySurface(shot);

        SDL_Event other{};
        other.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
        // An ID that is not this window's: a close request meant for another window must not quit
        // the App.
        other.window.windowID = SDL_GetWindowID(window) + 1000;
        app.handle_event(other);
        EXPECT_FALSE(app.quit);
        SDL_Event close = other;
        close.window.windowID = SDL_GetWindowID(window);
        app.handle_event(close);
        EXPECT_TRUE(app.quit);
        app.shutdown();
    }
    destroy_window(window, renderer);

    // The GUI library kept no settings file of its own.
    EXPECT_FALSE(test::exists(cwd / "imgui.ini"));
    ASSERT_EQ(chdir(old_cwd), 0);
    // SDL_GetCurrentDirectory hands over a string that the caller frees with SDL_free.
    SDL_free(old_cwd);
}

}  // namespace
}  // namespace ferrolin
