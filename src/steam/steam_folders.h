// Where Steam keeps its data, and which accounts have used each copy of it.
// Nothing here writes or reports anything: what cannot be found is not listed.
#pragma once

#include <string>
#include <vector>

namespace ferrolin {

struct SteamCandidate {
    std::string path;
    std::string label;  // how the place is named to the player
};

struct SteamLookup {
    std::vector<SteamCandidate> candidates;  // in search order
};

struct SteamAccount {
    std::string id;    // the folder's name under userdata
    std::string name;  // as Steam shows it; empty when unknown
    bool most_recent = false;
};

struct SteamInstall {
    std::string dir;  // the candidate's path, not the resolved one
    std::string label;
    std::vector<SteamAccount> accounts;
};

// No home, no candidates.
SteamLookup steam_lookup(const std::string& home, const std::string& xdg_data_home);
SteamLookup steam_lookup_from_system();
SteamLookup steam_lookup_windows(const std::string& registry_path, const std::string& program_files_x86);

// Candidates with a userdata folder, each real folder once (the first
// candidate that leads to it names it).
std::vector<SteamInstall> find_steam_installs(const SteamLookup& lookup);
// 1 to 10 ASCII digits, not "0": the names of account folders under userdata.
bool is_steam_account_id(const std::string& id);
// Sorted by length, then bytes: numeric order for plain numbers.
std::vector<SteamAccount> steam_accounts(const std::string& dir);
// The account Steam marks as the last to log in, else 0; -1 without accounts.
int most_recent_account(const SteamInstall& install);

}  // namespace ferrolin
