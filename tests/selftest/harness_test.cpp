#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/stderr_capture.h"
#include "app/gui_driver.h"
#include "app/window_fixture.h"
#include "data/paths.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "test_util.h"

using namespace ferrolin;
using test::CountersFromZero;
using test::TempDir;

namespace {

class HarnessTest : public ::testing::Test {
private:
    CountersFromZero counters_;
};

}  // namespace

// A check counts once whichever of its conditions fails, and only failures
// are reported; helpers that are handed no counters count in the same pair.
TEST_F(HarnessTest, EveryCheckCountsOnceInTheRunsCounters) {
    TempDir dir;
    test::StderrCapture err;
    const auto conditions = [](bool first, bool last) { return first && last; };
    EXPECT_TRUE(check(conditions(true, true), "passes"));
    EXPECT_FALSE(check(conditions(false, true), "first fails"));
    EXPECT_FALSE(check(conditions(true, false), "last fails: value"));
    EXPECT_TRUE(write_fixture_file(dir / "a.txt", "x"));
    EXPECT_FALSE(write_fixture_file(dir / "missing/a.txt", "x"));
    const std::string said = err.finish();
    EXPECT_EQ(self_test_counters().checks, 5);
    EXPECT_EQ(self_test_counters().failures, 3);
    EXPECT_EQ(said.find("self-test: FAILED: passes"), std::string::npos);
    EXPECT_NE(said.find("self-test: FAILED: first fails\n"), std::string::npos);
    EXPECT_NE(said.find("self-test: FAILED: last fails: value\n"), std::string::npos);
    EXPECT_NE(said.find("self-test: FAILED: write " + (dir / "missing/a.txt") + ": "), std::string::npos) << said;
}

TEST_F(HarnessTest, FixtureFilesAndManifests) {
    TempDir dir;
    // Exactly the bytes, an existing file replaced; the empty text makes an empty file.
    const std::string bytes("a\0b\r\n", 5);
    test::write_text(dir / "f", "an older and longer text");
    EXPECT_TRUE(write_fixture_file(dir / "f", bytes));
    EXPECT_EQ(test::read_text(dir / "f"), bytes);
    EXPECT_TRUE(write_fixture_file(dir / "empty", ""));
    EXPECT_TRUE(is_file(dir / "empty"));
    EXPECT_EQ(test::read_text(dir / "empty"), "");
    // A manifest's folder is made first, and only the write counts.
    EXPECT_TRUE(write_mod_manifest(dir / "mods", "one", "{}"));
    EXPECT_EQ(test::read_text(dir / "mods/one/mod.json"), "{}");
    EXPECT_EQ(self_test_counters().checks, 3);
    EXPECT_EQ(self_test_counters().failures, 0);

    EXPECT_EQ(read_text_file(dir / "f"), bytes);
    EXPECT_EQ(read_text_file(dir / "nothing"), "");
}

TEST_F(HarnessTest, TheChildrensProgramIsNamedWqxLauncherBesideTheRunningOne) {
    const char* base = SDL_GetBasePath();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(launcher_exe_path(), path_join(base, "wqx-launcher"));
    EXPECT_NE(launcher_exe_path().find("/wqx-launcher"), std::string::npos);
}

// Every level goes, links as links: what a link names outside stays whole.
TEST_F(HarnessTest, DeletingATreeNeverFollowsALink) {
    TempDir dir;
    const std::string root = dir / "w";
    ASSERT_TRUE(make_dirs(root + "/a/b/c"));
    ASSERT_TRUE(make_dirs(dir / "outside/inner"));
    test::write_text(dir / "outside/precious", "keep");
    test::write_text(dir / "outside/inner/also", "keep");
    for (const char* file : {"top", "a/one", "a/b/two", "a/b/c/three"}) test::write_text(root + "/" + file, file);
    ASSERT_EQ(symlink((dir / "outside").c_str(), (root + "/a/link").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside/precious").c_str(), (root + "/a/b/file-link").c_str()), 0);
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (root + "/dangling").c_str()), 0);

    delete_tree(root);
    EXPECT_FALSE(name_taken(root));
    EXPECT_EQ(test::read_text(dir / "outside/precious"), "keep");
    EXPECT_EQ(test::read_text(dir / "outside/inner/also"), "keep");

    // A root that is a file, or a link to a folder, goes as itself.
    test::write_text(dir / "file-root", "x");
    delete_tree(dir / "file-root");
    EXPECT_FALSE(name_taken(dir / "file-root"));
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "link-root").c_str()), 0);
    delete_tree(dir / "link-root");
    EXPECT_FALSE(name_taken(dir / "link-root"));
    EXPECT_EQ(test::read_text(dir / "outside/inner/also"), "keep");
}

// An earlier run may leave read-only folders (as the update checks make
// them); the owner empties them all the same. Root would not notice.
TEST_F(HarnessTest, DeletingATreeEmptiesReadOnlyFoldersOfItsOwner) {
    TempDir dir;
    const std::string root = dir / "w";
    ASSERT_TRUE(make_dirs(root + "/locked/deeper"));
    test::write_text(root + "/locked/f", "x");
    test::write_text(root + "/locked/deeper/g", "x");
    ASSERT_EQ(chmod((root + "/locked/deeper").c_str(), 0555), 0);
    ASSERT_EQ(chmod((root + "/locked").c_str(), 0500), 0);
    ASSERT_EQ(chmod(root.c_str(), 0555), 0);
    ASSERT_TRUE(test::give_to_nobody(dir.path()));
    const std::string report = test::unprivileged_child_report([&] {
        delete_tree(root);
        return name_taken(root) ? std::string("the tree is still there") : std::string();
    });
    EXPECT_EQ(report, "");
}

namespace {

class HarnessWindowTest : public test::WindowTest {
private:
    CountersFromZero counters_;
};

}  // namespace

TEST_F(HarnessWindowTest, KeyPushesAreWhatAKeyboardSends) {
    TempDir dir;
    start_in(dir);
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    push_key_down(window, SDL_SCANCODE_PAGEDOWN, SDL_KMOD_LCTRL);
    push_key_up(window, SDL_SCANCODE_A, SDL_KMOD_NONE);
    EXPECT_EQ(self_test_counters().checks, 2);
    EXPECT_EQ(self_test_counters().failures, 0);
    SDL_Event events[2];
    ASSERT_EQ(SDL_PeepEvents(events, 2, SDL_GETEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP), 2);
    const SDL_KeyboardEvent& down = events[0].key;
    EXPECT_EQ(down.type, SDL_EVENT_KEY_DOWN);
    EXPECT_EQ(down.windowID, SDL_GetWindowID(window));
    EXPECT_EQ(down.scancode, SDL_SCANCODE_PAGEDOWN);
    EXPECT_EQ(down.key, SDLK_PAGEDOWN);
    EXPECT_EQ(down.mod, SDL_KMOD_LCTRL);
    EXPECT_TRUE(down.down);
    EXPECT_FALSE(down.repeat);
    const SDL_KeyboardEvent& up = events[1].key;
    EXPECT_EQ(up.type, SDL_EVENT_KEY_UP);
    EXPECT_EQ(up.key, SDLK_A);
    EXPECT_EQ(up.mod, SDL_KMOD_NONE);
    EXPECT_FALSE(up.down);
}

// A press is both pushes, each drawn: the App has taken the key when it returns.
TEST_F(HarnessWindowTest, APressIsTwoCountedPushesAndFourFrames) {
    TempDir dir;
    App& app = start_in(dir);
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
    const uint64_t before = app.frames_presented;
    ferrolin::press_key(window, app, SDL_SCANCODE_A);
    EXPECT_EQ(app.frames_presented - before, 4u);
    EXPECT_EQ(self_test_counters().checks, 2);
    EXPECT_EQ(self_test_counters().failures, 0);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP), 0);
}

// The pumps hand the queue to the App and draw the frames they promise.
// The launcher's pages treat it as any other gamepad: named, with a
// gamepad's buttons and sticks, and gone once detached.
TEST_F(HarnessWindowTest, AVirtualGamepadIsAGamepadUntilDetached) {
    TempDir dir;
    start_in(dir);
    const auto gamepads = [] {
        int count = -1;
        SDL_free(SDL_GetGamepads(&count));
        return count;
    };
    const int before = gamepads();
    const SDL_JoystickID id = attach_virtual_gamepad("harness pad");
    ASSERT_NE(id, 0u) << SDL_GetError();
    EXPECT_EQ(gamepads(), before + 1);
    EXPECT_TRUE(SDL_IsGamepad(id));
    EXPECT_STREQ(SDL_GetGamepadNameForID(id), "harness pad");
    SDL_Gamepad* pad = SDL_OpenGamepad(id);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    EXPECT_TRUE(SDL_GamepadHasButton(pad, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER));
    EXPECT_TRUE(SDL_GamepadHasAxis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER));
    SDL_CloseGamepad(pad);
    EXPECT_TRUE(SDL_DetachVirtualJoystick(id));
    EXPECT_EQ(gamepads(), before);
    EXPECT_EQ(self_test_counters().checks, 0);
}

TEST_F(HarnessWindowTest, PumpsDrawTheirFramesAndWaitsStopWhenDone) {
    TempDir dir;
    App& app = start_in(dir);
    const auto frames_after = [&](const std::function<void()>& pump) {
        const uint64_t before = app.frames_presented;
        pump();
        return app.frames_presented - before;
    };
    EXPECT_EQ(frames_after([&] { pump_one_frame(app); }), 1u);
    EXPECT_EQ(frames_after([&] { pump_two_frames(app); }), 2u);
    EXPECT_EQ(frames_after([&] { pump_three_frames(app); }), 3u);
    EXPECT_EQ(frames_after([&] { pump_until(app, 5, 1, [] { return true; }); }), 0u);
    EXPECT_EQ(frames_after([&] { pump_until(app, 5, 1, [] { return false; }); }), 5u);
    int asked = 0;
    EXPECT_EQ(frames_after([&] { pump_until(app, 5, 1, [&] { return ++asked == 3; }); }), 2u);

    // A pushed close request reaches the App through a pump.
    SDL_Event close{};
    close.window.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    close.window.windowID = SDL_GetWindowID(window);
    ASSERT_TRUE(SDL_PushEvent(&close));
    pump_one_frame(app);
    EXPECT_TRUE(app.quit);
}

// The System page of a low window, not scrolled, with the pointer last over
// the list of screens, where the wheel would scroll nothing.
void system_page_pointer_away(SDL_Window* window, App& app) {
    // Low enough for the System page to scroll.
    SDL_SetWindowSize(window, 800, 360);
    app.page = System;
    pump_three_frames(app);
    SDL_Event motion{};
    motion.motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = 20;
    motion.motion.y = 200;
    ASSERT_TRUE(SDL_PushEvent(&motion));
    pump_two_frames(app);
    const ImGuiWindow* page = test::gui_window("page");
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->ScrollMax.y, 0.0f) << "the page fits the window: nothing to scroll";
    ASSERT_EQ(page->Scroll.y, 0.0f);
}

// The wheel scrolls what lies under the pointer: both scrolls bring the page
// to its end even when the pointer was elsewhere; only one takes a picture.
TEST_F(HarnessWindowTest, ScrollingDownAndShootingMovesThePointerOverThePageFirst) {
    TempDir dir;
    App& app = start_in(dir);
    ASSERT_NO_FATAL_FAILURE(system_page_pointer_away(window, app));
    const uint64_t before = app.frames_presented;
    scroll_down_and_shoot(window, app, dir.path(), "system.png");
    EXPECT_EQ(app.frames_presented - before, 17u);
    const ImGuiWindow* page = test::gui_window("page");
    EXPECT_EQ(page->Scroll.y, page->ScrollMax.y) << "eight wheel steps reach the end of the page";
    EXPECT_EQ(read_text_file(dir / "system.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(self_test_counters().checks, 1) << "the picture is the one check";
    EXPECT_EQ(self_test_counters().failures, 0);
}

TEST_F(HarnessWindowTest, ScrollingDownMovesThePointerOverThePageFirst) {
    TempDir dir;
    App& app = start_in(dir);
    ASSERT_NO_FATAL_FAILURE(system_page_pointer_away(window, app));
    const uint64_t before = app.frames_presented;
    scroll_down(window, app);
    EXPECT_EQ(app.frames_presented - before, 10u);
    const ImGuiWindow* page = test::gui_window("page");
    EXPECT_EQ(page->Scroll.y, page->ScrollMax.y) << "four wheel steps reach the end of this page";
    EXPECT_EQ(self_test_counters().checks, 0) << "scrolling is no check";
}

namespace {

// What a PNG writer puts first: the signature, then the IHDR chunk's length
// (13), its name, and the width and height, big-endian.
std::string png_start(uint32_t width, uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const uint32_t value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

}  // namespace

// Only a PNG of the window's size in pixels passes; each file is one check,
// and a failure says what is wrong with it.
TEST_F(HarnessWindowTest, AWindowPictureIsAPngOfTheWindowsSize) {
    TempDir dir;
    SDL_SetWindowSize(window, 700, 450);
    App& app = start_in(dir);
    pump_two_frames(app);
    int width = 0, height = 0;
    ASSERT_TRUE(SDL_GetWindowSizeInPixels(window, &width, &height));
    ASSERT_GT(width, 0);
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    const auto other_size = [w, h](uint32_t got_w, uint32_t got_h) {
        return std::to_string(got_w) + " x " + std::to_string(got_h) + " pixels, the window " + std::to_string(w) +
               " x " + std::to_string(h);
    };
    struct Case {
        const char* name;
        std::optional<std::string> bytes;  // none: no file
        std::string fault;                 // empty: passes
    } const cases[] = {
        {"right.png", png_start(w, h) + "the rest of the file", ""},
        {"missing.png", std::nullopt, "no file " + (dir / "missing.png")},
        {"empty.png", "", "no PNG with its header first (0 bytes)"},
        {"text.png", "a text file that is long enough to hold a header", "no PNG with its header first (48 bytes)"},
        {"cut.png", png_start(w, h).substr(0, 22), "no PNG with its header first (22 bytes)"},
        {"other-chunk.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIDAT", 16) + png_start(w, h).substr(16),
         "no PNG with its header first (24 bytes)"},
        {"wider.png", png_start(w + 1, h), other_size(w + 1, h)},
        {"taller.png", png_start(w, h + 256), other_size(w, h + 256)},
        {"turned.png", png_start(h, w), other_size(h, w)},
    };
    test::StderrCapture err;
    int32_t failing = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) test::write_text(dir / c.name, *c.bytes);
        EXPECT_EQ(window_picture_fault(app, dir / c.name), c.fault);
        EXPECT_EQ(check_window_picture(app, dir / c.name, c.name), c.fault.empty());
        if (!c.fault.empty()) ++failing;
    }
    const std::string said = err.finish();
    EXPECT_EQ(self_test_counters().checks, static_cast<int32_t>(std::size(cases)));
    EXPECT_EQ(self_test_counters().failures, failing);
    for (const Case& c : cases) {
        const std::string line = std::string("self-test: FAILED: a picture of ") + c.name;
        EXPECT_EQ(contains(said, line + ": " + c.fault + "\n"), !c.fault.empty()) << said;
        if (c.fault.empty()) {
            EXPECT_FALSE(contains(said, line)) << said;
        }
    }
}

// A picture is the frame the App saved, of the window's size now; it counts
// where it is told to, and a picture that cannot be saved fails.
TEST_F(HarnessWindowTest, TakingAPictureSavesTheFrameAndChecksIt) {
    TempDir dir;
    App& app = start_in(dir);
    for (const auto& [width, height] : {std::pair{700, 450}, std::pair{820, 500}}) {
        SDL_SetWindowSize(window, width, height);
        pump_two_frames(app);
        const std::string name = std::to_string(width) + ".png";
        const uint64_t before = app.frames_presented;
        EXPECT_TRUE(take_picture(app, dir.path(), name));
        EXPECT_EQ(app.frames_presented - before, 1u);
        int w = 0, h = 0;
        std::vector<unsigned char> pixels;
        ASSERT_TRUE(test::decode_png(dir / name, w, h, pixels));
        int pw = 0, ph = 0;
        SDL_GetWindowSizeInPixels(window, &pw, &ph);
        EXPECT_EQ(w, pw);
        EXPECT_EQ(h, ph);
        EXPECT_EQ(w, width) << "the offscreen window has one pixel a point";
    }
    EXPECT_EQ(self_test_counters().checks, 2);
    EXPECT_EQ(self_test_counters().failures, 0);

    std::vector<std::pair<bool, std::string>> counted;
    const CheckCounter own = [&counted](bool holds, const std::string& text) {
        counted.emplace_back(holds, text);
        return holds;
    };
    EXPECT_TRUE(take_picture(app, dir.path(), "own.png", own));
    test::StderrCapture err;
    EXPECT_FALSE(take_picture(app, dir / "no-folder", "lost.png", own));
    err.finish();
    ASSERT_EQ(counted.size(), 2u);
    EXPECT_EQ(counted[0], (std::pair<bool, std::string>{true, "a picture of own.png"}));
    EXPECT_EQ(counted[1], (std::pair<bool, std::string>{false, "a picture of lost.png: no file " +
                                                                   (dir / "no-folder/lost.png")}));
    EXPECT_EQ(self_test_counters().checks, 2) << "counted where it was told, not in the run's counters";
}
