// A window walkthrough run as the self-test runs it, on a real offscreen
// window of its own: the run's counters from zero, the stand-in curl answering
// the release check "offline" (the walkthrough may change that), standard
// error captured.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>

#include "app/stderr_capture.h"
#include "app/window.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "test_util.h"

namespace ferrolin::test {

struct WalkthroughRun {
    SelfTestCounters counters;
    std::string said;
    // The variables asked for, in SDL's environment as the walkthrough left them.
    std::map<std::string, std::optional<std::string>> left;
};

inline WalkthroughRun run_walkthrough(const std::function<void(SDL_Window*)>& walk,
                                      std::initializer_list<const char*> watched = {}) {
    WalkthroughRun run;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    if (!create_window(window, renderer, error)) {
        ADD_FAILURE() << error;
        return run;
    }
    CountersFromZero counters;
    SdlEnv curl("WQX_LAUNCHER_FAKE_CURL", launcher_exe_path());
    SdlEnv reply("WQX_SELFTEST_CURL_REPLY", "offline");
    StderrCapture err;
    walk(window);
    run.said = err.finish();
    run.counters = self_test_counters();
    for (const char* name : watched) run.left[name] = sdl_variable(name);
    destroy_window(window, renderer);
    return run;
}

}  // namespace ferrolin::test
