/*
 * Drives the Steam panel through looking for Steam, choosing an account, adding, updating and
 * removing the launcher's shortcut, all against a made-up home folder. The fixture's hooks stand
 * in for the lookup, the check for a running Steam, the launcher's path and the pictures, and
 * count some of the calls. An action is judged by its return value and message, by the files under
 * the home folder, and by the shortcut record both in memory and as reloaded from settings.json.
 * Add works on the choice left by an earlier look, while Update and Remove work from the record,
 * so tests of those two add first or write a record by hand.
 */
#include "steam/steam_panel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "data/paths.h"
#include "in_folder.h"
#include "selftest/steam_fixtures.h"
#include "steam/shortcuts.h"
#include "test_util.h"

namespace ferrolin {
namespace {

namespace fs = std::filesystem;

// The label is the button's text, so each of the three actions is expected to name itself: "Remove
// from Steam" gives "... then press Remove from Steam again: ...".
std::string running_message(const std::string& label) {
    return "Steam is running. Quit Steam first (Steam > Exit; on the Steam Deck, from the desktop), then press " +
           label +
           " again: Steam keeps its shortcuts in memory and writes them back when it exits, which would undo the "
           "change.";
}

// Starts with a full stop because it follows "Added to Steam for Second (39734494)". It is a plain
// pointer, so the tests wrap the text before it in std::string to make + join the two.
const char* const kAdded =
    ". Start Steam: the game is in the library (with the non-Steam games), and starts this launcher.";
// Remove reports this as a success: with no entry left to take out, forgetting the record is all
// there is to do.
const char* const kGone =
    "It was no longer in Steam's shortcuts (removed in Steam, or the account is gone); forgotten here.";


// A home with one Steam folder: account 12345 ("first") holds two foreign
// shortcuts, account 39734494 ("Second", the last to log in) has none yet.
class SteamPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        steam = path_join(home.path(), ".local/share/Steam");
        ASSERT_TRUE(make_dirs(path_join(steam, "userdata/12345/config")));
        ASSERT_TRUE(make_dirs(path_join(steam, "userdata/39734494/config")));
        ASSERT_TRUE(make_dirs(path_join(steam, "config")));
        test::write_text(shortcuts_vdf_path(steam, "12345"), shortcuts_fixture());
        // The folders under userdata are named by the 64-bit id less 76561197960265728:
        // 76561197960278073 gives 12345 and 76561198000000222 gives 39734494. "first" has no
        // PersonaName, so its label has to fall back on AccountName.
        test::write_text(path_join(steam, "config/loginusers.vdf"), R"("users" {
  "76561197960278073" { "AccountName" "first" }
  "76561198000000222" { "AccountName" "second" "PersonaName" "Second" "MostRecent" "1" }
})");
        // No settings.json exists yet, so the record starts empty. The load also has to come
        // before any save(), which takes no folder of its own.
        file.load(cfg.path());
        // The hooks capture the fixture and read its members at each call, so a test can change
        // exe or running after set_up and the panel sees the new value.
        hooks.lookup = [this] {
            ++lookups;
            return steam_lookup(home.path(), "");
        };
        // Counting the questions lets a test show that a refusal came before the panel even asked
        // whether Steam runs.
        hooks.steam_running = [this] {
            ++running_asked;
            return running;
        };
        hooks.launcher_path = [this] { return exe; };
        hooks.game_name = "A Game";
        // Each picture is a file name suffix and its bytes. The suffix goes after the decimal
        // appid, so 4008566160 and "_hero.png" make 4008566160_hero.png. The bytes are short words
        // because the tests only compare them.
        hooks.art = {{"p.png", "portrait"}, {".png", "wide"}, {"_hero.png", "hero"}, {"_logo.png", "logo"},
                     {"_icon.png", "icon"}};
        // The panel calls this after changing the record. Saving here is what lets saved_record()
        // see the change, and the count shows that refused actions do not report one.
        panel.set_up(hooks, &file, [this] {
            ++changes;
            file.save();
        });
    }

    // The record as the next start reads it from settings.json.
    SteamShortcutRecord saved_record() {
        // A second SettingsFile takes its values from disk, so a change that was made in memory
        // but not saved shows up as a difference from record().
        SettingsFile again;
        again.load(cfg.path());
        return again.settings.launcher.steam;
    }
    // Returned by reference so that tests can also overwrite the record, to stand for one that was
    // lost or edited by hand.
    SteamShortcutRecord& record() { return file.settings.launcher.steam; }
    std::string grid(const std::string& account) { return steam_grid_dir(steam, account); }

    // Takes the index of the account in the list: 0 is 12345, 1 is 39734494. It looks again every
    // time because a successful add empties the list of installs. It returns void, as ASSERT_TRUE
    // needs.
    void add_for(int32_t account) {
        panel.look_for_steam();
        panel.select(0, account);
        ASSERT_TRUE(panel.add_to_steam()) << panel.message;
    }

    test::TempDir home, cfg;
    std::string steam;
    // Declared before the panel, which is given a pointer to it, so it is destroyed after the
    // panel.
    SettingsFile file;
    SteamHooks hooks;
    SteamPanel panel;
    // The appid is worked out from this path and the game's name, so changing it in a test also
    // changes the appid and with it the names of the pictures.
    std::string exe = "/home/player/Games/a-game.AppImage";
    bool running = false;
    int lookups = 0, running_asked = 0, changes = 0;
};

TEST_F(SteamPanelTest, LookingPreselectsTheLastAccount) {
    EXPECT_EQ(lookups, 0) << "setting up looks nothing up";
    panel.look_for_steam();
    EXPECT_EQ(lookups, 1);
    // Looking only reads, so it is allowed while Steam runs. The question is put off until an
    // action would write.
    EXPECT_EQ(running_asked, 0);
    EXPECT_TRUE(panel.choosing);
    ASSERT_EQ(panel.installs.size(), 1u);
    EXPECT_EQ(panel.install_index, 0);
    // Index 1 is the account marked MostRecent, not simply the first in the list.
    EXPECT_EQ(panel.account_index, 1);
    EXPECT_EQ(panel.message, "");
    // The places are listed in the order they are tried, including the two that do not exist in
    // this home.
    EXPECT_EQ(panel.looked_in, path_join(home.path(), ".local/share/Steam") + ", " +
                                   path_join(home.path(), ".steam/steam") + ", " +
                                   path_join(home.path(), ".var/app/com.valvesoftware.Steam/.local/share/Steam"));
    EXPECT_EQ(account_label(panel.installs[0].accounts[0]), "first (12345)");
    // Without any name the label falls back to the word "account" and the id.
    EXPECT_EQ(account_label({"7", "", false}), "account 7");
}

TEST_F(SteamPanelTest, NothingFound) {
    test::TempDir empty;
    // Replaces the fixture's lookup on the panel itself, so these looks are not counted in
    // lookups.
    panel.lookup = [&] { return steam_lookup(empty.path(), ""); };
    panel.look_for_steam();
    EXPECT_TRUE(panel.choosing);
    EXPECT_EQ(panel.install_index, -1);
    EXPECT_FALSE(panel.message_ok);
    EXPECT_EQ(panel.message, "Steam was not found (looked in " + empty / ".local/share/Steam" + ", " +
                                 empty / ".steam/steam" + ", " +
                                 empty / ".var/app/com.valvesoftware.Steam/.local/share/Steam" +
                                 "). Install Steam and log in once, then try again.");

    // With no home folder there is no place to list, so the message has to leave out the whole
    // "(looked in ...)" part instead of showing empty brackets.
    panel.lookup = [] { return steam_lookup("", "/xdg"); };
    panel.look_for_steam();
    EXPECT_EQ(panel.message, "Steam was not found. Install Steam and log in once, then try again.");

    // A folder with userdata but no account in it.
    ASSERT_TRUE(make_dirs(empty / ".steam/steam/userdata"));
    panel.lookup = [&] { return steam_lookup(empty.path(), ""); };
    panel.look_for_steam();
    // A folder alone is not enough to choose an install: the index stays -1, and the message names
    // the folder that was found so the player knows which Steam to log in to.
    EXPECT_EQ(panel.install_index, -1);
    EXPECT_EQ(panel.message, "No account has logged in to Steam here yet (" + empty / ".steam/steam" +
                                 "). Log in once, then try again.");
    panel.reset();
    EXPECT_FALSE(panel.choosing);
    EXPECT_TRUE(panel.installs.empty());
    EXPECT_EQ(panel.message, "");
}

TEST_F(SteamPanelTest, TheFirstFolderWithAccountsIsChosen) {
    test::TempDir other;
    ASSERT_TRUE(make_dirs(other / "Steam/userdata"));
    // The folder without accounts comes first on purpose: picking index 0 blindly would leave
    // nothing to add to.
    panel.lookup = [&] { return SteamLookup{{{other / "Steam", "empty"}, {steam, "full"}}}; };
    panel.look_for_steam();
    ASSERT_EQ(panel.installs.size(), 2u);
    EXPECT_EQ(panel.install_index, 1);
    EXPECT_EQ(panel.account_index, 1);
    EXPECT_EQ(panel.message, "");

    // Every case starts from install 1, account 1. An account out of range (99 or -1) or an
    // install out of range (-1 or 2) ends at 1, 1 again. Install 0 is a valid choice but has no
    // accounts, so asking for its account 0 gives -1.
    struct Case {
        int32_t install, account, want_install, want_account;
    } cases[] = {
        {1, 0, 1, 0}, {1, 99, 1, 1}, {1, -1, 1, 1}, {-1, 0, 1, 1}, {2, 0, 1, 1}, {0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // Puts the starting choice back, since the case before may have left another one, as {1,
        // 0} does.
        panel.select(1, 1);
        panel.select(c.install, c.account);
        EXPECT_EQ(panel.install_index, c.want_install) << c.install << "," << c.account;
        EXPECT_EQ(panel.account_index, c.want_account) << c.install << "," << c.account;
    }
    // An install without accounts cannot be added to.
    panel.select(0, -1);
    EXPECT_FALSE(panel.add_to_steam());
    // The choice is checked before the question whether Steam runs, so an impossible choice does
    // not tell the player to quit Steam.
    EXPECT_EQ(running_asked, 0);
}

TEST_F(SteamPanelTest, AddForAnAccountWithoutShortcuts) {
    add_for(1);
    const std::string vdf = shortcuts_vdf_path(steam, "39734494");
    EXPECT_EQ(panel.message, std::string("Added to Steam for Second (39734494)") + kAdded);
    EXPECT_TRUE(panel.message_ok);
    EXPECT_FALSE(panel.choosing);
    EXPECT_TRUE(panel.installs.empty());
    // There was no shortcuts.vdf before the add, so there was nothing to back up.
    EXPECT_FALSE(test::exists(vdf + ".bak"));
    EXPECT_EQ(changes, 1);

    // In decimal this is 4008566160, the number at the start of the picture names below. It
    // follows from the launcher's path and "A Game", so changing either in the fixture changes it.
    const uint32_t appid = 0xEEEDDD90u;
    // In the order of hooks.art, so that index i means the same picture in both lists.
    const std::vector<std::string> names{"4008566160p.png", "4008566160.png", "4008566160_hero.png",
                                         "4008566160_logo.png", "4008566160_icon.png"};
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(test::read_text(path_join(grid("39734494"), names[i])), hooks.art[i].bytes) << names[i];

    VdfNode root;
    std::string error;
    ASSERT_TRUE(load_shortcuts(vdf, root, error)) << error;
    const VdfNode* entry = find_shortcut(root, appid);
    ASSERT_NE(entry, nullptr);
    // The entry holds the path inside double quotes, while the record keeps it bare.
    EXPECT_EQ(vdf_child_text(*entry, "Exe", ""), "\"" + exe + "\"");
    EXPECT_EQ(vdf_child_text(*entry, "AppName", ""), "A Game");
    // The icon is given as the full path of the copy in the grid folder, so that picture has to be
    // among those written.
    EXPECT_EQ(vdf_child_text(*entry, "icon", ""), path_join(grid("39734494"), "4008566160_icon.png"));

    // Checks the record in memory and the one read back from settings.json, since an add that only
    // changed memory would be forgotten at the next start.
    for (const SteamShortcutRecord& r : {record(), saved_record()}) {
        EXPECT_EQ(r.dir, steam);
        EXPECT_EQ(r.account, "39734494");
        EXPECT_EQ(r.account_name, "Second");
        EXPECT_EQ(r.appid, appid);
        EXPECT_EQ(r.exe, exe);
        EXPECT_EQ(r.name, "A Game");
        EXPECT_EQ(r.art, names);
    }
    // A second Add without a new look does nothing.
    EXPECT_FALSE(panel.add_to_steam());
    // Still 1: the add closed the chooser and emptied the list, so the second call has no choice
    // to act on and reports no change.
    EXPECT_EQ(changes, 1);

    // Removing leaves Steam's own empty file and no picture.
    ASSERT_TRUE(panel.remove_from_steam());
    EXPECT_EQ(panel.message, "Removed from Steam.");
    // Remove writes back a file with an empty list; it does not delete the file, although there
    // was none before the add.
    EXPECT_EQ(test::read_text(vdf), steam_empty_shortcuts());
    for (const std::string& name : names) EXPECT_FALSE(test::exists(path_join(grid("39734494"), name))) << name;
    EXPECT_EQ(record().appid, 0u);
    EXPECT_EQ(saved_record().appid, 0u);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(panel.remove_from_steam()) << "nothing recorded any more";
}

TEST_F(SteamPanelTest, AddAndRemoveKeepOtherEntriesByteForByte) {
    panel.art = {{"_hero.png", "hero"}};  // no icon picture: the entry gets no icon, as the fixture's
    add_for(0);
    EXPECT_EQ(panel.message, std::string("Added to Steam for first (12345)") + kAdded);
    const std::string vdf = shortcuts_vdf_path(steam, "12345");
    EXPECT_EQ(test::read_text(vdf), shortcuts_added_fixture());
    EXPECT_EQ(test::read_text(vdf + ".bak"), shortcuts_fixture());
    EXPECT_EQ(record().art, std::vector<std::string>{"4008566160_hero.png"});

    // Adding again after the record was lost replaces the entry, never doubles it.
    record() = {};
    add_for(0);
    EXPECT_EQ(test::read_text(vdf), shortcuts_added_fixture());

    ASSERT_TRUE(panel.remove_from_steam());
    EXPECT_EQ(test::read_text(vdf), shortcuts_fixture());
    // The backup still holds the file from before the first add. Neither the second add nor the
    // removal has replaced it with a copy that contains the launcher's entry.
    EXPECT_EQ(test::read_text(vdf + ".bak"), shortcuts_fixture());
}

TEST_F(SteamPanelTest, UpdateAfterTheLauncherMoved) {
    add_for(0);
    // A copy, because record() returns a reference and the update overwrites what it refers to.
    const SteamShortcutRecord before = record();
    EXPECT_FALSE(panel.launcher_moved());
    // The panel compares the path in the record with what the hook returns now, so this alone
    // makes launcher_moved() true. A successful update records the new path and makes it false
    // again.
    exe = "/opt/quillmoor/wqx-launcher";
    EXPECT_TRUE(panel.launcher_moved());
    ASSERT_TRUE(panel.update_shortcut()) << panel.message;
    EXPECT_EQ(panel.message, "The shortcut now starts /opt/quillmoor/wqx-launcher.");
    EXPECT_TRUE(panel.message_ok);
    EXPECT_FALSE(panel.launcher_moved());

    // A new path means a new appid, so the update has to put an entry under the new number and
    // take out the one under the old.
    const uint32_t appid = steam_shortcut_appid(exe, "A Game");
    EXPECT_EQ(record().appid, appid);
    EXPECT_EQ(record().exe, exe);
    EXPECT_EQ(record().dir, before.dir);
    EXPECT_EQ(record().account, before.account);
    EXPECT_EQ(record().account_name, "first");
    EXPECT_EQ(saved_record().appid, appid);

    VdfNode root;
    std::string error;
    ASSERT_TRUE(load_shortcuts(shortcuts_vdf_path(steam, "12345"), root, error));
    EXPECT_EQ(find_shortcut(root, before.appid), nullptr);
    ASSERT_NE(find_shortcut(root, appid), nullptr);
    // The fixture's two foreign entries and one of the launcher's: 4 would mean that the old entry
    // stayed, 2 that a foreign one was lost or the new one is missing.
    EXPECT_EQ(shortcuts_list(root).children.size(), 3u);
    // The picture names begin with the appid, so the old ones would stay behind as strays if the
    // update did not delete them.
    for (const std::string& name : before.art) EXPECT_FALSE(test::exists(path_join(grid("12345"), name))) << name;
    ASSERT_EQ(record().art.size(), 5u);
    for (const std::string& name : record().art) EXPECT_TRUE(test::exists(path_join(grid("12345"), name))) << name;
}

// Here the old and the new picture names are the same. An update that wrote the new pictures and
// then deleted all the old names would delete what it had just written.
TEST_F(SteamPanelTest, UpdateWithTheSameAppidKeepsItsPictures) {
    add_for(0);
    const std::vector<std::string> names = record().art;
    ASSERT_TRUE(panel.update_shortcut()) << panel.message;
    EXPECT_EQ(record().art, names);
    for (const std::string& name : names) EXPECT_TRUE(test::exists(path_join(grid("12345"), name))) << name;
}

// A hand-edited or damaged settings.json may list any name beside the
// launcher's own pictures: another shortcut's picture in the same grid
// folder, a file that is no picture, a name for the appid that the launcher
// never writes. Remove and Update take out only the launcher's own.
TEST_F(SteamPanelTest, OnlyTheLaunchersOwnPicturesAreRemoved) {
    struct Case {
        const char* action;
        std::string moved_to;  // empty: the launcher stays where it was added from
    } cases[] = {
        {"Remove from Steam", ""},
        {"Update shortcut", "/opt/quillmoor/wqx-launcher"},
        {"Update shortcut", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.moved_to);
        // An earlier case may have moved the launcher. The path has to be back before add_for, so
        // that each case adds under the same appid.
        exe = "/home/player/Games/a-game.AppImage";
        add_for(0);
        const std::string folder = grid("12345");
        const std::string appid = std::to_string(record().appid);
        const std::map<std::string, std::string> foreign{
            {"305419896p.png", "another shortcut's portrait"},
            {"305419896_icon.png", "another shortcut's icon"},
            {"notes.txt", "notes"},
            {appid + "_cover.png", "not a name the launcher writes"},
            {appid + "p.jpg", "nor this one"},
        };
        std::vector<std::string> listed = record().art;
        ASSERT_EQ(listed.size(), 5u);
        for (const auto& [name, bytes] : foreign) {
            test::write_text(path_join(folder, name), bytes);
            // Each foreign name goes in right after the first of the launcher's own, so four of
            // its own follow them. Code that stopped at the first name it does not accept would
            // leave those four behind.
            listed.insert(listed.begin() + 1, name);
        }
        // The list goes through settings.json and back, and has to come back whole. This shows
        // that loading does not filter the names, so it is Remove and Update that must tell them
        // apart.
        record().art = listed;
        ASSERT_TRUE(file.save());
        file.load(cfg.path());
        ASSERT_EQ(record().art, listed);

        std::map<std::string, std::string> want;
        // The snapshot gives a file as "file " and its bytes, so this expects the foreign files to
        // be there and unchanged.
        for (const auto& [name, bytes] : foreign) want[name] = "file " + bytes;
        if (std::string(c.action) == "Remove from Steam") {
            ASSERT_TRUE(panel.remove_from_steam()) << panel.message;
        } else {
            if (!c.moved_to.empty()) exe = c.moved_to;
            ASSERT_TRUE(panel.update_shortcut()) << panel.message;
            ASSERT_EQ(record().art.size(), 5u);
            // After a move these are names with the new appid; without one they are the same five
            // as before. Either way the old names are not expected, so any left over fails the
            // comparison.
            for (size_t i = 0; i < 5; ++i) want[record().art[i]] = "file " + hooks.art[i].bytes;
        }
        EXPECT_EQ(test::tree_snapshot(folder, false), want);

        // Clears the foreign files for the next case. After an update there is still a record, and
        // removing it with the grid folder gone also shows that missing pictures do not stop
        // Remove.
        ASSERT_TRUE(fs::remove_all(folder));
        if (record().appid != 0) {
            ASSERT_TRUE(panel.remove_from_steam()) << panel.message;
        }
    }
}

// A picture name that is a link to the player's own picture: the launcher's
// picture replaces the link, the player's file is never written, and Remove
// then deletes only the launcher's file. A folder at a name stays, and only
// that picture fails.
TEST_F(SteamPanelTest, APictureNameThatIsALinkIsReplacedNotWrittenThrough) {
    const std::string cover = path_join(home.path(), "Pictures/my-cover.png");
    ASSERT_TRUE(make_dirs(path_dir(cover)));
    test::write_text(cover, "the player's cover");
    const std::string folder = grid("12345");
    const std::string appid = std::to_string(steam_shortcut_appid(exe, "A Game"));
    // The folder has another one inside it, so it is not empty and a file cannot simply be renamed
    // over it.
    ASSERT_TRUE(make_dirs(path_join(folder, appid + "_hero.png/inside")));
    ASSERT_EQ(symlink(cover.c_str(), path_join(folder, appid + "p.png").c_str()), 0);

    add_for(0);
    // Begins with a space because it is appended to the message of an add that otherwise
    // succeeded.
    EXPECT_NE(panel.message.find(" Its pictures could not all be written (cannot replace " +
                                 path_join(folder, appid + "_hero.png") + ": "),
              std::string::npos)
        << panel.message;
    // The record lists only the pictures written before the failure. The art goes portrait, wide,
    // hero, logo, icon, so the failure at hero leaves the first two.
    EXPECT_EQ(record().art, (std::vector<std::string>{appid + "p.png", appid + ".png"}));
    EXPECT_EQ(test::read_text(cover), "the player's cover");
    // Looks at the name itself without following a link; a plain read of the text would look the
    // same through a link that was still there.
    EXPECT_TRUE(is_file_no_follow(path_join(folder, appid + "p.png")));
    EXPECT_EQ(test::read_text(path_join(folder, appid + "p.png")), "portrait");

    ASSERT_TRUE(panel.remove_from_steam()) << panel.message;
    EXPECT_EQ(test::read_text(cover), "the player's cover");
    EXPECT_EQ(test::tree_snapshot(folder, false),
              (std::map<std::string, std::string>{{appid + "_hero.png", "folder"},
                                                  {appid + "_hero.png/inside", "folder"}}));
}

// A shortcuts.vdf that is a FIFO (or a device) is refused like one that does
// not parse: left as it is, with no backup, and the record unchanged.
TEST_F(SteamPanelTest, AShortcutsFileThatIsAFifoIsLeftAlone) {
    const std::string path = shortcuts_vdf_path(steam, "12345");
    // The name has to be free first, because mkfifo fails on one that exists.
    auto make_fifo = [&] {
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    };
    // lstat looks at the name without opening it. Opening a FIFO for reading would wait for a
    // writer and hang the test.
    auto still_fifo = [&] {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode) && !test::exists(path + ".bak");
    };
    const std::string refused = "cannot read " + path + ": not a regular file";

    make_fifo();
    panel.look_for_steam();
    panel.select(0, 0);
    EXPECT_FALSE(panel.add_to_steam());
    EXPECT_EQ(panel.message, "Not added: " + refused);
    EXPECT_TRUE(still_fifo());
    EXPECT_EQ(record().appid, 0u);
    // The pictures wait until the shortcuts file has been accepted, so a refused add does not even
    // make their folder.
    EXPECT_FALSE(test::exists(grid("12345")));

    // Added while it was a regular file, then made a FIFO: Remove refuses too.
    ASSERT_EQ(unlink(path.c_str()), 0);
    test::write_text(path, shortcuts_fixture());
    add_for(0);
    const SteamShortcutRecord added = record();
    make_fifo();
    // The add while the file was regular left a backup. It has to go, because still_fifo() takes
    // any backup as a sign that Remove wrote one.
    ASSERT_EQ(unlink((path + ".bak").c_str()), 0);
    EXPECT_FALSE(panel.remove_from_steam());
    EXPECT_EQ(panel.message, "Not removed: " + refused);
    EXPECT_TRUE(still_fifo());
    // The record and its pictures are kept, so Remove can be tried again once the file can be
    // read.
    EXPECT_EQ(record().appid, added.appid);
    for (const std::string& name : added.art) EXPECT_TRUE(test::exists(path_join(grid("12345"), name))) << name;
}

TEST_F(SteamPanelTest, SteamRunningRefusesEveryAction) {
    add_for(0);
    exe = "/elsewhere/wqx-launcher";
    // Taken after the add and before the refusals. The settings are in another folder, cfg, so
    // they are checked separately through saved_record().
    const std::map<std::string, std::string> files = test::tree_snapshot(home.path());
    const SteamShortcutRecord kept = record();
    running = true;
    EXPECT_FALSE(panel.update_shortcut());
    EXPECT_EQ(panel.message, running_message("Update shortcut"));
    EXPECT_FALSE(panel.message_ok);
    EXPECT_FALSE(panel.remove_from_steam());
    EXPECT_EQ(panel.message, running_message("Remove from Steam"));
    // Clears the record in memory only, to try Add as well. settings.json still has it, and it is
    // expected there at the end because no refused action may save.
    record() = {};
    panel.look_for_steam();
    EXPECT_FALSE(panel.add_to_steam());
    EXPECT_EQ(panel.message, running_message("Add to Steam"));
    EXPECT_TRUE(panel.choosing) << "the chooser stays open";
    EXPECT_EQ(test::tree_snapshot(home.path()), files);
    EXPECT_EQ(saved_record().appid, kept.appid);
    EXPECT_EQ(changes, 1);
}

TEST_F(SteamPanelTest, FailuresChangeNothing) {
    const std::string vdf = shortcuts_vdf_path(steam, "12345");
    // One byte after an otherwise whole file is enough to refuse it, since writing the file back
    // could lose whatever the parser did not understand.
    test::write_text(vdf, shortcuts_fixture() + "x");
    const std::map<std::string, std::string> files = test::tree_snapshot(home.path());
    panel.look_for_steam();
    panel.select(0, 0);
    EXPECT_FALSE(panel.add_to_steam());
    // rfind with position 0 matches only at the very start, so 0 means that the message begins
    // with this text. The parser's own words in the middle are not compared.
    EXPECT_EQ(panel.message.rfind("Not added: " + vdf + ": not a shortcuts file Steam wrote (", 0), 0u)
        << panel.message;
    const std::string end = " at byte 720); left as it is";
    EXPECT_EQ(panel.message.substr(panel.message.size() - end.size()), end) << panel.message;
    EXPECT_TRUE(panel.choosing);

    exe.clear();
    // Moves to the account without a shortcuts file, so that the empty path is the reason for the
    // refusal and not the damaged file.
    panel.select(0, 1);
    EXPECT_FALSE(panel.add_to_steam());
    EXPECT_EQ(panel.message, "Not added: the launcher's own path could not be found.");

    exe = "/x/wqx-launcher";
    // The folder goes after the look, while the panel still lists the account. Add has to check
    // again instead of relying on the list, or it would create the folder anew.
    ASSERT_TRUE(fs::remove_all(path_join(steam, "userdata/39734494")));
    EXPECT_FALSE(panel.add_to_steam());
    EXPECT_EQ(panel.message, "Not added: Steam's folder for the account is gone (" +
                                 path_join(steam, "userdata/39734494") + ").");
    // Puts the folder back so that the snapshot can be compared whole; anything the three refused
    // adds had written would show as a difference.
    ASSERT_TRUE(make_dirs(path_join(steam, "userdata/39734494/config")));
    EXPECT_EQ(test::tree_snapshot(home.path()), files);
    EXPECT_EQ(record().appid, 0u);
    EXPECT_EQ(changes, 0);
    // The file would exist only if the change callback had run and saved.
    EXPECT_FALSE(test::exists(cfg / "settings.json"));
}

TEST_F(SteamPanelTest, PicturesThatCannotBeWrittenDoNotFailTheAdd) {
    ASSERT_TRUE(make_dirs(path_dir(grid("39734494"))));
    // A file with the grid folder's name keeps the folder from being created, so not one picture
    // can be written.
    test::write_text(grid("39734494"), "a file where the pictures go");
    add_for(1);
    EXPECT_TRUE(panel.message_ok);
    const std::string start = std::string("Added to Steam for Second (39734494)") + kAdded +
                              " Its pictures could not all be written (cannot create " + grid("39734494") + ": ";
    const std::string end = "): Steam shows its own for those.";
    EXPECT_EQ(panel.message.rfind(start, 0), 0u) << panel.message;
    EXPECT_EQ(panel.message.substr(panel.message.size() - end.size()), end) << panel.message;
    // The record names only pictures that were really written, so a later Remove has none to
    // delete, while the appid still lets it find the entry.
    EXPECT_TRUE(record().art.empty());
    EXPECT_NE(record().appid, 0u);
}

TEST_F(SteamPanelTest, RemoveAfterSteamLostTheEntry) {
    add_for(1);
    const std::string vdf = shortcuts_vdf_path(steam, "39734494");
    // Replaces the file with one that has only the foreign entries, as if the player had removed
    // the game in Steam.
    test::write_text(vdf, shortcuts_fixture());
    ASSERT_TRUE(panel.remove_from_steam());
    EXPECT_EQ(panel.message, kGone);
    EXPECT_TRUE(panel.message_ok);
    EXPECT_EQ(record().appid, 0u);
    EXPECT_TRUE(saved_record().art.empty());
    EXPECT_EQ(test::read_text(vdf), shortcuts_fixture());
    EXPECT_FALSE(test::exists(vdf + ".bak")) << "nothing to remove, nothing written";

    // A file that no longer parses is left alone, and so is the record.
    add_for(0);
    test::write_text(shortcuts_vdf_path(steam, "12345"), "broken");
    EXPECT_FALSE(panel.remove_from_steam());
    EXPECT_EQ(panel.message.rfind("Not removed: " + shortcuts_vdf_path(steam, "12345") + ": not a shortcuts file", 0),
              0u)
        << panel.message;
    EXPECT_EQ(test::read_text(shortcuts_vdf_path(steam, "12345")), "broken");
    // Here it is unknown whether the entry is still there, so unlike a file that parses without
    // it, this one does not let the record be forgotten.
    EXPECT_NE(record().appid, 0u);
    for (const std::string& name : record().art) EXPECT_TRUE(test::exists(path_join(grid("12345"), name)));
}

// A record edited by hand never leads a path out of Steam's folders. Each bad
// account here leads to a real folder with the emulator's entry and a picture:
// unchecked, Update would rewrite that shortcuts file, and Remove would take
// the entry (its appid) and the picture out of it.
TEST_F(SteamPanelTest, RecordWithABadAccountIsNeverUsedInAPath) {
    const std::string userdata = path_join(steam, "userdata");
    struct Case {
        std::string account;
        std::string reached;  // where the account would lead
    } cases[] = {
        {"../userdata/12345", path_join(userdata, "12345")},
        {"", userdata},
        {"12345678901", path_join(userdata, "12345678901")},  // one digit more than an account id has
        {"0", path_join(userdata, "0")},
    };
    // All the folders are made before any case runs, so each case's snapshot also covers the
    // others'. The empty account leads to userdata itself, so its files go in userdata/config.
    for (const Case& c : cases) {
        ASSERT_TRUE(make_dirs(path_join(c.reached, "config/grid")));
        test::write_text(path_join(c.reached, "config/shortcuts.vdf"), shortcuts_fixture());
        test::write_text(path_join(c.reached, "config/grid/keep.png"), "keep");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account);
        const std::map<std::string, std::string> files = test::tree_snapshot(home.path());
        // Apart from the account the record looks usable: the appid is in the shortcuts file and
        // the picture exists. So only the check of the account can keep those files unchanged.
        record() = {steam, c.account, "", 0xF7626028u, "/old/path", "A Game", {"keep.png"}};
        EXPECT_FALSE(panel.update_shortcut());
        EXPECT_EQ(panel.message,
                  "Not updated: Steam's folder for the account is gone (" + path_join(userdata, c.account) + ").");
        EXPECT_EQ(test::tree_snapshot(home.path()), files);
        EXPECT_EQ(record().account, c.account);

        // Remove succeeds by forgetting the record without touching a file, so a bad record does
        // not stay for good.
        ASSERT_TRUE(panel.remove_from_steam());
        EXPECT_EQ(panel.message, kGone);
        EXPECT_EQ(test::tree_snapshot(home.path()), files);
        EXPECT_EQ(record().appid, 0u);
    }

    // Without a folder the paths would be relative, so they would lead into
    // the working folder: here Steam's own, where account 12345 is real.
    test::InFolder in_steam(steam);
    ASSERT_TRUE(in_steam.ok());
    // This time the account is valid and the folder is empty, so the account check alone would let
    // it through. The message below shows the relative path it would give, userdata/12345.
    record() = {"", "12345", "", 0xF7626028u, "/old/path", "A Game", {"keep.png"}};
    const std::map<std::string, std::string> files = test::tree_snapshot(home.path());
    EXPECT_FALSE(panel.update_shortcut());
    EXPECT_EQ(panel.message, "Not updated: Steam's folder for the account is gone (userdata/12345).");
    EXPECT_EQ(test::tree_snapshot(home.path()), files);
    ASSERT_TRUE(panel.remove_from_steam());
    EXPECT_EQ(panel.message, kGone);
    EXPECT_EQ(test::tree_snapshot(home.path()), files);
    EXPECT_EQ(record().appid, 0u);
}

TEST_F(SteamPanelTest, ChoicesOutsideTheListsDoNothing) {
    panel.look_for_steam();
    // Set directly, since select() does not let such an index in. Add has to check the range
    // itself before it uses the index on the list.
    panel.install_index = 3;
    EXPECT_FALSE(panel.add_to_steam());
    panel.install_index = 0;
    // The install has two accounts, 0 and 1, so 2 is the first index past the end.
    panel.account_index = 2;
    EXPECT_FALSE(panel.add_to_steam());
    EXPECT_EQ(running_asked, 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(record().appid, 0u);
}

}  // namespace
}  // namespace ferrolin
