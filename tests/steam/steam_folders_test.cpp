/*
 * Checks how Steam is found on a machine and which accounts it has. A lookup is an ordered list of
 * candidate folders built from plain strings, so the Linux and Windows rules can both be tested
 * anywhere. find_steam_installs keeps the candidates that have account data, once per real folder,
 * and attaches the accounts. Those come from the folder names in userdata, while loginusers.vdf
 * adds just names and the mark for the most recent one. A broken or refused loginusers.vdf
 * therefore costs the names but no accounts.
 */
#include "steam/steam_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "app/stderr_capture.h"
#include "data/paths.h"
#include "test_util.h"

namespace ferrolin {
namespace {

// Joins path and label into one text per candidate, so a single comparison covers the paths, the
// labels and their order.
std::vector<std::string> paths_of(const SteamLookup& lookup) {
    std::vector<std::string> out;
    for (const SteamCandidate& c : lookup.candidates) out.push_back(c.path + " | " + c.label);
    return out;
}

TEST(SteamFolders, LinuxCandidatesInOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(paths_of(steam_lookup("/home/p", "")), (V{"/home/p/.local/share/Steam | ~/.local/share/Steam",
                                                       "/home/p/.steam/steam | ~/.steam/steam",
                                                       "/home/p/.var/app/com.valvesoftware.Steam/.local/share/Steam"
                                                       " | Flatpak"}));
    // XDG_DATA_HOME adds a candidate in front of the usual three and replaces none of them. Both
    // inputs end in a slash here, which must not be doubled.
    const V with_xdg = paths_of(steam_lookup("/home/p/", "/data/"));
    ASSERT_EQ(with_xdg.size(), 4u);
    EXPECT_EQ(with_xdg[0], "/data/Steam | $XDG_DATA_HOME/Steam");
    EXPECT_EQ(with_xdg[1], "/home/p/.local/share/Steam | ~/.local/share/Steam");
    // Without a home nothing is looked for, whatever XDG_DATA_HOME says.
    EXPECT_TRUE(steam_lookup("", "/data").candidates.empty());
}

TEST(SteamFolders, SystemLookupReadsHomeAndXdgDataHome) {
    test::SdlEnv home("HOME", "/home/tester");
    {
        test::SdlEnv xdg("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(paths_of(steam_lookup_from_system()), paths_of(steam_lookup("/home/tester", "/xdg")));
    }
    // An unset variable must behave like an empty one.
    test::SdlEnv no_xdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(paths_of(steam_lookup_from_system()), paths_of(steam_lookup("/home/tester", "")));
    test::SdlEnv no_home("HOME", std::nullopt);
    EXPECT_TRUE(steam_lookup_from_system().candidates.empty());
}

// The registry's folder comes before the one in Program Files, and an empty input drops its
// candidate instead of giving a path such as "\Steam".
TEST(SteamFolders, WindowsCandidates) {
    using V = std::vector<std::string>;
    EXPECT_EQ(paths_of(steam_lookup_windows("C:\\Steam", "C:\\Program Files (x86)")),
              (V{"C:\\Steam | the registry", "C:\\Program Files (x86)\\Steam | Program Files (x86)"}));
    EXPECT_EQ(paths_of(steam_lookup_windows("", "C:\\PF")), (V{"C:\\PF\\Steam | Program Files (x86)"}));
    EXPECT_EQ(paths_of(steam_lookup_windows("C:\\Steam", "")), (V{"C:\\Steam | the registry"}));
    EXPECT_TRUE(steam_lookup_windows("", "").candidates.empty());
}

// Returns nothing so that ASSERT can be used. A failure leaves this helper only; the calling test
// goes on.
void make_account(const std::string& steam, const std::string& id) {
    ASSERT_TRUE(make_dirs(path_join(steam, "userdata/" + id + "/config")));
}

// The keys are 64-bit Steam IDs, while the folders in userdata use the account number, which is
// the ID less 76561197960265728. So 76561198000000222 is account 39734494 and 76561197960278073 is
// account 12345. The third ID belongs to 39734271, which has no folder in the fixture and must not
// appear. The most recent account stands first here, so file order and sorted order differ.
const char* const kLoginUsers = R"("users"
{
	"76561198000000222"
	{
		"AccountName"		"second"
		"PersonaName"		"Second \"Quoted\" Player"
		"MostRecent"		"1"
	}
	"76561197960278073"
	{
		"AccountName"		"first"
		"MostRecent"		"0"
	}
	"76561197999999999"
	{
		"PersonaName"		"Not here"
	}
}
)";

// A home as a player's machine has it: Steam in ~/.local/share with
// ~/.steam/steam linking to it, and a Flatpak Steam beside it.
class FixtureHome : public ::testing::Test {
protected:
    void SetUp() override {
        native = path_join(home.path(), ".local/share/Steam");
        flatpak = path_join(home.path(), ".var/app/com.valvesoftware.Steam/.local/share/Steam");
        // The first three are accounts, listed out of order to test the sorting. The others must
        // be skipped: "0", a name that is no number, and a number too large for 32 bits.
        for (const char* id : {"39734383", "12345", "39734494", "0", "anonymous", "12345678901"})
            make_account(native, id);
        ASSERT_TRUE(make_dirs(path_join(native, "config")));
        test::write_text(path_join(native, "config/loginusers.vdf"), kLoginUsers);
        ASSERT_TRUE(make_dirs(path_join(home.path(), ".steam")));
        // The relative target is resolved from .steam, so it leads to the native folder and makes
        // two candidates the same place.
        ASSERT_EQ(symlink("../.local/share/Steam", path_join(home.path(), ".steam/steam").c_str()), 0);
        make_account(flatpak, "777");
        // Much of Steam, but no account data: not an install.
        ASSERT_TRUE(make_dirs(path_join(xdg.path(), "Steam/steamapps")));
        ASSERT_TRUE(make_dirs(path_join(xdg.path(), "Steam/config")));
    }

    test::TempDir home, xdg;
    std::string native, flatpak;
};

TEST_F(FixtureHome, InstallsEachFolderOnceUnderItsFirstName) {
    // Four candidates go in and two installs come out: the XDG folder has no userdata, and
    // ~/.steam/steam is the native folder again.
    const std::vector<SteamInstall> installs = find_steam_installs(steam_lookup(home.path(), xdg.path()));
    ASSERT_EQ(installs.size(), 2u);
    EXPECT_EQ(installs[0].dir, native);
    EXPECT_EQ(installs[0].label, "~/.local/share/Steam");
    EXPECT_EQ(installs[1].dir, flatpak);
    EXPECT_EQ(installs[1].label, "Flatpak");
    ASSERT_EQ(installs[1].accounts.size(), 1u);
    EXPECT_EQ(installs[1].accounts[0].id, "777");
    EXPECT_EQ(installs[1].accounts[0].name, "");
    // With no account marked as most recent the first one is chosen.
    EXPECT_EQ(most_recent_account(installs[1]), 0);

    // Reached first through the link, the folder keeps the link's path.
    SteamLookup linked{{{path_join(home.path(), ".steam/steam/"), "link"}, {native, "direct"}}};
    const std::vector<SteamInstall> once = find_steam_installs(linked);
    ASSERT_EQ(once.size(), 1u);
    // The path is kept as the candidate gave it, less the final slash. The link is resolved for
    // telling folders apart, not for the result.
    EXPECT_EQ(once[0].dir, path_join(home.path(), ".steam/steam"));
    EXPECT_EQ(once[0].label, "link");
    EXPECT_EQ(once[0].accounts.size(), 3u);
}

TEST_F(FixtureHome, AccountsSortedWithTheirNames) {
    const std::vector<SteamAccount> accounts = steam_accounts(native);
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[0].id, "12345");
    EXPECT_EQ(accounts[0].name, "first");  // no PersonaName: the AccountName
    EXPECT_FALSE(accounts[0].most_recent);
    EXPECT_EQ(accounts[1].id, "39734383");  // not in loginusers.vdf
    EXPECT_EQ(accounts[1].name, "");
    EXPECT_FALSE(accounts[1].most_recent);
    EXPECT_EQ(accounts[2].id, "39734494");
    EXPECT_EQ(accounts[2].name, "Second \"Quoted\" Player");
    EXPECT_TRUE(accounts[2].most_recent);
    // The result is an index into accounts, not an account number.
    EXPECT_EQ(most_recent_account(SteamInstall{native, "", accounts}), 2);
}

TEST_F(FixtureHome, AccountsWithoutUsableLoginUsers) {
    const std::string file = path_join(native, "config/loginusers.vdf");
    // The text that is cut short has a complete "users" key, and the last case holds a proper
    // entry below the wrong top key. Neither may supply a name or a mark.
    const char* const cases[] = {
        nullptr,                          // missing
        "\"users\"\n{\n\t\"76561198000000222\"\n",  // cut short
        "\"users\" \"not a block\"\n",
        "\"other\" { \"76561198000000222\" { \"PersonaName\" \"x\" \"MostRecent\" \"1\" } }\n",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text ? text : "(missing)");
        if (text)
            test::write_text(file, text);
        else
            ::unlink(file.c_str());
        const std::vector<SteamAccount> accounts = steam_accounts(native);
        // The count stays at three because the accounts come from the folders; the file can only
        // describe them.
        ASSERT_EQ(accounts.size(), 3u);
        for (const SteamAccount& a : accounts) {
            EXPECT_EQ(a.name, "");
            EXPECT_FALSE(a.most_recent);
        }
        EXPECT_EQ(most_recent_account(SteamInstall{native, "", accounts}), 0);
    }
}

// loginusers.vdf is read only as a regular file of at most 1 MiB: a FIFO would
// hold the window for good, and a huge file hold it while parsed. A refusal
// leaves the accounts unnamed and says why on standard error only.
TEST_F(FixtureHome, LoginUsersOnlyAsAModestRegularFile) {
    const std::string file = path_join(native, "config/loginusers.vdf");
    // Spaces after the last brace are plain white space to the parser, so the text keeps its
    // meaning at any size.
    auto padded = [](size_t size) { return kLoginUsers + std::string(size - std::strlen(kLoginUsers), ' '); };
    // The last two members say whether the names are still read and what standard error must hold.
    // A missing file and a link to nothing are ordinary states and stay silent; a refusal names
    // the file and the reason.
    const struct {
        const char* what;
        std::function<void()> make;
        bool named;
        std::string said;
    } cases[] = {
        {"exactly 1 MiB", [&] { test::write_text(file, padded(1 << 20)); }, true, ""},
        {"missing", [&] { ::unlink(file.c_str()); }, false, ""},
        {"a link to nothing", [&] { ASSERT_EQ(symlink("gone.vdf", file.c_str()), 0); }, false, ""},
        {"one byte more", [&] { test::write_text(file, padded((1 << 20) + 1)); }, false,
         "launcher: steam: cannot read " + file + ": larger than 1 MiB\n"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); }, false,
         "launcher: steam: cannot read " + file + ": not a regular file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(file.c_str());
        // The name is free by now. mkfifo and symlink fail on an existing one, and writing to a
        // leftover link would go to its target.
        c.make();
        std::vector<SteamAccount> accounts;
        // Capturing starts after the file is made, so it holds just what the lookup itself says.
        test::StderrCapture said;
        ASSERT_TRUE(test::ends_without_fifo_writer(file, [&] { accounts = steam_accounts(native); }))
            << "still reading";
        EXPECT_EQ(said.finish(), c.said);
        ASSERT_EQ(accounts.size(), 3u);
        EXPECT_EQ(accounts[2].name, c.named ? "Second \"Quoted\" Player" : "");
        EXPECT_EQ(accounts[2].most_recent, c.named);
    }
}

TEST(SteamFolders, NamesFromOddBlocks) {
    test::TempDir steam;
    for (const char* id : {"1", "2", "3", "4", "5"}) make_account(steam.path(), id);
    // 1: empty PersonaName wins over AccountName; 2: a PersonaName that is a
    // block falls back to AccountName; 3: MostRecent must be exactly "1";
    // 4: keys in other letter case; 5: the first of two marked accounts.
    ASSERT_TRUE(make_dirs(steam / "config"));
    // Each ID is the base plus the account number, so the one ending in 729 is account 1. The top
    // key "Users" has a capital here and must be found as well.
    test::write_text(steam / "config/loginusers.vdf", R"(
"Users" {
  "76561197960265729" { "AccountName" "acct1" "PersonaName" "" }
  "76561197960265730" { "PersonaName" { } "AccountName" "acct2" "MostRecent" "01" }
  "76561197960265731" { "AccountName" "acct3" "MostRecent" "true" }
  "76561197960265732" { "personaname" "Four" "mostrecent" "1" }
  "76561197960265733" { "MostRecent" "1" }
})");
    const std::vector<SteamAccount> accounts = steam_accounts(steam.path());
    ASSERT_EQ(accounts.size(), 5u);
    // The accounts are sorted, so index 0 is account 1. The last one has no name of either kind
    // but is still marked.
    const std::pair<const char*, bool> want[] = {{"", false}, {"acct2", false}, {"acct3", false}, {"Four", true},
                                                 {"", true}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(accounts[i].name, want[i].first) << i;
        EXPECT_EQ(accounts[i].most_recent, want[i].second) << i;
    }
    // Accounts 4 and 5 are both marked; index 3 is account 4.
    EXPECT_EQ(most_recent_account(SteamInstall{steam.path(), "", accounts}), 3);
}

TEST(SteamFolders, AccountFolderNames) {
    test::TempDir steam;
    ASSERT_TRUE(make_dirs(steam / "userdata"));
    // Judged by the name alone: a file named like an account counts.
    test::write_text(steam / "userdata/4242", "");
    for (const char* id : {"0", "00", "0123", "9", "4294967295", "12345678901", "12a", "-1", " 5", "anonymous"})
        make_account(steam.path(), id);
    std::vector<std::string> ids;
    for (const SteamAccount& a : steam_accounts(steam.path())) ids.push_back(a.id);
    // The order is by length and then by text: "9" before "00" before "0123". By value "00" would
    // come first. Just the exact name "0" is left out among the zeros, and 4294967295, the largest
    // 32-bit number, is still accepted while an 11-digit one is not.
    EXPECT_EQ(ids, (std::vector<std::string>{"9", "00", "0123", "4242", "4294967295"}));

    // A missing folder gives an empty list, not an error, and with no accounts there is no index
    // to return, hence -1.
    EXPECT_TRUE(steam_accounts(steam / "nowhere").empty());
    EXPECT_EQ(most_recent_account(SteamInstall{}), -1);
}

TEST(SteamFolders, WindowsFoldersThatAreOne) {
    test::TempDir pf;
    make_account(pf / "Steam", "5");
    // The registry names the same folder that Program Files leads to, so the second candidate is
    // dropped and the first label stays.
    const std::vector<SteamInstall> installs = find_steam_installs(steam_lookup_windows(pf / "Steam", pf.path()));
    ASSERT_EQ(installs.size(), 1u);
    EXPECT_EQ(installs[0].label, "the registry");
    EXPECT_EQ(installs[0].dir, pf / "Steam");
    ASSERT_EQ(installs[0].accounts.size(), 1u);
}

TEST(SteamFolders, UnlistableUserdataGivesNoAccounts) {
    test::TempDir steam;
    make_account(steam.path(), "5");
    ASSERT_EQ(chmod(steam.path().c_str(), 0777), 0);
    // Mode 0111 lets others enter the folder but not list it. It can still be seen to exist, so
    // the install counts, but its accounts cannot be read.
    ASSERT_EQ(chmod((steam / "userdata").c_str(), 0111), 0);
    // Runs as an unprivileged user because root may list any folder. The text tells the two
    // failures apart: a wrong number of installs, or one install with a wrong number of accounts.
    const std::string report = test::unprivileged_child_report([&] {
        const std::vector<SteamInstall> installs = find_steam_installs({{{steam.path(), "here"}}});
        if (installs.size() != 1) return std::string("installs: ") + std::to_string(installs.size());
        return "accounts: " + std::to_string(installs[0].accounts.size());
    });
    // Makes the folder listable again before the check; without read permission an ordinary user
    // could not find its contents to delete them.
    chmod((steam / "userdata").c_str(), 0755);
    EXPECT_EQ(report, "accounts: 0");
}

TEST(SteamFolders, CandidatesThatAreNoInstall) {
    test::TempDir dir;
    // userdata as a file, a link loop, and a folder that does not exist.
    ASSERT_TRUE(make_dirs(dir / "file-steam"));
    test::write_text(dir / "file-steam/userdata", "");
    // Two links that name each other: following either one ends in an error, which must count as
    // no install and not stop the search.
    ASSERT_EQ(symlink("loop-b", (dir / "loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", (dir / "loop-b").c_str()), 0);
    SteamLookup lookup{{{dir / "file-steam", "file"}, {dir / "loop-a", "loop"}, {dir / "missing", "missing"}}};
    EXPECT_TRUE(find_steam_installs(lookup).empty());
}

}  // namespace
}  // namespace ferrolin
