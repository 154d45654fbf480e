// The launcher's own executable standing in for the game in the self-test:
// each mode (WQX_LAUNCHER_FAKE_GAME) is one kind of game build or one way a
// run ends.
#pragma once

namespace ferrolin {

// The process's exit status; "abort" and "crash" end by SIGABRT instead.
int fake_game_main(const char* mode, int argc, char** argv);

}  // namespace ferrolin
