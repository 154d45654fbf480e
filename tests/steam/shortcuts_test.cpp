/*
 * Checks the shortcuts.vdf code from the bottom up: appids and single entries first, then edits to
 * a parsed document, then loading and saving on disk. Most document tests parse a fixture, call
 * put_shortcut or remove_shortcut and compare the written bytes with another fixture, so a stray
 * change to a neighbouring entry shows as well. The file tests follow the order load_shortcuts,
 * edit, save_shortcuts inside a temporary folder. They also look at what lies beside the file,
 * since a refused load or save must leave both the file and its surroundings as they were.
 */
#include "steam/shortcuts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/paths.h"
#include "selftest/steam_fixtures.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using namespace std::string_literals;
using test::TempDir;

// Fields go in the order name, exe, icon, launch options, tags. The appid comes from the name and
// exe, so changing either one here also changes kGameAppid and the bytes of the fixture with the
// added entry.
const ShortcutSpec kGame = {"A Game", "/home/player/Games/a-game.AppImage", "", "", {}};
// The top bit is set, so this value is above the largest signed 32-bit number; in decimal it is
// 4008566160.
constexpr uint32_t kGameAppid = 0xEEEDDD90;

VdfNode parsed(const std::string& bytes) {
    VdfNode root;
    std::string error;
    // An EXPECT rather than an ASSERT, because gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns a node. After a failed parse the test therefore goes
    // on with whatever root holds.
    EXPECT_TRUE(parse_binary_vdf(bytes, root, error)) << error;
    return root;
}

std::string link_text(const std::string& path) {
    char target[4096] = {};
    // readlink adds no terminating NUL. The zeroed buffer and the one byte held back supply it. A
    // path that is no link, or is missing, gives -1 and so an empty text.
    return readlink(path.c_str(), target, sizeof target - 1) > 0 ? target : "";
}

TEST(Shortcuts, Appids) {
    const struct {
        std::string exe;
        std::string name;
        uint32_t appid;
    } cases[] = {
        {"/home/player/Games/a-game.AppImage", "A Game", 0xEEEDDD90},
        {"/opt/emulator/bin/emulator", "An Emulator", 0xF7626028},
        {"/home/player/Games/jeu/start.sh", "Jeu à essayer", 0xE64EE536},
    };
    for (const auto& c : cases) EXPECT_EQ(steam_shortcut_appid(c.exe, c.name), c.appid) << c.name;
    // zlib's CRC-32 of the two quotes alone is 0x330B153B: only the top bit is added.
    EXPECT_EQ(steam_shortcut_appid("", ""), 0xB30B153Bu);
    // An empty exe still puts two quote characters into the checksum, which is why the appid above
    // is not that of an empty text: 0x330B153B with 0x80000000 added is 0xB30B153B.
    EXPECT_EQ(quoted("a b"), "\"a b\"");
    EXPECT_EQ(shortcuts_vdf_path("/home/player/.local/share/Steam", "12345"),
              "/home/player/.local/share/Steam/userdata/12345/config/shortcuts.vdf");
}

// The folder keeps its final separator, which may be a slash or a backslash, and the quotes go
// around the whole. Cutting at the separator without keeping it would turn "/game" into an empty
// folder instead of "/". An exe with no separator gives just the pair of quotes.
TEST(Shortcuts, StartDirIsTheExesFolder) {
    const struct {
        const char* exe;
        const char* start_dir;
    } cases[] = {
        {"/home/player/Games/a-game.AppImage", "\"/home/player/Games/\""},
        {"/opt/emulator/bin/emulator", "\"/opt/emulator/bin/\""},
        {"/game", "\"/\""},
        {"C:\\Games\\game.exe", "\"C:\\Games\\\""},
        {"C:\\game.exe", "\"C:\\\""},
        {"game", "\"\""},
    };
    for (const auto& c : cases) {
        const VdfNode entry = make_shortcut({"Name", c.exe, "", "", {}});
        // The default "none" differs from every expected value, so a missing field cannot pass for
        // an empty one.
        EXPECT_EQ(vdf_child_text(entry, "StartDir", "none"), c.start_dir) << c.exe;
        EXPECT_EQ(vdf_child_text(entry, "Exe", "none"), "\""s + c.exe + "\"") << c.exe;
    }
}

TEST(Shortcuts, TheEntryHasSteamsFieldsInSteamsOrder) {
    const ShortcutSpec shortcut = {"Quillmoor", "/home/player/wqx-launcher", "/home/player/icon.png", "--fullscreen",
                               {"Games", "Favorites"}};
    const VdfNode entry = make_shortcut(shortcut);
    // Type 0 is a map. The key stays empty here because an entry's key is its position in the
    // list, which is known only once put_shortcut places it.
    EXPECT_EQ(entry.type, 0);
    EXPECT_EQ(entry.key, "");
    // Type 1 fields carry their value in text and type 2 fields in number. The other member is
    // compared too and must stay at its empty or zero default.
    const struct {
        const char* key;
        uint8_t type;
        std::string text;
        uint64_t number;
    } fields[] = {
        {"appid", 2, "", steam_shortcut_appid(shortcut.exe, shortcut.name)},
        {"AppName", 1, "Quillmoor", 0},
        {"Exe", 1, "\"/home/player/wqx-launcher\"", 0},
        {"StartDir", 1, "\"/home/player/\"", 0},
        {"icon", 1, "/home/player/icon.png", 0},
        {"ShortcutPath", 1, "", 0},
        {"LaunchOptions", 1, "--fullscreen", 0},
        {"IsHidden", 2, "", 0},
        {"AllowDesktopConfig", 2, "", 1},
        {"AllowOverlay", 2, "", 1},
        {"OpenVR", 2, "", 0},
        {"Devkit", 2, "", 0},
        {"DevkitGameID", 1, "", 0},
        {"DevkitOverrideAppID", 2, "", 0},
        {"LastPlayTime", 2, "", 0},
        {"FlatpakAppID", 1, "", 0},
        {"sortas", 1, "", 0},
        {"tags", 0, "", 0},
    };
    // Stops the test on a wrong count, as the loop below indexes the children by the position in
    // the table.
    ASSERT_EQ(entry.children.size(), std::size(fields));
    for (size_t i = 0; i < std::size(fields); ++i) {
        const VdfNode& field = entry.children[i];
        EXPECT_EQ(field.key, fields[i].key) << i;
        EXPECT_EQ(field.type, fields[i].type) << fields[i].key;
        EXPECT_EQ(field.text, fields[i].text) << fields[i].key;
        EXPECT_EQ(field.number, fields[i].number) << fields[i].key;
    }
    // Tags are a nested map keyed by position, "0" then "1", in the order the spec gives them.
    const VdfNode& tags = entry.children.back();
    ASSERT_EQ(tags.children.size(), 2u);
    EXPECT_EQ(tags.children[0].key, "0");
    EXPECT_EQ(tags.children[0].text, "Games");
    EXPECT_EQ(tags.children[1].key, "1");
    EXPECT_EQ(tags.children[1].text, "Favorites");
    // Reading the appid back from the finished entry must agree with computing it from exe and
    // name; finding and removing an entry later depend on that.
    EXPECT_EQ(shortcut_appid(entry), steam_shortcut_appid(shortcut.exe, shortcut.name));
}

// Other programs' entries come back byte for byte whatever the launcher does
// with its own.
TEST(Shortcuts, PutAndRemoveLeaveOtherEntriesAlone) {
    VdfNode root = parsed(shortcuts_fixture());
    EXPECT_EQ(put_shortcut(root, kGame), kGameAppid);
    EXPECT_EQ(write_binary_vdf(root), shortcuts_added_fixture());
    // Putting the same spec again must find the entry by its appid and replace it. Appending would
    // give a fourth entry and different bytes.
    EXPECT_EQ(put_shortcut(root, kGame), kGameAppid);
    EXPECT_EQ(write_binary_vdf(root), shortcuts_added_fixture()) << "one entry per appid";

    const VdfNode* found = find_shortcut(root, kGameAppid);
    ASSERT_NE(found, nullptr);
    // The fixture holds entries "0" and "1", so the added one takes the next number.
    EXPECT_EQ(found->key, "2");
    EXPECT_EQ(find_shortcut(root, 0x80000001), nullptr);

    EXPECT_EQ(remove_shortcut(root, kGameAppid), 1);
    EXPECT_EQ(write_binary_vdf(root), shortcuts_fixture());
    // The result is the number of entries removed, so a second removal gives 0 and changes no
    // byte.
    EXPECT_EQ(remove_shortcut(root, kGameAppid), 0);
    EXPECT_EQ(write_binary_vdf(root), shortcuts_fixture());
}

TEST(Shortcuts, PutReplacesTheFirstEntryWithTheAppidInPlace) {
    VdfNode root = parsed(shortcuts_added_fixture());
    // This reference points into root.children. It stays valid below because the list already
    // exists, so put_shortcut has no need to add a node beside it.
    VdfNode& list = shortcuts_list(root);
    // Our entry moved to the front, and a second copy at the end.
    std::rotate(list.children.begin(), list.children.begin() + 2, list.children.end());
    // The keys now run "2", "0", "1", "2", out of order and with a duplicate.
    list.children.push_back(list.children.front());
    ShortcutSpec changed = kGame;
    changed.launch_options = "--verbose";
    // The spec differs only in its launch options, which take no part in the appid, so it still
    // matches both copies.
    EXPECT_EQ(put_shortcut(root, changed), kGameAppid);
    ASSERT_EQ(list.children.size(), 4u);
    const char* keys[] = {"0", "1", "2", "3"};
    // A put renumbers the whole list by position, not just the entry it replaced.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(list.children[i].key, keys[i]);
    EXPECT_EQ(vdf_child_text(list.children[0], "LaunchOptions", ""), "--verbose");
    // The later duplicate keeps its empty options, which shows that just the first match was
    // replaced. The default "x" tells an empty value from a missing one.
    EXPECT_EQ(vdf_child_text(list.children[3], "LaunchOptions", "x"), "");
    EXPECT_EQ(vdf_child_text(list.children[1], "AppName", ""), "An Emulator");

    // Unlike a put, a removal takes out every entry with the appid. The two that remain move from
    // "1" and "2" back to "0" and "1", which gives the fixture's bytes again.
    EXPECT_EQ(remove_shortcut(root, kGameAppid), 2);
    EXPECT_EQ(write_binary_vdf(root), shortcuts_fixture());
}

TEST(Shortcuts, RemovingTheFirstRenumbersTheOthers) {
    VdfNode root = parsed(shortcuts_added_fixture());
    // Copies, not references: the removal shifts the remaining entries within the vector.
    VdfNode second = shortcuts_list(root).children[1];
    VdfNode third = shortcuts_list(root).children[2];
    EXPECT_EQ(remove_shortcut(root, 0xF7626028), 1);
    const VdfNode& list = shortcuts_list(root);
    ASSERT_EQ(list.children.size(), 2u);
    // The expected entries differ from the old ones in their key alone, "1" becoming "0" and "2"
    // becoming "1".
    second.key = "0";
    third.key = "1";
    // Both lists are wrapped in an unnamed map and written out, so one comparison of bytes covers
    // every nested field.
    VdfNode expected = make_vdf_map("");
    expected.children = {second, third};
    VdfNode actual = make_vdf_map("");
    actual.children = list.children;
    EXPECT_EQ(write_binary_vdf(actual), write_binary_vdf(expected));
}

TEST(Shortcuts, TheListIsFoundIgnoringCaseAndMadeWhenMissing) {
    // "SHORTCUTS" holding one entry whose appid key is "AppID".
    VdfNode root = make_vdf_map("");
    VdfNode list = make_vdf_map("SHORTCUTS");
    VdfNode entry = make_vdf_map("0");
    entry.children.push_back(make_vdf_int32("AppID", kGameAppid));
    list.children.push_back(entry);
    root.children.push_back(list);
    EXPECT_NE(find_shortcut(root, kGameAppid), nullptr);
    // Comparing addresses proves that the existing node is returned, not a copy or a newly added
    // list.
    EXPECT_EQ(&shortcuts_list(root), &root.children[0]);
    EXPECT_EQ(remove_shortcut(root, kGameAppid), 1);
    EXPECT_EQ(root.children.size(), 1u);

    VdfNode bare = make_vdf_map("");
    EXPECT_EQ(find_shortcut(bare, kGameAppid), nullptr);
    EXPECT_TRUE(bare.children.empty()) << "finding adds nothing";
    // Nothing is there to remove, but the document afterwards writes as Steam's empty one,
    // although find had just left it without children.
    EXPECT_EQ(remove_shortcut(bare, kGameAppid), 0);
    EXPECT_EQ(write_binary_vdf(bare), steam_empty_shortcuts());

    // A "shortcuts" that is no map stays; the list is a second one after it.
    VdfNode odd = make_vdf_map("");
    odd.children.push_back(make_vdf_string("shortcuts", "text"));
    put_shortcut(odd, kGame);
    ASSERT_EQ(odd.children.size(), 2u);
    EXPECT_EQ(odd.children[0].text, "text");
    EXPECT_EQ(odd.children[1].type, 0);
    EXPECT_EQ(find_shortcut(odd, kGameAppid), nullptr) << "only the first \"shortcuts\" is looked at";
}

TEST(Shortcuts, OnlyAnInt32AppidCounts) {
    VdfNode entry = make_vdf_map("0");
    // 0 stands for no usable appid. It cannot be mistaken for a computed one, since those have the
    // top bit set.
    EXPECT_EQ(shortcut_appid(entry), 0u);
    VdfNode wide;
    wide.type = 10;
    wide.key = "appid";
    wide.number = kGameAppid;
    // Both wrong nodes carry the right value, 4008566160 being 0xEEEDDD90 in decimal, and a proper
    // int32 appid follows them. The first node with the key decides, so the later one must not be
    // used instead.
    for (const VdfNode& first : {make_vdf_string("appid", "4008566160"), wide}) {
        entry.children = {first, make_vdf_int32("appid", kGameAppid)};
        EXPECT_EQ(shortcut_appid(entry), 0u) << "the first appid is of type " << int(first.type);
    }
}

TEST(ShortcutsFile, AMissingFileIsSteamsEmptyOne) {
    TempDir dir;
    // Neither the file nor its folders exist yet. Loading succeeds all the same, and the save has
    // to make the folders.
    const std::string path = shortcuts_vdf_path(dir.path(), "100");
    VdfNode root;
    std::string error;
    ASSERT_TRUE(load_shortcuts(path, root, error)) << error;
    EXPECT_EQ(write_binary_vdf(root), steam_empty_shortcuts());
    ASSERT_TRUE(save_shortcuts(path, root, error)) << error;
    EXPECT_EQ(test::read_text(path), steam_empty_shortcuts());
    EXPECT_FALSE(test::exists(path + ".bak")) << "nothing was there to keep";
    EXPECT_FALSE(test::exists(path + ".tmp"));
}

TEST(ShortcutsFile, TheFirstSaveKeepsABackupOnce) {
    TempDir dir;
    const std::string path = shortcuts_vdf_path(dir.path(), "100");
    ASSERT_TRUE(make_dirs(path_dir(path)));
    test::write_text(path, shortcuts_fixture());
    VdfNode root;
    std::string error;
    ASSERT_TRUE(load_shortcuts(path, root, error)) << error;
    ASSERT_TRUE(save_shortcuts(path, root, error)) << error;
    EXPECT_EQ(test::read_text(path), shortcuts_fixture()) << "an unchanged document is written back as it was";
    EXPECT_EQ(test::read_text(path + ".bak"), shortcuts_fixture());

    // The backup exists by now, so from here on the saves must leave it alone.
    put_shortcut(root, kGame);
    ASSERT_TRUE(save_shortcuts(path, root, error)) << error;
    EXPECT_EQ(test::read_text(path), shortcuts_added_fixture());
    EXPECT_EQ(test::read_text(path + ".bak"), shortcuts_fixture());
    remove_shortcut(root, kGameAppid);
    ASSERT_TRUE(save_shortcuts(path, root, error)) << error;
    EXPECT_EQ(test::read_text(path), shortcuts_fixture());
    // This is the save that proves it: the file on disk held the added entry just before, so a
    // renewed backup would contain that entry. After the previous save a renewed backup would
    // still have looked right.
    EXPECT_EQ(test::read_text(path + ".bak"), shortcuts_fixture()) << "the backup is never replaced";
    EXPECT_FALSE(test::exists(path + ".tmp"));
}

TEST(ShortcutsFile, AFileThatDoesNotParseIsLeftAsItIs) {
    TempDir dir;
    const std::string path = dir / "shortcuts.vdf";
    const std::string fixture = shortcuts_fixture();
    std::string unknown = fixture;
    // Byte 11 is the type byte of the first entry: the outer map takes one type byte, the nine
    // letters of its name and a NUL, bytes 0 to 10.
    unknown[11] = '\x05';
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {fixture.substr(0, 719), "a map without its end at byte 719"},
        {fixture + "x", "bytes after the end at byte 720"},
        {unknown, "an unknown type byte 5 at byte 11"},
        {"", "a map without its end at byte 0"},
    };
    // The fixture is 720 bytes long, so cutting one byte loses the last end mark, and an extra
    // byte sits at offset 720. An empty file is an error at byte 0, unlike a missing one, which
    // loads as an empty document.
    for (const auto& c : cases) {
        test::write_text(path, c.bytes);
        VdfNode root;
        std::string error;
        EXPECT_FALSE(load_shortcuts(path, root, error)) << c.reason;
        EXPECT_EQ(error, path + ": not a shortcuts file Steam wrote (" + c.reason + "); left as it is");
        EXPECT_EQ(test::read_text(path), c.bytes) << c.reason;
        EXPECT_FALSE(test::exists(path + ".bak")) << c.reason;
    }
}

TEST(ShortcutsFile, FailuresLeaveTheFileAsItWas) {
    TempDir dir;
    const std::string path = dir / "config/shortcuts.vdf";
    // Making the .bak folder makes config as well. A file cannot be renamed over a folder, so the
    // backup step fails, and it must do so before the real file is touched.
    ASSERT_TRUE(make_dirs(path + ".bak"));  // the backup cannot be made
    test::write_text(path, shortcuts_fixture());
    VdfNode root = parsed(shortcuts_fixture());
    put_shortcut(root, kGame);
    std::string error;
    EXPECT_FALSE(save_shortcuts(path, root, error));
    // rfind with position 0 tests for a prefix. The rest of the message is left open here.
    EXPECT_EQ(error.rfind("cannot replace " + path + ".bak: ", 0), 0u) << error;
    EXPECT_EQ(test::read_text(path), shortcuts_fixture());

    // No folder can be made below a plain file, so creating the path fails.
    test::write_text(dir / "userdata", "a file where the folder should be");
    const std::string nowhere = shortcuts_vdf_path(dir.path(), "100");
    error.clear();
    EXPECT_FALSE(save_shortcuts(nowhere, root, error));
    EXPECT_EQ(error.rfind("cannot create " + path_dir(nowhere) + ": ", 0), 0u) << error;

}

// A FIFO (which would hold the window), a device or a file far larger than
// any Steam writes is refused and left as it is, like one that does not parse.
TEST(ShortcutsFile, AnythingButAModestRegularFileIsRefused) {
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never ends, so a load
    // that tried to read either would hang instead of failing. The device is reached through a
    // link, which shows that the target is judged.
    TempDir dir;
    const std::string fifo = dir / "fifo/shortcuts.vdf";
    ASSERT_TRUE(make_dirs(path_dir(fifo)));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string device = dir / "device/shortcuts.vdf";
    ASSERT_TRUE(make_dirs(path_dir(device)));
    ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
    // 16 MiB and one byte of a valid file followed by nothing, without the disk space.
    const std::string large = dir / "large/shortcuts.vdf";
    ASSERT_TRUE(make_dirs(path_dir(large)));
    test::write_text(large, shortcuts_fixture());
    // Extending with truncate makes a sparse file of 16777217 bytes, the smallest size over the
    // limit.
    ASSERT_EQ(truncate(large.c_str(), (16 << 20) + 1), 0);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {fifo, "not a regular file"},
        {device, "not a regular file"},
        {large, "larger than 16 MiB"},
    };
    for (const auto& c : cases) {
        VdfNode root;
        std::string error;
        // Starts as true so that a load that never ran or never finished cannot count as a
        // refusal.
        bool loaded = true;
        ASSERT_TRUE(test::ends_without_fifo_writer(fifo, [&] { loaded = load_shortcuts(c.path, root, error); }))
            << c.path << " is still being read";
        EXPECT_FALSE(loaded) << c.path;
        EXPECT_EQ(error, "cannot read " + c.path + ": " + c.why);
        EXPECT_FALSE(test::exists(c.path + ".bak")) << c.path;
    }
    // lstat looks at the name itself, so a regular file put in the FIFO's place would be noticed.
    struct stat info;
    EXPECT_TRUE(lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
    EXPECT_EQ(link_text(device), "/dev/zero");
    EXPECT_EQ(file_size(large), (16 << 20) + 1);
}

// Root reads past any permission, so the load runs as an unprivileged user.
TEST(ShortcutsFile, AnUnreadableFileIsAFailure) {
    TempDir dir;
    const std::string path = dir / "shortcuts.vdf";
    test::write_text(path, shortcuts_fixture());
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // The other user must be able to pass through the folder; then it is the file's own mode 0
    // that refuses the read.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    // The lambda reports by text: empty for the expected failure, "loaded" for a load that
    // succeeded, otherwise the unexpected error. Each return is a std::string because a lambda
    // without a stated return type needs one type throughout.
    const std::string report = test::unprivileged_child_report([&] {
        VdfNode root;
        std::string error;
        if (load_shortcuts(path, root, error)) return std::string("loaded");
        if (error.rfind("cannot read " + path + ": ", 0) != 0) return error;
        return std::string();
    });
    EXPECT_EQ(report, "");
}

// A shortcuts.vdf kept elsewhere and linked: the save writes the file the link
// names and the link stays; a link that names nothing is refused, not replaced.
TEST(ShortcutsFile, LinksAreWrittenThroughOrRefused) {
    TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "config") && make_dirs(dir / "kept"));
    test::write_text(dir / "kept/shortcuts.vdf", shortcuts_fixture());
    const std::string path = dir / "config/shortcuts.vdf";
    // The target is relative, so it is resolved from the link's folder, config, and not from the
    // working directory.
    ASSERT_EQ(symlink("../kept/shortcuts.vdf", path.c_str()), 0);
    VdfNode root;
    std::string error;
    ASSERT_TRUE(load_shortcuts(path, root, error)) << error;
    put_shortcut(root, kGame);
    ASSERT_TRUE(save_shortcuts(path, root, error)) << error;
    EXPECT_EQ(link_text(path), "../kept/shortcuts.vdf");
    EXPECT_EQ(test::read_text(dir / "kept/shortcuts.vdf"), shortcuts_added_fixture());
    // The backup lies beside the link, not beside the file the link names.
    EXPECT_EQ(test::read_text(path + ".bak"), shortcuts_fixture());

    const std::string dangling = dir / "config/dangling.vdf";
    ASSERT_EQ(symlink("../gone/shortcuts.vdf", dangling.c_str()), 0);
    // A link to nothing loads like a missing file, so it is the save that has to refuse.
    ASSERT_TRUE(load_shortcuts(dangling, root, error)) << error;
    put_shortcut(root, kGame);
    EXPECT_FALSE(save_shortcuts(dangling, root, error));
    EXPECT_EQ(error.rfind("cannot write ", 0), 0u) << error;
    EXPECT_EQ(link_text(dangling), "../gone/shortcuts.vdf");
    EXPECT_FALSE(test::exists(dir / "gone"));
}

}  // namespace
}  // namespace ferrolin
