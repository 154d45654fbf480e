/*
 * Turns a mod's mod.json into a ModInfo, keeps the player's choices about mods in a JSON settings
 * document, and works out the order of the data mods. scan_mods collects directories and read_mod
 * parses each manifest; the first problem ends that reading and its text lands in ModInfo::error,
 * so a broken mod is still listed. ModOption::check is the one test for defaults, preset values
 * and stored choices alike. Choices live under "mods", then the mod id, next to the "enabled"
 * flag, and what equals the default is removed rather than stored. The order lives apart, in the
 * "mod_order" list.
 */
#include "data/mods.h"

#include <algorithm>
#include <cmath>

#include "data/paths.h"

namespace ferrolin {

namespace {

struct TypeName {
    const char* name;
    int32_t type;
};

// The words a manifest may give as an option's "type". read_option spells out the same words in
// its error text, so a new row needs a change there too.
constexpr TypeName kTypeNames[] = {
    {"bool", ModOption::kBool},   {"int", ModOption::kInt},         {"float", ModOption::kFloat},
    {"enum", ModOption::kEnum},   {"binding", ModOption::kBinding},
};

// Upper bound handed to json_int for whole numbers in the manifest. Its callers pass -1 as
// fallback, which lies outside 0 to this bound, so a refused value can't be mistaken for a real
// one.
constexpr int32_t kMaxWhole = 1073741824;  // 2^30

// The match is exact, case included. An unknown name gives -1, which read_option tests as a
// negative type.
int32_t option_type(const std::string& name) {
    for (const TypeName& row : kTypeNames)
        if (name == row.name) return row.type;
    return -1;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Lets callers of ModOption::check pass null when they need the verdict without the reason.
void set_message(std::string* message, const std::string& text) {
    if (message) *message = text;
}

// Both bounds are inclusive, and a bound that was not given does not limit: with min 0 and no max,
// 0 and 5000 pass and -1 fails.
bool in_range(const ModOption& option, double n) {
    return !(option.has_min && n < option.min) && !(option.has_max && n > option.max);
}

// At most 8 bytes of the value's JSON text, never cutting a UTF-8 sequence.
std::string schema_excerpt(const Json& value) {
    std::string text = value.dump();
    // The final newline of the layout would otherwise end up in the middle of the error message.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // text[n] is the first byte left out. If it is a continuation byte the cut falls inside a
    // character, so n steps back to that character's first byte. With a three-byte character at
    // bytes 7 to 9, text[8] is a continuation byte, n drops to 7, and the character is left out
    // whole.
    size_t n = std::min<size_t>(8, text.size());
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// The number members of an int or float option and the slider rules.
bool read_range(const Json& entry, ModOption& option, const std::string& p, std::string& error) {
    // Each row points straight into option, so the loop below fills it in place. step has no flag
    // to set, hence the null; when it is absent, option.step keeps the value it came with.
    struct Field {
        const char* key;
        double* value;
        bool* given;
    } fields[] = {
        {"min", &option.min, &option.has_min},
        {"max", &option.max, &option.has_max},
        {"step", &option.step, nullptr},
        {"slider_max", &option.slider_max, &option.has_slider_max},
    };
    for (const Field& f : fields) {
        const Json* v = entry.find(f.key);
        if (!v) continue;
        if (!v->is_number()) {
            error = p + f.key + ": expected a number";
            return false;
        }
        *f.value = v->number;
        if (f.given) *f.given = true;
    }
    // Equal bounds pass, which leaves a single legal value.
    if (option.has_min && option.has_max && option.min > option.max) {
        error = p + "min is above max";
        return false;
    }
    std::string message;
    // The prefix is empty because p, which already names the file and the option, is put in front
    // of the message here.
    if (!read_string_member(entry, "input_toggle", false, option.input_toggle, message, "")) {
        error = p + message;
        return false;
    }
    // True when exactly one of the two is present. An input_toggle that is an empty string counts
    // as absent.
    if (option.has_slider_max != !option.input_toggle.empty()) {
        error = p + "slider_max and input_toggle go together";
        return false;
    }
    // With min 0 and max 200, a slider_max of 100 or 200 passes, while 0 fails for not being above
    // min and 201 for being above max. effective_option_value later uses slider_max as a cap, so
    // it has to be a legal value itself.
    if (option.has_slider_max &&
        !(option.has_min && option.has_max && option.min < option.slider_max && option.slider_max <= option.max)) {
        error = p + "slider_max: needs min and max, above min and at most max";
        return false;
    }
    return true;
}

bool read_enum_values(const Json& entry, ModOption& option, const std::string& label, const std::string& p,
                      std::string& error) {
    const Json* values = entry.find("values");
    if (!values || !values->is_array() || values->items.empty()) {
        error = p + "values: an enum needs a list of {id, label}";
        return false;
    }
    // Has no "mod.json: " in front, unlike p, because that is added when the message is copied
    // into error below.
    std::string prefix = "options[" + label + "].values.";
    for (const Json& item : values->items) {
        if (!item.is_object()) {
            error = p + "values: an entry is not an object";
            return false;
        }
        EnumValue value;
        std::string message;
        if (!read_string_member(item, "id", true, value.id, message, prefix) ||
            !read_string_member(item, "label", false, value.label, message, prefix)) {
            error = "mod.json: " + message;
            return false;
        }
        // A missing or empty label falls back to the id, so a value has a text to show.
        if (value.label.empty()) value.label = value.id;
        option.values.push_back(std::move(value));
    }
    return true;
}

// Fills option from one manifest entry. accepted holds the options read before this one and serves
// to find repeated ids. On failure option may be half filled; read_manifest then drops it.
bool read_option(const Json& entry, const std::vector<ModOption>& accepted, ModOption& option, std::string& error) {
    if (!entry.is_object()) {
        error = "mod.json: options: an entry is not an object";
        return false;
    }
    // This lookup is just for the wording of errors and runs before the id is validated, so an id
    // that is missing or not a string shows as "?".
    const Json* id = entry.find("id");
    std::string label = id && id->is_string() ? id->text : "?";
    // prefix goes to read_string_member, whose message gets the file name added afterwards; p is
    // the same text with the file name already in front, for errors written here.
    std::string prefix = "options[" + label + "].";
    std::string p = "mod.json: " + prefix;
    std::string type_name;
    std::string applies;
    std::string message;
    if (!read_string_member(entry, "id", true, option.id, message, prefix) ||
        !read_string_member(entry, "name", true, option.name, message, prefix) ||
        !read_string_member(entry, "description", false, option.description, message, prefix) ||
        !read_string_member(entry, "group", false, option.group, message, prefix) ||
        !read_string_member(entry, "type", true, type_name, message, prefix) ||
        !read_string_member(entry, "applies", false, applies, message, prefix)) {
        error = "mod.json: " + message;
        return false;
    }
    option.type = option_type(type_name);
    if (option.type < 0) {
        error = p + "type: " + quoted(type_name) + " is not bool, int, float, enum or binding";
        return false;
    }
    if (!applies.empty() && applies != "live" && applies != "restart") {
        error = p + "applies: live or restart";
        return false;
    }
    // A missing or empty "applies" means live.
    option.applies_restart = applies == "restart";
    if (option.type == ModOption::kInt || option.type == ModOption::kFloat) {
        if (!read_range(entry, option, p, error)) return false;
    }
    if (option.type == ModOption::kEnum) {
        if (!read_enum_values(entry, option, label, p, error)) return false;
    }
    const Json* value = entry.find("default");
    if (!value) {
        error = p + "default: missing";
        return false;
    }
    // Has to come after the type, the range and the enum values are read, since check judges the
    // default against them.
    if (!option.check(*value, &message)) {
        error = p + "default: " + message;
        return false;
    }
    option.default_value = *value;
    // "enabled" is reserved because the mod's on/off flag sits under that key in the same settings
    // object as the option values; an option with that id would overwrite it.
    bool taken = option.id == "enabled" ||
                 std::any_of(accepted.begin(), accepted.end(), [&](const ModOption& o) { return o.id == option.id; });
    if (taken) {
        error = "mod.json: option id " + quoted(option.id) + " is used twice (or is " + quoted("enabled") + ")";
        return false;
    }
    return true;
}

// Looks its keys up in mod.options, so the options must be complete before the first preset is
// read.
bool read_preset(const Json& entry, const ModInfo& mod, ModPreset& preset, std::string& error) {
    if (!entry.is_object()) {
        error = "mod.json: presets: an entry is not an object";
        return false;
    }
    std::string message;
    if (!read_string_member(entry, "id", true, preset.id, message, "presets[].") ||
        !read_string_member(entry, "name", true, preset.name, message, "presets[].") ||
        !read_string_member(entry, "description", false, preset.description, message, "presets[].")) {
        error = "mod.json: " + message;
        return false;
    }
    std::string q = "mod.json: presets[" + preset.id + "].";
    const Json* values = entry.find("values");
    if (!values || !values->is_object() || values->members.empty()) {
        error = q + "values: expected an object of option values";
        return false;
    }
    // mod.presets holds the presets accepted so far; this one is added by the caller after it
    // passes.
    for (const ModPreset& other : mod.presets) {
        if (other.id == preset.id) {
            error = q + "id: used twice";
            return false;
        }
    }
    for (const Json::Member& pair : values->members) {
        const ModOption* option = find_option(mod, pair.key);
        if (!option || option->type == ModOption::kBinding) {
            error = q + "values." + pair.key + ": not an option (bindings cannot be preset)";
            return false;
        }
        if (!option->check(pair.value, &message)) {
            error = q + "values." + pair.key + ": " + message;
            return false;
        }
        preset.values.push_back(pair);
    }
    // A second pass, because the toggle may stand after the value that needs it. find_option can't
    // give null here: the first pass refused unknown keys.
    for (const Json::Member& pair : preset.values) {
        const ModOption* option = find_option(mod, pair.key);
        if (!option->has_slider_max) continue;
        double n = pair.value.is_number() ? pair.value.number : 0;
        if (n <= option->slider_max) continue;
        // The preset must carry the toggle itself; a toggle that is on by default is not enough,
        // as the player may have turned it off. With slider_max 100, a value of 150 needs the
        // toggle set to true beside it, or effective_option_value would cap it at 100 and
        // preset_in_place would not find the preset in place.
        bool toggled = std::any_of(preset.values.begin(), preset.values.end(), [&](const Json::Member& m) {
            return m.key == option->input_toggle && m.value == Json(true);
        });
        if (!toggled) {
            error = q + "values." + pair.key + ": above slider_max without " + option->input_toggle + ": true";
            return false;
        }
    }
    return true;
}

bool read_textures(const Json& manifest, ModInfo& mod) {
    if (!mod.options.empty() || !mod.presets.empty()) {
        mod.error = "mod.json: a data mod has no options or presets";
        return false;
    }
    const Json* textures = manifest.find("textures");
    if (!textures || !textures->is_object()) {
        mod.error = "mod.json: textures: expected an object (a data mod is a texture pack so far)";
        return false;
    }
    std::string message;
    // Both members are optional. When one is absent the field keeps its starting value, and the
    // filter test below then runs on that value.
    if (!read_string_member(*textures, "dir", false, mod.textures_dir, message, "textures.") ||
        !read_string_member(*textures, "filter", false, mod.textures_filter, message, "textures.")) {
        mod.error = "mod.json: " + message;
        return false;
    }
    if (mod.textures_filter != "linear" && mod.textures_filter != "nearest") {
        mod.error = "mod.json: textures.filter: " + quoted("linear") + " or " + quoted("nearest");
        return false;
    }
    // Set last, so a true here means dir and filter were read and the filter was accepted.
    mod.has_textures = true;
    return true;
}

// The steps after the file was parsed; false at the first problem.
bool read_manifest(const Json& manifest, ModInfo& mod) {
    const Json* schema = manifest.find("schema");
    if (!schema) {
        mod.error = "mod.json: schema missing (this launcher reads schema 1)";
        return false;
    }
    // The fallback -1 differs from 1, so a schema of 1.5 or "1" is refused the same way as 2. This
    // test precedes the other members, so a manifest of another schema gets this message and not a
    // complaint about its contents.
    if (json_int(*schema, -1, 0, kMaxWhole) != 1) {
        mod.error = "mod.json: schema " + schema_excerpt(*schema) + " (this launcher reads schema 1)";
        return false;
    }
    std::string manifest_id;
    std::string applies;
    std::string message;
    if (!read_string_member(manifest, "id", true, manifest_id, message, "") ||
        !read_string_member(manifest, "name", true, mod.name, message, "") ||
        !read_string_member(manifest, "version", false, mod.version, message, "") ||
        !read_string_member(manifest, "description", false, mod.description, message, "") ||
        !read_string_member(manifest, "kind", true, mod.kind, message, "")) {
        mod.error = "mod.json: " + message;
        return false;
    }
    // mod.id comes from the directory and is the key for the stored choices and the order, so the
    // manifest may not claim a different one.
    if (manifest_id != mod.id) {
        mod.error = "mod.json: id " + quoted(manifest_id) + " is not its directory's name (" + mod.id + ")";
        return false;
    }
    if (!read_string_member(manifest, "applies", false, applies, message, "")) {
        mod.error = "mod.json: " + message;
        return false;
    }
    if (!applies.empty() && applies != "live" && applies != "restart") {
        mod.error = "mod.json: applies: live or restart";
        return false;
    }
    mod.applies_restart = applies == "restart";
    if (const Json* port = manifest.find("requires_port")) {
        // 12 is kept; 12.5, "12" and -3 all come back as -1 and are refused. Without the member
        // the field keeps its starting value.
        mod.requires_port = json_int(*port, -1, 0, kMaxWhole);
        if (mod.requires_port < 0) {
            mod.error = "mod.json: requires_port: expected a whole number";
            return false;
        }
    }
    if (const Json* options = manifest.find("options")) {
        if (!options->is_array()) {
            mod.error = "mod.json: options: expected a list";
            return false;
        }
        for (const Json& entry : options->items) {
            ModOption option;
            // The list grows after each accepted entry, which is how read_option sees the ids
            // already taken.
            if (!read_option(entry, mod.options, option, mod.error)) return false;
            mod.options.push_back(std::move(option));
        }
    }
    // A toggle may name an option further down, so this waits for the whole list.
    for (const ModOption& option : mod.options) {
        if (option.input_toggle.empty()) continue;
        const ModOption* toggle = find_option(mod, option.input_toggle);
        if (!toggle || toggle->type != ModOption::kBool) {
            mod.error = "mod.json: options[" + option.id + "].input_toggle: " + quoted(option.input_toggle) +
                        " is not a bool option";
            return false;
        }
    }
    // Presets wait until here because read_preset checks their values against the finished
    // options.
    if (const Json* presets = manifest.find("presets")) {
        if (!presets->is_array()) {
            mod.error = "mod.json: presets: expected a list";
            return false;
        }
        for (const Json& entry : presets->items) {
            ModPreset preset;
            if (!read_preset(entry, mod, preset, mod.error)) return false;
            mod.presets.push_back(std::move(preset));
        }
    }
    // The kind is judged last, since read_textures has to see whether options or presets were
    // given.
    if (mod.kind == "data") return read_textures(manifest, mod);
    if (mod.kind == "builtin") return true;
    mod.error = "kind " + quoted(mod.kind) + ": not a kind this launcher knows (builtin, data)";
    return false;
}

}  // namespace

// message is written on a false result alone, and may be null.
bool ModOption::check(const Json& value, std::string* message) const {
    switch (type) {
    case kBool:
        if (value.is_bool()) return true;
        set_message(message, "expected true or false");
        return false;
    case kInt:
        // A whole number is one that floor leaves unchanged: 3.0 passes, 3.5 does not.
        if (!value.is_number() || std::floor(value.number) != value.number) {
            set_message(message, "expected a whole number");
            return false;
        }
        if (in_range(*this, value.number)) return true;
        set_message(message, "out of range");
        return false;
    case kFloat:
        if (!value.is_number()) {
            set_message(message, "expected a number");
            return false;
        }
        if (in_range(*this, value.number)) return true;
        set_message(message, "out of range");
        return false;
    case kEnum:
        if (value.is_string())
            for (const EnumValue& v : values)
                if (v.id == value.text) return true;
        set_message(message, "not one of the option's values");
        return false;
    case kBinding: {
        // The parsed triggers are dropped; just the verdict counts here. option_triggers parses
        // the value again when the triggers are wanted.
        Triggers triggers;
        std::string error;
        if (parse_triggers(value, triggers, &error)) return true;
        set_message(message, error);
        return false;
    }
    default:
        set_message(message, "not an option type");
        return false;
    }
}

// Leaves text untouched when it fails or when an optional member is absent, so callers can put a
// default in text beforehand. An empty string counts as present, even for a required member.
bool read_string_member(const Json& object, const std::string& key, bool required, std::string& text,
                        std::string& error, const std::string& prefix) {
    const Json* value = object.find(key);
    if (!value) {
        if (!required) return true;
        error = prefix + key + ": missing";
        return false;
    }
    if (!value->is_string()) {
        error = prefix + key + ": expected a string";
        return false;
    }
    text = value->text;
    return true;
}

// The pointer leads into mod.options, so it must not outlive mod or be kept while options are
// added.
const ModOption* find_option(const ModInfo& mod, const std::string& id) {
    for (const ModOption& option : mod.options)
        if (option.id == id) return &option;
    return nullptr;
}

ModInfo read_mod(const std::string& dir) {
    ModInfo mod;
    mod.dir = dir;
    // A trailing separator must not leave the id empty.
    mod.id = path_base(path_strip_slash(dir));
    // The id stands in until the manifest's name is read, so a mod that fails earlier still has a
    // name to list and sort by.
    mod.name = mod.id;
    std::string text;
    if (!read_regular_file(path_join(dir, "mod.json"), text, &mod.error, kModManifestMost)) return mod;
    std::string parse_error;
    Json manifest = json_parse(text, &parse_error);
    if (!manifest.is_object()) {
        // A failed parse gives null, which is not an object, so one test covers both cases. An
        // empty parse_error means valid JSON of the wrong kind, such as a list.
        mod.error = "mod.json: " + (parse_error.empty() ? std::string("not a JSON object") : parse_error);
        return mod;
    }
    // The result can be ignored because every false return leaves its reason in mod.error.
    read_manifest(manifest, mod);
    return mod;
}

// ---- the choices in the settings document ----

const Json* ModSettings::mod_choices(const std::string& mod_id) const {
    // An entry that is not an object counts as no choices at all. The result points into the
    // document.
    if (!document) return nullptr;
    const Json* mods = document->find("mods");
    if (!mods) return nullptr;
    const Json* entry = mods->find(mod_id);
    return entry && entry->is_object() ? entry : nullptr;
}

// Makes "mods" and the mod's entry where they are missing and replaces either one if it is not an
// object, so null means there is no document. The entry may be left empty, so callers that remove
// things finish with prune_mod_choices.
Json* ModSettings::mod_choices_for_write(const std::string& mod_id) {
    if (!document) return nullptr;
    Json& mods = document->member("mods");
    if (!mods.is_object()) mods = Json::object();
    Json& entry = mods.member(mod_id);
    if (!entry.is_object()) entry = Json::object();
    return &entry;
}

void ModSettings::prune_mod_choices(const std::string& mod_id) {
    if (!document) return;
    Json* mods = document->find("mods");
    if (!mods) return;
    // The entry goes first, because removing it may be what empties "mods": {"mods": {"a": {}}}
    // ends as {}.
    if (const Json* entry = mods->find(mod_id); entry && entry->is_object() && entry->members.empty())
        mods->erase(mod_id);
    if (mods->is_object() && mods->members.empty()) document->erase("mods");
}

bool ModSettings::mod_enabled(const std::string& mod_id) const {
    const Json* entry = mod_choices(mod_id);
    const Json* enabled = entry ? entry->find("enabled") : nullptr;
    // Needs a stored JSON true; a missing flag, false or the string "true" all mean off.
    return enabled && *enabled == Json(true);
}

void ModSettings::set_mod_enabled(const std::string& mod_id, bool on) {
    if (on) {
        if (Json* entry = mod_choices_for_write(mod_id)) entry->set("enabled", Json(true));
        return;
    }
    // An entry made only for this is pruned again below.
    Json* entry = mod_choices_for_write(mod_id);
    if (!entry) return;
    // The flag is removed first to see whether option values remain. {"enabled": true} turned off
    // leaves nothing and the entry is pruned, while {"enabled": true, "speed": 2} keeps speed and
    // gets "enabled": false.
    entry->erase("enabled");
    if (!entry->members.empty()) entry->set("enabled", Json(false));
    prune_mod_choices(mod_id);
}

void ModSettings::reset_mod_option(const std::string& mod_id, const ModOption& option) {
    // A result here proves that the document, "mods" and the entry exist, so the chained find
    // below needs no null tests.
    if (!mod_choices(mod_id)) return;
    Json* entry = document->find("mods")->find(mod_id);
    entry->erase(option.id);
    // A lone "enabled": false means the same as no entry. Resetting speed in {"enabled": false,
    // "speed": 2} therefore clears the entry, and pruning removes it.
    if (entry->members.size() == 1 && entry->members[0].key == "enabled" && entry->members[0].value == Json(false))
        entry->members.clear();
    prune_mod_choices(mod_id);
}

bool ModSettings::mod_option_is_set(const std::string& mod_id, const ModOption& option) const {
    const Json* entry = mod_choices(mod_id);
    // True for a stored value that fails check as well, although option_value then gives the
    // default.
    return entry && entry->find(option.id);
}

const Json* ModSettings::stored_option_value(const ModInfo& mod, const ModOption& option,
                                             std::string* warning) const {
    const Json* entry = mod_choices(mod.id);
    const Json* value = entry ? entry->find(option.id) : nullptr;
    if (!value) return nullptr;
    std::string message;
    // A value that no longer fits the option is passed over, not erased: it stays in the document
    // until it is set or reset.
    if (option.check(*value, &message)) return value;
    if (warning) *warning = "mods." + mod.id + "." + option.id + ": " + message + "; the default is shown";
    return nullptr;
}

Json ModSettings::option_value(const ModInfo& mod, const ModOption& option) const {
    const Json* stored = stored_option_value(mod, option);
    return stored ? *stored : option.default_value;
}

bool ModSettings::toggle_value(const ModInfo& mod, const ModOption& option) const {
    const ModOption* toggle = find_option(mod, option.input_toggle);
    return toggle && option_value(mod, *toggle) == Json(true);
}

bool ModSettings::input_toggle_on(const ModInfo& mod, const ModOption& option) const {
    // Without a toggle name there is nothing to look up, and the option counts as not toggled.
    return !option.input_toggle.empty() && toggle_value(mod, option);
}

// The cap applies on reading and leaves the stored value alone. With slider_max 100 and 150
// stored, the result is 100 while the toggle is off and 150 again once it is on; 80 stays 80 in
// both cases.
Json ModSettings::effective_option_value(const ModInfo& mod, const ModOption& option) const {
    Json value = option_value(mod, option);
    if (!option.has_slider_max || input_toggle_on(mod, option)) return value;
    double n = value.is_number() ? value.number : 0;
    return n > option.slider_max ? Json(option.slider_max) : value;
}

bool ModSettings::preset_in_place(const ModInfo& mod, const ModPreset& preset) const {
    for (const Json::Member& pair : preset.values) {
        const ModOption* option = find_option(mod, pair.key);
        // Compares what is in effect, so a preset value above slider_max matches just while its
        // toggle is on. Options the preset does not name play no part.
        if (!option || effective_option_value(mod, *option) != pair.value) return false;
    }
    return true;
}

Triggers ModSettings::option_triggers(const ModInfo& mod, const ModOption& option) const {
    Triggers triggers;
    // option_value has already swapped a stored binding that does not parse for the default.
    if (parse_triggers(option_value(mod, option), triggers, nullptr)) return triggers;
    parse_triggers(option.default_value, triggers, nullptr);
    return triggers;
}

// A value equal to the default removes the stored choice, so the option follows the manifest if
// its default changes. The value is not checked here; one that fails check is stored but reads
// back as the default.
void ModSettings::set_option_value(const ModInfo& mod, const ModOption& option, Json value) {
    if (value == option.default_value) {
        reset_mod_option(mod.id, option);
        return;
    }
    if (Json* entry = mod_choices_for_write(mod.id)) entry->set(option.id, std::move(value));
}

void ModSettings::apply_preset(const ModInfo& mod, const ModPreset& preset) {
    for (const Json::Member& pair : preset.values) {
        const ModOption* option = find_option(mod, pair.key);
        // Goes through set_option_value, so preset values equal to the default clear the stored
        // choice. Options outside the preset keep theirs.
        if (option) set_option_value(mod, *option, pair.value);
    }
}

// ---- finding mods and the data mods' order ----

SDL_EnumerationResult SDLCALL collect_mod_dir(void* userdata, const char* dirname, const char* fname) {
    // userdata is the dirs vector that scan_mods passes in.
    auto* dirs = static_cast<std::vector<std::string>*>(userdata);
    std::string dir = path_join(dirname, fname);
    // Entries without a mod.json are passed over, and the scan goes on to the next one.
    if (is_file(path_join(dir, "mod.json"))) dirs->push_back(std::move(dir));
    return SDL_ENUM_CONTINUE;
}

std::vector<ModInfo> scan_mods(const std::string& folder, bool data_dir) {
    std::vector<ModInfo> mods;
    // A folder that does not exist gives an empty list, not an error.
    if (!is_dir(folder)) return mods;
    std::vector<std::string> dirs;
    SDL_EnumerateDirectory(folder.c_str(), collect_mod_dir, &dirs);
    for (const std::string& dir : dirs) {
        ModInfo mod = read_mod(dir);
        if (data_dir) {
            mod.in_data_dir = true;
            // An error from reading is kept, since it says more about the mod than its kind does.
            if (mod.error.empty() && mod.kind != "data")
                mod.error = "a built-in mod comes with the game; this directory holds data mods";
        }
        mods.push_back(std::move(mod));
    }
    // Ties are broken by id so the list does not depend on the folder's order.
    std::sort(mods.begin(), mods.end(), [](const ModInfo& a, const ModInfo& b) {
        int c = SDL_strcasecmp(a.name.c_str(), b.name.c_str());
        if (c != 0) return c < 0;
        return a.id != b.id ? a.id < b.id : a.dir < b.dir;
    });
    return mods;
}

namespace {

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A "mod_order" that is not a list is treated as if none were stored.
const Json* stored_order(const ModSettings& settings) {
    if (!settings.document) return nullptr;
    const Json* order = settings.document->find("mod_order");
    return order && order->is_array() ? order : nullptr;
}

}  // namespace

// Gives each installed id once: first those in the stored order, then the rest by id. With ["c",
// "x", "a"] stored and a, b, c, d installed, x is skipped and the result is c, a, b, d.
std::vector<std::string> data_mod_order(const ModSettings& settings, const std::vector<std::string>& installed) {
    std::vector<std::string> order;
    if (const Json* stored = stored_order(settings)) {
        for (const Json& item : stored->items)
            if (item.is_string() && contains(installed, item.text) && !contains(order, item.text))
                order.push_back(item.text);
    }
    std::vector<std::string> rest;
    for (const std::string& id : installed)
        if (!contains(order, id) && !contains(rest, id)) rest.push_back(id);
    // Sorted so that the place of new mods does not depend on the order of installed.
    std::sort(rest.begin(), rest.end());
    order.insert(order.end(), rest.begin(), rest.end());
    return order;
}

void move_data_mod(ModSettings& settings, const std::vector<std::string>& installed, const std::string& id,
                   int32_t step) {
    if (!settings.document) return;
    std::vector<std::string> order = data_mod_order(settings, installed);
    auto it = std::find(order.begin(), order.end(), id);
    if (it == order.end()) return;
    size_t at = static_cast<size_t>(it - order.begin());
    // Just the sign of step counts, and the move is one place. A mod already at that end stays put
    // and nothing is written.
    if (step < 0 ? at == 0 : at + 1 >= order.size()) return;
    size_t target = step < 0 ? at - 1 : at + 1;
    // The swap works on the full order, so ids that had no stored place get one. Moving a forward
    // in c, a, b, d swaps places 1 and 0 and gives a, c, b, d.
    std::swap(order[at], order[target]);
    Json written = Json::array();
    for (const std::string& one : order) written.push(Json(one));
    // Packs that are gone keep their place at the end, for when they return.
    if (const Json* stored = stored_order(settings)) {
        // stored points into the document, so this has to finish before set replaces the list
        // below. With x stored but not installed, the list written is a, c, b, d, x.
        for (const Json& item : stored->items)
            if (item.is_string() && !contains(installed, item.text)) written.push(item);
    }
    settings.document->set("mod_order", std::move(written));
}

}  // namespace ferrolin
