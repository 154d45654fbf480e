// The children the update checks start through the fake game's mode
// "update": the stand-in tar, a relaunched launcher and an installed one.
#pragma once

namespace ferrolin {

// The whole command line as the process got it; the result is its exit status.
int update_test_child_main(int argc, char** argv);

}  // namespace ferrolin
