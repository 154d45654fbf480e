// The mods model without a window: what a scan lists and refuses, the data mods'
// order, the choices kept under "mods", slider tops, toggles, presets and the manifest rules.
#include <string>
#include <vector>

#include "data/json.h"
#include "data/mods.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// Runs the mods model over manifests on disk and over settings documents held in memory. test_mods
// scans the game's mods once and hands that list to the checks of built-in mods, choices and
// presets, while the user-mod and manifest checks write their own files under the area's
// directory. A ModSettings works on the Json document it was given, so most checks change a value
// through it and then compare the whole document. Lookups give null when something is missing, and
// the conditions test for that first, so a lost mod fails a check instead of stopping the run.
bool error_has(const ModInfo* mod, const std::string& phrase) { return mod && contains(mod->error, phrase); }

// The pointer leads into mod.presets, so it holds only while that mod stays in place. Null means
// no preset has the id.
const ModPreset* find_preset(const ModInfo& mod, const std::string& id) {
    for (const ModPreset& preset : mod.presets)
        if (preset.id == id) return &preset;
    return nullptr;
}

// Passes a missing mod on as a missing option, so callers can chain the two lookups and test only
// the end result.
const ModOption* option_of(const ModInfo* mod, const std::string& id) { return mod ? find_option(*mod, id) : nullptr; }

// Whether the document's member at the end of the keys exists.
bool reaches(const Json& doc, const std::vector<std::string>& keys) {
    const Json* at = &doc;
    for (const std::string& key : keys) {
        at = at->find(key);
        if (!at) return false;
    }
    return true;
}

void check_builtin_mods(const std::vector<ModInfo>& mods) {
    // Unusable manifests count too: "broken", "elsewhere" and "textures" below are among the
    // seven.
    check(mods.size() == 7, "seven manifests found: " + std::to_string(mods.size()));

    const ModInfo* ff = find_mod_by_id(mods, "fast_forward");
    const ModOption* speed = option_of(ff, "speed");
    const ModOption* hold = option_of(ff, "hold");
    check(ff && ff->error.empty() && ff->options.size() == 4 && ff->requires_port == 1 && speed &&
              speed->type == ModOption::kEnum && speed->values.size() == 6 && hold && hold->group == "Controls",
          "path B's fast_forward manifest reads: " + (ff ? ff->error : std::string("missing")));

    const ModInfo* skip = find_mod_by_id(mods, "skip_dialogues");
    check(skip && skip->error.empty(), "the documented example reads");

    const ModInfo* every = find_mod_by_id(mods, "every_type");
    const ModOption* ratio = option_of(every, "ratio");
    const ModOption* mode = option_of(every, "mode");
    // The size test must stand before values[1], since a mode with fewer than two values would be
    // read past its end.
    check(every && every->error.empty() && ratio && ratio->applies_restart && ratio->step == 0.05 && mode &&
              mode->values.size() >= 2 && mode->values[1].label == "b",
          "every option type reads: " + (every ? every->error : std::string()));

    const ModInfo* broken = find_mod_by_id(mods, "broken");
    // Text that is not JSON can supply no id, yet the mod has to be found as "broken", so that the
    // player can be told what is wrong with it.
    check(broken && !broken->error.empty(), "a manifest that is not JSON is listed, unusable");
    check(error_has(find_mod_by_id(mods, "elsewhere"), "directory"), "an id that is not its directory's name");
    check(error_has(find_mod_by_id(mods, "textures"), "textures"), "a data mod without \"textures\": unusable");
}

void check_user_mods(const std::string& dir) {
    const std::string folder = path_join(dir, "usermods");
    make_dirs(folder);
    // pack_b spells out its texture settings and pack_a leaves them empty, which shows both the
    // values read and the defaults "textures" and "linear". The last three manifests each break
    // one rule for data mods.
    const std::pair<const char*, const char*> manifests[] = {
        {"pack_b", R"({"schema": 1, "id": "pack_b", "name": "Pack B", "kind": "data",)"
                   R"( "textures": {"dir": "png", "filter": "nearest"}})"},
        {"pack_a", R"({"schema": 1, "id": "pack_a", "name": "Pack A", "kind": "data", "textures": {}})"},
        {"pack_c", R"({"schema": 1, "id": "pack_c", "name": "Pack C", "kind": "data", "textures": {}})"},
        {"code", R"({"schema": 1, "id": "code", "name": "Code", "kind": "builtin"})"},
        {"filter", R"({"schema": 1, "id": "filter", "name": "Bad filter", "kind": "data",)"
                   R"( "textures": {"filter": "cubic"}})"},
        {"opts", R"({"schema": 1, "id": "opts", "name": "Options", "kind": "data", "textures": {},)"
                 R"( "options": [{"id": "x", "name": "X", "type": "bool", "default": false}]})"},
    };
    for (const auto& [id, text] : manifests) write_mod_manifest(folder, id, text);

    // The flag is true for the settings folder and false for the game's own mods. With it a
    // "builtin" manifest is refused, and pack_b must come back with in_data_dir set.
    const std::vector<ModInfo> mods = scan_mods(folder, true);
    const ModInfo* pack_b = find_mod_by_id(mods, "pack_b");
    const ModInfo* pack_a = find_mod_by_id(mods, "pack_a");
    check(mods.size() == 6 && pack_b && pack_b->error.empty() && pack_b->in_data_dir && pack_b->has_textures &&
              pack_b->textures_dir == "png" && pack_b->textures_filter == "nearest" && pack_a &&
              pack_a->textures_dir == "textures" && pack_a->textures_filter == "linear",
          "the user's data mods read, with their textures' directory and filter");
    check(error_has(find_mod_by_id(mods, "code"), "comes with the game"),
          "a built-in mod in the user's mods/: unusable");
    check(error_has(find_mod_by_id(mods, "filter"), "filter") && error_has(find_mod_by_id(mods, "opts"), "no options"),
          "a data mod with a bad filter or with options: unusable");
}

void check_data_mod_order() {
    using Ids = std::vector<std::string>;
    // Deliberately not in id order, so that sorting by id can be told apart from keeping the order
    // given.
    const Ids installed = {"pack_b", "pack_a", "pack_c"};
    Json doc = json_parse(R"({"mod_order": ["gone", "pack_c"]})");
    // order writes into doc itself, which is why the stored list can be read from doc further
    // down.
    ModSettings order(&doc);

    // pack_c leads because mod_order names it, "gone" is skipped as not installed, and the two
    // left over follow by id: pack_a, then pack_b.
    check(data_mod_order(order, installed) == Ids{"pack_c", "pack_a", "pack_b"},
          "the data mods' order: mod_order's first, then by id");

    // One place earlier turns c, a, b into c, b, a. Until now only pack_c had a stored place; the
    // move has to write down all three.
    move_data_mod(order, installed, "pack_b", -1);
    // Looked up after the move, since a pointer taken earlier could lead to a value the move has
    // replaced.
    const Json* stored = doc.find("mod_order");
    check(data_mod_order(order, installed) == Ids{"pack_c", "pack_b", "pack_a"} && stored &&
              *stored == json_parse(R"(["pack_c", "pack_b", "pack_a", "gone"])"),
          "a move writes the whole order, an id not installed kept at its end");

    // pack_c is already first and pack_a already last, so both moves must leave the order as it
    // was, without wrapping round.
    move_data_mod(order, installed, "pack_c", -1);
    move_data_mod(order, installed, "pack_a", 1);
    check(data_mod_order(order, installed) == Ids{"pack_c", "pack_b", "pack_a"},
          "the first cannot go earlier, the last not later");
}

void check_choices(const std::string& dir, const std::vector<ModInfo>& builtins, std::string& reason) {
    check(!read_mod(path_join(dir, "nowhere")).error.empty(), "a missing manifest");

    const ModInfo* ff = find_mod_by_id(builtins, "fast_forward");
    const ModOption* speed = option_of(ff, "speed");
    const ModOption* mute = option_of(ff, "mute");
    Json doc = Json::object();
    ModSettings choices(&doc);
    // Does nothing when the mod or option was not found; the comparison of the document that
    // follows then fails.
    const auto set = [&](const ModOption* option, Json value) {
        if (ff && option) choices.set_option_value(*ff, *option, std::move(value));
    };

    check(!choices.mod_enabled("fast_forward") && ff && speed && choices.option_value(*ff, *speed) == Json("4x"),
          "defaults");

    choices.set_mod_enabled("fast_forward", true);
    set(speed, "8x");
    // Comparing the whole document also proves that no untouched option is written out with its
    // default.
    check(doc == json_parse(R"({"mods": {"fast_forward": {"enabled": true, "speed": "8x"}}})"),
          "enabled and a changed option are written: " + doc.dump());

    set(speed, "4x");
    check(doc == json_parse(R"({"mods": {"fast_forward": {"enabled": true}}})"),
          "an option set back to its default is removed");

    set(mute, false);
    // Here false is stored rather than the member removed, because the mod still has "mute" on
    // record.
    choices.set_mod_enabled("fast_forward", false);
    check(doc == json_parse(R"({"mods": {"fast_forward": {"mute": false, "enabled": false}}})"),
          "a mod turned off keeps its options, and says it is off: " + doc.dump());

    // With its last option gone, a mod that is off has nothing worth keeping: "enabled": false,
    // the mod's object and "mods" itself all have to go, leaving {}.
    if (mute) choices.reset_mod_option("fast_forward", *mute);
    check(doc == Json::object(), "nothing left: the mods object goes");

    // Assigned to the same doc, so choices sees the new content without being made again.
    doc = json_parse(R"({"mods": {"fast_forward": {"enabled": true, "speed": "9x", "future": 1},)"
                     R"( "other": {"enabled": true}}})");
    // The two readers differ on purpose: stored_option_value gives nothing and fills in the
    // reason, while option_value quietly falls back to the default "4x".
    check(ff && speed && !choices.stored_option_value(*ff, *speed, &reason) && contains(reason, "speed") &&
              choices.option_value(*ff, *speed) == Json("4x"),
          "an invalid stored value: the default, and why");

    set(speed, "2x");
    // Writing "speed" must change that member alone. "future" and "other" may belong to mods or
    // versions not known here, and losing them would lose the player's settings.
    check(reaches(doc, {"mods", "other"}) && reaches(doc, {"mods", "fast_forward", "future"}),
          "unknown mods and options are kept");

    const ModInfo* every = find_mod_by_id(builtins, "every_type");
    const ModOption* count = option_of(every, "count");
    // 9 passes and 10 does not, 2.5 is not whole, and "3" is refused because text is not converted
    // to a number.
    check(count && count->check(Json(9), &reason) && !count->check(Json(10), &reason) &&
              !count->check(Json(2.5), &reason) && !count->check(Json("3"), &reason),
          "int: whole, in range");

    const ModOption* chord = option_of(every, "chord");
    // The outer list holds alternatives: two pad buttons pressed together, or F9 alone. That makes
    // two triggers, not three. The document has nothing for every_type at this point, so the
    // triggers come from the option's default.
    check(chord && chord->check(json_parse(R"([["pad:guide", "pad:south"], "F9"])"), &reason) &&
              choices.option_triggers(*every, *chord).size() == 2,
          "a binding option's default chord");
}

void check_presets(const std::vector<ModInfo>& builtins) {
    const ModInfo* mod = find_mod_by_id(builtins, "presets");
    const ModOption* rate = option_of(mod, "rate");
    check(mod && mod->error.empty() && mod->presets.size() == 2 && rate && rate->has_slider_max &&
              rate->slider_max == 5 && rate->input_toggle == "typed",
          "slider_max, input_toggle and presets read: " + (mod ? mod->error : std::string("missing")));
    // The steps below stand on this record; without it there is nothing to judge.
    if (!mod || !mod->error.empty()) return;

    const ModPreset* low = find_preset(*mod, "low");
    const ModPreset* high = find_preset(*mod, "high");
    const ModOption* typed = find_option(*mod, "typed");
    Json doc = Json::object();
    ModSettings choices(&doc);
    // A preset that was not found counts as not in place, so the checks using !in_place also test
    // the pointer itself.
    const auto in_place = [&](const ModPreset* preset) { return preset && choices.preset_in_place(*mod, *preset); };
    const auto toggle_on = [&] { return rate && choices.input_toggle_on(*mod, *rate); };

    check(low && !in_place(low) && rate && !toggle_on(), "no preset in place at the defaults");

    if (low) choices.apply_preset(*mod, *low);
    // Only "rate" appears in the document: the low preset leaves the toggle at its default, and
    // defaults are not written.
    check(in_place(low) && high && !in_place(high) && doc == json_parse(R"({"mods": {"presets": {"rate": 2}}})"),
          "a preset writes its values: " + doc.dump());

    if (high) choices.apply_preset(*mod, *high);
    // 8 lies above the slider's top of 5 and counts in full only because the high preset switches
    // the toggle on as well.
    check(toggle_on() && choices.effective_option_value(*mod, *rate) == Json(8) && in_place(high),
          "a typed value above the slider's top, with the toggle on");

    if (typed) choices.set_option_value(*mod, *typed, false);
    // The limit applies on reading, not to the stored value: effective_option_value gives 5 while
    // option_value still gives 8, so switching the toggle on again would bring the 8 back.
    check(typed && rate && choices.effective_option_value(*mod, *rate) == Json(5) &&
              choices.option_value(*mod, *rate) == Json(8),
          "the toggle off: the value counts as the slider's top, and stays in the file");
}

struct BadManifest {
    std::string options;  // the options list's elements
    const char* preset;   // the values of a preset p listed before the options, or empty for none
    // The label of the row's check, not manifest text.
    const char* text;
    // A part of the error that must be reported; it ties the row to one rule, so a refusal for
    // some other reason does not pass.
    const char* phrase;
};

void check_manifest_rules(const std::string& dir) {
    // r opens every options list; the rows differ in r's slider members, a toggle t and a preset p.
    const std::string r = R"({"id": "r", "name": "R", "type": "int", "min": 1, "max": 10, "default": 1, )";
    // Begins with a comma because it follows a finished r. The text of r stops after a comma with
    // its brace open, and each row adds the slider members and closes it.
    const std::string t = R"(, {"id": "t", "name": "T", "type": "bool", "default": false})";
    // The valid form of the options: range 1 to 10, slider up to 5, toggle t. The preset rows
    // build on it, so that only their preset can be at fault.
    const std::string toggled = r + R"("slider_max": 5, "input_toggle": "t"})" + t;
    // The values sit on either side of the limits. A preset of 8 is within 1 to 10 but above 5
    // with t off, so the slider rule refuses it; 11 breaks both limits, and the range error is the
    // one expected.
    const BadManifest rows[] = {
        {r + R"("slider_max": 5})", "", "slider_max without input_toggle", "together"},
        {r + R"("slider_max": 5, "input_toggle": "r"})", "", "an input_toggle that is not a bool option",
         "not a bool"},
        {r + R"("slider_max": 11, "input_toggle": "t"})" + t, "", "a slider_max above max", "at most max"},
        {toggled, R"({"r": 8})", "a preset above a slider's top without its toggle", "above slider_max"},
        {toggled, R"({"q": 2})", "a preset of an unknown option", "not an option"},
        {toggled, R"({"r": 11})", "a preset value out of range", "out of range"},
    };
    for (const BadManifest& row : rows) {
        std::string text = R"({"schema": 1, "id": "x", "name": "X", "kind": "builtin", )";
        // Presets are placed before the options they refer to, so the reader cannot judge them
        // simply in the order of the text. An empty string leaves the member out.
        if (*row.preset)
            text += std::string(R"("presets": [{"id": "p", "name": "P", "values": )") + row.preset + "}], ";
        text += R"("options": [)" + row.options + "]}";
        check(contains(bad_manifest_error(dir, "x", text), row.phrase), row.text);
    }
}

}  // namespace

// Gives the first match, as a pointer into the caller's vector: it is lost when the vector grows,
// is reassigned or goes away. Null means no mod has the id.
const ModInfo* find_mod_by_id(const std::vector<ModInfo>& mods, const std::string& id) {
    for (const ModInfo& mod : mods)
        if (mod.id == id) return &mod;
    return nullptr;
}

void test_mods(const std::string& dir) {
    const std::string game = make_game_dir_with_mods(dir);
    // The mods folder lies beside the game file, hence path_dir. The list must outlive the checks
    // below, which keep pointers into it.
    const std::vector<ModInfo> builtins = scan_mods(path_join(path_dir(game), "mods"), false);
    check_builtin_mods(builtins);
    check_user_mods(dir);
    check_data_mod_order();
    // One reason for every judged value; later rows only look for their own phrase in it.
    std::string reason;
    check_choices(dir, builtins, reason);
    check_presets(builtins);
    check_manifest_rules(dir);
}

}  // namespace ferrolin
