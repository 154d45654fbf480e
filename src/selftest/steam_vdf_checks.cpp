// The shortcuts file against Steam's own bytes: an exact write-back, the
// launcher's entry and its appid, removal, damaged data, backup and atomic save.
#include <cstdint>
#include <optional>
#include <string>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/steam_fixtures.h"
#include "selftest/steam_tools.h"
#include "steam/shortcuts.h"
#include "steam/vdf.h"

namespace ferrolin {

namespace {

// Written out rather than computed, so steam_shortcut_appid is compared with a fixed value and not
// with itself.
constexpr uint32_t kGameAppid = 0xEEEDDD90u;

// The launcher's entry as it is added in the fixture that has three shortcuts.
ShortcutSpec game_shortcut() {
    // Only the name and the exe are set; the other fields keep their defaults, which the byte
    // comparison with the three-shortcut fixture then covers.
    ShortcutSpec shortcut;
    shortcut.name = "A Game";
    shortcut.exe = "/home/player/Games/a-game.AppImage";
    return shortcut;
}

bool keyed_0_and_1(const VdfNode& list) {
    // The keys are compared as text and in list order, so a gap or a swapped pair fails as well as
    // a wrong count.
    return list.children.size() == 2 && list.children[0].key == "0" && list.children[1].key == "1";
}

// A number element read as Steam's int32, or nothing when the element is missing.
std::optional<int32_t> int32_child(const VdfNode& node, const std::string& key) {
    const VdfNode* child = vdf_find_child(node, key);
    if (!child) return std::nullopt;
    // Cut to 32 bits first and then read as signed, so 0xFFFFFFFF gives -1 while 1760000000 stays
    // as it is. A missing element is nullopt, which does not equal 0, so a check for 0 also proves
    // the element exists.
    return static_cast<int32_t>(static_cast<uint32_t>(child->number));
}

// The entry alone in a map, so two entries compare by their bytes.
std::string entry_bytes(const VdfNode& entry) {
    VdfNode holder = make_vdf_map("");
    // The entry's own key is part of the bytes, so entries that differ only in their number
    // compare as different.
    holder.children.push_back(entry);
    return write_binary_vdf(holder);
}

}  // namespace

// Works on one tree in memory from parse to removal, each step starting from what the one before
// left in root. The order matters: the removal checks expect the entry that put_shortcut added,
// and root must be back at the fixture's bytes at the end.
void test_shortcuts_vdf() {
    const std::string fixture = shortcuts_fixture();
    const std::string added = shortcuts_added_fixture();
    VdfNode root;
    std::string error;

    bool ok = parse_binary_vdf(fixture, root, error);
    steam_check(ok, "the fixture shortcuts.vdf reads: " + error);
    steam_check(write_binary_vdf(root) == fixture, "shortcuts.vdf is written back byte for byte");

    const VdfNode* list = vdf_find_child(root, "shortcuts");
    steam_check(list && keyed_0_and_1(*list), "two shortcuts, numbered 0 and 1");
    // Everything below reads the two entries.
    if (!list || list->children.size() != 2) return;

    // Copies, because put_shortcut and remove_shortcut below change the list inside root.
    // first_appid and tags point into the copy and so stay valid.
    const VdfNode first = list->children[0];
    const VdfNode second = list->children[1];
    const VdfNode* first_appid = vdf_find_child(first, "appid");
    const bool has_id = first_appid != nullptr;
    const uint32_t id = has_id ? static_cast<uint32_t>(first_appid->number) : 0;
    const VdfNode* tags = vdf_find_child(first, "tags");
    // The fixture's exe is stored with its quotes, so the expected text is quoted too.
    ok = vdf_child_text(first, "AppName", "") == "An Emulator" &&
         vdf_child_text(first, "exe", "") == quoted("/opt/emulator/bin/emulator") &&
         vdf_child_text(first, "LaunchOptions", "") == "--fullscreen " + quoted("%command%") && tags &&
         tags->children.size() == 2 && vdf_child_text(*tags, "1", "") == "Favorites" &&
         int32_child(first, "LastPlayTime") == 1760000000;
    steam_check(ok, "the first shortcut's fields (keys found case-insensitively)");

    // The bytes C3 A0 are "à" in UTF-8. The space after them ends the hex escape; a hex digit
    // there would be taken into it.
    ok = vdf_child_text(second, "AppName", "") == "Jeu \xC3\xA0 essayer" && int32_child(second, "AllowOverlay") == 0;
    steam_check(ok, "the second shortcut's UTF-8 name and its overlay off");

    // The exe is passed without quotes; the function adds them before the CRC is taken. has_id
    // keeps a missing appid, read as 0 above, from being compared.
    ok = has_id && steam_shortcut_appid("/opt/emulator/bin/emulator", "An Emulator") == id &&
         steam_shortcut_appid("/home/player/Games/a-game.AppImage", "A Game") == kGameAppid;
    steam_check(ok, "the appid is CRC-32 of the quoted exe and the name, top bit set (as zlib computes it)");

    // The comparison has to come after the call that changes root, which the order of &&
    // guarantees.
    ok = put_shortcut(root, game_shortcut()) == kGameAppid && write_binary_vdf(root) == added;
    steam_check(ok, "adding the shortcut gives shortcuts_added.vdf byte for byte (Steam's fields, order and defaults)");
    put_shortcut(root, game_shortcut());
    steam_check(write_binary_vdf(root) == added, "adding it again replaces it: one entry per appid");
    // 0x80000001 has the top bit set like a real shortcut appid but belongs to none of the
    // entries, so a search that matches too much is noticed.
    ok = find_shortcut(root, kGameAppid) != nullptr && find_shortcut(root, 0x80000001u) == nullptr;
    steam_check(ok, "the shortcut is found by its appid");
    // The return value is the number of entries removed: 1 here, 0 when it is repeated below.
    ok = remove_shortcut(root, kGameAppid) == 1 && write_binary_vdf(root) == fixture;
    steam_check(ok, "removing it gives the fixture back byte for byte");
    ok = remove_shortcut(root, kGameAppid) == 0 && write_binary_vdf(root) == fixture;
    steam_check(ok, "removing it again removes nothing");

    VdfNode three;
    // The result is not tested here; if the parse gave no list, the checks below fail on the
    // missing entries.
    parse_binary_vdf(added, three, error);
    const VdfNode* three_list = vdf_find_child(three, "shortcuts");
    std::optional<VdfNode> former_second;
    // Copied before the removal, which shifts the entries and would leave a pointer at something
    // else.
    if (three_list && three_list->children.size() >= 2) former_second = three_list->children[1];
    steam_check(has_id && remove_shortcut(three, id) == 1, "the first shortcut removed");
    // Looked up again, since the tree has changed since the first lookup.
    three_list = vdf_find_child(three, "shortcuts");
    ok = three_list && keyed_0_and_1(*three_list) && former_second;
    if (ok) {
        // The number is the one expected difference. Removing "0" from "0", "1", "2" turns the old
        // "1" into "0" and the old "2" into "1", so the copy gets its new key before the bytes are
        // compared.
        former_second->key = "0";
        ok = entry_bytes(three_list->children[0]) == entry_bytes(*former_second);
    }
    steam_check(ok, "the others are numbered 0 and 1 again, their fields unchanged");

    VdfNode empty = make_vdf_map("");
    // Called for its effect: it creates the missing "shortcuts" map. That gives the 13 bytes: a
    // type byte, nine letters, a NUL and two end markers.
    shortcuts_list(empty);
    steam_check(write_binary_vdf(empty) == steam_empty_shortcuts(), "no shortcuts: Steam's empty file");

    // Only the last byte is dropped, the end marker of the outermost map, so every entry is
    // complete and the reader still has to refuse.
    ok = !parse_binary_vdf(fixture.substr(0, fixture.size() - 1), root, error) && contains(error, "byte");
    steam_check(ok, "a truncated file: " + error);
    ok = !parse_binary_vdf(fixture + "x", root, error);
    steam_check(ok, "bytes after the end: " + error);
    std::string unknown_type = fixture;
    // Offset 11 is the type byte of the first entry: one type byte, the nine letters of
    // "shortcuts" and a NUL take up 0 to 10.
    unknown_type[11] = 5;
    ok = !parse_binary_vdf(unknown_type, root, error) && contains(error, "type");
    steam_check(ok, "an unknown type: " + error);
    ok = !parse_binary_vdf("", root, error);
    steam_check(ok, "an empty file: " + error);

    const std::string kinds = vdf_number_kinds_fixture();
    ok = parse_binary_vdf(kinds, root, error) && write_binary_vdf(root) == kinds;
    if (ok) {
        const VdfNode* u = vdf_find_child(root, "u");
        // All eight bytes differ, so a value cut to 32 bits or read in the wrong byte order cannot
        // pass.
        ok = u && u->number == 0x0807060504030201ull;
    }
    steam_check(ok, "float32, uint64 and int64 values round-trip: " + error);
}

// Follows one path through its life: missing, created, saved over twice, damaged. The file must
// not exist beforehand, since the first check expects an empty list and the second expects no
// backup.
void test_shortcuts_file(const std::string& dir) {
    const std::string path = path_join(dir, "userdata/100/config/shortcuts.vdf");
    const std::string backup = path + ".bak";
    const std::string fixture = shortcuts_fixture();
    const std::string added = shortcuts_added_fixture();
    VdfNode root;
    std::string error;

    bool ok = load_shortcuts(path, root, error) && shortcuts_list(root).children.empty();
    steam_check(ok, "a missing shortcuts.vdf is an empty one: " + error);

    put_shortcut(root, game_shortcut());
    // There was no earlier file, so there is nothing to back up.
    ok = save_shortcuts(path, root, error) && !is_file(backup);
    steam_check(ok, "saving creates the file and its folder, with no backup: " + error);

    // Written directly, so the file is there before any save made a backup.
    steam_check(write_text_file(path, fixture), "the fixture written");
    ok = load_shortcuts(path, root, error);
    steam_check(ok, "the fixture loads: " + error);

    put_shortcut(root, game_shortcut());
    // The backup holds the file from before this save, the file itself the new entry.
    ok = save_shortcuts(path, root, error) && read_text_file(backup) == fixture && read_text_file(path) == added;
    steam_check(ok, "the first save keeps shortcuts.vdf.bak as it was: " + error);

    remove_shortcut(root, kGameAppid);
    // Before this save the file held the three shortcuts, so a backup taken again would hold those
    // and not the fixture. The temporary file must not be left behind either.
    ok = save_shortcuts(path, root, error) && read_text_file(path) == fixture && read_text_file(backup) == fixture &&
         !is_file(path + ".tmp");
    steam_check(ok, "a later save leaves the backup alone: " + error);

    steam_check(write_text_file(path, "not a vdf"), "a damaged file written");
    // The file is read back after the failed load, to show that refusing it did not replace or
    // empty it.
    ok = !load_shortcuts(path, root, error) && contains(error, "left as it is") && read_text_file(path) == "not a vdf";
    steam_check(ok, "a damaged shortcuts.vdf is refused, untouched: " + error);
}

}  // namespace ferrolin
