/*
 * Turns the settings document, a Json tree, into a Settings struct and back, and keeps both in
 * step with a file. Reading starts from the defaults and replaces what the document holds in a
 * usable form; a bad value costs only itself or its section, and usually adds a warning. Writing
 * edits the existing document in place, so members unknown to this code survive.
 * SettingsFile::load fills doc, settings and state, and save merges settings into doc and writes
 * the result. state steers save: 0 nothing read, 1 file and doc agree, 2 unusable file, 3 newer
 * schema, never written.
 */
#include "data/settings.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>

#include "data/paths.h"

namespace ferrolin {

// read_settings starts scene_2d from this value and merge_settings compares against it, so one
// that equals it and was not stored before stays out of the document.
FilterSettings default_scene_2d_filter() { return {"sharp", 50, 30, 0}; }

// The words as they are stored. Dropping one makes read_settings warn and fall back for files that
// still hold it. The static lives until the program ends, so the returned reference stays valid.
const std::vector<std::string>& scaling_choices() {
    static const std::vector<std::string> v = {"fit", "integer", "stretch"};
    return v;
}
const std::vector<std::string>& menu_size_choices() {
    static const std::vector<std::string> v = {"smaller", "auto", "larger"};
    return v;
}
const std::vector<std::string>& player2_choices() {
    static const std::vector<std::string> v = {"off", "first", "second"};
    return v;
}
// Shared by video.filter and video.scene_2d.filter, both of which read_filter checks against it.
const std::vector<std::string>& filter_choices() {
    static const std::vector<std::string> v = {"none", "sharp", "scanlines", "crt", "smooth"};
    return v;
}
const std::vector<std::string>& subpixel_choices() {
    static const std::vector<std::string> v = {"off", "on", "perspective"};
    return v;
}
const std::vector<std::string>& renderer_choices() {
    static const std::vector<std::string> v = {"software", "gpu"};
    return v;
}

namespace {

// The match is exact, case included: "Sharp" is not "sharp".
bool one_of(const std::string& text, const std::vector<std::string>& choices) {
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

// A null list means the caller wants no messages; the values are handled the same way.
void warn(Warnings* warnings, std::string text) {
    if (warnings) warnings->push_back(std::move(text));
}

// "video" and "scale" give "video.scale"; a member at the top level has an empty section and
// stands alone, without a leading dot.
std::string dotted(const std::string& section, const std::string& member) {
    return section.empty() ? member : section + "." + member;
}

// A choice member read as a string, then held to its table.
void read_choice(const Json* section, const std::string& section_name, const std::string& member,
                 const std::vector<std::string>& choices, const std::string& fallback, const std::string& expected,
                 std::string& value, Warnings* warnings) {
    // An absent member or one of another kind leaves the incoming value, which is then held to the
    // table as well. "zoom" for video.scaling is read here, fails below and becomes "fit".
    read_string(section, section_name, member, value, warnings);
    if (!one_of(value, choices)) {
        warn(warnings, dotted(section_name, member) + ": expected " + expected + "; using \"" + fallback + "\"");
        value = fallback;
    }
}

}  // namespace

// The map holds only the buttons that differ from the defaults. Being in the map decides, not the
// content: a list that is there wins even when empty.
std::vector<std::string> keyboard_binding(const Settings& settings, const std::string& id) {
    auto it = settings.input.keyboard.find(id);
    return it != settings.input.keyboard.end() ? it->second : default_keyboard(id);
}

std::vector<std::string> gamepad_binding(const Settings& settings, const std::string& id) {
    auto it = settings.input.gamepad.find(id);
    return it != settings.input.gamepad.end() ? it->second : default_gamepad(id);
}

// Same rule as for the buttons, which is why read_settings adds an entry only after its triggers
// have parsed.
Triggers hotkey_triggers(const Settings& settings, const std::string& id) {
    auto it = settings.input.hotkeys.find(id);
    return it != settings.input.hotkeys.end() ? it->second : default_hotkey(id);
}

// ---- reading ----

const Json* object_member(const Json& doc, const std::string& name, Warnings* warnings) {
    // An absent section is normal and gives no warning; one of the wrong kind does. Both return
    // null, so the caller skips the section and its defaults stand.
    const Json* m = doc.find(name);
    if (!m) return nullptr;
    if (!m->is_object()) {
        warn(warnings, name + ": expected an object; using the defaults");
        return nullptr;
    }
    return m;
}

// value goes in holding the default and is changed only on success, so the warning can name what
// stays in use.
void read_whole_number(const Json* section, const std::string& section_name, const std::string& member,
                       int32_t lowest, int32_t highest, int32_t& value, Warnings* warnings) {
    if (!section) return;
    const Json* m = section->find(member);
    if (!m) return;
    // One below the range: 0 for video.scale (1 to 16), -1 for a percentage from 0. The
    // subtraction is done in 64 bits so that it cannot overflow, but lowest must be above
    // INT32_MIN for the result to fit.
    const int32_t fallback = static_cast<int32_t>(static_cast<int64_t>(lowest) - 1);
    int32_t n = json_int(*m, fallback, lowest, highest);
    if (n == fallback) {  // the fallback lies outside the range, so it only means failure
        warn(warnings, section_name + "." + member + ": expected a whole number from " + std::to_string(lowest) +
                           " to " + std::to_string(highest) + "; using " + std::to_string(value));
        return;
    }
    value = n;
}

void read_bool(const Json* section, const std::string& section_name, const std::string& member, bool& value,
               Warnings* warnings) {
    if (!section) return;
    const Json* m = section->find(member);
    if (!m) return;
    // Strict on the kind: 1 or "true" is refused, not converted.
    if (!m->is_bool()) {
        warn(warnings, section_name + "." + member + ": expected true or false; using " + (value ? "true" : "false"));
        return;
    }
    value = m->boolean;
}

// An empty string is accepted as a value; callers that need more check for it themselves.
void read_string(const Json* section, const std::string& section_name, const std::string& member,
                 std::string& value, Warnings* warnings) {
    if (!section) return;
    const Json* m = section->find(member);
    if (!m) return;
    if (!m->is_string()) {
        warn(warnings, dotted(section_name, member) + ": expected a string; using \"" + value + "\"");
        return;
    }
    value = m->text;
}

void read_filter(const Json& section, const std::string& name, FilterSettings& filter, Warnings* warnings) {
    // Kept because read_string overwrites filter.filter before the name is checked; an unknown
    // name is undone with it.
    const std::string previous = filter.filter;
    read_string(&section, name, "filter", filter.filter, warnings);
    if (!one_of(filter.filter, filter_choices())) {
        warn(warnings, name + ".filter: expected a filter's name (docs/LAUNCHER.md \"Members\"); using \"" + previous +
                           "\"");
        filter.filter = previous;
    }
    const Json* crt = section.find("crt");
    if (!crt) return;
    if (!crt->is_object()) {
        warn(warnings, name + ".crt: expected an object; using the defaults");
        return;
    }
    const std::string crt_name = name + ".crt";
    // Each number stands alone: a mask of 300 keeps its old value with a warning, while scanlines
    // and curvature are still read.
    read_whole_number(crt, crt_name, "scanlines", 0, 100, filter.scanlines, warnings);
    read_whole_number(crt, crt_name, "mask", 0, 100, filter.mask, warnings);
    read_whole_number(crt, crt_name, "curvature", 0, 100, filter.curvature, warnings);
}

namespace {

// Collects into a candidate and replaces the record only when it is complete, so a half-readable
// entry never mixes with the old record.
void read_steam(const Json& steam, SteamShortcutRecord& record, Warnings* warnings) {
    SteamShortcutRecord candidate;
    double appid = 0;
    if (steam.is_object()) {
        const Json* id = steam.find("appid");
        // Without a usable number appid stays 0, which fails the range test below.
        if (id && id->is_number()) appid = id->number;
        read_string(&steam, "launcher.steam", "dir", candidate.dir, warnings);
        read_string(&steam, "launcher.steam", "account", candidate.account, warnings);
        read_string(&steam, "launcher.steam", "account_name", candidate.account_name, warnings);
        read_string(&steam, "launcher.steam", "exe", candidate.exe, warnings);
        read_string(&steam, "launcher.steam", "name", candidate.name, warnings);
        // The art list is optional, and items that are not strings are skipped without a warning.
        if (const Json* art = steam.find("art"); art && art->is_array())
            for (const Json& item : art->items)
                if (item.is_string()) candidate.art.push_back(item.text);
    }
    // The range is tested before anything is converted: a huge number such as
    // 1e300 does not fit an integer type at all.
    const bool in_range = appid >= 2147483648.0 && appid <= 4294967295.0 && appid == std::floor(appid);
    // account_name, name and art may be missing; these members may not. 3000000000 passes the
    // range test, while 5 and 3000000000.5 do not, so the conversion below is exact.
    if (steam.is_object() && in_range && !candidate.dir.empty() && !candidate.account.empty() &&
        !candidate.exe.empty()) {
        candidate.appid = static_cast<uint32_t>(appid);
        record = std::move(candidate);
        return;
    }
    warn(warnings,
         "launcher.steam: expected the shortcut's dir, account, appid and exe; ignored (the shortcut, if there is one, "
         "stays in Steam)");
}

void read_memcard(const Json& doc, const std::string& name, MemoryCardSlot& slot, Warnings* warnings) {
    const Json* m = doc.find(name);
    if (!m) return;
    if (m->is_null()) {
        // null means no card in the slot. The file name keeps its default, ready for when a card
        // is put in.
        slot.inserted = false;
    } else if (m->is_string() && !m->text.empty()) {
        slot.file = m->text;
    } else {
        warn(warnings, name + ": expected a file name or null; using \"" + slot.file + "\"");
    }
}

void read_bindings(const Json& input, const std::string& kind, bool gamepad,
                   std::map<std::string, std::vector<std::string>>& map, Warnings* warnings) {
    const Json* section = input.find(kind);
    if (!section) return;
    if (!section->is_object()) {
        warn(warnings, "input." + kind + ": expected an object; using the defaults");
        return;
    }
    // Goes through the known buttons, not the section's members, so an unknown id is ignored here
    // and stays in the document.
    for (const PadButton& button : pad_buttons()) {
        const Json* m = section->find(button.id);
        if (!m) continue;
        std::vector<std::string> names;
        std::string error;
        // Only a list that parsed enters the map; for a failed one keyboard_binding or
        // gamepad_binding then finds nothing and gives the default.
        if (parse_names(*m, gamepad, names, &error)) {
            map[button.id] = std::move(names);
        } else {
            warn(warnings, "input." + kind + "." + button.id + ": " + error + "; using the default");
        }
    }
}

}  // namespace

// Cannot fail as a whole: each section is read on its own, and a missing or malformed one leaves
// its defaults.
Settings read_settings(const Json& doc, Warnings* warnings) {
    Settings s;
    if (const Json* disc = object_member(doc, "disc", warnings)) {
        read_string(disc, "disc", "path", s.disc.path, warnings);
        read_string(disc, "disc", "sha1", s.disc.sha1, warnings);
    }
    if (const Json* video = object_member(doc, "video", warnings)) {
        auto& v = s.video;
        read_whole_number(video, "video", "scale", 1, 16, v.scale, warnings);
        read_bool(video, "video", "fullscreen", v.fullscreen, warnings);
        read_whole_number(video, "video", "refresh", 50, 60, v.refresh, warnings);
        // The range check above lets 55 through; this turns it into 60. A value such as 75 has
        // already been refused there.
        if (v.refresh != 50 && v.refresh != 60) {
            warn(warnings, "video.refresh: expected 50 or 60; using 60");
            v.refresh = 60;
        }
        read_choice(video, "video", "renderer", renderer_choices(), "software", "\"software\" or \"gpu\"", v.renderer,
                    warnings);
        read_whole_number(video, "video", "internal_scale", 1, 8, v.internal_scale, warnings);
        read_choice(video, "video", "subpixel", subpixel_choices(), "on", "\"off\", \"on\" or \"perspective\"",
                    v.subpixel, warnings);
        // The main filter's members lie directly in "video", while those of scene_2d have an
        // object of their own.
        read_filter(*video, "video", v.filter, warnings);
        // Set before the member is looked up, so a missing or malformed scene_2d gets its own
        // default and does not take over video.filter.
        v.scene_2d = default_scene_2d_filter();
        if (const Json* scene = video->find("scene_2d")) {
            if (scene->is_object()) {
                read_filter(*scene, "video.scene_2d", v.scene_2d, warnings);
            } else {
                warn(warnings, "video.scene_2d: expected an object; using the defaults");
            }
        }
        read_choice(video, "video", "scaling", scaling_choices(), "fit", "\"fit\", \"integer\" or \"stretch\"",
                    v.scaling, warnings);
        read_choice(video, "video", "menu_size", menu_size_choices(), "auto", "\"smaller\", \"auto\" or \"larger\"",
                    v.menu_size, warnings);
    }
    if (const Json* audio = object_member(doc, "audio", warnings)) read_bool(audio, "audio", "mute", s.audio.mute, warnings);
    if (const Json* input = object_member(doc, "input", warnings)) {
        read_bindings(*input, "keyboard", false, s.input.keyboard, warnings);
        read_bindings(*input, "gamepad", true, s.input.gamepad, warnings);
        read_choice(input, "input", "player2", player2_choices(), "off", "\"off\", \"first\" or \"second\"",
                    s.input.player2, warnings);
        if (const Json* hotkeys = input->find("hotkeys")) {
            if (!hotkeys->is_object()) {
                warn(warnings, "input.hotkeys: expected an object; using the defaults");
            } else {
                // As with the buttons, one hotkey that does not parse falls back alone and the
                // others still load.
                for (const HotkeyAction& action : hotkey_actions()) {
                    const Json* m = hotkeys->find(action.id);
                    if (!m) continue;
                    Triggers triggers;
                    std::string error;
                    if (parse_triggers(*m, triggers, &error)) {
                        s.input.hotkeys[action.id] = std::move(triggers);
                    } else {
                        warn(warnings, "input.hotkeys." + action.id + ": " + error + "; using the default");
                    }
                }
            }
        }
    }
    if (const Json* launcher = object_member(doc, "launcher", warnings)) {
        read_string(launcher, "launcher", "last_dir", s.launcher.last_dir, warnings);
        if (const Json* updates = launcher->find("updates")) {
            if (!updates->is_object()) {
                warn(warnings, "launcher.updates: expected an object; using the defaults");
            } else {
                read_bool(updates, "launcher.updates", "check", s.launcher.updates.check, warnings);
                read_string(updates, "launcher.updates", "skipped", s.launcher.updates.skipped, warnings);
            }
        }
        // Passed on whatever its kind, since read_steam itself warns about a value that is not an
        // object.
        if (const Json* steam = launcher->find("steam")) read_steam(*steam, s.launcher.steam, warnings);
    }
    read_memcard(doc, "memcard1", s.memcard1, warnings);
    read_memcard(doc, "memcard2", s.memcard2, warnings);
    return s;
}

// ---- writing ----

void write_filter(const FilterSettings& filter, bool whole, Json& section) {
    // Unless whole is set, "none" is written only over a name already stored. That case matters:
    // skipping it would leave an old "crt" in the document and bring it back on the next load.
    if (whole || filter.filter != "none" || section.find("filter")) section.set("filter", Json(filter.filter));
    // These have to equal the values read_filter starts from, because leaving crt out means that
    // reading gives those.
    bool crt_default = filter.scanlines == 50 && filter.mask == 30 && filter.curvature == 0;
    if (!whole && crt_default && !section.find("crt")) return;
    // A crt such as 5 is removed before its place is filled; an object is kept, with whatever else
    // it holds.
    if (const Json* crt = section.find("crt"); crt && !crt->is_object()) section.erase("crt");
    Json& crt = section.member("crt");
    crt.set("scanlines", Json(filter.scanlines));
    crt.set("mask", Json(filter.mask));
    crt.set("curvature", Json(filter.curvature));
}

namespace {

// A template because keyboard and gamepad map to name lists and hotkeys to Triggers; to_json turns
// either into its stored form. Only the given ids are touched.
template <typename Map, typename ToJson>
void write_map(Json& input, const std::string& kind, const Map& map, const std::vector<std::string>& ids,
               ToJson to_json) {
    // Nothing stored and nothing to store: an untouched document gains no empty section.
    if (!input.find(kind) && map.empty()) return;
    if (!input.find(kind) || !input.find(kind)->is_object()) input.set(kind, Json::object());
    Json& section = *input.find(kind);
    for (const std::string& id : ids) {
        auto it = map.find(id);
        if (it != map.end()) {
            section.set(id, to_json(it->second));
        } else {
            // Not in the map means the default, so a stored entry has to go or it would return on
            // the next load. This also removes entries that did not parse.
            section.erase(id);
        }
    }
    // Members with unknown ids keep the section alive. section refers into input and must not be
    // used after the erase.
    if (section.members.empty()) input.erase(kind);
}

// PadButton and HotkeyAction are different types; reducing both tables to plain ids lets one
// write_map serve them.
std::vector<std::string> pad_ids() {
    std::vector<std::string> ids;
    for (const PadButton& b : pad_buttons()) ids.push_back(b.id);
    return ids;
}

std::vector<std::string> hotkey_ids() {
    std::vector<std::string> ids;
    for (const HotkeyAction& a : hotkey_actions()) ids.push_back(a.id);
    return ids;
}

}  // namespace

void write_input(const Settings& settings, Json& doc) {
    const auto& in = settings.input;
    // With only defaults to store and no "input" yet, the document stays as it is.
    if (!doc.find("input") && in.keyboard.empty() && in.gamepad.empty() && in.hotkeys.empty() && in.player2 == "off")
        return;
    if (!doc.find("input") || !doc.find("input")->is_object()) doc.set("input", Json::object());
    Json& input = *doc.find("input");
    write_map(input, "keyboard", in.keyboard, pad_ids(), names_to_json);
    write_map(input, "gamepad", in.gamepad, pad_ids(), names_to_json);
    write_map(input, "hotkeys", in.hotkeys, hotkey_ids(), triggers_to_json);
    if (in.player2 != "off" || input.find("player2")) input.set("player2", Json(in.player2));
    // Comes last, after write_map has dropped its empty sections: resetting the only changed key
    // removes "keyboard" and then "input" too.
    if (input.members.empty()) doc.erase("input");
}

// Changes members one by one and does not build a new document, since that would lose the ones
// this code does not know, such as "mods".
void merge_settings(const Settings& s, Json& doc) {
    if (!doc.is_object()) doc = Json::object();
    // This would lower a newer schema number, so save turns away state 3 before it gets here.
    doc.set("schema", Json(1));
    Json& disc = doc.member("disc");
    disc.set("path", Json(s.disc.path));
    disc.set("sha1", Json(s.disc.sha1));

    Json& video = doc.member("video");
    video.set("scale", Json(s.video.scale));
    video.set("fullscreen", Json(s.video.fullscreen));
    video.set("refresh", Json(s.video.refresh));
    video.set("renderer", Json(s.video.renderer));
    video.set("internal_scale", Json(s.video.internal_scale));
    video.set("subpixel", Json(s.video.subpixel));
    write_filter(s.video.filter, false, video);
    // A default is written only over a stored value, which keeps the document short without
    // leaving an old choice behind.
    if (s.video.scaling != "fit" || video.find("scaling")) video.set("scaling", Json(s.video.scaling));
    if (s.video.menu_size != "auto" || video.find("menu_size")) video.set("menu_size", Json(s.video.menu_size));
    // Written whole, because the default name here is "sharp" and not the "none" that write_filter
    // may leave out: a scene_2d set to "none" would otherwise read back as "sharp".
    if (!(s.video.scene_2d == default_scene_2d_filter()) || video.find("scene_2d")) {
        if (const Json* scene = video.find("scene_2d"); scene && !scene->is_object()) video.erase("scene_2d");
        write_filter(s.video.scene_2d, true, video.member("scene_2d"));
    }

    doc.member("audio").set("mute", Json(s.audio.mute));
    // An empty slot is stored as null, so its file name is not kept: the next load gives the
    // default name again.
    doc.set("memcard1", s.memcard1.inserted ? Json(s.memcard1.file) : Json());
    doc.set("memcard2", s.memcard2.inserted ? Json(s.memcard2.file) : Json());
    write_input(s, doc);

    const Json* launcher_doc = doc.find("launcher");
    // Checked before looking inside, as "launcher" may hold something other than an object. An
    // empty last_dir is written only over a stored one.
    const bool launcher_object = launcher_doc && launcher_doc->is_object();
    if (!s.launcher.last_dir.empty() || (launcher_object && launcher_doc->find("last_dir")))
        doc.member("launcher").set("last_dir", Json(s.launcher.last_dir));

    const auto& updates = s.launcher.updates;
    const bool updates_default = updates.check && updates.skipped.empty();
    // Looked up again, because writing last_dir may just have created "launcher" and the earlier
    // pointer would not show it.
    launcher_doc = doc.find("launcher");
    const bool has_updates = launcher_doc && launcher_doc->find("updates");
    if (!updates_default || has_updates) {
        Json& launcher = doc.member("launcher");
        if (const Json* u = launcher.find("updates"); u && !u->is_object()) launcher.erase("updates");
        Json& u = launcher.member("updates");
        u.set("check", Json(updates.check));
        if (!updates.skipped.empty()) {
            u.set("skipped", Json(updates.skipped));
        } else {
            // An empty value is stored as absence, so an earlier skipped entry does not survive.
            u.erase("skipped");
        }
    }

    const SteamShortcutRecord& steam = s.launcher.steam;
    // 0 stands for no record. read_steam cannot produce it with a record, as the ids it accepts
    // start at 2147483648.
    if (steam.appid != 0) {
        // Built anew, unlike the other sections, so nothing of an earlier shortcut, such as its
        // art list, is left over.
        Json record = Json::object();
        record.set("dir", Json(steam.dir));
        record.set("account", Json(steam.account));
        record.set("account_name", Json(steam.account_name));
        // Ids go up to 4294967295, beyond int32_t; a double holds every 32-bit whole number
        // exactly.
        record.set("appid", Json(static_cast<double>(steam.appid)));
        record.set("exe", Json(steam.exe));
        record.set("name", Json(steam.name));
        if (!steam.art.empty()) {
            Json art = Json::array();
            for (const std::string& name : steam.art) art.push(Json(name));
            record.set("art", std::move(art));
        }
        doc.member("launcher").set("steam", std::move(record));
    } else if (Json* launcher = doc.find("launcher"); launcher && launcher->is_object()) {
        const Json* old = launcher->find("steam");
        // Only an entry with a numeric appid is taken for an old record and removed; one of any
        // other form stays as it was found.
        if (old && old->is_object() && old->find("appid") && old->find("appid")->is_number()) launcher->erase("steam");
    }
}

// ---- the file ----

void SettingsFile::load(const std::string& directory) {
    // Everything is reset before the file is touched, so a second load keeps nothing of the first
    // and each early return leaves the defaults in place.
    dir = directory;
    path = path_join(dir, "settings.json");
    warnings.clear();
    last_text.clear();
    doc = Json::object();
    settings = Settings();
    state = 0;
    // A FIFO or a device is refused (state 2), so no save ever replaces it.
    if (!is_file(path) && !is_special_file(path)) return;

    std::string text, error;
    if (!read_regular_file(path, text, &error, kSettingsFileMost)) {
        state = 2;
        warnings.push_back(error);
        return;
    }
    // error can be reused because a successful read leaves it empty; text in it after this call
    // comes from the parser.
    Json parsed = json_parse(text, &error);
    if (!error.empty() || !parsed.is_object()) {
        state = 2;
        warnings.push_back(path + ": " + (error.empty() ? "not a JSON object" : error) +
                           "; the defaults are used, and the first save keeps the old file as settings.json.broken");
        return;
    }
    const Json* schema_member = parsed.find("schema");
    // -1 covers both a missing member and an unusable one. A stored 0 counts as valid and is read
    // like 1, without a warning.
    const int32_t schema = schema_member ? json_int(*schema_member, -1, 0, 1073741824) : -1;
    if (schema < 0) {
        warnings.push_back(path + ": no valid \"schema\" number; read as schema 1");
    } else if (schema > 1) {
        // The values still load and apply; only save is barred.
        state = 3;
        warnings.push_back(path + ": schema " + std::to_string(schema) +
                           " is newer than this launcher's (1): it is read but never written");
    }
    doc = std::move(parsed);
    settings = read_settings(doc, &warnings);
    if (state != 3) {
        state = 1;
        // The file's own bytes, not a dump of doc: a file laid out differently from what dump
        // produces is rewritten by the first save even when no setting changed.
        last_text = std::move(text);
    }
}

bool SettingsFile::save(std::string* error) {
    if (state == 3) {
        if (error) *error = path + " has a newer schema: not written";
        return false;
    }
    // doc takes the new values even if a later step fails. last_text does not, so the next save
    // tries again.
    merge_settings(settings, doc);
    std::string text = doc.dump();
    // After a missing or unusable file last_text is empty, which no dumped object equals, so the
    // first save does write.
    if (text == last_text) return true;
    if (!is_dir(dir) && !make_dirs(dir, error)) return false;
    // A FIFO or a device is not moved aside; write_file_atomic refuses to replace it and the save
    // fails.
    if (state == 2 && is_file(path)) {
        const std::string broken = path + ".broken";
        // The newest unreadable file is always the one named ".broken"; one
        // kept from before moves on to the first free numbered name, so no
        // broken file's bytes are ever lost.
        bool kept = true;
        // Asks for the name itself, so a link that leads nowhere counts as taken too.
        if (name_taken(broken)) {
            std::string older;
            // With .broken and .broken.1 present, the old .broken becomes .broken.2 and the
            // unreadable settings file then takes the name .broken.
            for (int n = 1;; ++n) {
                older = broken + "." + std::to_string(n);
                if (!name_taken(older)) break;
            }
            kept = SDL_RenamePath(broken.c_str(), older.c_str());
        }
        // When the older copy could not be moved, the second rename is not tried, as it would
        // overwrite that copy. Returning here leaves the settings file where it was.
        if (!kept || !SDL_RenamePath(path.c_str(), broken.c_str())) {
            if (error) *error = "cannot keep the unreadable " + path + " as " + broken + ": " + SDL_GetError();
            return false;
        }
    }
    // If this fails after the file was moved aside, state is still 2, but the next save finds no
    // file at path and goes straight to writing.
    if (!write_file_atomic(path, text, error)) return false;
    last_text = std::move(text);
    // Without this, the next save after a broken file would move the good new one aside as broken.
    state = 1;
    return true;
}

// Names count from the settings folder: with dir "/cfg", "a.bin" gives "/cfg/a.bin", "/x/a.bin"
// stays as it is, and an empty name gives the folder itself.
std::string settings_relative_path(const SettingsFile& file, const std::string& name) {
    return path_resolve(file.dir, name);
}

}  // namespace ferrolin
