#include "app/app.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <png.h>
#include <unistd.h>

#include "app/event_loop.h"
#include "app/png.h"
#include "app/window.h"
#include "window_fixture.h"
#include "data/paths.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

class AppTest : public test::WindowTest {
protected:
    void ctrl_page(bool down_key) {
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, SDL_KMOD_LCTRL);
        SDL_Keycode k = down_key ? SDLK_PAGEDOWN : SDLK_PAGEUP;
        SDL_Scancode s = down_key ? SDL_SCANCODE_PAGEDOWN : SDL_SCANCODE_PAGEUP;
        key(k, s, true, SDL_KMOD_LCTRL);
        frames(1);
        key(k, s, false, SDL_KMOD_LCTRL);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
        frames(1);
    }

};

TEST_F(AppTest, FirstRunStartsOnTheDiscPage) {
    TempDir dir;
    App& a = start_in(dir);
    EXPECT_EQ(a.page, Disc);
    EXPECT_EQ(a.settings, &a.screens.file);
    EXPECT_EQ(a.settings->state, 0);
    frames();
    EXPECT_EQ(a.status_text(), "");
}

TEST_F(AppTest, PageNamesAndKeys) {
    EXPECT_STREQ(page_name(0), "Play");
    EXPECT_STREQ(page_name(7), "System");
    EXPECT_STREQ(page_name(8), "?");
    EXPECT_STREQ(page_name(-1), "?");
    TempDir dir;
    App& a = start_in(dir);
    frames();
    a.page = System;
    ctrl_page(true);
    EXPECT_EQ(a.page, Play);
    ctrl_page(false);
    EXPECT_EQ(a.page, System);
    // Held keys move one page per press, not per frame.
    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, SDL_KMOD_LCTRL);
    key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, true, SDL_KMOD_LCTRL);
    frames(6);
    EXPECT_EQ(a.page, Play);
    key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, SDL_KMOD_LCTRL);
    key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    frames();
}

TEST_F(AppTest, InputPromptTakesEventsBeforeEverything) {
    TempDir dir;
    App& a = start_in(dir);
    frames();
    a.screens.capture.start(0);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    a.handle_event(quit);  // not a capture event: quits as always
    EXPECT_TRUE(a.quit);
    a.quit = false;
    a.page = Video;
    a.screens.capture.start(2);
    ctrl_page(true);  // taken whole by the capture as a chord
    EXPECT_EQ(a.page, Video);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_EQ(a.screens.capture.result, (std::vector<std::string>{"Left Ctrl", "PageDown"}));
    a.screens.capture.start(2);
    SDL_Event close{};
    close.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    close.window.windowID = SDL_GetWindowID(window) + 7;
    a.handle_event(close);
    EXPECT_FALSE(a.quit);
}

// A shoulder button pressed for a binding never turns the page, also while it
// is still held after the capture took it.
TEST_F(AppTest, ShoulderHeldForABindingDoesNotTurnPages) {
    TempDir dir;
    App& a = start_in(dir);
    test::VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    auto pump = [&](int n) {
        for (int i = 0; i < n; ++i) {
            SDL_UpdateJoysticks();
            SDL_PumpEvents();
            SDL_Event e;
            while (SDL_PollEvent(&e)) a.handle_event(e);
            a.frame();
        }
    };
    pump(3);
    a.page = Video;
    a.screens.capture_kind = 1;
    a.screens.capture_target = "cross";
    a.screens.capture.start(1);
    pad.button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    pump(4);
    EXPECT_EQ(a.page, Video);
    EXPECT_EQ(gamepad_binding(a.settings->settings, "cross"), (std::vector<std::string>{"south", "rightshoulder"}));
    EXPECT_FALSE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);
    pad.button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
    pump(3);
    EXPECT_EQ(a.page, Video);
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);
    // Without a capture the shoulder turns the page as usual.
    pad.button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    pump(3);
    EXPECT_EQ(a.page, Graphics);
    pad.button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
    pump(2);
}

TEST_F(AppTest, AutosaveAndFailedSave) {
    TempDir dir;
    App& a = start_in(dir);
    frames();
    a.screens.file.settings.video.scale = 4;
    a.screens.dirty = true;
    frames(1);
    EXPECT_FALSE(a.screens.dirty);
    EXPECT_NE(test::read_text(dir / "settings.json").find("\"scale\": 4"), std::string::npos);

    // A save that fails clears the flag and shows in the footer until one succeeds.
    ASSERT_TRUE(make_dirs(dir / "settings.json.tmp/block"));
    a.screens.file.settings.video.scale = 5;
    a.screens.dirty = true;
    frames(1);
    EXPECT_FALSE(a.screens.dirty);
    EXPECT_EQ(a.status_text().rfind("cannot write " + (dir / "settings.json.tmp") + ": ", 0), 0u) << a.status_text();
    a.status = "screenshot x: y";
    EXPECT_EQ(a.status_text(), "screenshot x: y");  // the status wins
    a.status.clear();
    SDL_RemovePath((dir / "settings.json.tmp/block").c_str());
    SDL_RemovePath((dir / "settings.json.tmp").c_str());
    a.screens.dirty = true;
    frames(1);
    EXPECT_EQ(a.status_text(), "");
    EXPECT_NE(test::read_text(dir / "settings.json").find("\"scale\": 5"), std::string::npos);
}

TEST_F(AppTest, ShutdownSavesWhatIsPending) {
    TempDir dir;
    App& a = start_in(dir);
    a.screens.file.settings.audio.mute = true;
    a.screens.dirty = true;
    a.shutdown();
    EXPECT_NE(test::read_text(dir / "settings.json").find("\"mute\": true"), std::string::npos);
}

TEST_F(AppTest, NewerSchemaIsNeverWritten) {
    TempDir dir;
    const std::string text = "{\"schema\": 9}";
    test::write_text(dir / "settings.json", text);
    App& a = start_in(dir);
    EXPECT_EQ(a.settings->state, 3);
    a.screens.dirty = true;
    a.page = System;
    frames();
    a.shutdown();
    EXPECT_EQ(test::read_text(dir / "settings.json"), text);
}

TEST_F(AppTest, NoSettingsDirectory) {
    App& a = start(SettingsDir{"", 4, "no per-user directory: nope"});
    a.screens.dirty = true;
    frames();
    a.shutdown();
    EXPECT_TRUE(a.screens.dirty);  // nothing to save into
    EXPECT_EQ(a.settings->state, 0);
}

TEST_F(AppTest, LoopDrawsFourFramesAfterInputThenWaits) {
    TempDir dir;
    App& a = start_in(dir);
    EventLoop loop;
    while (SDL_PollEvent(nullptr)) loop.pass(a);  // nothing left from the start
    for (int i = 0; i < 3; ++i) {
        SDL_Event e{};
        e.type = SDL_EVENT_USER;
        ASSERT_TRUE(SDL_PushEvent(&e));
    }
    EXPECT_TRUE(loop.pass(a));
    EXPECT_FALSE(SDL_PollEvent(nullptr));  // the whole burst was taken in one pass
    EXPECT_EQ(loop.frame_budget, 4);
    const Uint64 begin = SDL_GetTicks();
    for (int budget = 3; budget >= 0; --budget) {
        EXPECT_FALSE(loop.pass(a));
        EXPECT_EQ(loop.frame_budget, budget);
    }
    EXPECT_LT(SDL_GetTicks() - begin, 200u);  // four frames without waiting
    const Uint64 idle = SDL_GetTicks();
    EXPECT_FALSE(loop.pass(a));
    EXPECT_GE(SDL_GetTicks() - idle, 200u);  // then a wait of up to 250 ms
    EXPECT_FALSE(a.quit);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    run_event_loop(a);  // ends on the quit event
    EXPECT_TRUE(a.quit);
}

// Decodes a PNG file into RGBA rows.
bool decode_png(const std::string& path, int& w, int& h, std::vector<unsigned char>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
    w = static_cast<int>(image.width);
    h = static_cast<int>(image.height);
    return true;
}

TEST_F(AppTest, PicturesOfFramesAndTheirFailure) {
    TempDir dir;
    App& a = start_in(dir);
    frames();
    const std::string shot = dir / "frame.png";
    a.frame(shot);
    EXPECT_EQ(a.status, "");
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    ASSERT_TRUE(decode_png(shot, w, h, px));
    int rw = 0, rh = 0;
    SDL_GetCurrentRenderOutputSize(renderer, &rw, &rh);
    EXPECT_EQ(w, rw);
    EXPECT_EQ(h, rh);
    // The bottom-right corner is the window's background colour.
    const unsigned char* corner = &px[(static_cast<size_t>(h - 1) * w + (w - 1)) * 4];
    EXPECT_EQ(corner[0], 0x15);
    EXPECT_EQ(corner[1], 0x17);
    EXPECT_EQ(corner[2], 0x1C);
    EXPECT_EQ(corner[3], 0xFF);

    const std::string missing = dir / "no/such/frame.png";
    a.frame(missing);
    EXPECT_EQ(a.status.rfind("screenshot " + missing + ": ", 0), 0u) << a.status;
    EXPECT_GT(a.status.size(), ("screenshot " + missing + ": ").size());
}

TEST(Png, WritesExactPixels) {
    TempDir dir;
    SDL_Surface* s = SDL_CreateSurface(3, 2, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(s, nullptr);
    const Uint8 colours[6][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                 {1, 2, 3, 4},     {250, 128, 7, 0}, {9, 9, 9, 200}};
    for (int i = 0; i < 6; ++i)
        SDL_WriteSurfacePixel(s, i % 3, i / 3, colours[i][0], colours[i][1], colours[i][2], colours[i][3]);
    ASSERT_TRUE(save_png(s, (dir / "p.png").c_str())) << SDL_GetError();
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    ASSERT_TRUE(decode_png(dir / "p.png", w, h, px));
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 2);
    for (int i = 0; i < 6; ++i)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(px[static_cast<size_t>(i * 4 + c)], colours[i][c]) << i << " " << c;
    EXPECT_FALSE(save_png(s, (dir / "missing/p.png").c_str()));
    EXPECT_NE(std::string(SDL_GetError()), "");
    // A full disk: the error shows, and only the link to the device is ours to touch.
    ASSERT_EQ(symlink("/dev/full", (dir / "full.png").c_str()), 0);
    EXPECT_FALSE(save_png(s, (dir / "full.png").c_str()));
    EXPECT_NE(std::string(SDL_GetError()), "");
    SDL_DestroySurface(s);
}

}  // namespace
}  // namespace ferrolin
