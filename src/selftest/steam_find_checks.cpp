// Steam's folders and accounts in a made-up home: Linux's four places, one
// install per real folder, accounts in id order with their names, and Windows.
#include <unistd.h>

#include <string>
#include <vector>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/steam_fixtures.h"
#include "selftest/steam_tools.h"
#include "steam/shortcuts.h"
#include "steam/steam_folders.h"

namespace ferrolin {

// Builds a made-up home under dir, then runs the lookup and the search over it. dir must be fresh:
// symlink() fails when the link is already there, so a second run over the same folder fails its
// check.
void test_steam_find(const std::string& dir) {
    const std::string home = path_join(dir, "home");
    const std::string steam = path_join(home, ".local/share/Steam");
    const std::string userdata = path_join(steam, "userdata");
    std::string error;

    // Each step only when the one before it worked: a half-made home fails here, not later.
    bool ok = write_text_file(path_join(steam, "config/loginusers.vdf"), steam_accounts_fixture()) &&
              write_text_file(shortcuts_vdf_path(steam, "39734383"), shortcuts_fixture()) &&
              make_dirs(path_join(userdata, "39734494/config"), &error) &&
              make_dirs(path_join(userdata, "12345"), &error) && make_dirs(path_join(userdata, "0"), &error) &&
              make_dirs(path_join(userdata, "anonymous"), &error);
    // Only make_dirs fills error; when write_text_file is what failed, the text ends at the colon.
    steam_check(ok, "the fixture Steam folder: " + error);

    // The Flatpak folder has an account but no loginusers.vdf, and xdg/Steam has a config folder
    // but no userdata. Only the first is expected among the installs below.
    ok = make_dirs(path_join(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam/userdata/777"), &error) &&
         make_dirs(path_join(dir, "xdg/Steam/config"), &error);
    steam_check(ok, "the fixture Flatpak folder: " + error);

    // A relative link target is resolved from the folder holding the link, so ".." is the home and
    // the link leads to home/.local/share/Steam.
    ok = make_dirs(path_join(home, ".steam"), &error) &&
         symlink("../.local/share/Steam", path_join(home, ".steam/steam").c_str()) == 0;
    steam_check(ok, "~/.steam/steam a link to ~/.local/share/Steam");

    const SteamLookup lookup = steam_lookup(home, path_join(dir, "xdg"));
    ok = lookup.candidates.size() == 4;
    // A candidate outside dir would let a Steam installed on this machine change the results.
    for (const SteamCandidate& candidate : lookup.candidates) ok = ok && candidate.path.starts_with(dir);
    steam_check(ok, "Linux's four places, all in the fixture home");

    const std::vector<SteamInstall> installs = find_steam_installs(lookup);
    // The size is tested first, so the indexing after it is never out of range.
    ok = installs.size() == 2 && installs[0].dir == steam && installs[0].label == "~/.local/share/Steam" &&
         installs[1].label == "Flatpak";
    steam_check(ok, "two Steam folders: ~/.local/share/Steam (its link ~/.steam/steam once) and Flatpak's");

    if (installs.size() == 2) {
        const std::vector<SteamAccount>& accounts = installs[0].accounts;
        // userdata also holds "0" and "anonymous", which must not be listed, and neither must
        // 39734605, which loginusers.vdf names without a userdata folder. "12345" is in userdata
        // only, hence its empty name.
        ok = accounts.size() == 3 && accounts[0].id == "12345" && accounts[0].name.empty() &&
             accounts[1].id == "39734383" && accounts[1].name == "First Player" && !accounts[1].most_recent &&
             accounts[2].id == "39734494" && accounts[2].most_recent;
        steam_check(ok, "the accounts in id order, named from loginusers.vdf, the most recent marked");
        steam_check(most_recent_account(installs[0]) == 2, "the most recent account is offered first");
        const std::vector<SteamAccount>& flatpak = installs[1].accounts;
        // With no account marked most recent, index 0 is the answer.
        ok = flatpak.size() == 1 && flatpak[0].name.empty() && most_recent_account(installs[1]) == 0;
        steam_check(ok, "no loginusers.vdf: the account unnamed, the first offered");
    }

    steam_check(find_steam_installs(steam_lookup("", "")).empty(), "no home: nothing to look in");

    // Both arguments lead to one real folder: the first names it directly, the second is the
    // parent of its "Steam". One install must remain, under the first candidate's label.
    const SteamLookup windows = steam_lookup_windows(steam, path_join(home, ".local/share"));
    ok = windows.candidates.size() == 2;
    if (ok) {
        const std::vector<SteamInstall> found = find_steam_installs(windows);
        ok = found.size() == 1 && found[0].label == "the registry";
    }
    steam_check(ok, "Windows: the registry's folder, Program Files' the same one");
    ok = find_steam_installs(steam_lookup_windows("", path_join(dir, "nowhere"))).empty();
    steam_check(ok, "Windows: nothing found");
}

}  // namespace ferrolin
