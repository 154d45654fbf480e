// Whether Steam runs, and the path a shortcut must start: Steam rewrites its
// shortcuts file when it exits, so the file is changed only while it is closed.
#pragma once

#include <string>

namespace ferrolin {

// A live process of this user whose name (as the kernel keeps it, at most 15
// bytes) is exactly this.
bool process_running(const std::string& name);
bool steam_running();
// The AppImage the launcher runs from, else its executable; empty when unknown.
std::string launcher_path();
// There is no registry in this build: always empty.
std::string read_registry_string(const std::string& key, const std::string& value);

}  // namespace ferrolin
