// The choice, once at start, of the folder that holds settings.json, the logs,
// the data mods and the update's working files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ferrolin {

// What the choice is made from; the self-test fills one of its own.
struct DirLookup {
    std::string config_dir;    // "--config-dir", unchanged
    std::string env_dir;       // WQX_CONFIG_DIR, unchanged
    std::string launcher_dir;  // the executable's folder, no trailing separator
    std::string current_dir;   // the working directory, no trailing separator
    std::function<std::string()> per_user;  // called only when its rule is reached
};

struct SettingsDir {
    std::string path;        // empty only when no directory could be had
    int32_t source = 0;      // the rule that chose it
    std::string error;       // the reason when path is empty
};

DirLookup dir_lookup_from_system(const std::string& config_dir);
std::string per_user_dir();
SettingsDir choose_settings_dir(const DirLookup& lookup);
const char* settings_dir_source_name(int32_t source);

}  // namespace ferrolin
