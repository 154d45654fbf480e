// A first run in the real window: every page in turn by keyboard and by a
// virtual gamepad, a picture of each, the close request, and nothing written.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// Ctrl+PageDown or Ctrl+PageUp (or the key alone), one frame while it is held.
void press_page_key(App& app, SDL_Scancode scancode, SDL_Keymod mod) {
    push_key_down(app.window, scancode, mod);
    pump_one_frame(app);
    push_key_up(app.window, scancode, mod);
    pump_two_frames(app);
}

// The button is held for two pumped frames and then left up for two more, so the app gets to see
// both the press and the release, and the next press starts from a released button.
void press_pad_button(App& app, SDL_Joystick* pad, SDL_GamepadButton button) {
    SDL_SetJoystickVirtualButton(pad, button, true);
    pump_two_frames(app);
    SDL_SetJoystickVirtualButton(pad, button, false);
    pump_two_frames(app);
}

// R1 and then L1 should cancel out, which leaves the page as it was found for the checks that
// follow.
void test_gamepad_pages(App& app) {
    const SDL_JoystickID id = attach_virtual_gamepad("ferrolin launcher self-test");
    SDL_Joystick* pad = id ? SDL_OpenJoystick(id) : nullptr;
    if (!check(pad != nullptr, std::string("a virtual gamepad: ") + SDL_GetError())) {
        // The pad can be attached and still fail to open; the device must then be detached here,
        // because the normal clean-up below is not reached.
        if (id) SDL_DetachVirtualJoystick(id);
        return;
    }
    // The app needs a few frames to take in the newly attached device before the first button
    // press.
    for (int i = 0; i < 4; ++i) pump_one_frame(app);
    const int32_t before = app.page;
    press_pad_button(app, pad, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
    check(app.page == (before + 1) % 8, "the gamepad's R1 goes to the next screen");
    press_pad_button(app, pad, SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
    check(app.page == before, "the gamepad's L1 goes back");
    SDL_CloseJoystick(pad);
    SDL_DetachVirtualJoystick(id);
    pump_two_frames(app);
}

}  // namespace

void test_first_run_window(SDL_Window* window, SDL_Renderer* renderer, const std::string& ui_dir,
                           const std::string& screens) {
    std::fprintf(stderr, "self-test: video driver %s, renderer %s\n", SDL_GetCurrentVideoDriver(),
                 SDL_GetRendererName(renderer));
    make_dirs(screens);

    App app(window, renderer, SettingsDir{ui_dir, 0, ""}, AppOptions{});
    check(app.page == Disc, "a first run starts on the disc screen");
    pump_three_frames(app);
    const int32_t start = app.page;

    // Each pass checks the page first and presses Ctrl+PageDown last, so the eighth press is
    // judged only after the loop. From page 3 the passes see 3 to 7, then 0, 1 and 2, and the last
    // press must lead back to 3.
    for (int32_t i = start; i < start + 8; ++i) {
        const int32_t page = i % 8;
        check(app.page == page, std::string("Ctrl+PageDown reaches ") + page_name(page));
        pump_two_frames(app);
        const std::string picture =
            path_join(screens, std::to_string(page) + "-" + page_name(page) + ".png");
        app.frame(picture);
        check_window_picture(app, picture, page_name(page));
        push_key_down(window, SDL_SCANCODE_PAGEDOWN, SDL_KMOD_LCTRL);
        drain_events(app);
        app.frame();
        push_key_up(window, SDL_SCANCODE_PAGEDOWN, SDL_KMOD_LCTRL);
        pump_two_frames(app);
    }
    check(app.page == start, "Ctrl+PageDown wraps around");

    press_page_key(app, SDL_SCANCODE_PAGEUP, SDL_KMOD_LCTRL);
    // Adding 7 modulo 8 is one step back without a negative number: page 0 gives 7, while (0 - 1)
    // % 8 would be -1 in C++.
    check(app.page == (start + 7) % 8, "Ctrl+PageUp goes back");

    const int32_t kept = app.page;
    press_page_key(app, SDL_SCANCODE_PAGEDOWN, SDL_KMOD_NONE);
    check(app.page == kept, "PageDown alone keeps the screen");

    test_gamepad_pages(app);

    SDL_Event close;
    SDL_zero(close);
    close.window.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    close.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&close);
    pump_one_frame(app);
    check(app.quit, "closing the window quits");

    app.shutdown();
    // Looked at after shutdown, so a save made while closing would be caught here too.
    check(!is_file(path_join(ui_dir, "settings.json")), "an unchanged first run writes no file");
    const std::string status = app.status_text();
    check(status.empty(), "no error in the status bar: " + status);
}

}  // namespace ferrolin
