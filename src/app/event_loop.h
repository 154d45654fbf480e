// The launcher's event loop: events when they come, four more frames after
// input or while the game's output keeps coming, and otherwise one frame per
// wait.
#pragma once

#include <cstdint>

#include "app/app.h"

namespace ferrolin {

class EventLoop {
public:
    // One pass: every queued event (waiting for one when the budget is spent),
    // then one frame. Returns whether an event came.
    bool pass(App& app);

    int frame_budget = 0;
    // How long the last pass could wait for an event, in milliseconds; 0
    // when it only looked.
    uint32_t last_wait_ms = 0;
};

// Runs until the App asks to quit.
void run_event_loop(App& app);

}  // namespace ferrolin
