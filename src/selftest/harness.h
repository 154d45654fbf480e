// What every self-test area shares: the run's counters and the way a check is
// counted and reported, frame pumps and key pushes for the real window, waits,
// and the small file helpers that make fixtures and read results back.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ferrolin {

class App;

struct SelfTestCounters {
    int32_t checks = 0;    // checks made so far
    int32_t failures = 0;  // of those, the ones that failed
};

// The one pair of counters of the run: the driver's summary and every check,
// also those made by helpers that are handed no counters, count here.
SelfTestCounters& self_test_counters();

// The pair of counters an area was handed for the whole run; a null pointer
// stands for the run's own counter.
struct CounterPointers {
    int32_t* checks = nullptr;
    int32_t* failures = nullptr;

    int32_t& checks_made() const { return checks ? *checks : self_test_counters().checks; }
    int32_t& checks_failed() const { return failures ? *failures : self_test_counters().failures; }

    // Counts a failure and prints "self-test: FAILED: AREA: TEXT"; the check
    // itself was counted where it was made.
    void failed(const char* area, const std::string& text) const;
    // One check: counted, and reported with its area and text when it does not hold.
    bool check(bool holds, const char* area, const std::string& text) const;
};

// Counts a failure and prints "self-test: FAILED: TEXT"; the check itself
// was counted where it was made.
void check_failed(const std::string& text);
// One check: counted, and reported with its text when it does not hold.
bool check(bool holds, const std::string& text);

// Every queued event to the App, then frames without a picture.
void drain_events(App& app);
void pump_one_frame(App& app);
void pump_two_frames(App& app);
void pump_three_frames(App& app);
// At most rounds tries: stop once done holds, else one pumped frame and a
// pause of delay_ms. Never fails by itself: the check after it does.
void pump_until(App& app, int rounds, uint32_t delay_ms, const std::function<bool()>& done);

// How a check is counted and reported: check above, or an area's own.
using CheckCounter = std::function<bool(bool holds, const std::string& text)>;

// What is wrong with the file at path as a picture of the App's window: not
// there, no PNG, or a size other than the renderer's output in pixels; the
// empty text when it is one.
std::string window_picture_fault(const App& app, const std::string& path);
// One counted check, "a picture of WHAT", that the file at path is a picture
// of the App's window; a failure adds what is wrong.
bool check_window_picture(const App& app, const std::string& path, const std::string& what,
                          const CheckCounter& counted = check);
// A frame saved as folder/name, then check_window_picture of it by its name.
bool take_picture(App& app, const std::string& folder, const std::string& name,
                  const CheckCounter& counted = check);

// The pointer moved over the page, then eight wheel steps down, two frames
// each, then take_picture of folder/name.
void scroll_down_and_shoot(SDL_Window* window, App& app, const std::string& folder, const char* name,
                           const CheckCounter& counted = check);
// The pointer moved over the page and two frames, then four wheel steps down,
// two frames each: the lower part of a long page in view, no picture.
void scroll_down(SDL_Window* window, App& app);

// Whether the text holds the part anywhere.
bool contains(const std::string& text, const std::string& part);

// A synthetic key press or release for the window, pushed on SDL's queue; the
// push is a counted check.
void push_key_down(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod);
void push_key_up(SDL_Window* window, SDL_Scancode scancode, SDL_Keymod mod);
// A key without modifiers pressed as a player does: down, one frame, up, three
// frames for what it set off; both pushes are counted checks.
void press_key(SDL_Window* window, App& app, SDL_Scancode scancode);

// A virtual pad of 6 axes and 15 buttons seen as a gamepad; 0 with SDL's
// error when it cannot be attached. Not a check: the caller makes one.
SDL_JoystickID attach_virtual_gamepad(const char* name);

// The executable every fake child runs: "wqx-launcher" in the running
// executable's folder.
std::string launcher_exe_path();

// The root with everything below it: links are removed as links, read-only
// folders made writable first. Failures are ignored, so one stuck entry does
// not stop the others.
void delete_tree(const std::string& root);

// Exactly the text's bytes at the path (no folder made); a counted check.
bool write_fixture_file(const std::string& path, const std::string& text);
// dir/id/mod.json, its folder made first.
bool write_mod_manifest(const std::string& dir, const std::string& id, const std::string& text);
// The whole file, or the empty text when it cannot be read.
std::string read_text_file(const std::string& path);

}  // namespace ferrolin
