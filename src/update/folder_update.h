// Updating a release folder in place from the release's zip: unpacked by tar
// into a staging folder, then moved in file by file after a journal of the
// moves is on the disk, so a failure, or a start after a kill, puts every
// moved file back.
#pragma once

#include <string>
#include <vector>

#include "update/apply.h"
#include "update/update_journal.h"

namespace ferrolin {

// Undoes what happened of the journal, from its last move to its first,
// trying every one after error stopped the update. Empty when everything was
// put back; else the sentence that says the install may be damaged and where
// the rest is.
std::string roll_back(const MoveJournal& journal, const std::string& error, const std::string& staging,
                      const std::string& old_launcher);
// A failure that left the install as it was: the message, and the staging folder gone.
ApplyResult fail_unchanged(ApplyResult& result, const std::string& staging, const std::string& message);

// The plan's release folder updated from download, which must be verified
// already; ends through finish_update when every file is in place.
ApplyResult apply_folder_update(const UpdatePlan& plan, const std::string& download,
                                const std::vector<std::string>& args, bool relaunch);

}  // namespace ferrolin
