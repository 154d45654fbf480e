// Updating a release folder in place from the release's zip: unpacked by tar
// into a staging folder, then moved in file by file with a journal, so any
// failure puts every moved file back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "update/apply.h"

namespace ferrolin {

// Moves made so far, each (source, destination). An empty destination
// records a folder the update created at the source path.
using MoveJournal = std::vector<std::pair<std::string, std::string>>;

// Renames source to destination and records it; on failure error says why.
bool journaled_move(std::string& error, MoveJournal& journal, const std::string& source,
                    const std::string& destination);
// Undoes the journal from its last move to its first, trying every one after
// error stopped the update. Empty when everything was put back; else the
// sentence that says the install may be damaged and where the rest is.
std::string roll_back(const MoveJournal& journal, const std::string& error, const std::string& staging,
                      const std::string& old_launcher);
// A failure that left the install as it was: the message, and the staging folder gone.
ApplyResult fail_unchanged(ApplyResult& result, const std::string& staging, const std::string& message);

// The plan's release folder updated from download, which must be verified
// already; ends through finish_update when every file is in place.
ApplyResult apply_folder_update(const UpdatePlan& plan, const std::string& download,
                                const std::vector<std::string>& args, bool relaunch);

}  // namespace ferrolin
