/*
 * Finds Steam folders and their accounts in three steps: a lookup lists candidate paths,
 * find_steam_installs keeps those with a userdata folder, and steam_accounts reads the account
 * folders of each. The folder names decide which accounts exist; loginusers.vdf only adds names
 * and the most recent mark, so a missing or broken one still leaves accounts listed by number.
 */
#include "steam/steam_folders.h"

#include <SDL3/SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>

#include "data/paths.h"
#include "steam/vdf.h"
#include "steam/vdf_text.h"

namespace ferrolin {

namespace {

// loginusers.vdf keys an account by its 64-bit Steam id; the folder under
// userdata holds the low 32-bit account number.
constexpr unsigned long long kSteamIdBase = 76561197960265728ULL;

// Far above any real file (a few hundred bytes per account): a larger one
// would only hold the window while it is parsed.
constexpr uint64_t kLoginUsersMost = uint64_t(1) << 20;

SDL_EnumerationResult SDLCALL account_dir_entry(void* userdata, const char*, const char* fname) {
    // Other folders are passed over without stopping the enumeration.
    if (is_steam_account_id(fname)) static_cast<std::vector<std::string>*>(userdata)->push_back(fname);
    return SDL_ENUM_CONTINUE;
}

}  // namespace

bool is_steam_account_id(const std::string& id) {
    // Ten digits is the length of the largest 32-bit number, 4294967295. The limit also keeps
    // strtoull in steam_accounts within range.
    if (id.empty() || id.size() > 10 || id == "0") return false;
    for (char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

SteamLookup steam_lookup(const std::string& home, const std::string& xdg_data_home) {
    SteamLookup lookup;
    if (home.empty()) return lookup;
    if (!xdg_data_home.empty())
        lookup.candidates.push_back({path_join(xdg_data_home, "Steam"), "$XDG_DATA_HOME/Steam"});
    // Order matters: ~/.steam/steam is often a link to this folder, and find_steam_installs keeps
    // the path and label that come first.
    lookup.candidates.push_back({path_join(home, ".local/share/Steam"), "~/.local/share/Steam"});
    lookup.candidates.push_back({path_join(home, ".steam/steam"), "~/.steam/steam"});
    lookup.candidates.push_back({path_join(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"), "Flatpak"});
    return lookup;
}

SteamLookup steam_lookup_from_system() {
    const char* home = SDL_getenv("HOME");
    const char* xdg = SDL_getenv("XDG_DATA_HOME");
    // A std::string must not be built from a null pointer, so an unset variable becomes an empty
    // string.
    return steam_lookup(home ? home : "", xdg ? xdg : "");
}

SteamLookup steam_lookup_windows(const std::string& registry_path, const std::string& program_files_x86) {
    SteamLookup lookup;
    if (!registry_path.empty()) lookup.candidates.push_back({registry_path, "the registry"});
    if (!program_files_x86.empty())
        lookup.candidates.push_back({path_join(program_files_x86, "Steam"), "Program Files (x86)"});
    return lookup;
}

std::vector<SteamInstall> find_steam_installs(const SteamLookup& lookup) {
    std::vector<SteamInstall> installs;
    std::vector<std::string> seen;
    for (const SteamCandidate& candidate : lookup.candidates) {
        if (!is_dir(path_join(candidate.path, "userdata"))) continue;
        // Compared by resolved path, so two links to one folder give one install, while the
        // install itself keeps the candidate's own path.
        std::string real = real_path(candidate.path);
        if (std::find(seen.begin(), seen.end(), real) != seen.end()) continue;
        seen.push_back(std::move(real));
        const std::string dir = path_strip_slash(candidate.path);
        installs.push_back({dir, candidate.label, steam_accounts(dir)});
    }
    return installs;
}

std::vector<SteamAccount> steam_accounts(const std::string& dir) {
    std::vector<std::string> ids;
    // The result is not checked: a folder that cannot be listed gives no ids, and so no accounts.
    SDL_EnumerateDirectory(path_join(dir, "userdata").c_str(), account_dir_entry, &ids);
    std::sort(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
        // Shorter first puts "99" before "100"; comparing the text alone would put "100" first.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });

    // users points into this tree, so root has to live until the loop below is done.
    VdfNode root;
    const VdfNode* users = nullptr;
    const std::string logins = path_join(dir, "config/loginusers.vdf");
    std::string text, error;
    // A missing file says nothing; one that is there but cannot be read is
    // worth a line, as the window is silent about it.
    const bool present = SDL_GetPathInfo(logins.c_str(), nullptr);
    if (present && read_regular_file(logins, text, &error, kLoginUsersMost)) {
        // On a parse failure users stays null and the accounts get no names.
        if (parse_text_vdf(text, root, error)) users = vdf_find_child(root, "users");
    } else if (present) {
        std::fprintf(stderr, "launcher: steam: %s\n", error.c_str());
    }

    std::vector<SteamAccount> accounts;
    for (const std::string& id : ids) {
        SteamAccount account{id, "", false};
        // At most ten digits, so the sum cannot overflow.
        const std::string key = std::to_string(std::strtoull(id.c_str(), nullptr, 10) + kSteamIdBase);
        if (const VdfNode* block = users ? vdf_find_child(*users, key) : nullptr) {
            // AccountName, the login name, is the fallback for a missing PersonaName, and an empty
            // string the last resort.
            account.name = vdf_child_text(*block, "PersonaName", vdf_child_text(*block, "AccountName", ""));
            account.most_recent = vdf_child_text(*block, "MostRecent", "") == "1";
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

int most_recent_account(const SteamInstall& install) {
    if (install.accounts.empty()) return -1;
    for (size_t i = 0; i < install.accounts.size(); ++i)
        if (install.accounts[i].most_recent) return static_cast<int>(i);
    // Nobody is marked, so the first account is taken, which is the lowest number given the sort
    // in steam_accounts.
    return 0;
}

}  // namespace ferrolin
