#include "update/cleanup.h"

namespace ferrolin {

// This build installs no updates yet, so there is nothing to clean up.
void cleanup_update_at_start() {}

}  // namespace ferrolin
