// Removing what an interrupted or finished update left behind, at the start
// after it.
#pragma once

#include <functional>
#include <string>

#include "update/update_plan.h"

namespace ferrolin {

// cleanup_previous_update of this installation as update_system sees it.
void cleanup_update_at_start();
// Removes the hidden new image an interrupted swap left beside the AppImage,
// the previous launcher a folder update moved aside, and the folder update's
// staging folder unless it holds files a failed roll-back did not put back.
// Says on standard error what it had to keep. The previous launcher may still
// be quitting: it is tried 20 times, with a 50 ms wait after each failed try,
// or a call of wait given how many tries failed so far.
void cleanup_previous_update(const UpdateSystem& system, const std::function<void(int failed_tries)>& wait = {});

// Removes a download that an update which did not finish left in the
// settings directory, once nothing has written to it for a minute (another
// launcher may still be downloading it) and no launcher holds its lock (one
// may be waiting to install it).
void remove_stale_downloads(const std::string& settings_dir);

}  // namespace ferrolin
