/*
 * Checks how the settings folder is chosen from a DirLookup, which holds the option, the
 * environment value, the launcher and current folders and a function for the per-user folder.
 * choose_settings_dir tries these in that order and returns the path, the number of the rule that
 * matched and an error text. The fixture uses real folders and counts calls of the per-user
 * function, which is to run only when the other rules fail. The last tests fill the lookup from
 * the process environment and create the per-user folder.
 */
#include "data/settings_dir.h"

#include <gtest/gtest.h>

#include "data/paths.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

// A lookup whose per-user function counts its calls.
struct Fixture {
    // Three separate folders, so the chosen path alone shows which rule won.
    TempDir launcher, current, user;
    int per_user_calls = 0;
    DirLookup lookup() {
        DirLookup l;
        l.launcher_dir = launcher.path();
        l.current_dir = current.path();
        // Captures the fixture, so a lookup must not be used after it is gone. The counter is
        // shared by all lookups made from it.
        l.per_user = [this] {
            ++per_user_calls;
            return user.path();
        };
        return l;
    }
};

TEST(SettingsDir, RulesInOrder) {
    Fixture f;
    test::write_text(f.launcher / "portable.txt", "");
    test::write_text(f.current / "settings.json", "{}");

    // The files made above satisfy rules 2 and 3 as well, so source 0 proves precedence. The
    // result loses its trailing slash, and the folder need not exist.
    DirLookup all = f.lookup();
    all.config_dir = f.current / "arg/";
    all.env_dir = "from-env";
    SettingsDir d = choose_settings_dir(all);
    EXPECT_EQ(d.path, f.current / "arg");
    EXPECT_EQ(d.source, 0);
    EXPECT_EQ(d.error, "");

    DirLookup env = f.lookup();
    // A relative value is joined to the current directory, not to the launcher's.
    env.env_dir = "from-env";
    d = choose_settings_dir(env);
    EXPECT_EQ(d.path, f.current / "from-env");
    EXPECT_EQ(d.source, 1);

    // portable.txt beats a settings.json in the current directory.
    d = choose_settings_dir(f.lookup());
    EXPECT_EQ(d.path, f.launcher.path());
    EXPECT_EQ(d.source, 2);

    // With both folders the same, rules 2 and 3 give one path, and the source alone tells them
    // apart.
    DirLookup same = f.lookup();
    same.current_dir = f.launcher.path();
    test::write_text(f.launcher / "settings.json", "{}");
    EXPECT_EQ(choose_settings_dir(same).source, 2);

    SDL_RemovePath((f.launcher / "portable.txt").c_str());
    d = choose_settings_dir(f.lookup());
    EXPECT_EQ(d.path, f.current.path());
    EXPECT_EQ(d.source, 3);

    SDL_RemovePath((f.current / "settings.json").c_str());
    // Five choices so far and no call: per_user_dir creates its folder, so asking early would
    // leave an unwanted one behind.
    EXPECT_EQ(f.per_user_calls, 0);
    d = choose_settings_dir(f.lookup());
    EXPECT_EQ(d.path, f.user.path());
    EXPECT_EQ(d.source, 4);
    EXPECT_EQ(d.error, "");
    EXPECT_EQ(f.per_user_calls, 1);
}

TEST(SettingsDir, FoldersOfTheFileNamesDoNotCount) {
    Fixture f;
    // A folder with the right name must not switch a rule on: both markers have to be files, so
    // the choice falls through to rule 4.
    ASSERT_TRUE(make_dirs(f.launcher / "portable.txt"));
    ASSERT_TRUE(make_dirs(f.current / "settings.json"));
    EXPECT_EQ(choose_settings_dir(f.lookup()).source, 4);
}

TEST(SettingsDir, AbsoluteAndRelativeOptions) {
    DirLookup l;
    l.current_dir = "/w";
    l.config_dir = "/etc/wqx//";
    EXPECT_EQ(choose_settings_dir(l).path, "/etc/wqx");
    l.current_dir = "";
    l.config_dir = "rel/";
    EXPECT_EQ(choose_settings_dir(l).path, "rel");
    // An empty option counts as not given, and the environment value takes over.
    l.config_dir = "";
    l.env_dir = "env-rel";
    EXPECT_EQ(choose_settings_dir(l).path, "env-rel");
}

TEST(SettingsDir, NoPerUserDirectory) {
    // Calling an empty std::function throws, so it has to be tested first. The source is 4 even on
    // failure: look at error, not at source, to detect it.
    DirLookup unset;
    SettingsDir d = choose_settings_dir(unset);
    EXPECT_EQ(d.path, "");
    EXPECT_EQ(d.source, 4);
    EXPECT_EQ(d.error.rfind("no per-user directory: ", 0), 0u) << d.error;

    DirLookup empty;
    empty.per_user = [] { return std::string(); };
    d = choose_settings_dir(empty);
    EXPECT_EQ(d.path, "");
    EXPECT_EQ(d.error.rfind("no per-user directory: ", 0), 0u) << d.error;
}

TEST(SettingsDir, SourceNames) {
    struct Case {
        int32_t source;
        const char* name;
    } cases[] = {
        {0, "--config-dir"},
        {1, "WQX_CONFIG_DIR"},
        {2, "portable mode (portable.txt beside the launcher)"},
        {3, "the current directory (it has a settings.json)"},
        {4, "the per-user directory"},
        {5, "the game's --config"},
        {6, "?"},
        {-1, "?"},
    };
    // Numbers outside the table, on either side, give "?" and no null pointer.
    for (const Case& c : cases) EXPECT_STREQ(settings_dir_source_name(c.source), c.name) << c.source;
}

TEST(SettingsDir, LookupFromSystem) {
    TempDir home;
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "WQX_CONFIG_DIR", "/from/env/", true);
    DirLookup l = dir_lookup_from_system("opt");
    // Unset before the checks, so a failing one cannot leave the variable to later tests.
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "WQX_CONFIG_DIR");
    EXPECT_EQ(l.config_dir, "opt");
    // The value is taken over as it is; the trailing slash goes later, in choose_settings_dir.
    EXPECT_EQ(l.env_dir, "/from/env/");  // unchanged
    EXPECT_FALSE(l.launcher_dir.empty());
    EXPECT_NE(l.launcher_dir.back(), '/');
    EXPECT_TRUE(is_dir(l.launcher_dir));
    EXPECT_TRUE(is_dir(l.current_dir));
    EXPECT_TRUE(static_cast<bool>(l.per_user));
    EXPECT_EQ(dir_lookup_from_system("").env_dir, "");
}

TEST(SettingsDir, PerUserDirIsMadeUnderTheDataHome) {
    TempDir data;
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME", data.path().c_str(), true);
    std::string dir = per_user_dir();
    SDL_UnsetEnvironmentVariable(SDL_GetEnvironment(), "XDG_DATA_HOME");
    // The path comes back without a trailing separator, and the call itself has made the folder.
    EXPECT_EQ(dir, data / "wqx");
    EXPECT_TRUE(is_dir(dir));
}

}  // namespace
}  // namespace ferrolin
