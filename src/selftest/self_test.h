// The "--self-test DIR" mode: every area's checks in a fixed order against
// fake children, the real window driven by injected events, one summary.
#pragma once

#include <string>

namespace ferrolin {

// True when every check passed; false when one failed or the work folder
// DIR/launcher-self-test cannot be made.
bool run_self_test(const std::string& dir);

// DIR/launcher-self-test, DIR made absolute against the current directory.
std::string self_test_work_dir(const std::string& dir);
// WQX_SELFTEST_VIDEO_DRIVER, when set and not empty, chooses the window's
// video driver, over an SDL_VIDEO_DRIVER in the environment too.
void choose_self_test_video_driver();

}  // namespace ferrolin
