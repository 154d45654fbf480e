#include "app/app.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <optional>

#include "app/controls_page.h"
#include "app/event_loop.h"
#include "app/png.h"
#include "app/widgets.h"
#include "app/window.h"
#include "data/paths.h"
#include "update/release_check.h"
#include "gui_driver.h"
#include "known_disc.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

// The App on the real window, as it starts.
class AppTest : public test::GuiTest {};

TEST_F(AppTest, FirstRunStartsOnTheDiscPage) {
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
    App& a = start_in(dir);
    frames();
    a.page = System;
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(a.page, Play);
    press_ctrl_key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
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
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);  // taken whole by the capture as a chord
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
    App& a = start_in(dir);
    ASSERT_NO_FATAL_FAILURE(attach_pad());
    a.page = Video;
    a.screens.capture_kind = 1;
    a.screens.capture_target = "cross";
    a.screens.capture.start(1);
    pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    pump(4);
    EXPECT_EQ(a.page, Video);
    EXPECT_EQ(gamepad_binding(a.settings->settings, "cross"), (std::vector<std::string>{"south", "rightshoulder"}));
    EXPECT_FALSE(nav_gamepad_on());
    pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
    pump(3);
    EXPECT_EQ(a.page, Video);
    EXPECT_TRUE(nav_gamepad_on());
    // Without a capture the shoulder turns the page as usual.
    pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    pump(3);
    EXPECT_EQ(a.page, Graphics);
    pad->button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, false);
    pump(2);
}

TEST_F(AppTest, AutosaveAndFailedSave) {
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
    App& a = start_in(dir);
    a.screens.file.settings.audio.mute = true;
    a.screens.dirty = true;
    a.shutdown();
    EXPECT_NE(test::read_text(dir / "settings.json").find("\"mute\": true"), std::string::npos);
}

TEST_F(AppTest, NewerSchemaIsNeverWritten) {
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
    for (int budget = 3; budget >= 0; --budget) {
        const uint64_t frames_before = a.frames_presented;
        EXPECT_FALSE(loop.pass(a));
        EXPECT_EQ(loop.frame_budget, budget);
        EXPECT_EQ(loop.last_wait_ms, 0u) << "a frame of the budget waited for an event";
        EXPECT_EQ(a.frames_presented, frames_before + 1);
    }
    const Uint64 idle = SDL_GetTicks();
    EXPECT_FALSE(loop.pass(a));
    EXPECT_EQ(loop.last_wait_ms, 250u);
    EXPECT_GE(SDL_GetTicks() - idle, 200u);  // the wait was spent, no event came
    EXPECT_FALSE(a.quit);
    SDL_Event quit{};
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    run_event_loop(a);  // ends on the quit event
    EXPECT_TRUE(a.quit);
}

// A burst of keys is more than the GUI takes in one frame: the loop draws
// on without waiting until it has taken them all.
TEST_F(AppTest, LoopDrawsUntilTheGuiHasTakenABurstOfKeys) {
    App& a = start_in(dir);
    EventLoop loop;
    while (SDL_PollEvent(nullptr)) loop.pass(a);
    for (int i = 0; i < 12; ++i) {
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true, SDL_KMOD_LCTRL);
        key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, true, SDL_KMOD_LCTRL);
        key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, false, SDL_KMOD_LCTRL);
        key(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    }
    int passes = 0;
    while (!GImGui->InputEventsQueue.empty() && passes < 200) {
        loop.pass(a);
        ++passes;
        ASSERT_EQ(loop.last_wait_ms, 0u) << "pass " << passes << " waited with keys still to take";
    }
    EXPECT_TRUE(GImGui->InputEventsQueue.empty());
    EXPECT_GT(passes, 4) << "the burst fitted the frames after input anyway";
    loop.pass(a);
    EXPECT_GT(loop.last_wait_ms, 0u) << "the loop never waits again";
}

TEST_F(AppTest, PicturesOfFramesAndTheirFailure) {
    App& a = start_in(dir);
    frames();
    const std::string shot = dir / "frame.png";
    a.frame(shot);
    EXPECT_EQ(a.status, "");
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    ASSERT_TRUE(test::decode_png(shot, w, h, px));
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
    ASSERT_TRUE(test::decode_png(dir / "p.png", w, h, px));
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

// ---- the App driven as a player drives it ----

class AppGuiTest : public test::GuiTest {
protected:
    // The footer's line, below the page list and the page.
    ImRect footer() const {
        const ImGuiWindow* page = test::gui_window("page");
        const ImVec2 size = ImGui::GetIO().DisplaySize;
        return ImRect(0, page->Pos.y + page->Size.y, size.x, size.y);
    }
    // Widgets drawn inside the real window: the System page calls its hook
    // between the memory cards and the settings file.
    App& harness(std::function<void()> draw) {
        App& a = open(System, {}, false);
        a.screens.system_hook = [draw](float) { draw(); };
        frames(2);
        return a;
    }
};

TEST_F(AppGuiTest, StartPageFollowsTheDisc) {
    struct Case {
        const char* settings;  // null: no settings.json
        bool record;           // the launcher was built with the disc's record
        int32_t page;
        bool checking;
    } cases[] = {
        {nullptr, true, Disc, false},
        {R"({"schema": 1, "disc": {"path": "gone.cue"}})", true, Disc, false},
        {R"({"schema": 1, "disc": {"path": "d.bin", "sha1": ""}})", true, Disc, true},
        // Hashed for nothing: no disc can match.
        {R"({"schema": 1, "disc": {"path": "d.bin", "sha1": ""}})", false, Disc, false},
    };
    test::write_text(dir / "d.bin", std::string(4096, 'q'));
    for (const Case& c : cases) {
        SDL_RemovePath((dir / "settings.json").c_str());
        if (c.settings) test::write_text(dir / "settings.json", c.settings);
        std::optional<test::KnownDiscForTest> record;
        if (c.record) record.emplace("another disc");
        App& a = start_in(dir);
        EXPECT_EQ(a.page, c.page) << (c.settings ? c.settings : "first run");
        EXPECT_EQ(a.disc_check.state == 1, c.checking) << (c.settings ? c.settings : "first run");
        app.reset();  // a running check is cancelled and joined
    }
}

TEST_F(AppGuiTest, PathFieldHoldsTheFirst1023Bytes) {
    const std::string path = "/" + std::string(1500, 'p') + ".cue";
    test::write_text(dir / "settings.json", R"({"schema": 1, "disc": {"path": ")" + path + "\"}}");
    App& a = start_in(dir);
    EXPECT_EQ(std::string(a.path_field), path.substr(0, 1023));
}

TEST_F(AppGuiTest, ModsOfTheGameComeFirstAndKeepTheirIds) {
    test::TempDir game;
    const auto write_mod = [](const std::string& root, const std::string& id, const std::string& manifest) {
        ASSERT_TRUE(make_dirs(path_join(root, id)));
        test::write_text(path_join(path_join(root, id), "mod.json"), manifest);
    };
    const auto pack = [](const std::string& id) {
        return R"({"schema": 1, "id": ")" + id +
               R"(", "name": "Pack", "kind": "data", "textures": {"dir": "png", "filter": "nearest"}})";
    };
    write_mod(game / "mods", "fast", R"({"schema": 1, "id": "fast", "name": "Fast", "kind": "builtin"})");
    write_mod(dir / "mods", "fast", pack("fast"));
    write_mod(dir / "mods", "other", pack("other"));
    test::write_text(game / "wqx", "");
    AppOptions options;
    options.game = game / "wqx";
    const auto found = [&] {
        std::vector<std::string> list;
        for (const ModInfo& mod : app->screens.mods) list.push_back(mod.id + ": " + mod.error);
        return list;
    };

    App& a = start_in(dir, options);
    EXPECT_TRUE(a.screens.game_found);
    EXPECT_EQ(a.screens.game_mods_dir, game / "mods");
    EXPECT_EQ(a.screens.user_mods_dir, dir / "mods");
    EXPECT_EQ(found(), (std::vector<std::string>{"fast: ", "fast: the game has a mod with this id", "other: "}));
    EXPECT_EQ(a.screens.mod_page, "fast");

    // A user's mod that is broken anyway keeps its own error.
    write_mod(dir / "mods", "fast", R"({"schema": 2, "id": "fast", "name": "Fast pack"})");
    start_in(dir, options);
    ASSERT_EQ(found().size(), 3u);
    EXPECT_EQ(app->screens.mods[1].id, "fast");
    EXPECT_NE(app->screens.mods[1].error, "");
    EXPECT_NE(app->screens.mods[1].error, "the game has a mod with this id");

    // Without the game only the user's mods are looked at.
    write_mod(dir / "mods", "fast", pack("fast"));
    AppOptions no_game;
    no_game.game = game / "missing";
    App& b = start_in(dir, no_game);
    EXPECT_FALSE(b.screens.game_found);
    EXPECT_EQ(b.screens.game_mods_dir, "");
    EXPECT_EQ(found(), (std::vector<std::string>{"fast: ", "other: "}));
}

TEST_F(AppGuiTest, PageListByKeyboardGamepadAndMouse) {
    App& a = open(Disc);
    // The keyboard alone: out to the list, down to Controls, Enter.
    key_enter_page();
    key_to_list();
    ASSERT_TRUE(key_nav_to(test::gui_item("nav", {"  Controls"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    EXPECT_EQ(a.page, Disc) << "moving along the list shows no page yet";
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(a.page, Controls);
    frames(1);  // a page's first showing lays its tabs out before the cursor goes there
    EXPECT_TRUE(cursor_on_page());
    EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"controls", "Keyboard"}));

    // The gamepad alone: out to the list, up to Video, South.
    attach_pad();
    pad_to_list();
    ASSERT_TRUE(pad_nav_to(test::gui_item("nav", {"  Video"}), SDL_GAMEPAD_BUTTON_DPAD_UP));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(a.page, Video);
    EXPECT_NE(frame_text().find("Window size"), std::string::npos);
    EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"##scale"}));

    ASSERT_TRUE(click("nav", {"  Audio"}));
    EXPECT_EQ(a.page, Audio);
    EXPECT_NE(frame_text().find("Mute"), std::string::npos);
}

// A d-pad press moves the cursor once, also when a busy machine makes the
// second frame it is held for a slow one.
TEST_F(AppGuiTest, ADpadPressOverASlowFrameMovesOnce) {
    open(Disc);
    attach_pad();
    pad_enter_page();
    pad_to_list();
    ASSERT_TRUE(pad_nav_to(test::gui_item("nav", {"  Graphics"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN));
    pad->button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, true);
    pump(1);
    SDL_Delay(400);  // longer than the navigation's delay before a repeat
    pump(1);
    pad->button(SDL_GAMEPAD_BUTTON_DPAD_DOWN, false);
    pump(2);
    EXPECT_EQ(GImGui->NavId, test::gui_item("nav", {"  Audio"})) << "not one entry below Graphics";
}

// Typing in a field never turns the page: not by a shoulder, not by Ctrl+PageDown.
TEST_F(AppGuiTest, PageKeysWaitWhileAFieldIsEdited) {
    App& a = open(System);
    attach_pad();
    const ImGuiID field = test::gui_item("page", {0, "##file"});
    const auto edit = [&] { start_typing("page", {0, "##file"}); };
    edit();
    press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    EXPECT_EQ(GImGui->ActiveId, field);
    EXPECT_EQ(a.page, System);
    edit();
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(a.page, System);

    press_key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_FALSE(ImGui::IsAnyItemActive());
    press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    EXPECT_EQ(a.page, Play);
    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    EXPECT_EQ(a.page, System);
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(a.page, Play);
}

// A key that turned the page does nothing else: the navigation does not also
// take Ctrl+PageDown for its PageDown, a jump to the panel's last item, which
// the next Space or Enter would press.
TEST_F(AppGuiTest, PageKeysTurnThePageAndNothingElse) {
    App& a = open(Controls);
    key_enter_page();
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"controls", "Keyboard", "keys", "up", "0", "##chip"}), SDLK_DOWN,
                           SDL_SCANCODE_DOWN));
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"controls", "Keyboard", "keys", "up", "0", "x"}), SDLK_RIGHT,
                           SDL_SCANCODE_RIGHT));
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    ASSERT_EQ(a.page, Mods);
    press_ctrl_key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
    ASSERT_EQ(a.page, Controls);
    press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_FALSE(a.screens.capture.active) << "a + was pressed";
    EXPECT_TRUE(a.settings->settings.input.keyboard.empty()) << "a binding was removed";

    // In the page list: Enter afterwards does not open the list's last page.
    ASSERT_TRUE(click("nav", {"  Disc"}));
    ASSERT_TRUE(key_nav_to(test::gui_item("nav", {"  Video"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    ASSERT_EQ(a.page, Video);
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(a.page, Video);
}

// After a page change the keyboard and the gamepad act on the new page at
// once: the cursor is on its first item, or on its entry in the list when
// the page has none.
TEST_F(AppGuiTest, PageChangeLeavesTheCursorOnTheNewPage) {
    App& a = open(Video);
    key_enter_page();
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Smaller"}), SDLK_DOWN, SDL_SCANCODE_DOWN));
    ASSERT_TRUE(key_nav_to(test::gui_item("page", {"Larger"}), SDLK_RIGHT, SDL_SCANCODE_RIGHT));
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    press_ctrl_key(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN);
    ASSERT_EQ(a.page, Audio);
    press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(saved_at({"audio", "mute"}), "true");
    press_ctrl_key(SDLK_PAGEUP, SDL_SCANCODE_PAGEUP);
    ASSERT_EQ(a.page, Graphics);
    EXPECT_EQ(GImGui->NavId, test::gui_item("page", {"Software"}));
    press_key(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
    press_key(SDLK_SPACE, SDL_SCANCODE_SPACE);
    EXPECT_EQ(saved_at({"video", "renderer"}), "\"gpu\"");

    // The gamepad alone, by its shoulders.
    attach_pad();
    press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    ASSERT_EQ(a.page, Audio);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"audio", "mute"}), "false");
    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    ASSERT_EQ(a.page, Video);
    ASSERT_TRUE(pad_nav_to(test::gui_item("page", {"##fullscreen"}), SDL_GAMEPAD_BUTTON_DPAD_DOWN, 3));
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(saved_at({"video", "fullscreen"}), "true");

    // The Play page without a game has no item to stand on: its entry does.
    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    ASSERT_EQ(a.page, Play);
    frames(1);
    EXPECT_EQ(GImGui->NavId, test::gui_item("nav", {"  Play"}));
    press(SDL_GAMEPAD_BUTTON_DPAD_DOWN);
    press(SDL_GAMEPAD_BUTTON_SOUTH);
    EXPECT_EQ(a.page, Disc);

    // A click in the list leaves the cursor on the entry clicked.
    ASSERT_TRUE(click("nav", {"  Audio"}));
    press_key(SDLK_DOWN, SDL_SCANCODE_DOWN);
    press_key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    EXPECT_EQ(a.page, Controls);
}

// What the input prompt takes never reaches the GUI.
TEST_F(AppGuiTest, KeyTakenByThePromptIsNotSeenByTheGui) {
    App& a = open(Video);
    a.screens.capture.start(0);
    key(SDLK_X, SDL_SCANCODE_X, true);
    frames(1);
    EXPECT_FALSE(ImGui::IsKeyDown(ImGuiKey_X));
    key(SDLK_X, SDL_SCANCODE_X, false);
    frames(1);
    // Escape ends the prompt; it neither quits nor reaches the GUI.
    a.screens.capture.start(0);
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true);
    frames(1);
    EXPECT_FALSE(ImGui::IsKeyDown(ImGuiKey_Escape));
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, false);
    frames(1);
    EXPECT_FALSE(a.screens.capture.active);
    EXPECT_FALSE(a.quit);
    // Without a prompt the GUI sees the key.
    key(SDLK_X, SDL_SCANCODE_X, true);
    frames(1);
    EXPECT_TRUE(ImGui::IsKeyDown(ImGuiKey_X));
    key(SDLK_X, SDL_SCANCODE_X, false);
    frames(1);
}

// A file dropped while the game runs is not taken; otherwise it is the disc.
TEST_F(AppGuiTest, DroppedFileWaitsForTheGame) {
    App& a = open(Video);
    const std::string name = dir / "dropped.cue";
    const char* args[] = {"true", nullptr};
    SDL_Process* game = SDL_CreateProcess(args, false);
    ASSERT_NE(game, nullptr) << SDL_GetError();
    SDL_WaitProcess(game, true, nullptr);  // a handle that needs no stopping
    a.game.process = game;
    drop(name);
    EXPECT_EQ(a.page, Video);
    EXPECT_STREQ(a.path_field, "");
    a.game.release();
    drop(name);
    EXPECT_EQ(a.page, Disc);
    EXPECT_EQ(std::string(a.path_field), name);
}

// While the input prompt records, a dropped file neither leaves its page nor
// stops the recording.
TEST_F(AppGuiTest, DroppedFileWaitsForTheInputPrompt) {
    App& a = open(Controls);
    const std::string name = dir / "dropped.cue";
    begin_input_capture(a.screens, 0, "cross");
    frames(2);
    drop(name);
    EXPECT_EQ(a.page, Controls);
    EXPECT_STREQ(a.path_field, "");
    EXPECT_TRUE(a.screens.capture.active);
    a.screens.capture.active = false;
    frames(1);
    drop(name);
    EXPECT_EQ(a.page, Disc);
}

TEST_F(AppGuiTest, QuitAndCloseRequests) {
    App& a = open(Play);
    SDL_HideWindow(window);
    SDL_Event e{};
    e.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    e.window.windowID = SDL_GetWindowID(window) + 1;
    a.handle_event(e);
    EXPECT_FALSE(a.quit);
    e.window.windowID = SDL_GetWindowID(window);
    a.handle_event(e);
    EXPECT_TRUE(a.quit);
    a.quit = false;
    SDL_Event q{};
    q.type = SDL_EVENT_QUIT;
    a.handle_event(q);  // also while the window is hidden
    EXPECT_TRUE(a.quit);
    SDL_ShowWindow(window);
}

TEST_F(AppGuiTest, FooterSaysWhereSettingsGoOrWhatWentWrong) {
    App& a = open(Play, {}, false);
    std::string text = frame_text();
    // On one line: the whole path, or its start left out where the line is
    // too short for it, never the folder's own name.
    const std::string file = dir / "settings.json";
    const std::string own_name = dir.path().substr(dir.path().rfind('/')) + "/settings.json";
    const size_t at = text.find("Settings: ");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string shown = text.substr(at + 10, text.find('\n', at) - at - 10);
    EXPECT_TRUE(shown == file || (shown.rfind("...", 0) == 0 && file.ends_with(shown.substr(3)) &&
                                  shown.find(own_name) != std::string::npos))
        << text;
    EXPECT_FALSE(picture().has(footer(), 0xE5534B));

    a.screens.save_error = "cannot write " + (dir / "settings.json.tmp") + ": full";
    text = frame_text();
    // Said as the Play page says it: the change is not kept.
    const std::string not_saved = "The settings could not be saved: " + a.screens.save_error;
    EXPECT_TRUE(test::holds_wrapped(text, not_saved)) << text;
    EXPECT_EQ(text.find("Settings: "), std::string::npos);
    EXPECT_TRUE(picture().has(footer(), 0xE5534B)) << "the error is red";

    a.status = "screenshot x.png: no room";
    text = frame_text();
    // The status comes first; the save error it would hide follows on a line of its own.
    const size_t status_at = text.find("screenshot x.png: no room\n");
    EXPECT_NE(status_at, std::string::npos) << text;
    EXPECT_TRUE(test::holds_wrapped(text.substr(status_at), not_saved)) << text;
    // A status that is the save error itself is said once, in the same words.
    a.status = a.screens.save_error;
    text = frame_text();
    EXPECT_TRUE(test::holds_wrapped(text, not_saved)) << text;
    EXPECT_EQ(text.find(a.screens.save_error), text.rfind(a.screens.save_error)) << text;

    app.reset();
    start(SettingsDir{"", 4, "no per-user directory: HOME is not set"});
    frames(2);
    text = frame_text();
    EXPECT_NE(text.find("No settings directory: no per-user directory: HOME is not set"), std::string::npos);
    EXPECT_TRUE(picture().has(footer(), 0xE5534B));
}

// A folder or a page that the desktop cannot open (no opener: PATH names an
// empty folder) says why in the footer; the next one that opens clears it.
TEST_F(AppGuiTest, OpenButtonsSayWhyNothingOpened) {
    TempDir nowhere, opener;
    test::write_script(opener / "xdg-open", "#!/bin/sh\nexit 0\n");
    const char* path = getenv("PATH");
    const std::string saved_path = path ? path : "";
    AppOptions options;
    options.release_repo = "owner/game";
    options.check_updates = false;
    App& a = open(System, options);
    a.run_message = "The game stopped on a fatal error (status 1).";
    a.run_lines = {"the last line"};
    a.crash_path = dir / "crashes/crash-1.txt";
    struct Case {
        int32_t page;
        const char* button;
        std::string what;
    } cases[] = {
        {System, "Open the directory", dir.path()},
        {System, "Release page", release_page_url_for("owner/game")},
        {Play, "Open folder", dir / "crashes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        a.page = c.page;
        frames(2);
        setenv("PATH", nowhere.path().c_str(), 1);
        ASSERT_TRUE(click("page", {c.button}));
        setenv("PATH", saved_path.c_str(), 1);
        EXPECT_EQ(a.status_text(), "cannot open " + c.what + ": no program to open it was found (install xdg-utils)");
        const std::string footer_text = frame_text();
        EXPECT_TRUE(test::holds_wrapped(footer_text, "cannot open " + c.what + ": ")) << footer_text;
        setenv("PATH", opener.path().c_str(), 1);
        ASSERT_TRUE(click("page", {c.button}));
        setenv("PATH", saved_path.c_str(), 1);
        EXPECT_EQ(a.status_text(), "") << "an opened place leaves no failure behind";
    }
}

TEST_F(AppGuiTest, FailedPictureShowsInTheFooter) {
    App& a = open(Video);
    const std::string missing = dir / "no/such/shot.png";
    a.frame(missing);
    const std::string text = frame_text();
    EXPECT_TRUE(test::holds_wrapped(text, "screenshot " + missing + ": ")) << text;
    // A later good picture leaves the message standing.
    a.frame(shots / "ok.png");
    EXPECT_EQ(a.status.rfind("screenshot " + missing, 0), 0u);
}

// A field still being typed in is saved by the shutdown, not half-way by the frames.
TEST_F(AppGuiTest, EditsAreSavedWhenNoItemIsActiveAndAtShutdown) {
    App& a = open(System);
    ASSERT_NO_FATAL_FAILURE(start_typing("page", {0, "##file"}));
    text_input("x");
    frames(3);
    EXPECT_EQ(a.settings->settings.memcard1.file, "x");
    EXPECT_TRUE(a.screens.dirty);
    EXPECT_EQ(saved_at({"memcard1"}), "(absent)");
    a.shutdown();
    EXPECT_FALSE(a.screens.dirty);
    EXPECT_EQ(saved_at({"memcard1"}), "\"x\"");

    // A Steam change is saved at once, whatever the GUI is doing.
    text_input("y");
    a.settings->settings.launcher.steam.appid = 77;
    a.on_settings_changed();
    EXPECT_EQ(saved_at({"memcard1"}), "\"xy\"");
    EXPECT_NE(saved_at({"launcher", "steam"}), "(absent)");
}

// Nothing of the user's is lost: an unreadable file is kept aside, a newer
// one is never written, and the page says which it is.
TEST_F(AppGuiTest, UnreadableSettingsAreKeptAside) {
    const std::string broken = "{\"schema\": 1, \"video\": ";
    test::write_text(dir / "settings.json", broken);
    App& a = open(System);
    EXPECT_EQ(a.settings->state, 2);
    std::string text = frame_text();
    EXPECT_NE(text.find("unreadable: the defaults are used"), std::string::npos) << text;
    ASSERT_TRUE(click("page", {0, "##in"}));
    EXPECT_FALSE(a.settings->settings.memcard1.inserted);
    EXPECT_EQ(test::read_text(dir / "settings.json.broken"), broken);
    EXPECT_EQ(saved_at({"memcard1"}), "null");
    EXPECT_EQ(a.status_text(), "");
}

// ---- the shared widgets, drawn in the real window ----

TEST_F(AppGuiTest, ElidedTextNeverSplitsACharacter) {
    struct Case {
        std::string text;
        std::string fits;  // the width given is this text's
        float less = 0;    // and this much less
        std::string result;
    } cases[] = {
        {"abc", "abc", 0, "abc"},
        {"abc", "...", 0.5f, "..."},
        {"abcdefgh", "abc...", 0, "abc..."},
        {"abcdefgh", "abc...", 0.5f, "ab..."},
        {"x\xC3\xA9\xE2\x82\xACyzwv", "x\xC3\xA9\xE2\x82\xAC...", 0, "x\xC3\xA9\xE2\x82\xAC..."},
        {"x\xC3\xA9\xE2\x82\xACyzwv", "x\xC3\xA9\xE2\x82\xAC...", 0.5f, "x\xC3\xA9..."},
        {"x\xC3\xA9\xE2\x82\xACyzwv", "x\xC3\xA9...", 0.5f, "x..."},
        {"", "", 0, ""},
    };
    std::vector<std::string> results(std::size(cases));
    harness([&] {
        for (size_t i = 0; i < std::size(cases); ++i)
            results[i] =
                elide_text(cases[i].text, ImGui::CalcTextSize(cases[i].fits.c_str()).x - cases[i].less);
    });
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(results[i], cases[i].result) << i;
}

// A chord's chip in every width of cell: whole when it fits; else it says
// inputs are left out ("... + ") before what it keeps, which is the chord's
// last inputs whole, or the end of its last input.
TEST_F(AppGuiTest, ACutChordNeverReadsAsOneInput) {
    const std::vector<Chord> chords = {{"pad:back", "pad:start"},
                                       {"Right Ctrl", "Right Shift", "Right Alt", "Keypad Enter"},
                                       {"Left Ctrl", "F6"},
                                       {"Keypad Enter"}};
    struct Seen {
        size_t chord;
        float cell;
        bool fits;
        std::string label;
    };
    std::vector<Seen> seen;
    harness([&] {
        seen.clear();
        for (size_t c = 0; c < chords.size(); ++c) {
            const std::string whole = binding_label(Triggers{chords[c]});
            const float whole_width = button_width(whole.c_str()) + 2 + button_width("x");
            for (float cell = 1.0f; cell < whole_width + 20.0f; cell += 1.0f)
                seen.push_back({c, cell, whole_width <= cell, fitted_chord_label(chords[c], cell)});
        }
    });
    ASSERT_FALSE(seen.empty());
    const auto ends_with = [](const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    for (const Seen& s : seen) {
        const Chord& chord = chords[s.chord];
        const std::string whole = binding_label(Triggers{chord});
        SCOPED_TRACE(whole + " in a cell of " + std::to_string(s.cell));
        if (s.fits) {
            EXPECT_EQ(s.label, whole);
        } else if (chord.size() == 1) {
            ASSERT_TRUE(ends_with(s.label, "...")) << s.label;
            EXPECT_EQ(whole.rfind(s.label.substr(0, s.label.size() - 3), 0), 0u) << s.label;
        } else {
            ASSERT_EQ(s.label.rfind("... + ", 0), 0u) << s.label;
            const std::string kept = s.label.substr(6);
            const std::string last = input_label(chord.back());
            // The last inputs, each whole; or the end of the last one after "...".
            const bool inputs = ends_with(whole, " + " + kept);
            const bool end_of_last = kept.rfind("...", 0) == 0 && ends_with(last, kept.substr(3));
            EXPECT_TRUE(inputs || end_of_last) << s.label;
        }
    }
}

TEST_F(AppGuiTest, PathLineKeepsTheEndOfThePath) {
    const std::string path = "/home/player/discs/Quillmoor.cue";
    struct Case {
        std::string path;
        std::string room;  // the width given is this text's
        std::string result;
    } cases[] = {
        {path, path, path},
        {path, "...Quillmoor.cue", "...Quillmoor.cue"},
        {path, "..", "..."},
        {"", "", ""},
    };
    std::vector<std::string> results(std::size(cases));
    float room = 0;
    harness([&] {
        for (size_t i = 0; i < std::size(cases); ++i)
            results[i] = elide_path_left(cases[i].path, ImGui::CalcTextSize(cases[i].room.c_str()).x);
        // The line itself: its label and as much of the path's end as fits.
        ImGui::PushItemWidth(-1);
        room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize("Disc: ").x;
        draw_path_line("Disc: ", "/" + std::string(400, 'd') + "/Quillmoor.cue");
        draw_path_line("Nothing: ", "");
        ImGui::PopItemWidth();
    });
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(results[i], cases[i].result) << i;
    const std::string text = frame_text();
    const size_t at = text.find("Disc: ...");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string shown = text.substr(at, text.find('\n', at) - at);
    EXPECT_EQ(shown.substr(shown.size() - 14), "/Quillmoor.cue");
    EXPECT_LE(ImGui::CalcTextSize(shown.substr(6).c_str()).x, room);
    EXPECT_NE(text.find("Nothing: \n"), std::string::npos) << text;
}

// Whether the text is whole UTF-8: no sequence cut short or begun midway.
bool whole_utf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Lines break at spaces and after a path's "/" only: never at the dot of a
// name or an address; a piece of a path or an address wider than a line
// breaks at the line's end, and any other word that wide is cut with "...".
TEST_F(AppGuiTest, WrappedLinesBreakOnlyWhereTheyMay) {
    const std::string x20(20, 'x'), u = "\xC3\xBC";  // u: a u with two dots, two bytes
    std::string u10, u30;
    for (int i = 0; i < 30; ++i) (i < 10 ? u10 : u30) += u;
    u30 += u10;
    struct Case {
        std::string text;
        std::string width;  // the width given is this text's
        std::vector<std::string> lines;
    } cases[] = {
        // A path wider than the line: broken after a "/", never after the dot of ".local".
        {"/home/player/.local/share/Steam", "/home/player/.local/", {"/home/player/.local/", "share/Steam"}},
        // A path that fits a line of its own goes there whole.
        {"Steam was not found (looked in /home/player/.local/share/Steam).",
         "Steam was not found (looked in /home/",
         {"Steam was not found (looked in", "/home/player/.local/share/Steam)."}},
        // A host name is one word.
        {"could not reach api.github.com: timed out", "could not reach api.",
         {"could not reach", "api.github.com:", "timed out"}},
        // An address wider than a line breaks after its slashes, its host kept whole.
        {"see https://api.github.com/repos/o/g/releases/latest now", "https://api.github.com/rep...",
         {"see https://api.github.com/", "repos/o/g/releases/latest now"}},
        // One that fits a line goes there whole; a host wider than a line breaks at the line's end.
        {"see https://api.github.com/x now", "https://api.github.com/x", {"see", "https://api.github.com/x", "now"}},
        {"see https://a-very-long-host-name.example/x", "https://a-very-long-host",
         {"see", "https://a-very-long-host", "-name.example/x"}},
        // An ordinary sentence wraps at its spaces.
        {"Steam keeps its shortcuts in memory and writes them back when it exits.",
         "Steam keeps its shortcuts in memory",
         {"Steam keeps its shortcuts in memory", "and writes them back when it exits."}},
        // A name wider than a line breaks at the line's end; any other word keeps its beginning.
        {"/games/" + x20 + x20 + ".cue", x20, {"/games/", x20, x20, ".cue"}},
        {"a" + std::string(50, 'b'), "abbbbbbbbb...", {"abbbbbbbbb..."}},
        // A line feed always breaks; an empty text is one empty line.
        {"first line\nsecond", "first line second", {"first line", "second"}},
        {"", "", {""}},
        // A blank just past a line's end breaks the line and makes none of its own.
        {"abcde ", "abcde", {"abcde"}},
        {"abcde fg", "abcde", {"abcde", "fg"}},
        {"ab  cd", "ab  cd", {"ab  cd"}},
        // UTF-8 is measured and cut by whole characters.
        {"Spielst\xC3\xA4nde f\xC3\xBCr M\xC3\xBCller in /home/j\xC3\xBCrgen/.local/share/Spielst\xC3\xA4nde",
         "Spielst\xC3\xA4nde f\xC3\xBCr M\xC3\xBCller in",
         {"Spielst\xC3\xA4nde f\xC3\xBCr M\xC3\xBCller in", "/home/j\xC3\xBCrgen/.local/",
          "share/Spielst\xC3\xA4nde"}},
        {"Gr\xC3\xB6\xC3\x9F" "en\xC3\xA4nderungsm\xC3\xB6glichkeiten", "Gr\xC3\xB6\xC3\x9F" "en...",
         {"Gr\xC3\xB6\xC3\x9F" "en..."}},
        {"/spiele/" + u30 + ".cue", u30.substr(0, 40), {"/spiele/", u30.substr(0, 40), u30.substr(40) + ".cue"}},
    };
    std::vector<std::vector<std::string>> results(std::size(cases));
    harness([&] {
        for (size_t i = 0; i < std::size(cases); ++i)
            results[i] = wrap_lines(cases[i].text, ImGui::CalcTextSize(cases[i].width.c_str()).x);
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i], cases[i].lines) << i << ": " << cases[i].text;
        for (const std::string& line : results[i]) EXPECT_TRUE(whole_utf8(line)) << i << ": " << line;
    }
}

// A tooltip's lines lose nothing: they break at spaces, a word that does not
// fit the rest of a line goes whole onto the next, and only a word wider than
// a whole line breaks inside itself (a path after its slashes), at the
// line's end, going on from the words before it.
TEST_F(AppGuiTest, TooltipLinesBreakInsideOnlyAWordWiderThanALine) {
    const std::string x10(10, 'x'), u = "\xC3\xBC";  // u: a u with two dots, two bytes
    std::string u10;
    for (int i = 0; i < 10; ++i) u10 += u;
    struct Case {
        std::string text;
        std::string width;  // the width given is this text's
        std::vector<std::string> lines;
    } cases[] = {
        // Words that fit, on one line.
        {"one two three", "one two three", {"one two three"}},
        // A word that does not fit the rest of the line goes whole onto the next.
        {"Zero lets you skip at once; two draws the camera back", "Zero lets you skip at once; tw",
         {"Zero lets you skip at once;", "two draws the camera back"}},
        // A word exactly as wide as a line takes it whole.
        {"ab cdefghij kl", "cdefghij", {"ab", "cdefghij", "kl"}},
        {"cdefghij", "cdefghij", {"cdefghij"}},
        // A word wider than a line fills the lines, alone or after the words before it.
        {x10 + x10 + x10, x10, {x10, x10, x10}},
        {"ab " + x10 + x10, "ab xxxxxxx", {"ab xxxxxxx", x10, "xxx"}},
        {x10 + "xxxxx ab cd", x10, {x10, "xxxxx ab", "cd"}},
        {u10 + u10 + u, u10, {u10, u10, u}},
        // A path wider than a line breaks after its slashes.
        {"in /home/player/.local/share/Steam", "/home/player/", {"in /home/", "player/", ".local/share/", "Steam"}},
        // Several spaces stay inside a line; at a break they go.
        {"ab   cd", "ab   cd", {"ab   cd"}},
        {"ab   cd", "ab", {"ab", "cd"}},
        {"ab   cd", "ab ", {"ab", "cd"}},
        // A line feed always breaks; an empty text is one empty line.
        {"first line\nsecond", "first line second", {"first line", "second"}},
        {"", "abc", {""}},
    };
    std::vector<std::vector<std::string>> results(std::size(cases));
    harness([&] {
        for (size_t i = 0; i < std::size(cases); ++i)
            results[i] = wrap_lines_whole(cases[i].text, ImGui::CalcTextSize(cases[i].width.c_str()).x);
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(results[i], cases[i].lines) << i << ": " << cases[i].text;
        for (const std::string& line : results[i]) EXPECT_TRUE(whole_utf8(line)) << i << ": " << line;
    }
}

// A path (after its label) breaks only right after a slash, never at a space
// inside a name that fits a line.
TEST_F(AppGuiTest, PathsBreakOnlyAfterASlash) {
    struct Case {
        std::string label, path;
        std::string width;  // the width given is this text's
        std::vector<std::string> lines;
    } cases[] = {
        {"", "/home/player/My Games/Quillmoor.cue", "/home/player/My Games/",
         {"/home/player/My Games/", "Quillmoor.cue"}},
        {"Crash report: ", "/tmp/crashes/crash 1.txt", "Crash report: /tmp/",
         {"Crash report: /tmp/", "crashes/crash 1.txt"}},
        // A label that leaves the path's first part no room ends its own line.
        {"Crash report: ", "/averyveryverylongfolder/x", "/averyveryverylongfolder/",
         {"Crash report:", "/averyveryverylongfolder/", "x"}},
        // A name wider than a line breaks at its spaces, only then.
        {"", "/d/a name wider than the line.bin", "a name wider than", {"/d/", "a name wider than", "the line.bin"}},
        {"", "not found", "not found", {"not found"}},
    };
    std::vector<std::vector<std::string>> results(std::size(cases));
    harness([&] {
        for (size_t i = 0; i < std::size(cases); ++i)
            results[i] =
                wrap_path_lines(cases[i].label, cases[i].path, ImGui::CalcTextSize(cases[i].width.c_str()).x);
    });
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(results[i], cases[i].lines) << i << ": " << cases[i].path;
}

// A word of a name wider than a whole line goes on after the word before it,
// with the space between them, and breaks at the line's end.
TEST_F(AppGuiTest, AWordWiderThanALineKeepsItsSpace) {
    const std::string x30(30, 'x');
    std::vector<std::string> lines;
    harness([&] { lines = wrap_path_lines("", "/d/my " + x30 + ".bin", ImGui::CalcTextSize("my xxxxxxxxxx").x); });
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "/d/");
    EXPECT_EQ(lines[1].rfind("my x", 0), 0u) << lines[1];
    std::string rest;
    for (size_t i = 1; i < lines.size(); ++i) rest += lines[i];
    EXPECT_EQ(rest, "my " + x30 + ".bin");
}

// A name without spaces wider than a line loses nothing: each line fits the
// width, and the lines joined give the whole path back.
TEST_F(AppGuiTest, APathWrapsWithoutLosingACharacter) {
    const std::string home = "/home/a-player-whose-home-folder-has-a-rather-long-name/";
    struct Case {
        std::string label, path;
        std::string width;  // the width given is this text's
    } cases[] = {
        {"", "/media/games/Some_Game_Collection_Disc_1_of_2_Rev_A_Redump_Verified_Image_Track_01.bin",
         "/media/games/Some_Game_Collection_Disc_1"},
        {"Disc ", home + "Quillmoor.cue", "a-player-whose-home-folder"},
        {"", home + ".var/app/com.valvesoftware.Steam/.local/share/Steam", "/home/a-player-whose"},
        {"Crash report: ", "/tmp/" + std::string(90, 'x') + "/crash \xC3\xBC" + std::string(60, 'y') + ".txt",
         "Crash report: /tmp/xxxx"},
    };
    std::vector<std::vector<std::string>> results(std::size(cases));
    std::vector<std::vector<float>> widths(std::size(cases));
    std::vector<float> room(std::size(cases));
    harness([&] {
        for (size_t i = 0; i < std::size(cases); ++i) {
            room[i] = ImGui::CalcTextSize(cases[i].width.c_str()).x;
            results[i] = wrap_path_lines(cases[i].label, cases[i].path, room[i]);
            for (const std::string& line : results[i]) widths[i].push_back(ImGui::CalcTextSize(line.c_str()).x);
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        ASSERT_GE(results[i].size(), 2u);
        // Lines break after a slash, or inside a name at a space (which goes) or anywhere.
        const auto squeezed = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
            return text;
        };
        std::string joined;
        for (size_t l = 0; l < results[i].size(); ++l) {
            EXPECT_LE(widths[i][l], room[i]) << results[i][l];
            EXPECT_TRUE(whole_utf8(results[i][l])) << results[i][l];
            joined += results[i][l];
        }
        EXPECT_EQ(squeezed(joined), squeezed(cases[i].label + cases[i].path));
    }
}

// The measures are the room the real button and radio button take, and a row
// that does not fit goes on under the given column.
TEST_F(AppGuiTest, MeasuresAndWrapping) {
    float measured_button = 0, drawn_button = 0, measured_choice = 0, drawn_choice = 0;
    float start_x = 0, wrapped_zero = 0, wrapped_indent = 0, same_line_y = 0, first_y = 0;
    harness([&] {
        measured_button = button_width("Reset##hidden");
        ImGui::Button("Reset##hidden");
        drawn_button = ImGui::GetItemRectSize().x;
        bool on = true;
        measured_choice = choice_width("Integer##x").x;
        ImGui::RadioButton("Integer##x", on);
        drawn_choice = ImGui::GetItemRectSize().x;
        start_x = ImGui::GetCursorPosX();
        first_y = ImGui::GetCursorPosY();
        ImGui::Button("a");
        ImGui::SameLine();
        wrap_if_needed(10, 0);  // fits: the row goes on
        same_line_y = ImGui::GetCursorPosY();
        ImGui::Button("b");
        ImGui::SameLine();
        wrap_if_needed(10000, 0);
        wrapped_zero = ImGui::GetCursorPosX();
        ImGui::Button("c");
        ImGui::SameLine();
        wrap_if_needed(10000, 77);
        wrapped_indent = ImGui::GetCursorPosX();
        ImGui::Button("d");
    });
    EXPECT_FLOAT_EQ(measured_button, drawn_button);
    EXPECT_FLOAT_EQ(measured_choice, drawn_choice);
    EXPECT_FLOAT_EQ(same_line_y, first_y);
    EXPECT_FLOAT_EQ(wrapped_zero, start_x) << "the left edge";
    EXPECT_FLOAT_EQ(wrapped_indent, 77);
}

TEST_F(AppGuiTest, BindingChipsShowTheirConflictAndRemove) {
    bool removed_plain = false, removed_clash = false;
    harness([&] {
        removed_plain |= draw_binding_chip("Space", "", "plain");
        ImGui::NewLine();
        removed_clash |= draw_binding_chip("Space", "the hotkey Pause", "clash");
        ImGui::NewLine();
    });
    ImRect plain, clash;
    ASSERT_TRUE(locate("page", {"plain", "##chip"}, plain));
    ASSERT_TRUE(locate("page", {"clash", "##chip"}, clash));
    const float pad = ImGui::GetStyle().FramePadding.x / 2;
    const test::Picture p = picture();
    EXPECT_EQ(p.rgb(int(plain.Min.x + pad), int(plain.GetCenter().y)), 0x3E4556u);
    EXPECT_EQ(p.rgb(int(clash.Min.x + pad), int(clash.GetCenter().y)), 0x7A3B2Eu);

    // Hovering: the clash is named, the plain chip says nothing; "x" names the chip.
    EXPECT_NE(hover_text("page", {"clash", "##chip"}).find("Also bound to the hotkey Pause"), std::string::npos);
    EXPECT_EQ(hover_text("page", {"plain", "##chip"}).find("Also bound"), std::string::npos);
    EXPECT_NE(hover_text("page", {"plain", "x"}).find("Remove Space"), std::string::npos);

    // Only "x" removes; the two chips stay apart.
    ASSERT_TRUE(click("page", {"plain", "##chip"}));
    EXPECT_FALSE(removed_plain);
    ASSERT_TRUE(click("page", {"clash", "x"}));
    EXPECT_TRUE(removed_clash);
    EXPECT_FALSE(removed_plain);
    ImRect x;
    ASSERT_TRUE(locate("page", {"clash", "x"}, x));
    EXPECT_FLOAT_EQ(x.Min.x, clash.Max.x + 2) << "two pixels to the chip's right";
}

}  // namespace
}  // namespace ferrolin
