// Putting a verified release package in place, and starting the new launcher.
#pragma once

#include <string>
#include <vector>

#include "update/update_plan.h"

namespace ferrolin {

struct ApplyResult {
    bool installed = false;   // the new version is in place
    bool relaunched = false;  // the new launcher runs; the caller should quit
    std::string message;      // one sentence the caller embeds in its own
};

// Verifies the download against digest again, then replaces the AppImage by
// one rename (kind 1) or updates the release folder (kind 2). args are the
// launcher's own arguments, given again to the relaunched launcher.
ApplyResult apply_update(const UpdatePlan& plan, const std::string& download, const std::string& digest,
                         const std::vector<std::string>& args, bool relaunch);

// Ends an installation whose new version is in place: removes the download
// and, when asked, starts plan.launcher in the background with args.
void finish_update(ApplyResult& result, const UpdatePlan& plan, const std::string& download,
                   const std::vector<std::string>& args, bool relaunch, const std::string& message);

}  // namespace ferrolin
