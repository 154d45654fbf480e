/*
 * Counts the Steam checks and turns what the launcher writes to disk into short texts that a check
 * can compare with ==. The counters are shared state in one file-level variable, so
 * use_steam_counters has to run before the checks that should land in the caller's pair. The
 * readers open the files afresh on each call and answer with empty text or an empty list when
 * there is nothing to read, so a failed read shows up as a failed comparison.
 */
#include "selftest/steam_tools.h"

#include <SDL3/SDL.h>

#include "data/json.h"
#include "data/paths.h"
#include "selftest/harness.h"
#include "steam/shortcuts.h"

namespace ferrolin {

namespace {

CounterPointers g_counters;

// The text member of an object, or the empty text.
std::string member_text(const Json& object, const char* key) {
    const Json* value = object.find(key);
    return value && value->is_string() ? value->text : std::string();
}

}  // namespace

// The pointers are kept, not the values, so both integers must outlive every check made until the
// next call.
void use_steam_counters(int32_t* checks, int32_t* failures) { g_counters = {checks, failures}; }

void steam_check_failed(const std::string& text) { g_counters.failed("steam", text); }

bool steam_check(bool holds, const std::string& text) { return g_counters.check(holds, "steam", text); }

bool write_text_file(const std::string& path, const std::string& text) {
    // SDL_SaveFile does not create missing folders, so they are made first. The explicit size lets
    // binary fixtures with NUL bytes through whole.
    return make_dirs(path_dir(path)) && SDL_SaveFile(path.c_str(), text.data(), text.size());
}

std::string steam_accounts_fixture() {
    // The keys are 64-bit Steam ids, and the account id is the key minus 76561197960265728:
    // 76561198000000111 gives 39734383.
    return "\"users\"\n"
           "{\n"
           "\t\"76561198000000111\"\n"
           "\t{\n"
           "\t\t\"AccountName\"\t\t\"first_account\"\n"
           "\t\t\"PersonaName\"\t\t\"First Player\"\n"
           "\t\t\"RememberPassword\"\t\t\"1\"\n"
           "\t\t\"WantsOfflineMode\"\t\t\"0\"\n"
           "\t\t\"SkipOfflineModeWarning\"\t\t\"0\"\n"
           "\t\t\"AllowAutoLogin\"\t\t\"1\"\n"
           "\t\t\"MostRecent\"\t\t\"0\"\n"
           "\t\t\"Timestamp\"\t\t\"1750000000\"\n"
           "\t}\n"
           "\t\"76561198000000222\"\n"
           "\t{\n"
           "\t\t\"AccountName\"\t\t\"second_account\"\n"
           "\t\t\"PersonaName\"\t\t\"Second \\\"Quoted\\\" Player\"\n"
           "\t\t\"RememberPassword\"\t\t\"1\"\n"
           "\t\t\"MostRecent\"\t\t\"1\"\n"
           "\t\t\"Timestamp\"\t\t\"1760000000\"\n"
           "\t}\n"
           "\t\"76561198000000333\"\n"
           "\t{\n"
           "\t\t\"AccountName\"\t\t\"no_userdata\"\n"
           "\t\t\"PersonaName\"\t\t\"Never Played Here\"\n"
           "\t\t\"MostRecent\"\t\t\"0\"\n"
           "\t\t\"Timestamp\"\t\t\"1700000000\"\n"
           "\t}\n"
           "}\n";
}

std::string grid_pictures_text(const std::string& grid_dir, uint32_t appid) {
    std::string text;
    for (const char* suffix : {"p.png", ".png", "_hero.png", "_logo.png", "_icon.png"}) {
        std::string bytes;
        if (read_file(path_join(grid_dir, std::to_string(appid) + suffix), bytes)) text += bytes;
        // Added for a missing file too, so the position tells which picture it is: only p.png
        // holding "capsule" gives "capsule||||", and no files give "|||||".
        text += "|";
    }
    return text;
}

std::string steam_record_text(const SettingsDir& settings_dir) {
    const Json doc = json_parse(read_text_file(path_join(settings_dir.path, "settings.json")));
    const Json* launcher = doc.is_object() ? doc.find("launcher") : nullptr;
    const Json* steam = launcher && launcher->is_object() ? launcher->find("steam") : nullptr;
    if (!steam || !steam->is_object()) return "";
    const Json* appid = steam->find("appid");
    // The range is checked before the cast, because converting a double the integer type cannot
    // hold is undefined. Text, -1 and 4294967296 all become 0, while 4008566160 is kept.
    const uint64_t number = appid && appid->is_number() && appid->number >= 0 && appid->number < 4294967296.0
                                ? static_cast<uint64_t>(appid->number)
                                : 0;
    // Both spaces are written even around empty members, so a record without fields gives " 0 "
    // and stays distinct from no record.
    return member_text(*steam, "account") + " " + std::to_string(number) + " " + member_text(*steam, "exe");
}

std::vector<std::string> shortcut_app_names(const std::string& path) {
    VdfNode root;
    std::string error;
    std::vector<std::string> names;
    if (!load_shortcuts(path, root, error)) return names;
    // An entry without an AppName still adds an empty name, so the size of the result is the
    // number of shortcuts.
    for (const VdfNode& entry : shortcuts_list(root).children) names.push_back(vdf_child_text(entry, "AppName", ""));
    return names;
}

}  // namespace ferrolin
