#pragma once

namespace ferrolin {

// Removes what an earlier update left behind.
void cleanup_update_at_start();

}  // namespace ferrolin
