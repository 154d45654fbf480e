/*
 * Counts and reports the self-test's checks, drives the App with made-up input, and writes and
 * reads the files the areas work with. Input helpers only put events on SDL's queue; the App sees
 * them when a pump drains the queue and then draws a frame, so a push without a pump has no
 * effect. For pictures the App saves a frame to a file, which is read back and its PNG header
 * compared with the renderer's output size. Failures go to stderr and into the counters without
 * stopping the run, so callers use the returned bool to decide whether to go on.
 */
#include "selftest/harness.h"

#include <cstdio>

#include "app/app.h"
#include "data/paths.h"
#include "update/tree.h"

namespace ferrolin {

SelfTestCounters& self_test_counters() {
    // Made at the first call with both counts at zero and kept until the program ends. The counts
    // are plain integers without a lock, so checks belong on one thread.
    static SelfTestCounters counters;
    return counters;
}

void check_failed(const std::string& text) {
    ++self_test_counters().failures;
    std::fprintf(stderr, "self-test: FAILED: %s\n", text.c_str());
}

void CounterPointers::failed(const char* area, const std::string& text) const {
    ++checks_failed();
    std::fprintf(stderr, "self-test: FAILED: %s: %s\n", area, text.c_str());
}

bool CounterPointers::check(bool holds, const char* area, const std::string& text) const {
    // Each pointer falls back on its own, so a pair with just one of them set counts partly in the
    // area's counter and partly in the run's.
    ++checks_made();
    if (!holds) failed(area, text);
    return holds;
}

// An empty part is found at position 0, so it counts as held by any text.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool check(bool holds, const std::string& text) {
    ++self_test_counters().checks;
    if (!holds) check_failed(text);
    return holds;
}

void drain_events(App& app) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) app.handle_event(event);
}

void pump_one_frame(App& app) {
    drain_events(app);
    app.frame();
}

void pump_two_frames(App& app) {
    // Each round drains the queue again, so events that the first frame sets off reach the App
    // before the second.
    for (int i = 0; i < 2; ++i) pump_one_frame(app);
}

void pump_three_frames(App& app) {
    for (int i = 0; i < 3; ++i) pump_one_frame(app);
}

void pump_until(App& app, int rounds, uint32_t delay_ms, const std::function<bool()>& done) {
    for (int i = 0; i < rounds; ++i) {
        // Asked before each frame, so a condition that holds already costs no frame and no pause.
        // It is not asked again after the last round; the caller's own check has to do that.
        if (done()) return;
        pump_one_frame(app);
        SDL_Delay(delay_ms);
    }
}

namespace {

// The wheel scrolls whatever lies under the pointer, and the walkthrough
// before may have left it anywhere (or nowhere): the pointer goes over the
// page first, then each step of amount is one wheel event and two frames.
void scroll_page(SDL_Window* window, App& app, int steps, bool frames_after_motion) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    // In a window of 1000 by 600 the pointer goes to 600, 300.
    const float x = static_cast<float>(width) * 0.6f;
    const float y = static_cast<float>(height) * 0.5f;
    SDL_Event motion;
    // Fields that are not set below must be zero and not whatever was on the stack.
    SDL_zero(motion);
    motion.motion.type = SDL_EVENT_MOUSE_MOTION;
    motion.motion.windowID = SDL_GetWindowID(window);
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_PushEvent(&motion);
    // Without these frames the motion and the first wheel event are drained in one pump, still in
    // the order they were pushed.
    if (frames_after_motion) pump_two_frames(app);
    for (int i = 0; i < steps; ++i) {
        SDL_Event wheel;
        SDL_zero(wheel);
        wheel.wheel.type = SDL_EVENT_MOUSE_WHEEL;
        wheel.wheel.windowID = SDL_GetWindowID(window);
        // A negative y scrolls towards the user, which moves the page down.
        wheel.wheel.y = -10.0f;
        wheel.wheel.mouse_x = x;
        wheel.wheel.mouse_y = y;
        SDL_PushEvent(&wheel);
        pump_two_frames(app);
    }
}

// A PNG begins with its signature and then the IHDR chunk: its length (13),
// its name, and the width and height as big-endian 32-bit numbers.
constexpr char kPngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
// The zero bytes inside the literal would end a strlen early, so the size comes from the array,
// less its closing zero: 8 bytes of signature, 4 of length and 4 of name make 16.
constexpr size_t kPngStartSize = sizeof kPngStart - 1;

uint32_t big_endian_at(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed. The
    // bytes 00 00 05 00 give 5 * 256 = 1280. The caller makes sure that four bytes follow at.
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

}  // namespace

std::string window_picture_fault(const App& app, const std::string& path) {
    if (!is_file(path)) return "no file " + path;
    const std::string bytes = read_text_file(path);
    // The size is tested first: 16 bytes of start and two numbers of 4 need 24 bytes, and the
    // reads below rely on that.
    if (bytes.size() < kPngStartSize + 8 || bytes.compare(0, kPngStartSize, kPngStart, kPngStartSize) != 0)
        return "no PNG with its header first (" + std::to_string(bytes.size()) + " bytes)";
    // The picture is read back from the renderer, so that is the size it has.
    int width = 0;
    int height = 0;
    if (!SDL_GetRenderOutputSize(app.renderer, &width, &height))
        return std::string("the window's size: ") + SDL_GetError();
    const std::string size = std::to_string(big_endian_at(bytes, kPngStartSize)) + " x " +
                             std::to_string(big_endian_at(bytes, kPngStartSize + 4));
    const std::string window = std::to_string(width) + " x " + std::to_string(height);
    return size == window ? std::string() : size + " pixels, the window " + window;
}

bool check_window_picture(const App& app, const std::string& path, const std::string& what,
                          const CheckCounter& counted) {
    const std::string fault = window_picture_fault(app, path);
    return counted(fault.empty(), "a picture of " + what + (fault.empty() ? "" : ": " + fault));
}

bool take_picture(App& app, const std::string& folder, const std::string& name, const CheckCounter& counted) {
    const std::string path = path_join(folder, name);
    // No events are drained here, so whatever the picture has to show must have been pumped
    // before.
    app.frame(path);
    return check_window_picture(app, path, name, counted);
}

void scroll_down_and_shoot(SDL_Window* window, App& app, const std::string& folder, const char* name,
                           const CheckCounter& counted) {
    scroll_page(window, app, 8, false);
    take_picture(app, folder, name, counted);
}

void scroll_down(SDL_Window* window, App& app) { scroll_page(window, app, 4, true); }

namespace {

void push_key(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod, bool down) {
    SDL_Event event;
    SDL_zero(event);
    event.key.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.scancode = scancode;
    // The key code is looked up without modifiers, which travel in mod alone: Shift with the A key
    // gives the code for a small a.
    event.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
    event.key.mod = mod;
    event.key.down = down;
    // check_failed adds to the failures only, so the check itself is counted here.
    ++self_test_counters().checks;
    if (!SDL_PushEvent(&event)) check_failed(std::string("SDL_PushEvent: ") + SDL_GetError());
}

}  // namespace

void push_key_down(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod) {
    push_key(window, scancode, mod, true);
}

void push_key_up(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod) {
    push_key(window, scancode, mod, false);
}

void press_key(SDL_Window* window, App& app, SDL_Scancode scancode) {
    push_key_down(window, scancode, SDL_KMOD_NONE);
    // Without a frame between them, press and release would be handled in the same drain and no
    // frame would be drawn with the key down.
    pump_one_frame(app);
    push_key_up(window, scancode, SDL_KMOD_NONE);
    pump_three_frames(app);
}

SDL_JoystickID attach_virtual_gamepad(const char* name) {
    SDL_VirtualJoystickDesc desc;
    // Clears the description and sets its version, so it must come before the fields are filled.
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = name;
    return SDL_AttachVirtualJoystick(&desc);
}

std::string launcher_exe_path() {
    // A null base path becomes empty text, because a std::string cannot be made from a null
    // pointer.
    const char* base = SDL_GetBasePath();
    return path_join(base ? base : "", "wqx-launcher");
}

// A link in the tree goes as the link: what it names is not ours to delete.
void delete_tree(const std::string& root) { remove_tree(root, true); }

bool write_fixture_file(const std::string& path, const std::string& text) {
    ++self_test_counters().checks;
    // An existing file is replaced, which lets an area write the same fixture again. The size is
    // passed along, so zero bytes in the text are written too.
    if (SDL_SaveFile(path.c_str(), text.data(), text.size())) return true;
    check_failed("write " + path + ": " + SDL_GetError());
    return false;
}

bool write_mod_manifest(const std::string& dir, const std::string& id, const std::string& text) {
    // A folder that cannot be made is not reported here; the write after it then fails and counts.
    make_dirs(path_join(dir, id));
    return write_fixture_file(path_join(path_join(dir, id), "mod.json"), text);
}

std::string read_text_file(const std::string& path) {
    std::string text;
    read_file(path, text);
    return text;
}

}  // namespace ferrolin
