/*
 * Exercises reading mod manifests, storing a user's mod choices in a settings document, and
 * ordering installed data mods. Manifest text is written into a temporary folder and read back as
 * a ModInfo. The settings tests then pass that ModInfo to a ModSettings, which holds a pointer to
 * a Json document and edits it in place, so a test can check both the handle's answers and the
 * document's text. The stored document stays minimal: a value equal to its default is removed, and
 * a mod's entry goes once it no longer says anything. Many tests run a table of cases, while the
 * sequence tests depend on their steps running in the written order.
 */
#include "data/mods.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <iterator>

#include "app/screens.h"
#include "data/paths.h"
#include "data/settings.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;
using Ids = std::vector<std::string>;

// A parse error is recorded as a test failure, but the value is still returned, so the calling
// test runs on. Text that is meant to be malformed has to go to json_parse directly, as
// UnreadableFolders does.
Json parse(const std::string& text) {
    std::string error;
    Json v = json_parse(text, &error);
    EXPECT_EQ(error, "") << text;
    return v;
}

// A mod folder named `name` under root holding `manifest` as its mod.json.
std::string write_mod(const std::string& root, const std::string& name, const std::string& manifest) {
    // The folder name matters as much as the text, because read_mod refuses a manifest whose id
    // differs from its folder's name. A second call with the same name writes to the same mod.json
    // path.
    std::string dir = path_join(root, name);
    EXPECT_TRUE(make_dirs(dir));
    test::write_text(path_join(dir, "mod.json"), manifest);
    return dir;
}

// A built-in mod "m" with the given options and presets (JSON list texts).
std::string builtin(const std::string& options, const std::string& presets = "[]") {
    // Both arguments are pasted in unescaped, so wrong JSON kinds such as "{}" or "[3]" can be
    // passed on purpose to reach the checks on options and presets.
    return R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "options": )" + options +
           R"(, "presets": )" + presets + "}";
}

// A data mod "m" with the given members after its kind.
std::string data_mod(const std::string& rest) {
    // The text in rest has to start with a comma, since it follows the kind member directly. An
    // empty string gives a data mod without textures, which is an error case of its own.
    return R"({"schema": 1, "id": "m", "name": "M", "kind": "data")" + rest + "}";
}

// Names turbo as its toggle, so a manifest using this option also has to include kTurboOption, or
// it fails with "not a bool option". The numbers leave a zone from above 5 up to 10 that a preset
// may use when it also sets turbo to true.
const char* kSpeedOption =
    R"({"id": "speed", "name": "Speed", "type": "float", "min": 1, "max": 10, "slider_max": 5,
        "input_toggle": "turbo", "default": 2})";
const char* kTurboOption = R"({"id": "turbo", "name": "Turbo", "type": "bool", "default": false})";

// The temporary root is local to this call, so callers should use the returned fields and not open
// the folder in mod.dir afterwards. The default folder is "m" because builtin() and data_mod()
// write that id, and another folder name would give an id mismatch.
ModInfo read_text_mod(const std::string& manifest, const std::string& folder = "m") {
    TempDir root;
    return read_mod(write_mod(root.path(), folder, manifest));
}

// ---- manifests ----

TEST(ModManifest, ReadsEveryField) {
    // Several members are of the wrong kind on purpose, to show that a member is checked just
    // where it applies: textures is 5 in a built-in mod, min is text on an enum and values is 7 on
    // a bool. The schema is written 1.0 to show that a whole float counts as 1, and the unknown
    // member is passed over without an error.
    ModInfo mod = read_text_mod(R"({
        "schema": 1.0, "id": "fast_forward", "name": "Fast forward", "version": "1.2",
        "description": "Runs the game faster", "kind": "builtin", "applies": "restart",
        "requires_port": 3, "unknown": [1, 2],
        "textures": 5,
        "options": [
            {"id": "speed", "name": "Speed", "type": "enum", "group": "Pace", "description": "How fast",
             "applies": "live", "min": "ignored for an enum",
             "values": [{"id": "2x", "label": "Twice"}, {"id": "4x"}, {"id": "8x", "label": ""}],
             "default": "4x"},
            {"id": "volume", "name": "Volume", "type": "int", "min": 0, "max": 200, "step": 5,
             "slider_max": 100, "input_toggle": "loud", "applies": "restart", "default": 80},
            {"id": "loud", "name": "Loud", "type": "bool", "values": 7, "default": false},
            {"id": "gamma", "name": "Gamma", "type": "float", "default": 1.5},
            {"id": "key", "name": "Key", "type": "binding", "default": ["F5", ["pad:back", "pad:south"]]}
        ],
        "presets": [
            {"id": "quick", "name": "Quick", "description": "All out", "values": {"speed": "8x", "volume": 150, "loud": true}},
            {"id": "calm", "name": "Calm", "values": {"volume": 100}}
        ]})",
                                "fast_forward");
    EXPECT_EQ(mod.error, "");
    EXPECT_EQ(mod.id, "fast_forward");
    // Just the last path component is compared, because the temporary root in front of it differs
    // from run to run.
    EXPECT_EQ(path_base(mod.dir), "fast_forward");
    EXPECT_EQ(mod.name, "Fast forward");
    EXPECT_EQ(mod.version, "1.2");
    EXPECT_EQ(mod.description, "Runs the game faster");
    EXPECT_EQ(mod.kind, "builtin");
    EXPECT_TRUE(mod.applies_restart);
    EXPECT_EQ(mod.requires_port, 3);
    EXPECT_FALSE(mod.in_data_dir);
    EXPECT_FALSE(mod.has_textures);  // ignored for a built-in mod

    // ASSERT and not EXPECT, since the lines below index the list and would read past its end if
    // an option were missing.
    ASSERT_EQ(mod.options.size(), 5u);
    const ModOption& speed = mod.options[0];
    EXPECT_EQ(speed.type, ModOption::kEnum);
    EXPECT_EQ(speed.group, "Pace");
    EXPECT_EQ(speed.description, "How fast");
    // The mod itself says restart and this option says live, so the option's own word wins over
    // the mod's.
    EXPECT_FALSE(speed.applies_restart);
    EXPECT_FALSE(speed.has_min);
    ASSERT_EQ(speed.values.size(), 3u);
    EXPECT_EQ(speed.values[0].label, "Twice");
    EXPECT_EQ(speed.values[1].label, "4x");  // no label shows the id
    EXPECT_EQ(speed.values[2].label, "8x");  // nor does an empty one
    EXPECT_EQ(speed.default_value, Json("4x"));

    const ModOption& volume = mod.options[1];
    EXPECT_EQ(volume.type, ModOption::kInt);
    EXPECT_TRUE(volume.applies_restart);
    // Zero is a legal bound, as volume's min shows, so presence is kept in separate flags. Code
    // that took a min of 0 to mean "no minimum" would lose this option's lower limit.
    EXPECT_TRUE(volume.has_min && volume.has_max && volume.has_slider_max);
    EXPECT_EQ(volume.min, 0);
    EXPECT_EQ(volume.max, 200);
    EXPECT_EQ(volume.step, 5);
    EXPECT_EQ(volume.slider_max, 100);
    EXPECT_EQ(volume.input_toggle, "loud");
    EXPECT_EQ(volume.default_value, Json(80));

    EXPECT_EQ(mod.options[2].type, ModOption::kBool);
    EXPECT_TRUE(mod.options[2].values.empty());
    EXPECT_EQ(mod.options[3].type, ModOption::kFloat);
    EXPECT_FALSE(mod.options[3].has_min || mod.options[3].has_max || mod.options[3].has_slider_max);
    EXPECT_EQ(mod.options[4].type, ModOption::kBinding);
    // A binding's default is kept as JSON and not as parsed triggers. The outer list holds
    // alternatives, here F5 alone or the two pad buttons pressed together as a chord, and the
    // settings later compare this JSON to tell whether a value is the default.
    EXPECT_EQ(mod.options[4].default_value, parse(R"(["F5", ["pad:back", "pad:south"]])"));

    ASSERT_EQ(mod.presets.size(), 2u);
    EXPECT_EQ(mod.presets[0].id, "quick");
    EXPECT_EQ(mod.presets[0].name, "Quick");
    EXPECT_EQ(mod.presets[0].description, "All out");
    // Preset values keep the order of the manifest: speed, volume, loud. The volume of 150 lies
    // above its slider_max of 100, and is accepted because the same preset sets the toggle loud to
    // true.
    ASSERT_EQ(mod.presets[0].values.size(), 3u);
    EXPECT_EQ(mod.presets[0].values[0].key, "speed");
    EXPECT_EQ(mod.presets[0].values[1].key, "volume");
    EXPECT_EQ(mod.presets[0].values[1].value, Json(150));
    EXPECT_EQ(mod.presets[0].values[2].key, "loud");
    EXPECT_EQ(mod.presets[1].description, "");

    // The result is compared by address: find_option returns a pointer into mod.options, so it
    // stays valid just as long as that vector is neither resized nor destroyed. The lookup is
    // case-sensitive, hence no match for "Loud".
    EXPECT_EQ(find_option(mod, "loud"), &mod.options[2]);
    EXPECT_EQ(find_option(mod, "Loud"), nullptr);
}

TEST(ModManifest, DataMods) {
    // Empty option and preset lists are allowed in a data mod, while an entry in them is refused.
    // An empty textures object is enough to make it a texture pack, and the folder and filter then
    // take their defaults.
    ModInfo plain = read_text_mod(data_mod(R"(, "options": [], "presets": [], "textures": {})"));
    EXPECT_EQ(plain.error, "");
    EXPECT_TRUE(plain.has_textures);
    EXPECT_EQ(plain.textures_dir, "textures");
    EXPECT_EQ(plain.textures_filter, "linear");
    EXPECT_FALSE(plain.applies_restart);
    EXPECT_EQ(plain.requires_port, 0);

    // An empty applies passes like a missing one. The folder "hd" does not exist on disk here, so
    // reading a manifest does not require the texture folder to be present.
    ModInfo named = read_text_mod(data_mod(R"(, "applies": "", "textures": {"dir": "hd", "filter": "nearest"})"));
    EXPECT_EQ(named.error, "");
    EXPECT_EQ(named.textures_dir, "hd");
    EXPECT_EQ(named.textures_filter, "nearest");
}

TEST(ModManifest, AcceptedEdges) {
    // These lists sit on the edge of a rule and have to pass. With min 1 and max 9, a default of
    // 9.0 counts as the whole number 9 and lies on the inclusive upper end. Two enum values with
    // the same id are accepted, unlike two options or two presets with the same id.
    const char* cases[] = {
        // A toggle may come after the option it unlocks.
        R"([{"id": "speed", "name": "S", "type": "int", "min": 0, "max": 10, "slider_max": 5,
             "input_toggle": "turbo", "default": 0}, {"id": "turbo", "name": "T", "type": "bool", "default": true}])",
        // The slider may reach max.
        R"([{"id": "speed", "name": "S", "type": "int", "min": 0, "max": 10, "slider_max": 10,
             "input_toggle": "turbo", "default": 0}, {"id": "turbo", "name": "T", "type": "bool", "default": true}])",
        // Whole floats are whole; the range ends are inside it.
        R"([{"id": "a", "name": "A", "type": "int", "min": 1, "max": 9, "default": 9.0},
            {"id": "b", "name": "B", "type": "float", "min": 1, "max": 9, "default": 3.5},
            {"id": "c", "name": "C", "type": "binding", "default": ""},
            {"id": "d", "name": "D", "type": "enum", "values": [{"id": "x"}, {"id": "x"}], "default": "x"}])",
    };
    for (const char* options : cases) EXPECT_EQ(read_text_mod(builtin(options)).error, "") << options;

    std::string speed = std::string("[") + kSpeedOption + ", " + kTurboOption + "]";
    // With slider_max 5 and max 10, a speed of 5 needs no toggle because it is not above 5, while
    // 8 and 10 need turbo set to true in the same preset. The second and third entries name the
    // two keys in opposite order, so the check has to look at the whole preset and not just at the
    // keys before speed.
    const char* presets[] = {
        R"([{"id": "p", "name": "P", "values": {"speed": 5}}])",
        R"([{"id": "p", "name": "P", "values": {"speed": 8, "turbo": true}}])",
        R"([{"id": "p", "name": "P", "values": {"turbo": true, "speed": 10}}])",
    };
    for (const char* p : presets) EXPECT_EQ(read_text_mod(builtin(speed, p)).error, "") << p;

    // The upper edge is 1073741824, which is 2 to the power 30, and one more is refused in
    // BadManifests. A whole float such as 7.0 is taken as 7.
    struct Port {
        const char* json;
        int32_t value;
    } ports[] = {{"0", 0}, {"1073741824", 1073741824}, {"7.0", 7}};
    for (const Port& p : ports) {
        ModInfo mod = read_text_mod(std::string(R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "requires_port": )") +
                                    p.json + "}");
        EXPECT_EQ(mod.error, "") << p.json;
        EXPECT_EQ(mod.requires_port, p.value) << p.json;
    }
}

// The whole error text is compared, so the wording and the order of the checks are both fixed
// here. The manifest with schema 2, for instance, has neither name nor kind, yet the schema is
// what gets reported. A new check placed before an existing one can therefore change which message
// a case yields.
TEST(ModManifest, BadManifests) {
    // The same valid option list as in AcceptedEdges, so a preset case built on it can fail only
    // through its preset.
    std::string speed = std::string("[") + kSpeedOption + ", " + kTurboOption + "]";
    // Has a binding option, to show that a preset may not set one. The message is the same as for
    // an unknown key.
    std::string with_binding =
        std::string("[") + kTurboOption + R"(, {"id": "key", "name": "K", "type": "binding", "default": "F5"}])";
    // An unsupported schema is quoted as JSON text cut to at most 8 bytes, and not in the middle
    // of a character. For "abcdefghij" the opening quote and seven letters make 8 bytes. For a
    // string of é, each two bytes long, the quote and three of them make 7, and a fourth would
    // make 9, so it is left out.
    struct Case {
        // Where an entry's id cannot be read, the message has a placeholder instead: options[?]
        // for an option and presets[] for a preset. The id "enabled" is reserved because the
        // settings store the mod's on/off state under that key, next to the option values.
        std::string manifest;
        // A slider_max has to lie above min and at most at max, and it needs both bounds. For the
        // range 0 to 10 that refuses 0 and 11, and an option with just a max is refused as well.
        std::string error;
    } cases[] = {
        {"[1, 2]", "mod.json: not a JSON object"},
        {"\"text\"", "mod.json: not a JSON object"},
        // The top level.
        {R"({"id": "m", "name": "M", "kind": "builtin"})", "mod.json: schema missing (this launcher reads schema 1)"},
        {R"({"schema": 2, "id": "m"})", "mod.json: schema 2 (this launcher reads schema 1)"},
        {R"({"schema": "1", "id": "m"})", "mod.json: schema \"1\" (this launcher reads schema 1)"},
        {R"({"schema": "abcdefghij"})", "mod.json: schema \"abcdefg (this launcher reads schema 1)"},
        {R"({"schema": "ééééé"})", "mod.json: schema \"ééé (this launcher reads schema 1)"},
        {R"({"schema": null})", "mod.json: schema null (this launcher reads schema 1)"},
        {R"({"schema": 1.5})", "mod.json: schema 1.5 (this launcher reads schema 1)"},
        {R"({"schema": 1, "name": "M", "kind": "builtin"})", "mod.json: id: missing"},
        {R"({"schema": 1, "id": 7, "name": "M", "kind": "builtin"})", "mod.json: id: expected a string"},
        {R"({"schema": 1, "id": "m", "kind": "builtin"})", "mod.json: name: missing"},
        {R"({"schema": 1, "id": "m", "name": null, "kind": "builtin"})", "mod.json: name: expected a string"},
        {R"({"schema": 1, "id": "m", "name": "M", "version": 1, "kind": "builtin"})",
         "mod.json: version: expected a string"},
        {R"({"schema": 1, "id": "m", "name": "M", "description": [], "kind": "builtin"})",
         "mod.json: description: expected a string"},
        {R"({"schema": 1, "id": "m", "name": "M"})", "mod.json: kind: missing"},
        {R"({"schema": 1, "id": "y", "name": "M", "kind": "builtin"})",
         "mod.json: id \"y\" is not its directory's name (m)"},
        {R"({"schema": 1, "id": "M", "name": "M", "kind": "builtin"})",
         "mod.json: id \"M\" is not its directory's name (m)"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "applies": "soon"})",
         "mod.json: applies: live or restart"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "applies": true})",
         "mod.json: applies: expected a string"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "requires_port": -1})",
         "mod.json: requires_port: expected a whole number"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "requires_port": 2.5})",
         "mod.json: requires_port: expected a whole number"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "requires_port": 1073741825})",
         "mod.json: requires_port: expected a whole number"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "requires_port": "2"})",
         "mod.json: requires_port: expected a whole number"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "builtin", "requires_port": null})",
         "mod.json: requires_port: expected a whole number"},
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "theme"})",
         "kind \"theme\": not a kind this launcher knows (builtin, data)"},
        // Options.
        {builtin("{}"), "mod.json: options: expected a list"},
        {builtin("[3]"), "mod.json: options: an entry is not an object"},
        {builtin(R"([{"name": "A", "type": "bool", "default": true}])"), "mod.json: options[?].id: missing"},
        {builtin(R"([{"id": 5, "name": "A", "type": "bool", "default": true}])"),
         "mod.json: options[?].id: expected a string"},
        {builtin(R"([{"id": "a", "type": "bool", "default": true}])"), "mod.json: options[a].name: missing"},
        {builtin(R"([{"id": "a", "name": "A", "description": 1, "type": "bool", "default": true}])"),
         "mod.json: options[a].description: expected a string"},
        {builtin(R"([{"id": "a", "name": "A", "group": false, "type": "bool", "default": true}])"),
         "mod.json: options[a].group: expected a string"},
        {builtin(R"([{"id": "a", "name": "A", "default": true}])"), "mod.json: options[a].type: missing"},
        {builtin(R"([{"id": "a", "name": "A", "type": ["bool"], "default": true}])"),
         "mod.json: options[a].type: expected a string"},
        {builtin(R"([{"id": "a", "name": "A", "type": "bool", "applies": false, "default": true}])"),
         "mod.json: options[a].applies: expected a string"},
        {builtin(R"([{"id": "a", "name": "A", "type": "Bool", "default": true}])"),
         "mod.json: options[a].type: \"Bool\" is not bool, int, float, enum or binding"},
        {builtin(R"([{"id": "a", "name": "A", "type": "bool", "applies": "later", "default": true}])"),
         "mod.json: options[a].applies: live or restart"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": "1", "default": 1}])"),
         "mod.json: options[a].min: expected a number"},
        {builtin(R"([{"id": "a", "name": "A", "type": "float", "max": null, "default": 1}])"),
         "mod.json: options[a].max: expected a number"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "step": true, "default": 1}])"),
         "mod.json: options[a].step: expected a number"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "slider_max": "5", "default": 1}])"),
         "mod.json: options[a].slider_max: expected a number"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 5, "max": 1, "default": 1}])"),
         "mod.json: options[a].min is above max"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "input_toggle": 3, "default": 1}])"),
         "mod.json: options[a].input_toggle: expected a string"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 0, "max": 10, "slider_max": 5, "default": 1}])"),
         "mod.json: options[a].slider_max and input_toggle go together"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "input_toggle": "t", "default": 1}])"),
         "mod.json: options[a].slider_max and input_toggle go together"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 0, "max": 10, "slider_max": 11,
                      "input_toggle": "t", "default": 1}])"),
         "mod.json: options[a].slider_max: needs min and max, above min and at most max"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 0, "max": 10, "slider_max": 0,
                      "input_toggle": "t", "default": 1}])"),
         "mod.json: options[a].slider_max: needs min and max, above min and at most max"},
        {builtin(R"([{"id": "a", "name": "A", "type": "float", "max": 10, "slider_max": 5,
                      "input_toggle": "t", "default": 1}])"),
         "mod.json: options[a].slider_max: needs min and max, above min and at most max"},
        {builtin(R"([{"id": "a", "name": "A", "type": "enum", "default": "x"}])"),
         "mod.json: options[a].values: an enum needs a list of {id, label}"},
        {builtin(R"([{"id": "a", "name": "A", "type": "enum", "values": [], "default": "x"}])"),
         "mod.json: options[a].values: an enum needs a list of {id, label}"},
        {builtin(R"([{"id": "a", "name": "A", "type": "enum", "values": ["x"], "default": "x"}])"),
         "mod.json: options[a].values: an entry is not an object"},
        {builtin(R"([{"id": "a", "name": "A", "type": "enum", "values": [{"label": "X"}], "default": "x"}])"),
         "mod.json: options[a].values.id: missing"},
        {builtin(R"([{"id": "a", "name": "A", "type": "enum", "values": [{"id": "x", "label": 2}], "default": "x"}])"),
         "mod.json: options[a].values.label: expected a string"},
        {builtin(R"([{"id": "a", "name": "A", "type": "bool"}])"), "mod.json: options[a].default: missing"},
        {builtin(R"([{"id": "a", "name": "A", "type": "bool", "default": 1}])"),
         "mod.json: options[a].default: expected true or false"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 1, "max": 9, "default": 3.5}])"),
         "mod.json: options[a].default: expected a whole number"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 1, "max": 9, "default": 10}])"),
         "mod.json: options[a].default: out of range"},
        {builtin(R"([{"id": "a", "name": "A", "type": "float", "min": 1, "default": "2"}])"),
         "mod.json: options[a].default: expected a number"},
        {builtin(R"([{"id": "a", "name": "A", "type": "float", "min": 1, "default": 0.5}])"),
         "mod.json: options[a].default: out of range"},
        {builtin(R"([{"id": "a", "name": "A", "type": "enum", "values": [{"id": "x"}], "default": "X"}])"),
         "mod.json: options[a].default: not one of the option's values"},
        {builtin(R"([{"id": "a", "name": "A", "type": "binding", "default": 5}])"),
         "mod.json: options[a].default: expected an input, a chord or a list of them"},
        {builtin(R"([{"id": "enabled", "name": "A", "type": "bool", "default": true}])"),
         "mod.json: option id \"enabled\" is used twice (or is \"enabled\")"},
        {builtin(R"([{"id": "a", "name": "A", "type": "bool", "default": true},
                     {"id": "a", "name": "B", "type": "int", "default": 1}])"),
         "mod.json: option id \"a\" is used twice (or is \"enabled\")"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 0, "max": 10, "slider_max": 5,
                      "input_toggle": "b", "default": 1}, {"id": "b", "name": "B", "type": "int", "default": 1}])"),
         "mod.json: options[a].input_toggle: \"b\" is not a bool option"},
        {builtin(R"([{"id": "a", "name": "A", "type": "int", "min": 0, "max": 10, "slider_max": 5,
                      "input_toggle": "gone", "default": 1}])"),
         "mod.json: options[a].input_toggle: \"gone\" is not a bool option"},
        // Presets.
        {builtin(speed, "{}"), "mod.json: presets: expected a list"},
        {builtin(speed, "[[]]"), "mod.json: presets: an entry is not an object"},
        {builtin(speed, R"([{"name": "P", "values": {"turbo": true}}])"), "mod.json: presets[].id: missing"},
        {builtin(speed, R"([{"id": "p", "values": {"turbo": true}}])"), "mod.json: presets[].name: missing"},
        {builtin(speed, R"([{"id": "p", "name": "P", "description": 0, "values": {"turbo": true}}])"),
         "mod.json: presets[].description: expected a string"},
        {builtin(speed, R"([{"id": "p", "name": "P"}])"), "mod.json: presets[p].values: expected an object of option values"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": {}}])"),
         "mod.json: presets[p].values: expected an object of option values"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": [["turbo", true]]}])"),
         "mod.json: presets[p].values: expected an object of option values"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": {"turbo": true}},
                            {"id": "p", "name": "Q", "values": {"turbo": false}}])"),
         "mod.json: presets[p].id: used twice"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": {"turbo": true, "zz": 1}}])"),
         "mod.json: presets[p].values.zz: not an option (bindings cannot be preset)"},
        {builtin(with_binding, R"([{"id": "p", "name": "P", "values": {"key": "F6"}}])"),
         "mod.json: presets[p].values.key: not an option (bindings cannot be preset)"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": {"speed": 11}}])"),
         "mod.json: presets[p].values.speed: out of range"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": {"turbo": "yes"}}])"),
         "mod.json: presets[p].values.turbo: expected true or false"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": {"speed": 8}}])"),
         "mod.json: presets[p].values.speed: above slider_max without turbo: true"},
        {builtin(speed, R"([{"id": "p", "name": "P", "values": {"speed": 5.5, "turbo": false}}])"),
         "mod.json: presets[p].values.speed: above slider_max without turbo: true"},
        // The kind is judged last.
        {R"({"schema": 1, "id": "m", "name": "M", "kind": "theme", "options": [{"id": "a"}]})",
         "mod.json: options[a].name: missing"},
        {data_mod(R"(, "textures": {}, "options": [{"id": "a", "name": "A", "type": "bool", "default": true}])"),
         "mod.json: a data mod has no options or presets"},
        {data_mod(std::string(R"(, "textures": {}, "options": [)") + kTurboOption +
                  R"(], "presets": [{"id": "p", "name": "P", "values": {"turbo": true}}])"),
         "mod.json: a data mod has no options or presets"},
        {data_mod(""), "mod.json: textures: expected an object (a data mod is a texture pack so far)"},
        {data_mod(R"(, "textures": "hd")"), "mod.json: textures: expected an object (a data mod is a texture pack so far)"},
        {data_mod(R"(, "textures": {"dir": 1})"), "mod.json: textures.dir: expected a string"},
        {data_mod(R"(, "textures": {"filter": null})"), "mod.json: textures.filter: expected a string"},
        {data_mod(R"(, "textures": {"filter": "cubic"})"), "mod.json: textures.filter: \"linear\" or \"nearest\""},
    };
    // The last group shows that the kind is judged after the options. A "theme" mod with a broken
    // option reports the option, and one that is otherwise sound reports the kind. That message
    // starts with the kind and has no "mod.json: " in front, so code that relies on the prefix
    // would miss it.
    for (const Case& c : cases) EXPECT_EQ(read_text_mod(c.manifest).error, c.error) << c.manifest;
}

TEST(ModManifest, UnreadableFolders) {
    TempDir root;
    // The end of this message is the system's own text, which can differ between platforms, so
    // just its start is compared. Searching backwards from position 0 can match nowhere but at the
    // beginning, which makes rfind a prefix test.
    std::string empty = path_join(root.path(), "empty_mod");
    ASSERT_TRUE(make_dirs(empty));
    ModInfo missing = read_mod(empty);
    EXPECT_EQ(missing.error.rfind("cannot read " + path_join(empty, "mod.json") + ": ", 0), 0u) << missing.error;
    // With no manifest to take them from, name and id both fall back to the folder's name, so a
    // failed mod can still be listed and told apart.
    EXPECT_EQ(missing.name, "empty_mod");
    EXPECT_EQ(missing.id, "empty_mod");
    // A FIFO would hold the window until someone writes into it.
    const std::string fifo_mod = path_join(root.path(), "fifo_mod");
    ASSERT_TRUE(make_dirs(fifo_mod));
    const std::string fifo = path_join(fifo_mod, "mod.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ModInfo special;
    // The read runs inside the helper and fills special through the reference capture. ASSERT
    // stops the test if the read has not ended, because special would then have nothing to check.
    ASSERT_TRUE(test::ends_without_fifo_writer(fifo, [&] { special = read_mod(fifo_mod); })) << "still reading";
    EXPECT_EQ(special.error, "cannot read " + fifo + ": not a regular file");
    EXPECT_EQ(special.name, "fifo_mod");

    // The expected message is taken from the parser itself, so a change in the parser's wording
    // does not break this test. The ASSERT below makes sure there is a message at all, since the
    // later comparison would otherwise prove little.
    std::string broken_text = "{\"schema\": 1,";
    std::string parser_error;
    json_parse(broken_text, &parser_error);
    ASSERT_NE(parser_error, "");
    ModInfo broken = read_mod(write_mod(root.path(), "broken", broken_text));
    EXPECT_EQ(broken.error, "mod.json: " + parser_error);
    EXPECT_EQ(broken.name, "broken");

    // A manifest is a few KiB: one at the limit is read, a sparse one a byte
    // over is refused unread.
    const std::string at_limit = write_mod(root.path(), "m", test::padded_to(builtin("[]"), kModManifestMost));
    EXPECT_EQ(read_mod(at_limit).error, "");
    // The empty manifest is there to create the folder. The next line puts the oversized file at
    // the same path.
    const std::string over = write_mod(root.path(), "over", "");
    ASSERT_TRUE(test::write_sparse(path_join(over, "mod.json"), kModManifestMost + 1));
    ModInfo large = read_mod(over);
    EXPECT_EQ(large.error, "cannot read " + path_join(over, "mod.json") + ": larger than 1 MiB");
    EXPECT_EQ(large.name, "over");

    // A trailing separator still names the folder.
    ModInfo slash = read_mod(write_mod(root.path(), "m", builtin("[]")) + "/");
    EXPECT_EQ(slash.error, "");
    EXPECT_EQ(slash.id, "m");
}

TEST(ModManifest, KeepsWhatWasReadBeforeTheProblem) {
    // The folder's name replaces the differing id, so renamed.id is "x" and not "y". Name and
    // version stay as the manifest gives them, which lets a list show the mod under its proper
    // name beside the error.
    ModInfo renamed = read_text_mod(R"({"schema": 1, "id": "y", "name": "Shown", "version": "2", "kind": "builtin"})",
                                    "x");
    EXPECT_EQ(renamed.error, "mod.json: id \"y\" is not its directory's name (x)");
    EXPECT_EQ(renamed.id, "x");
    EXPECT_EQ(renamed.name, "Shown");
    EXPECT_EQ(renamed.version, "2");

    // The second option fails for want of a type and is not added, while the complete one before
    // it stays. The kind is already filled in although it is judged last, so a caller can read it
    // from a mod with an error.
    ModInfo half = read_text_mod(builtin(std::string("[") + kTurboOption + R"(, {"id": "b", "name": "B"}])"));
    EXPECT_EQ(half.error, "mod.json: options[b].type: missing");
    ASSERT_EQ(half.options.size(), 1u);
    EXPECT_EQ(half.options[0].id, "turbo");
    EXPECT_EQ(half.kind, "builtin");
}

TEST(ModOption, Check) {
    // These options are built by hand, so check is tested apart from the manifest reader and its
    // rules. The count option, for example, has a slider_max without a toggle, which a manifest
    // may not have.
    ModOption flag;
    flag.type = ModOption::kBool;
    ModOption count;
    count.type = ModOption::kInt;
    count.has_min = count.has_max = true;
    count.min = -2;
    count.max = 9;
    // Set to show that check ignores it: 7 is above 4 and still passes, as the limit that counts
    // here is max, 9. Holding a value down to slider_max is left to effective_option_value.
    count.has_slider_max = true;
    count.slider_max = 4;
    ModOption open;
    open.type = ModOption::kFloat;
    // Just the upper bound is set, so -1e300 passes while 1.75 is out of range. An absent bound
    // means no limit on that side.
    open.has_max = true;
    open.max = 1.5;
    ModOption choice;
    choice.type = ModOption::kEnum;
    choice.values = {{"low", "Low"}, {"high", "High"}};
    ModOption key;
    key.type = ModOption::kBinding;

    struct Case {
        const ModOption* option;
        const char* json;
        // The order of the checks shows in the messages: 3.5 for an int fails as not whole, though
        // it lies within -2 to 9. An empty string passes as a binding, where it means that no key
        // is bound.
        const char* message;  // empty: passes
    } cases[] = {
        {&flag, "true", ""},
        {&flag, "false", ""},
        {&flag, "0", "expected true or false"},
        {&flag, "\"true\"", "expected true or false"},
        {&count, "-2", ""},
        {&count, "9", ""},
        {&count, "7", ""},  // above slider_max, within max
        {&count, "3.0", ""},
        {&count, "3.5", "expected a whole number"},
        {&count, "\"3\"", "expected a whole number"},
        {&count, "null", "expected a whole number"},
        {&count, "10", "out of range"},
        {&count, "-3", "out of range"},
        {&open, "-1e300", ""},
        {&open, "1.5", ""},
        {&open, "1.75", "out of range"},
        {&open, "[1]", "expected a number"},
        {&choice, "\"high\"", ""},
        {&choice, "\"High\"", "not one of the option's values"},
        {&choice, "1", "not one of the option's values"},
        {&key, "\"F5\"", ""},
        {&key, "[[\"pad:back\", \"pad:south\"], \"Tab\"]", ""},
        {&key, "\"\"", ""},
        {&key, "{}", "expected an input, a chord or a list of them"},
        {&key, "\"NoSuchKey\"", "unknown input \"NoSuchKey\""},
    };
    for (const Case& c : cases) {
        // Holds a marker so that the test can see whether check wrote to it. On success the
        // caller's text has to stay as it was, and on failure it is replaced.
        std::string message = "untouched";
        bool ok = c.option->check(parse(c.json), &message);
        EXPECT_EQ(ok, std::string(c.message).empty()) << c.json;
        EXPECT_EQ(message, ok ? "untouched" : c.message) << c.json;
        // The message pointer is optional: passing null has to give the same verdict without an
        // attempt to write the text.
        EXPECT_EQ(c.option->check(parse(c.json), nullptr), ok) << c.json;
    }
}

// ---- choices in the settings document ----

// The fast_forward mod of the examples, with one option of each kind.
ModInfo fast_forward() {
    // The defaults here are the reference for the settings tests below: speed 4x, mute true,
    // frames 10, rate 2.5, unlock false. The preset "stock" repeats two of them, so applying it
    // removes stored values. The preset "wild" sets rate to 9, above its slider_max of 5, and so
    // has to turn on unlock too.
    ModInfo mod = read_text_mod(R"({"schema": 1, "id": "fast_forward", "name": "Fast forward", "kind": "builtin",
        "options": [
            {"id": "speed", "name": "Speed", "type": "enum",
             "values": [{"id": "2x"}, {"id": "4x"}, {"id": "8x"}], "default": "4x"},
            {"id": "mute", "name": "Mute", "type": "bool", "default": true},
            {"id": "frames", "name": "Frames", "type": "int", "min": 0, "max": 100, "default": 10},
            {"id": "rate", "name": "Rate", "type": "float", "min": 1, "max": 10, "slider_max": 5,
             "input_toggle": "unlock", "default": 2.5},
            {"id": "unlock", "name": "Unlock", "type": "bool", "default": false},
            {"id": "hold", "name": "Hold", "type": "binding", "default": ["Tab", ["pad:back", "pad:south"]]}
        ],
        "presets": [
            {"id": "fast", "name": "Fast", "values": {"speed": "8x", "mute": false}},
            {"id": "stock", "name": "Stock", "values": {"speed": "4x", "mute": true}},
            {"id": "wild", "name": "Wild", "values": {"rate": 9, "unlock": true}}
        ]})",
                                "fast_forward");
    EXPECT_EQ(mod.error, "");
    return mod;
}

// Returns a reference into mod, which therefore has to outlive it. If the id is missing, the
// failure is recorded and a static default option is returned, so the test carries on without
// following a null pointer. It is static because a reference to a local would dangle.
const ModOption& option(const ModInfo& mod, const char* id) {
    const ModOption* found = find_option(mod, id);
    EXPECT_NE(found, nullptr) << id;
    static const ModOption none;
    return found ? *found : none;
}

const ModPreset& preset(const ModInfo& mod, const char* id) {
    // Works like option() above: the reference points into mod, and an unknown id fails the test
    // but still yields an object that can be used.
    for (const ModPreset& p : mod.presets)
        if (p.id == id) return p;
    ADD_FAILURE() << id;
    static const ModPreset none;
    return none;
}

// The "mods" member as text, or "absent".
std::string mods_text(const Json& document) {
    // Separates a missing member from one that is present but empty, which would read "{}".
    // Pruning has to remove "mods" altogether, and this difference is how the tests notice.
    const Json* mods = document.find("mods");
    return mods ? mods->dump() : "absent";
}

TEST(ModSettings, WorkedSequence) {
    ModInfo mod = fast_forward();
    Json document = Json::object();
    // A neighbouring member, put there so that the last check can show that it comes through every
    // step unchanged.
    document.set("video", parse(R"({"scale": 2})"));
    ModSettings settings(&document);
    struct Step {
        std::function<void()> action;
        // A null pointer means that "mods" has to be gone from the document after the step. Each
        // expected text builds on the steps before it, so a step cannot be moved or left out
        // alone.
        const char* mods;
    } steps[] = {
        {[&] { settings.set_mod_enabled("fast_forward", true); }, R"({"fast_forward": {"enabled": true}})"},
        {[&] { settings.set_option_value(mod, option(mod, "speed"), Json("8x")); },
         R"({"fast_forward": {"enabled": true, "speed": "8x"}})"},
        {[&] { settings.set_option_value(mod, option(mod, "speed"), Json("4x")); },
         R"({"fast_forward": {"enabled": true}})"},
        {[&] { settings.set_mod_enabled("fast_forward", false); }, nullptr},
        {[&] {
             // Turning a mod off removes its entry if nothing else is stored, as the step before
             // shows. Here mute is stored first, so the entry stays and "enabled" is written as
             // false. The final step sets mute back to its default of true, which leaves just the
             // false "enabled", and the entry disappears.
             settings.set_option_value(mod, option(mod, "mute"), Json(false));
             settings.set_mod_enabled("fast_forward", false);
         },
         R"({"fast_forward": {"mute": false, "enabled": false}})"},
        {[&] { settings.set_mod_enabled("fast_forward", true); },
         R"({"fast_forward": {"mute": false, "enabled": true}})"},
        {[&] { settings.set_mod_enabled("fast_forward", false); },
         R"({"fast_forward": {"mute": false, "enabled": false}})"},
        {[&] { settings.set_option_value(mod, option(mod, "mute"), Json(true)); }, nullptr},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].action();
        // The expected text is parsed and dumped again, so its spacing in the table does not
        // matter.
        EXPECT_EQ(mods_text(document), steps[i].mods ? parse(steps[i].mods).dump() : "absent") << "step " << i;
        // Checks the handle's answer against the raw text. The search relies on dump putting a
        // space after the colon, and on there being just one mod in the document whose state could
        // match.
        EXPECT_EQ(settings.mod_enabled("fast_forward"), mods_text(document).find("\"enabled\": true") !=
                                                            std::string::npos)
            << "step " << i;
    }
    // Once the last choice is gone, "mods" itself has been removed, and the document is back to
    // what it held before the first step.
    EXPECT_EQ(document.dump(), parse(R"({"video": {"scale": 2}})").dump());
}

TEST(ModSettings, EveryKindReadAndWritten) {
    ModInfo mod = fast_forward();
    // Falsy values such as false and 0 are among the cases on purpose. They differ from the
    // defaults true and 10, so they have to be stored and read back, and not be taken for "nothing
    // set".
    struct Case {
        const char* option;
        const char* value;
    } cases[] = {
        {"speed", "\"2x\""},
        {"mute", "false"},
        {"frames", "0"},
        {"rate", "4.25"},
        {"unlock", "true"},
        {"hold", "[\"F7\", [\"Left Ctrl\", \"pad:north\"]]"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh document, so that it can end by comparing the whole document with
        // an empty object.
        Json document = Json::object();
        ModSettings settings(&document);
        const ModOption& o = option(mod, c.option);
        EXPECT_EQ(settings.option_value(mod, o), o.default_value) << c.option;
        EXPECT_FALSE(settings.mod_option_is_set(mod.id, o)) << c.option;
        // A null result means that no usable value is stored, whereas option_value puts the
        // default in its place. The two calls together let a caller tell a chosen value from a
        // default one.
        EXPECT_EQ(settings.stored_option_value(mod, o), nullptr) << c.option;

        Json value = parse(c.value);
        settings.set_option_value(mod, o, value);
        EXPECT_TRUE(settings.mod_option_is_set(mod.id, o)) << c.option;
        // Has to be an ASSERT, as the next line follows the pointer.
        ASSERT_NE(settings.stored_option_value(mod, o), nullptr) << c.option;
        EXPECT_EQ(*settings.stored_option_value(mod, o), value) << c.option;
        EXPECT_EQ(settings.option_value(mod, o), value) << c.option;
        // Looks past the handle at the layout itself: mods, then the mod's id, then the option's
        // id. This is the form in which choices are saved, so changing it would lose the stored
        // ones.
        EXPECT_EQ(*document.find("mods")->find(mod.id)->find(c.option), value) << c.option;
        EXPECT_FALSE(settings.mod_enabled(mod.id)) << c.option;  // a value does not turn the mod on

        // Setting the default acts as a removal, and the entry and "mods" go with it as nothing
        // else is stored.
        settings.set_option_value(mod, o, o.default_value);
        EXPECT_FALSE(settings.mod_option_is_set(mod.id, o)) << c.option;
        EXPECT_EQ(document.dump(), Json::object().dump()) << c.option;
    }
}

TEST(ModSettings, Bindings) {
    ModInfo mod = fast_forward();
    const ModOption& hold = option(mod, "hold");
    Json document = Json::object();
    ModSettings settings(&document);
    // Each inner list is one chord, and the outer list holds alternatives: Tab alone, or pad:back
    // together with pad:south.
    EXPECT_EQ(settings.option_triggers(mod, hold), (Triggers{{"Tab"}, {"pad:back", "pad:south"}}));

    Triggers chosen{{"F7"}, {"Left Ctrl", "pad:north"}};
    settings.set_option_value(mod, hold, triggers_to_json(chosen));
    EXPECT_EQ(settings.option_triggers(mod, hold), chosen);

    // Back to the default's own JSON: nothing stored.
    settings.set_option_value(mod, hold, triggers_to_json({{"Tab"}, {"pad:back", "pad:south"}}));
    EXPECT_FALSE(settings.mod_option_is_set(mod.id, hold));
    EXPECT_EQ(mods_text(document), "absent");
    // The default is judged by its JSON: the same triggers written otherwise are a value of their own.
    ModInfo single = read_text_mod(builtin(R"([{"id": "k", "name": "K", "type": "binding", "default": ["F5"]}])"));
    ASSERT_EQ(single.error, "");
    settings.set_option_value(single, single.options[0], triggers_to_json({{"F5"}}));
    EXPECT_EQ(mods_text(document), parse(R"({"m": {"k": "F5"}})").dump());
    settings.set_option_value(single, single.options[0], parse(R"(["F5"])"));
    EXPECT_EQ(mods_text(document), "absent");

    // An unbound key is a choice of its own.
    settings.set_option_value(mod, hold, triggers_to_json({}));
    EXPECT_TRUE(settings.option_triggers(mod, hold).empty());
    EXPECT_TRUE(settings.mod_option_is_set(mod.id, hold));

    // A stored binding that cannot be parsed falls back to the default's.
    document.member("mods").member(mod.id).set("hold", Json("NoSuchKey"));
    std::string warning;
    EXPECT_EQ(settings.stored_option_value(mod, hold, &warning), nullptr);
    // The warning gives the full path of the member, mod and option included, so that a user can
    // find the entry in the file.
    EXPECT_EQ(warning, "mods.fast_forward.hold: unknown input \"NoSuchKey\"; the default is shown");
    EXPECT_EQ(settings.option_triggers(mod, hold), (Triggers{{"Tab"}, {"pad:back", "pad:south"}}));
}

TEST(ModSettings, BadStoredValuesAndOtherModsSurvive) {
    ModInfo mod = fast_forward();
    // Mixes two values that fail their checks, a member that the mod does not know, a mod that was
    // not scanned and an unrelated top-level list. Changes to one mod have to leave everything
    // that they do not address as it is.
    Json document = parse(R"({"mods": {
        "fast_forward": {"enabled": true, "speed": "9x", "future": 1, "frames": 3.5},
        "other": {"enabled": true, "level": 7}},
        "mod_order": ["pack"]})");
    ModSettings settings(&document);

    std::string warning = "old";
    EXPECT_EQ(settings.stored_option_value(mod, option(mod, "speed"), &warning), nullptr);
    EXPECT_EQ(warning, "mods.fast_forward.speed: not one of the option's values; the default is shown");
    EXPECT_EQ(settings.option_value(mod, option(mod, "speed")), Json("4x"));
    // Being set is a matter of presence and not of validity: "9x" is stored, so this is true
    // although the default is shown. A reset therefore still has something to remove.
    EXPECT_TRUE(settings.mod_option_is_set(mod.id, option(mod, "speed")));
    EXPECT_EQ(settings.stored_option_value(mod, option(mod, "frames"), &warning), nullptr);
    EXPECT_EQ(warning, "mods.fast_forward.frames: expected a whole number; the default is shown");
    EXPECT_EQ(settings.effective_option_value(mod, option(mod, "frames")), Json(10));
    // Nothing failing leaves the warning alone.
    EXPECT_EQ(settings.stored_option_value(mod, option(mod, "mute"), &warning), nullptr);
    EXPECT_EQ(warning, "mods.fast_forward.frames: expected a whole number; the default is shown");

    // Every kind of change, and a save and reload in between.
    settings.set_option_value(mod, option(mod, "mute"), Json(false));
    // Both values of "stock" are defaults, so this removes the mute stored one line above and the
    // unusable "9x" as well. The reset of frames below then leaves just "future" and the on/off
    // state.
    settings.apply_preset(mod, preset(mod, "stock"));
    settings.set_mod_enabled(mod.id, false);
    settings.reset_mod_option(mod.id, option(mod, "frames"));
    // The assignment replaces the contents of the same Json object, so the pointer inside settings
    // remains good. Pointers into the old tree, such as those from find, would not.
    document = parse(document.dump());
    settings.set_mod_enabled(mod.id, true);
    settings.set_mod_enabled("other", false);

    EXPECT_EQ(document.dump(), parse(R"({"mods": {
        "fast_forward": {"future": 1, "enabled": true},
        "other": {"level": 7, "enabled": false}},
        "mod_order": ["pack"]})")
                                   .dump());
}

TEST(ModSettings, RoundTripThroughTheFile) {
    ModInfo mod = fast_forward();
    // The mod "gone" belongs to no ModInfo in this test. Its choices have to be carried along
    // untouched, so that they are still there if the mod is installed again.
    Json document = parse(R"({"schema": 1, "mods": {"gone": {"enabled": true, "x": [1, 2]}}})");
    ModSettings settings(&document);
    settings.set_mod_enabled(mod.id, true);
    settings.apply_preset(mod, preset(mod, "fast"));
    settings.set_option_value(mod, option(mod, "frames"), Json(42));
    // Above the slider_max of 5 while unlock is off. It is stored and reloaded as 9.75 all the
    // same, since the limit is applied when the effective value is read and not when the value is
    // written.
    settings.set_option_value(mod, option(mod, "rate"), Json(9.75));
    settings.set_option_value(mod, option(mod, "hold"), triggers_to_json({{"F7"}, {"Left Ctrl", "pad:north"}}));

    Json reloaded = parse(document.dump());
    EXPECT_EQ(reloaded, document);
    ModSettings again(&reloaded);
    EXPECT_TRUE(again.mod_enabled(mod.id));
    EXPECT_TRUE(again.mod_enabled("gone"));
    // Compares values and set flags for every option, so an untouched option such as unlock has to
    // come back as unset and not as a stored default.
    for (const ModOption& o : mod.options) {
        EXPECT_EQ(again.option_value(mod, o), settings.option_value(mod, o)) << o.id;
        EXPECT_EQ(again.mod_option_is_set(mod.id, o), settings.mod_option_is_set(mod.id, o)) << o.id;
    }
    EXPECT_EQ(again.option_value(mod, option(mod, "frames")), Json(42));
    EXPECT_EQ(again.option_triggers(mod, option(mod, "hold")), (Triggers{{"F7"}, {"Left Ctrl", "pad:north"}}));
    EXPECT_TRUE(again.preset_in_place(mod, preset(mod, "fast")));
    EXPECT_EQ(*reloaded.find("mods")->find("gone"), parse(R"({"enabled": true, "x": [1, 2]})"));
}

// The choices go out with settings.json and come back from it, next to the
// members the settings model keeps, whatever else is saved in between.
TEST(ModSettings, SurviveSettingsFile) {
    ModInfo mod = fast_forward();
    TempDir dir;
    // Starts from a file with an unusable speed, an unknown member, a mod that is not installed
    // and a number in mod_order. The checks at the end show which of these survive saving and
    // which do not.
    test::write_text(dir / "settings.json", R"({"schema": 1, "mods": {"gone": {"enabled": true, "x": [1, 2]},
        "fast_forward": {"speed": "9x", "later": {"a": 1}}}, "mod_order": ["gone", 7]})");
    SettingsFile file;
    file.load(dir.path());
    ASSERT_EQ(file.state, 1);
    {
        // The mod choices are written into file.doc, while the scale and mute below are changed in
        // file.settings. A save has to bring both together without either overwriting the other.
        ModSettings settings(&file.doc);
        settings.set_mod_enabled(mod.id, true);
        settings.set_option_value(mod, option(mod, "frames"), Json(42));
        settings.set_option_value(mod, option(mod, "rate"), Json(9.75));
        settings.set_option_value(mod, option(mod, "unlock"), Json(true));
        settings.set_option_value(mod, option(mod, "hold"), triggers_to_json({{"F7"}, {"Left Ctrl", "pad:north"}}));
        // With nothing usable stored for these two, the order starts as hd, ui. Moving ui up one
        // place gives ui, hd, after which the absent "gone" is put at the end and the number 7 is
        // dropped.
        move_data_mod(settings, {"hd", "ui"}, "ui", -1);
    }
    file.settings.video.scale = 3;
    std::string error;
    ASSERT_TRUE(file.save(&error)) << error;
    file.settings.audio.mute = true;  // a later save of another member
    ASSERT_TRUE(file.save(&error)) << error;

    SettingsFile again;
    // Loads into a new object, so that what is checked below comes from the disk and not from
    // memory left over from the saves.
    again.load(dir.path());
    ASSERT_EQ(again.state, 1);
    EXPECT_EQ(again.settings.video.scale, 3);
    EXPECT_TRUE(again.settings.audio.mute);
    ModSettings reread(&again.doc);
    EXPECT_TRUE(reread.mod_enabled(mod.id));
    EXPECT_TRUE(reread.mod_enabled("gone"));
    EXPECT_EQ(reread.option_value(mod, option(mod, "frames")), Json(42));
    // The effective value is 9.75 because unlock was stored as true. With unlock off it would be
    // held to the slider_max of 5.
    EXPECT_EQ(reread.effective_option_value(mod, option(mod, "rate")), Json(9.75));
    EXPECT_EQ(reread.option_triggers(mod, option(mod, "hold")), (Triggers{{"F7"}, {"Left Ctrl", "pad:north"}}));
    std::string warning;
    EXPECT_EQ(reread.stored_option_value(mod, option(mod, "speed"), &warning), nullptr);
    EXPECT_EQ(warning, "mods.fast_forward.speed: not one of the option's values; the default is shown");
    EXPECT_EQ(*again.doc.find("mods")->find("gone"), parse(R"({"enabled": true, "x": [1, 2]})"));
    // The full entry is compared, so the stale "9x" and the unknown "later" have to be there
    // still, next to the new choices.
    EXPECT_EQ(*again.doc.find("mods")->find(mod.id),
              parse(R"({"speed": "9x", "later": {"a": 1}, "enabled": true, "frames": 42, "rate": 9.75,
                        "unlock": true, "hold": ["F7", ["Left Ctrl", "pad:north"]]})"));
    EXPECT_EQ(data_mod_order(reread, {"hd", "ui"}), (Ids{"ui", "hd"}));
    EXPECT_EQ(*again.doc.find("mod_order"), parse(R"(["ui", "hd", "gone"])"));
}

TEST(ModSettings, DocumentShapes) {
    ModInfo mod = fast_forward();
    // No settings.json yet.
    Json none;
    ModSettings fresh(&none);
    EXPECT_FALSE(fresh.mod_enabled(mod.id));
    // The document is a null Json at this point, and the first write has to turn it into an object
    // before it can add members.
    fresh.set_mod_enabled(mod.id, true);
    EXPECT_EQ(none.dump(), parse(R"({"mods": {"fast_forward": {"enabled": true}}})").dump());

    // Turning off a mod without an entry, or setting a default, changes no
    // member; a "mods" of the wrong kind reads as off and is replaced, then
    // pruned, when the mod is turned off.
    struct Shape {
        const char* before;
        const char* after;
    } shapes[] = {
        {R"({"a": 1})", R"({"a": 1})"},
        {R"({"mods": {"other": {"enabled": true}}, "b": 2})", R"({"mods": {"other": {"enabled": true}}, "b": 2})"},
        {R"({"mods": ["not", "an", "object"], "b": 2})", R"({"b": 2})"},
        {R"({"mods": {"fast_forward": "on", "other": {"enabled": true}}})", R"({"mods": {"other": {"enabled": true}}})"},
    };
    for (const Shape& c : shapes) {
        Json document = parse(c.before);
        ModSettings settings(&document);
        EXPECT_FALSE(settings.mod_enabled(mod.id)) << c.before;
        // The value set here is the default and the option reset here is not stored, so neither
        // call may touch the document, not even to tidy a "mods" of the wrong kind. That happens
        // when the mod is turned off.
        settings.set_option_value(mod, option(mod, "speed"), Json("4x"));
        settings.reset_mod_option(mod.id, option(mod, "mute"));
        EXPECT_EQ(document.dump(), parse(c.before).dump()) << c.before;
        settings.set_mod_enabled(mod.id, false);
        EXPECT_EQ(document.dump(), parse(c.after).dump()) << c.before;
    }
    Json nothing;
    ModSettings off(&nothing);
    // Turning a mod off in a null document leaves an empty object. A caller cannot use null
    // afterwards to tell that nothing was changed.
    off.set_mod_enabled(mod.id, false);
    EXPECT_EQ(nothing.dump(), Json::object().dump());

    // A member of the wrong kind is replaced at the first real write.
    Json wrong = parse(R"({"mods": {"fast_forward": 5, "other": {"enabled": "yes"}, "x": 1}})");
    ModSettings settings(&wrong);
    // Just a JSON true counts as on, so the text "yes" reads as off. The write below replaces it
    // with a proper true.
    EXPECT_FALSE(settings.mod_enabled("other"));
    settings.set_mod_enabled(mod.id, true);
    settings.set_mod_enabled("other", true);
    // The 5 under fast_forward had to give way to an object, while the equally odd "x": 1 stays,
    // because no call addressed it. Repair is limited to the mod being written.
    EXPECT_EQ(mods_text(wrong),
              parse(R"({"fast_forward": {"enabled": true}, "other": {"enabled": true}, "x": 1})").dump());
    Json array = parse(R"({"mods": [1]})");
    ModSettings on_array(&array);
    on_array.set_option_value(mod, option(mod, "mute"), Json(false));
    EXPECT_EQ(mods_text(array), parse(R"({"fast_forward": {"mute": false}})").dump());

    // A handle without a document reads defaults and writes nowhere.
    ModSettings empty;
    empty.set_mod_enabled(mod.id, true);
    empty.set_option_value(mod, option(mod, "mute"), Json(false));
    empty.apply_preset(mod, preset(mod, "fast"));
    move_data_mod(empty, {"a", "b"}, "a", 1);
    EXPECT_FALSE(empty.mod_enabled(mod.id));
    EXPECT_EQ(empty.option_value(mod, option(mod, "mute")), Json(true));
    // Null is the sign that there is nowhere to write, so code that uses this call directly has to
    // check the result before storing a member.
    EXPECT_EQ(empty.mod_choices_for_write(mod.id), nullptr);
}

TEST(ModSettings, ResetKeepsWhatStillSaysSomething) {
    ModInfo mod = fast_forward();
    const ModOption& mute = option(mod, "mute");
    // After a reset, an entry that is empty or says nothing but "enabled": false is removed, even
    // if mute was not stored at all. An unknown member such as "later" keeps the entry, along with
    // its false "enabled". The empty entry of "other" stays, because just the mod being reset is
    // pruned.
    struct Case {
        const char* before;
        const char* after;  // null: "mods" absent
    } cases[] = {
        {R"({"fast_forward": {"enabled": true, "mute": false}})", R"({"fast_forward": {"enabled": true}})"},
        {R"({"fast_forward": {"mute": false, "enabled": false}})", nullptr},
        {R"({"fast_forward": {"mute": false}})", nullptr},
        {R"({"fast_forward": {"mute": false, "enabled": false, "later": 1}})",
         R"({"fast_forward": {"enabled": false, "later": 1}})"},
        {R"({"fast_forward": {"mute": false}, "other": {}})", R"({"other": {}})"},
        {R"({"fast_forward": {"enabled": false}})", nullptr},
        {R"({"fast_forward": {}, "other": {"enabled": true}})", R"({"other": {"enabled": true}})"},
    };
    for (const Case& c : cases) {
        Json document = Json::object();
        document.set("mods", parse(c.before));
        ModSettings settings(&document);
        settings.reset_mod_option(mod.id, mute);
        EXPECT_EQ(mods_text(document), c.after ? parse(c.after).dump() : "absent") << c.before;
    }
}

TEST(ModSettings, SliderMaxAndToggle) {
    ModInfo mod = fast_forward();
    const ModOption& rate = option(mod, "rate");
    const ModOption& unlock = option(mod, "unlock");
    Json document = Json::object();
    ModSettings settings(&document);
    // With no toggle stored, its default of false applies. An option without a toggle also answers
    // false, so this answer alone does not mean that the option is limited.
    EXPECT_FALSE(settings.input_toggle_on(mod, rate));
    EXPECT_FALSE(settings.input_toggle_on(mod, unlock));  // has no toggle of its own

    settings.set_option_value(mod, unlock, Json(true));
    settings.set_option_value(mod, rate, Json(8));
    EXPECT_TRUE(settings.toggle_value(mod, rate));
    EXPECT_EQ(settings.effective_option_value(mod, rate), Json(8));

    // False is the default, so unlock is removed while the rate of 8 stays stored. The effective
    // value drops to 5 at once, and turning unlock on again would bring back 8 without the user
    // entering it anew.
    settings.set_option_value(mod, unlock, Json(false));
    EXPECT_EQ(settings.effective_option_value(mod, rate), Json(5));
    EXPECT_EQ(settings.option_value(mod, rate), Json(8));
    EXPECT_EQ(mods_text(document), parse(R"({"fast_forward": {"rate": 8}})").dump());

    // The boundary value: 5 is not above slider_max, so it is used as it is, and so is 3.5 below
    // it.
    settings.set_option_value(mod, rate, Json(5));
    EXPECT_EQ(settings.effective_option_value(mod, rate), Json(5));
    settings.set_option_value(mod, rate, Json(3.5));
    EXPECT_EQ(settings.effective_option_value(mod, rate), Json(3.5));

    // The toggle is read like any option: a stored value that fails its
    // check gives way to the toggle's default.
    ModInfo open = mod;
    // Changes the default in a copy, so both versions can be read against one document. "yes" is
    // not a valid bool, so with open the toggle is true and the rate is 8, while with mod it is
    // false and the rate is 5.
    for (ModOption& o : open.options)
        if (o.id == "unlock") o.default_value = Json(true);
    Json stored = parse(R"({"mods": {"fast_forward": {"rate": 8, "unlock": "yes"}}})");
    ModSettings open_settings(&stored);
    EXPECT_TRUE(open_settings.toggle_value(open, option(open, "rate")));
    EXPECT_EQ(open_settings.effective_option_value(open, option(open, "rate")), Json(8));
    EXPECT_FALSE(open_settings.toggle_value(mod, option(mod, "rate")));
    EXPECT_EQ(open_settings.effective_option_value(mod, option(mod, "rate")), Json(5));
    // A valid stored false outranks the default of true, so the rate is held to 5 again. The
    // handle sees the change at once because it reads the document itself and keeps no copy.
    stored.find("mods")->find("fast_forward")->set("unlock", Json(false));
    EXPECT_EQ(open_settings.effective_option_value(open, option(open, "rate")), Json(5));

    // A toggle that names no option of the mod counts as off.
    ModInfo lost = mod;
    // The manifest reader refuses such a toggle, so it is set here by hand. Although unlock is
    // stored as true further down, it is no longer the option named, and the rate of 9 is held to
    // 5.
    for (ModOption& o : lost.options)
        if (o.id == "rate") o.input_toggle = "gone";
    ModSettings lost_settings(&document);
    lost_settings.set_option_value(lost, option(lost, "rate"), Json(9));
    lost_settings.set_option_value(lost, option(lost, "unlock"), Json(true));
    EXPECT_FALSE(lost_settings.toggle_value(lost, option(lost, "rate")));
    EXPECT_EQ(lost_settings.effective_option_value(lost, option(lost, "rate")), Json(5));
}

TEST(ModSettings, Presets) {
    ModInfo mod = fast_forward();
    Json document = Json::object();
    ModSettings settings(&document);
    // In place with nothing stored, because the preset's values equal the defaults. The comparison
    // is with the values in force and not with what the document holds.
    EXPECT_TRUE(settings.preset_in_place(mod, preset(mod, "stock")));
    EXPECT_FALSE(settings.preset_in_place(mod, preset(mod, "fast")));

    // No preset names frames, so this value shows that applying one leaves other choices alone. It
    // is still there after both "fast" and "stock".
    settings.set_option_value(mod, option(mod, "frames"), Json(1));
    settings.apply_preset(mod, preset(mod, "fast"));
    EXPECT_EQ(mods_text(document), parse(R"({"fast_forward": {"frames": 1, "speed": "8x", "mute": false}})").dump());
    EXPECT_TRUE(settings.preset_in_place(mod, preset(mod, "fast")));
    EXPECT_FALSE(settings.preset_in_place(mod, preset(mod, "stock")));
    // Applying a preset sets option values but does not turn the mod on, which remains a separate
    // choice.
    EXPECT_FALSE(settings.mod_enabled(mod.id));

    settings.set_option_value(mod, option(mod, "speed"), Json("2x"));
    EXPECT_FALSE(settings.preset_in_place(mod, preset(mod, "fast")));

    // Values equal to the defaults remove the stored ones.
    settings.apply_preset(mod, preset(mod, "stock"));
    EXPECT_EQ(mods_text(document), parse(R"({"fast_forward": {"frames": 1}})").dump());
    EXPECT_TRUE(settings.preset_in_place(mod, preset(mod, "stock")));

    // Above slider_max, in place only while its toggle is on.
    settings.apply_preset(mod, preset(mod, "wild"));
    EXPECT_TRUE(settings.preset_in_place(mod, preset(mod, "wild")));
    // The rate of 9 is still stored, but now counts as 5, and unlock itself no longer matches the
    // preset either.
    settings.set_option_value(mod, option(mod, "unlock"), Json(false));
    EXPECT_FALSE(settings.preset_in_place(mod, preset(mod, "wild")));

    // Keys naming no option are skipped when applied and never in place.
    ModPreset odd{"odd", "Odd", "", {{"nothing", Json(1)}, {"mute", Json(false)}}};
    settings.apply_preset(mod, odd);
    EXPECT_EQ(settings.option_value(mod, option(mod, "mute")), Json(false));
    EXPECT_EQ(document.find("mods")->find(mod.id)->find("nothing"), nullptr);
    EXPECT_FALSE(settings.preset_in_place(mod, odd));
}

// ---- scanning and the data mods' order ----

std::vector<std::string> names(const std::vector<ModInfo>& mods) {
    std::vector<std::string> out;
    for (const ModInfo& m : mods) out.push_back(m.name);
    return out;
}

std::string named_builtin(const std::string& id, const std::string& name) {
    // The id and name go into the JSON text unescaped, so they must not contain quotes or
    // backslashes.
    return R"({"schema": 1, "id": ")" + id + R"(", "name": ")" + name + R"(", "kind": "builtin"})";
}

std::string named_data(const std::string& id, const std::string& name) {
    return R"({"schema": 1, "id": ")" + id + R"(", "name": ")" + name + R"(", "kind": "data", "textures": {}})";
}

TEST(ModScan, FindsAndSorts) {
    TempDir root;
    // A folder that does not exist and a path that is a plain file both give an empty list, so a
    // caller needs no check of its own before scanning.
    EXPECT_TRUE(scan_mods(root / "missing", false).empty());
    test::write_text(root / "file", "x");
    EXPECT_TRUE(scan_mods(root / "file", false).empty());

    std::string game = root / "game";
    write_mod(game, "b", named_builtin("b", "beta"));
    // Folder names and display names are in different orders, to show that sorting goes by name.
    // Case is ignored: a plain byte order would put Delta and Zed before beta, whereas the
    // expected list has beta second.
    write_mod(game, "a", named_builtin("a", "gamma"));
    write_mod(game, "c", named_builtin("c", "Alpha"));
    write_mod(game, "tex", named_data("tex", "Delta"));
    write_mod(game, "Zed", "not json");  // listed by its folder's name
    // Three things that must not be listed: a folder without a manifest, one whose mod.json is
    // itself a folder, and a mod.json lying directly in the scanned folder. A broken manifest such
    // as Zed's is different, and is listed with its error.
    ASSERT_TRUE(make_dirs(path_join(game, "no_manifest")));
    ASSERT_TRUE(make_dirs(path_join(game, "dir_manifest/mod.json")));
    test::write_text(path_join(game, "mod.json"), named_builtin("game", "Loose"));

    std::vector<ModInfo> mods = scan_mods(game, false);
    EXPECT_EQ(names(mods), (std::vector<std::string>{"Alpha", "beta", "Delta", "gamma", "Zed"}));
    ASSERT_EQ(mods.size(), 5u);
    EXPECT_EQ(mods[0].dir, path_join(game, "c"));
    EXPECT_EQ(mods[2].error, "");  // a data mod beside the game is not marked
    EXPECT_FALSE(mods[2].in_data_dir);
    EXPECT_EQ(mods[4].error.rfind("mod.json: ", 0), 0u);
    EXPECT_EQ(mods[4].id, "Zed");
}

TEST(ModScan, DataModsFolder) {
    TempDir root;
    std::string data = root / "mods";
    write_mod(data, "hd", named_data("hd", "HD pack"));
    write_mod(data, "fast", named_builtin("fast", "Fast"));
    write_mod(data, "m", builtin("[3]"));   // a built-in mod with an error of its own
    // The manifest says "m" but the folder is "x", so the id mismatch is the error reported. Its
    // id then becomes "x", which is why it sorts after the other mod named M.
    write_mod(data, "x", data_mod(""));     // a data mod with an error of its own
    std::vector<ModInfo> mods = scan_mods(data, true);
    ASSERT_EQ(mods.size(), 4u);
    EXPECT_EQ(names(mods), (std::vector<std::string>{"Fast", "HD pack", "M", "M"}));
    for (const ModInfo& m : mods) EXPECT_TRUE(m.in_data_dir) << m.id;
    // This manifest has no fault of its own, so the error comes from the place it was found in.
    // The broken built-in mod in "m" keeps its own error, which says more about what to mend.
    EXPECT_EQ(mods[0].error, "a built-in mod comes with the game; this directory holds data mods");
    EXPECT_EQ(mods[1].error, "");
    EXPECT_EQ(mods[2].id, "m");  // equal names are ordered by id
    EXPECT_EQ(mods[2].error, "mod.json: options: an entry is not an object");
    EXPECT_EQ(mods[3].error, "mod.json: id \"m\" is not its directory's name (x)");
}

// The game's mods first, then the user's data mods; a data mod may not take
// an id the game already uses, and is listed all the same.
TEST(ModScan, GameAndUserFoldersTogether) {
    TempDir root;
    std::string game = root / "game_mods";
    std::string user = root / "user_mods";
    write_mod(game, "hd", named_builtin("hd", "HD shader"));
    write_mod(game, "fast", named_builtin("fast", "Fast"));
    write_mod(user, "hd", named_data("hd", "HD textures"));
    write_mod(user, "fast", "[]");
    write_mod(user, "ui", named_data("ui", "UI pack"));
    SettingsScreens screens;
    // The display names order each folder's mods, and the user's come after all of the game's, so
    // a user mod cannot move in front of a game mod through its name.
    reset_settings_screens(screens, SettingsDir{}, game, user, true);
    struct Row {
        std::string dir, error;
    } rows[] = {
        {path_join(game, "fast"), ""},
        {path_join(game, "hd"), ""},
        {path_join(user, "fast"), "mod.json: not a JSON object"},  // its own error stays
        {path_join(user, "hd"), "the game has a mod with this id"},
        {path_join(user, "ui"), ""},
    };
    // Stops here if the counts differ, since the loop below indexes both lists with the same
    // number.
    ASSERT_EQ(screens.mods.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(screens.mods[i].dir, rows[i].dir) << i;
        EXPECT_EQ(screens.mods[i].error, rows[i].error) << i;
        // The first two rows come from the game's folder and the rest from the user's, hence the
        // split at 2.
        EXPECT_EQ(screens.mods[i].in_data_dir, i >= 2) << i;
    }
}

TEST(ModScan, CollectModDirKeepsGoing) {
    TempDir root;
    write_mod(root.path(), "one", "{}");
    std::vector<std::string> dirs;
    // The folder is passed with a trailing separator because the name is joined onto it, as SDL
    // does when it lists a directory. An entry that is no mod still has to return
    // SDL_ENUM_CONTINUE, as another result would end the listing and lose the mods after it.
    EXPECT_EQ(collect_mod_dir(&dirs, (root.path() + "/").c_str(), "missing"), SDL_ENUM_CONTINUE);
    // The manifest is just "{}", which read_mod would refuse, yet the folder is collected. Judging
    // the contents comes later.
    EXPECT_EQ(collect_mod_dir(&dirs, (root.path() + "/").c_str(), "one"), SDL_ENUM_CONTINUE);
    EXPECT_EQ(dirs, (std::vector<std::string>{root / "one"}));
}

std::vector<std::string> stored(const Json& document) {
    std::vector<std::string> out;
    const Json* order = document.find("mod_order");
    if (!order) return {"absent"};
    // An item that is not text is shown as its JSON, so a leftover number in the list would make
    // the comparison fail and not go unnoticed.
    for (const Json& item : order->items) out.push_back(item.is_string() ? item.text : item.dump());
    return out;
}

TEST(ModOrder, EffectiveOrder) {
    // Stored ids that are installed come first, in their stored order, and the rest follow sorted
    // by byte. With gone and pack_c stored, and a, b and c installed, the result is c, a, b.
    // Repeated ids count once, and items that are not text are passed over.
    struct Case {
        const char* document;
        // The order given here has no influence on the result. The sort is by byte, so "B" comes
        // before "a", unlike the list of mods by name, which ignores case.
        Ids installed;
        Ids order;
    } cases[] = {
        {"{}", {"pack_c", "pack_a", "pack_b"}, {"pack_a", "pack_b", "pack_c"}},
        {"null", {"b", "a"}, {"a", "b"}},
        {"{}", {"ab", "a", "B", "b"}, {"B", "a", "ab", "b"}},
        {"{}", {"\xc3\xa9t\xc3\xa9", "z", "Z"}, {"Z", "z", "\xc3\xa9t\xc3\xa9"}},  // bytes above 0x7f sort last
        {R"({"mod_order": ["gone", "pack_c"]})", {"pack_a", "pack_b", "pack_c"}, {"pack_c", "pack_a", "pack_b"}},
        {R"({"mod_order": ["pack_b", 3, "pack_b", null, "pack_a"]})", {"pack_a", "pack_b"}, {"pack_b", "pack_a"}},
        {R"({"mod_order": "pack_b"})", {"pack_b", "pack_a"}, {"pack_a", "pack_b"}},
        {R"({"mod_order": ["pack_a"]})", {}, {}},
    };
    for (const Case& c : cases) {
        Json document = parse(c.document);
        EXPECT_EQ(data_mod_order(ModSettings(&document), c.installed), c.order) << c.document;
    }
}

TEST(ModOrder, Moves) {
    Ids installed{"pack_a", "pack_b", "pack_c"};
    struct Case {
        const char* document;
        const char* id;
        // Just the sign counts, and a move covers one place: -7 moves pack_b up by one, and 0
        // moves down like 1. A move past either end, or of an id that is not installed, writes
        // nothing.
        int32_t step;
        // A move works on the effective order and writes it out in full. From gone and pack_c the
        // order is c, a, b. Moving b up gives c, b, a, and then gone is added at the end. Ids that
        // are not installed are kept, even twice, while numbers and repeated installed ids are
        // dropped.
        Ids written;  // {"absent"}: no "mod_order"
    } cases[] = {
        {R"({"mod_order": ["gone", "pack_c"]})", "pack_b", -1, {"pack_c", "pack_b", "pack_a", "gone"}},
        {R"({"mod_order": ["gone", "pack_c"]})", "pack_c", 1, {"pack_a", "pack_c", "pack_b", "gone"}},
        {R"({"x": 1})", "pack_a", 0, {"pack_b", "pack_a", "pack_c"}},
        {R"({"x": 1})", "pack_b", -7, {"pack_b", "pack_a", "pack_c"}},
        {R"({"x": 1})", "pack_a", -1, {"absent"}},
        {R"({"x": 1})", "pack_c", 1, {"absent"}},
        {R"({"x": 1})", "gone", 1, {"absent"}},
        {R"({"mod_order": ["gone"]})", "gone", -1, {"gone"}},
        {R"({"mod_order": {"a": 1}})", "pack_a", 1, {"pack_b", "pack_a", "pack_c"}},
        {R"({"mod_order": ["old", 5, "pack_b", "old", "pack_b"]})", "pack_a", -1,
         {"pack_a", "pack_b", "pack_c", "old", "old"}},
        {"null", "pack_b", 1, {"pack_a", "pack_c", "pack_b"}},
    };
    for (const Case& c : cases) {
        Json document = parse(c.document);
        ModSettings settings(&document);
        std::string before = document.dump();
        move_data_mod(settings, installed, c.id, c.step);
        EXPECT_EQ(stored(document), c.written) << c.document << " " << c.id;
        // In the cases where nothing moves, the whole document has to be unchanged, so no list may
        // be written or tidied along the way.
        if (c.written == Ids{"absent"} || c.written == Ids{"gone"}) {
            EXPECT_EQ(document.dump(), before) << c.id;
        }
    }
    // Replaced in place, beside the other members.
    Json document = parse(R"({"a": 1, "mod_order": ["pack_c"], "z": 2})");
    ModSettings settings(&document);
    move_data_mod(settings, installed, "pack_c", 1);
    EXPECT_EQ(document.dump(), parse(R"({"a": 1, "mod_order": ["pack_a", "pack_c", "pack_b"], "z": 2})").dump());
}

TEST(ModOrder, PacksAddedAndRemoved) {
    Json document = Json::object();
    ModSettings settings(&document);
    Ids installed{"hd", "fonts", "ui"};
    // The starting order is fonts, hd, ui. The first move gives fonts, ui, hd and the second gives
    // ui, fonts, hd.
    move_data_mod(settings, installed, "ui", -1);
    move_data_mod(settings, installed, "ui", -1);
    EXPECT_EQ(data_mod_order(settings, installed), (Ids{"ui", "fonts", "hd"}));

    // A new pack comes after every pack already ordered.
    installed.push_back("aaa");
    // By byte order "aaa" would come first, but it is not in the stored list, so it goes behind
    // the three packs that are.
    EXPECT_EQ(data_mod_order(settings, installed), (Ids{"ui", "fonts", "hd", "aaa"}));

    // A removed pack keeps its stored place at the end and takes it back on return.
    Ids without_ui{"hd", "fonts", "aaa"};
    EXPECT_EQ(data_mod_order(settings, without_ui), (Ids{"fonts", "hd", "aaa"}));
    // Among the installed packs the order is fonts, hd, aaa, and the move makes it fonts, aaa, hd.
    // This write puts the absent ui last, though it was stored first before, so that is where it
    // comes back once it is installed again.
    move_data_mod(settings, without_ui, "aaa", -1);
    EXPECT_EQ(stored(document), (Ids{"fonts", "aaa", "hd", "ui"}));
    EXPECT_EQ(data_mod_order(settings, installed), (Ids{"fonts", "aaa", "hd", "ui"}));

    // Through the file and back.
    Json reloaded = parse(document.dump());
    EXPECT_EQ(data_mod_order(ModSettings(&reloaded), installed), (Ids{"fonts", "aaa", "hd", "ui"}));
}

}  // namespace
}  // namespace ferrolin
