// The Steam area without a window: the shortcuts file, Steam's accounts file,
// its folders, the launcher's record, the grid pictures and the process list.
#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/paths.h"
#include "data/settings.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/steam_tools.h"
#include "steam/steam_art.h"
#include "steam/steam_process.h"
#include "steam/vdf.h"
#include "steam/vdf_text.h"

namespace ferrolin {

namespace {

void test_accounts_file() {
    VdfNode root;
    std::string error;
    bool ok = parse_text_vdf(steam_accounts_fixture(), root, error);
    steam_check(ok, "loginusers.vdf reads: " + error);

    const VdfNode* users = vdf_find_child(root, "users");
    // Both pointers lead into root and are used up before the next parse fills it again.
    const VdfNode* second = users ? vdf_find_child(*users, "76561198000000222") : nullptr;
    // The tests run from left to right, so the children are counted only when users was found, and
    // the name is read only when second was.
    ok = users && users->children.size() == 3 && second &&
         vdf_child_text(*second, "PersonaName", "") == "Second \"Quoted\" Player";
    steam_check(ok, "three users; an escaped quote");

    // The doubled backslash leaves a backslash and a t for the parser, which has to turn them into
    // a tab. The first comment has to end at the line break, or the key after it would be lost.
    const std::string probe = "\xEF\xBB\xBF// c\nkey { \"k\" \"v\\tw\" // trailing\n bare word }";
    ok = parse_text_vdf(probe, root, error);
    if (ok) {
        // The text has "key" in small letters, so the lookup has to ignore case.
        const VdfNode* key = vdf_find_child(root, "KEY");
        ok = key && vdf_child_text(*key, "k", "") == "v\tw" && vdf_child_text(*key, "bare", "") == "word";
    }
    steam_check(ok, "a byte order mark, comments, bare words, escapes: " + error);

    // The message has to name the line as well; the two cases after it only need to be refused.
    ok = !parse_text_vdf("\"users\" { \"a\" \"b\"", root, error) && contains(error, "line 1");
    steam_check(ok, "a map without its closing brace: " + error);
    ok = !parse_text_vdf("\"a\" \"b\" }", root, error);
    steam_check(ok, "a closing brace too many: " + error);
    ok = !parse_text_vdf("\"a\" \"b", root, error);
    steam_check(ok, "a string without its quote: " + error);
}

// A launcher.steam the launcher cannot use is left alone in the file.
void test_broken_record(const std::string& dir) {
    const std::string broken = R"({"schema":1,"launcher":{"steam":{"dir":"/x","appid":"oops"}}})";
    const bool written = write_text_file(path_join(dir, "settings.json"), broken);
    steam_check(written, "a settings file with a broken launcher.steam");

    SettingsFile file;
    file.load(dir);
    // The save must have a reason to rewrite the file, so that "oops" has to survive a real write.
    file.settings.audio.mute = true;
    std::string error;
    const bool ok = file.warnings.size() == 1 && file.settings.launcher.steam.appid == 0 && file.save(&error) &&
                    contains(read_text_file(path_join(dir, "settings.json")), "\"oops\"");
    steam_check(ok, "a broken launcher.steam: one warning, not in Steam, left in the file: " + error);
}

bool steam_picture(const ArtItem& item) {
    static const char kSignature[] = "\x89PNG\r\n\x1A\n";
    // The length is tested first, so a shorter text is never compared. The count of 8 leaves out
    // the zero that ends the array.
    if (item.bytes.size() < 8 || item.bytes.compare(0, 8, kSignature, 8) != 0) return false;
    // The suffix has to equal one of these in full; ending in one is not enough.
    for (const char* suffix : {"p.png", ".png", "_hero.png", "_logo.png", "_icon.png"})
        if (item.suffix == suffix) return true;
    return false;
}

void test_pictures(const std::string& art) {
    const std::string grid = path_join(art, "grid");
    const std::vector<ArtItem> pictures = steam_art();
    // A build without pictures passes too: the loop then has nothing to do, and the later checks
    // test for empty lists before they use the first entry.
    bool ok = true;
    for (const ArtItem& item : pictures) ok = ok && steam_picture(item);
    steam_check(ok, "the build's " + std::to_string(pictures.size()) + " Steam pictures are PNGs under Steam's names");

    std::vector<std::string> names;
    std::string error;
    // The app id has its top bit set and would turn negative in a signed 32-bit number. The names
    // have to come back in the pictures' order, since names[0] is compared with pictures[0].
    ok = write_art_files(grid, 0x80000001u, pictures, names, error) && names.size() == pictures.size() &&
         (pictures.empty() || read_text_file(path_join(grid, names[0])) == pictures[0].bytes);
    steam_check(ok, "the build's pictures written: " + error);

    // It lies right beside the grid folder, so "../outside.png" taken from there would reach it.
    const std::string outside = path_join(art, "outside.png");
    steam_check(write_text_file(outside, "keep"), "a file outside the grid folder");
    // A path upwards, the parent itself, a name with a slash and a file that does not exist: none
    // of them may remove anything or stop the removal that follows.
    remove_art_files(grid, {"../outside.png", "..", "a/b.png", "missing.png"});
    remove_art_files(grid, names);
    ok = read_text_file(outside) == "keep" && (names.empty() || !is_file(path_join(grid, names[0])));
    steam_check(ok, "only plain names inside the grid folder are removed");
}

// This process's name as the kernel keeps it; empty when it cannot be read.
std::string own_process_name() {
    // Linux keeps at most 15 characters of the name, so 64 bytes hold it with its line break.
    char line[64] = {};
    FILE* file = std::fopen("/proc/self/comm", "r");
    if (!file) return "";
    if (!std::fgets(line, sizeof line, file)) line[0] = 0;
    std::fclose(file);
    // The line break is cut off because the name is looked up in the process list as it stands.
    if (char* end = std::strchr(line, '\n')) *end = 0;
    return line;
}

}  // namespace

void self_test_steam(const std::string& dir, int32_t* checks, int32_t* failures) {
    // This comes before any check, so that the results go to the caller's counters.
    use_steam_counters(checks, failures);
    // A run before this one left its files, and the link, in the same place.
    delete_tree(dir);

    test_shortcuts_vdf();
    test_shortcuts_file(path_join(dir, "files"));
    test_accounts_file();
    test_steam_find(path_join(dir, "find"));
    steam_check(read_registry_string("Software\\Valve\\Steam", "SteamPath").empty(), "no registry off Windows");
    test_broken_record(path_join(dir, "record"));
    test_pictures(path_join(dir, "art"));

    const std::string name = own_process_name();
    // An empty name counts as a failure. The made-up name is needed because a lookup that says yes
    // to everything would pass the first half.
    const bool found = !name.empty() && process_running(name) && !process_running("ferrolin-no-such-process");
    steam_check(found, "the process list: this launcher found by its name (" + name + "), a made-up name not");

    const std::string path = launcher_path();
    const char* appimage = SDL_getenv("APPIMAGE");
    // Inside an AppImage the path may have another file name, so the name is only compared when
    // APPIMAGE is unset or empty.
    steam_check((appimage && *appimage) || path_base(path) == "wqx-launcher",
                "the shortcut's path is this executable: " + path);
}

}  // namespace ferrolin
