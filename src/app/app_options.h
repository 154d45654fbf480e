// The start options, build constants and replaceable functions that main
// fills and the App copies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "steam/steam_hooks.h"
#include "update/release_check.h"
#include "update/update_plan.h"

namespace ferrolin {

struct AppOptions {
    std::string game;
    bool echo_game_output = true;
    bool check_updates = true;
    std::string release_repo = release_repository();
    std::string version = WQX_VERSION;
    std::function<void(const std::string&)> open_url;
    std::vector<std::string> launcher_args;
    // How the launcher is installed; empty means update_system.
    std::function<UpdateSystem()> update_system;
    bool update_now = false;
    SteamHooks steam;
};

void usage(const char* program);

enum class CommandLineResult { run, help, usage_error };

// Reads the options left to right into options and the two local texts; the
// first "--help"/"-h" or the first bad option ends the reading.
CommandLineResult parse_command_line(int argc, char** argv, AppOptions& options, std::string& config_dir,
                                     std::string& self_test_dir);

// What the environment adds once the options are read (the update-now answer).
void apply_start_environment(AppOptions& options);

}  // namespace ferrolin
