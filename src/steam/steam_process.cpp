/*
 * Answers two questions about the running system: whether a live process of this user has a given
 * name, and which path starts the launcher. The first is a walk over /proc in which a ProcessWalk
 * carries the wanted name into the callback and the answer out.
 */
#include "steam/steam_process.h"

#include <SDL3/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "data/paths.h"

namespace ferrolin {

namespace {

struct ProcessWalk {
    std::string wanted;
    bool found = false;
};

SDL_EnumerationResult SDLCALL match_process_entry(void* userdata, const char* dirname, const char* fname) {
    auto* walk = static_cast<ProcessWalk*>(userdata);
    // Processes are the entries of /proc named by a number.
    if (fname[0] < '0' || fname[0] > '9') return SDL_ENUM_CONTINUE;
    const std::string dir = path_join(dirname, fname);
    char line[64] = {};
    if (FILE* f = std::fopen(path_join(dir, "comm").c_str(), "r")) {
        if (!std::fgets(line, sizeof line, f)) line[0] = 0;
        std::fclose(f);
    }
    if (char* nl = std::strchr(line, '\n')) *nl = 0;
    if (walk->wanted != line) return SDL_ENUM_CONTINUE;
    // Another user's Steam (a second seat) or a zombie will not rewrite our
    // shortcuts: only a live process of our own real uid counts.
    FILE* status = std::fopen(path_join(dir, "status").c_str(), "r");
    // The process may have exited since its name was read; it then counts as not running.
    if (!status) return SDL_ENUM_CONTINUE;
    bool ours = false, alive = false;
    char row[256], state;
    unsigned long uid;
    while (std::fgets(row, sizeof row, status)) {
        // The row lists several uids, the real one first, and the format reads just that one.
        if (std::sscanf(row, "Uid: %lu", &uid) == 1) ours = uid == getuid();
        if (std::sscanf(row, "State: %c", &state) == 1) alive = state != 'Z' && state != 'X';
    }
    std::fclose(status);
    walk->found = ours && alive;
    // SUCCESS ends the walk at the first match; CONTINUE goes on to the next entry.
    return walk->found ? SDL_ENUM_SUCCESS : SDL_ENUM_CONTINUE;
}

}  // namespace

bool process_running(const std::string& name) {
    // The kernel keeps at most 15 bytes of a process's name.
    ProcessWalk walk{name.substr(0, 15)};
    SDL_EnumerateDirectory("/proc", match_process_entry, &walk);
    return walk.found;
}

bool steam_running() { return process_running("steam"); }

std::string launcher_path() {
    const char* appimage = SDL_getenv("APPIMAGE");
    // An APPIMAGE that is set but empty counts as unset.
    if (appimage && *appimage) return appimage;
    return own_executable_path();
}

std::string read_registry_string(const std::string&, const std::string&) { return {}; }

}  // namespace ferrolin
