// The order of the rules that choose the settings directory, one fact added
// at a time, each from a folder of the area's own.
#include <string>

#include "data/paths.h"
#include "data/settings_dir.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// Grows one DirLookup a fact at a time and asks choose_settings_dir again after each step, so
// every new fact has to beat the ones already in place. The source numbers therefore run down from
// 4 to 0, and the steps cannot be reordered. A result counts only if its source, path and empty
// error all agree.
bool chose(const SettingsDir& found, int32_t source, const std::string& path) {
    return found.source == source && found.path == path && found.error.empty();
}

}  // namespace

void test_lookup(const std::string& dir) {
    const std::string exe = path_join(dir, "exe");
    const std::string cwd = path_join(dir, "cwd");
    const std::string user = path_join(dir, "user");
    for (const std::string& folder : {exe, cwd}) {
        std::string error;
        check(make_dirs(folder, &error), error);
    }

    // Reaches 1 at the first lookup and has to stay there, although the callback remains set for
    // the later ones.
    int per_user_calls = 0;
    DirLookup lookup;
    lookup.launcher_dir = exe;
    lookup.current_dir = cwd;
    lookup.per_user = [&per_user_calls, user] {
        ++per_user_calls;
        make_dirs(user);
        return user;
    };

    SettingsDir found = choose_settings_dir(lookup);
    check(chose(found, 4, user) && per_user_calls == 1, "lookup: the per-user directory last");

    write_fixture_file(path_join(cwd, "settings.json"), "{}");
    found = choose_settings_dir(lookup);
    check(chose(found, 3, cwd), "lookup: a settings.json in the current directory");

    write_fixture_file(path_join(exe, "portable.txt"), "");
    found = choose_settings_dir(lookup);
    check(chose(found, 2, exe), "lookup: portable.txt beside the executable");

    // A relative value is resolved against current_dir: "from-env" gives cwd/from-env.
    lookup.env_dir = "from-env";
    found = choose_settings_dir(lookup);
    check(chose(found, 1, path_join(cwd, "from-env")), "lookup: the environment");

    // The slash added here must be gone from the path found.
    lookup.config_dir = path_join(dir, "arg") + "/";
    found = choose_settings_dir(lookup);
    check(chose(found, 0, path_join(dir, "arg")), "lookup: --config-dir first");

    check(per_user_calls == 1, "lookup: the per-user directory is only made when it is chosen");
}

}  // namespace ferrolin
