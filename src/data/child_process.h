#pragma once

#include <SDL3/SDL.h>

#include <string>
#include <vector>

namespace ferrolin {

// How one child is started. The game, curl, tar and a relaunch each want
// something else, so every caller says all of it here and nothing of one
// caller's set-up reaches another's child. The child always gets SDL's copy
// of the environment.
struct ChildSetup {
    std::vector<std::string> args;  // the program first, passed on unchanged
    std::string working_dir;        // empty: the launcher's current directory
    SDL_ProcessIO stdin_io = SDL_PROCESS_STDIO_NULL;
    SDL_ProcessIO stdout_io = SDL_PROCESS_STDIO_INHERITED;
    SDL_ProcessIO stderr_io = SDL_PROCESS_STDIO_INHERITED;
    bool stderr_to_stdout = false;  // overrides stderr_io
    bool background = false;        // not waited for; SDL reaps it
};

// The child, or null with SDL's error text describing why.
SDL_Process* start_child(const ChildSetup& setup);

enum class ChildWait { running, ended, failed };

// SDL answers false both for "still running" and for a failed wait; only the
// latter leaves an error behind. status is set only when the child ended.
ChildWait wait_child(SDL_Process* process, bool block, int* status);

// Runs args in cwd (empty: ours) with no input and waits for it to end,
// appending what it printed on either stream to output. Not started: false,
// output replaced by "cannot run PROGRAM: " and SDL's reason, status untouched.
bool run_capture(const std::vector<std::string>& args, const std::string& cwd, std::string& output, int& status);

// The file descriptor under one of a child's pipes, or -1.
int child_pipe_fd(SDL_IOStream* stream);

}  // namespace ferrolin
