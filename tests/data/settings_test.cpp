/*
 * Checks three layers of the settings code: the defaults and lookups of the Settings struct, its
 * conversion from and to a JSON document, and the settings.json file on disk. read_settings turns
 * a document into a Settings and puts a warning for each value it cannot use into a list.
 * merge_settings goes the other way and changes a document in place, so that members it does not
 * know survive. SettingsFile joins the two: load fills doc, settings, warnings, last_text and
 * state, and save merges the settings into doc and writes the result. Its state decides what a
 * save may do: 0 no file yet, 1 a file that can be written, 2 an unreadable one to move aside
 * first, 3 a newer schema that stays untouched. The disk tests call load before save and use a
 * temporary folder of their own.
 */
#include "data/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/paths.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

// The exact text a merge of default settings into an empty document must dump, down to
// indentation, member order and the final newline. Settings such as scaling, menu_size, scene_2d,
// input and launcher are absent, because they are written only once they differ from the default
// or the file already has them. A new member that is written unasked, or a changed default here,
// breaks each test that compares a saved file with this text.
const char* const kDefaultsText =
    "{\n"
    "  \"schema\": 1,\n"
    "  \"disc\": {\n"
    "    \"path\": \"\",\n"
    "    \"sha1\": \"\"\n"
    "  },\n"
    "  \"video\": {\n"
    "    \"scale\": 2,\n"
    "    \"fullscreen\": false,\n"
    "    \"refresh\": 60,\n"
    "    \"renderer\": \"software\",\n"
    "    \"internal_scale\": 1,\n"
    "    \"subpixel\": \"on\"\n"
    "  },\n"
    "  \"audio\": {\n"
    "    \"mute\": false\n"
    "  },\n"
    "  \"memcard1\": \"card1.mcd\",\n"
    "  \"memcard2\": \"card2.mcd\"\n"
    "}\n";

// Uses EXPECT and not ASSERT because gtest's fatal assertions return without a value and so work
// only in functions returning void. A text that does not parse therefore fails the test, yet the
// caller still goes on with whatever json_parse returned.
Json doc_of(const std::string& text) {
    std::string error;
    Json doc = json_parse(text, &error);
    EXPECT_EQ(error, "") << text;
    return doc;
}

// Drops the Settings that were read; for tests that care only about which complaints a document
// causes and in which order.
Warnings warnings_of(const std::string& text) {
    Warnings w;
    read_settings(doc_of(text), &w);
    return w;
}

TEST(SettingsModel, Defaults) {
    Settings s;
    EXPECT_EQ(s.video.scale, 2);
    EXPECT_EQ(s.video.scaling, "fit");
    EXPECT_EQ(s.video.refresh, 60);
    EXPECT_EQ(s.video.renderer, "software");
    EXPECT_EQ(s.video.internal_scale, 1);
    EXPECT_EQ(s.video.subpixel, "on");
    // The numbers are scanlines, mask and curvature, in that order. The 3D picture starts with no
    // filter and the 2D one with "sharp", but both share the same three numbers.
    EXPECT_EQ(s.video.filter, (FilterSettings{"none", 50, 30, 0}));
    EXPECT_EQ(s.video.scene_2d, (FilterSettings{"sharp", 50, 30, 0}));
    EXPECT_EQ(s.video.menu_size, "auto");
    // Whether a card is inserted is kept apart from its file name, so a slot can be empty and
    // still remember a name.
    EXPECT_TRUE(s.memcard1.inserted && s.memcard2.inserted);
    EXPECT_EQ(s.memcard1.file, "card1.mcd");
    EXPECT_EQ(s.memcard2.file, "card2.mcd");
    EXPECT_TRUE(s.launcher.updates.check);
    EXPECT_EQ(s.input.player2, "off");
    EXPECT_EQ(s.launcher.steam.appid, 0u);
    // The maps hold only what the user chose. Default bindings are not copied into them; the
    // lookup functions supply those when an entry is missing.
    EXPECT_TRUE(s.input.keyboard.empty() && s.input.gamepad.empty() && s.input.hotkeys.empty());
}

TEST(SettingsModel, BindingsAndRelativePaths) {
    Settings s;
    // An entry with an empty list means the button is deliberately unbound, which differs from
    // having no entry: "cross" gives nothing, while "circle", which has no entry, falls back to
    // its default key "C".
    s.input.keyboard["cross"] = {};
    EXPECT_TRUE(keyboard_binding(s, "cross").empty());
    EXPECT_EQ(keyboard_binding(s, "circle"), (std::vector<std::string>{"C"}));
    EXPECT_EQ(gamepad_binding(s, "up"), (std::vector<std::string>{"dpup", "lefty-"}));
    // Triggers is a list of chords: the outer list holds the alternatives and each inner list the
    // inputs held together. The default menu hotkey is thus either Escape alone or back and start
    // on the pad at once.
    EXPECT_EQ(hotkey_triggers(s, "menu"), (Triggers{{"Escape"}, {"pad:back", "pad:start"}}));
    // A stored hotkey replaces the whole default list and does not add to it, so the default pad
    // chord is gone as well.
    s.input.hotkeys["menu"] = {{"F1"}};
    EXPECT_EQ(hotkey_triggers(s, "menu"), (Triggers{{"F1"}}));

    SettingsFile f;
    // Relative names are joined to the folder of the settings file as plain text: ".." is kept and
    // not resolved, and an absolute path passes unchanged.
    f.dir = "/cfg";
    EXPECT_EQ(settings_relative_path(f, "card1.mcd"), "/cfg/card1.mcd");
    EXPECT_EQ(settings_relative_path(f, "/abs/x.mcd"), "/abs/x.mcd");
    EXPECT_EQ(settings_relative_path(f, "../disc/game.cue"), "/cfg/../disc/game.cue");
    // With no folder the name must come back as it is. Joining it anyway would give "/card1.mcd",
    // a file in the root folder.
    f.dir = "";
    EXPECT_EQ(settings_relative_path(f, "card1.mcd"), "card1.mcd");
}

TEST(SettingsRead, OnlySchemaGivesDefaultsWithoutWarnings) {
    Warnings w;
    Settings s = read_settings(doc_of("{\"schema\": 1}"), &w);
    EXPECT_TRUE(w.empty());
    EXPECT_EQ(s.video.scale, 2);
    read_settings(doc_of("{\"video\": 3}"), nullptr);  // no list: nothing recorded, no crash
}

// Each row feeds one document and lists the complete warnings it must cause. A bad value costs
// only itself: it falls back to its default and reading goes on with the next member. None of the
// rows has a "schema" member and none expects a warning about it, since that check belongs to
// SettingsFile::load.
TEST(SettingsRead, BadValuesAndTheirWarnings) {
    struct Case {
        const char* json;
        // Listed in the order the reader visits its members, not the order of the JSON text. The
        // first row has refresh before fullscreen, yet the fullscreen warning comes first; hotkeys
        // likewise report pause and fullscreen before menu, although the text names menu first.
        Warnings warnings;
    } cases[] = {
        {"{\"video\": {\"scale\": 99, \"refresh\": 55, \"fullscreen\": \"yes\", \"renderer\": \"vulkan\", "
         "\"internal_scale\": 9}, \"audio\": 3, \"memcard1\": 7, \"memcard2\": \"\"}",
         {"video.scale: expected a whole number from 1 to 16; using 2",
          "video.fullscreen: expected true or false; using false", "video.refresh: expected 50 or 60; using 60",
          "video.renderer: expected \"software\" or \"gpu\"; using \"software\"",
          "video.internal_scale: expected a whole number from 1 to 8; using 1",
          "audio: expected an object; using the defaults", "memcard1: expected a file name or null; using \"card1.mcd\"",
          "memcard2: expected a file name or null; using \"card2.mcd\""}},
        {"{\"video\": {\"scale\": 4.5}}", {"video.scale: expected a whole number from 1 to 16; using 2"}},
        {"{\"video\": {\"scale\": \"4\"}}", {"video.scale: expected a whole number from 1 to 16; using 2"}},
        {"{\"video\": {\"scale\": 0}}", {"video.scale: expected a whole number from 1 to 16; using 2"}},
        {"{\"video\": {\"scale\": null}}", {"video.scale: expected a whole number from 1 to 16; using 2"}},
        {"{\"video\": {\"scale\": true}}", {"video.scale: expected a whole number from 1 to 16; using 2"}},
        {"{\"video\": {\"scale\": 1e300}}", {"video.scale: expected a whole number from 1 to 16; using 2"}},
        {"{\"video\": {\"refresh\": 70}}", {"video.refresh: expected a whole number from 50 to 60; using 60"}},
        {"{\"video\": {\"subpixel\": \"smooth\"}}",
         {"video.subpixel: expected \"off\", \"on\" or \"perspective\"; using \"on\""}},
        {"{\"video\": {\"scaling\": \"zoom\", \"menu_size\": \"huge\"}}",
         {"video.scaling: expected \"fit\", \"integer\" or \"stretch\"; using \"fit\"",
          "video.menu_size: expected \"smaller\", \"auto\" or \"larger\"; using \"auto\""}},
        {"{\"video\": {\"renderer\": 1}}",
         {"video.renderer: expected a string; using \"software\""}},
        {"{\"video\": {\"filter\": \"blur\"}}",
         {"video.filter: expected a filter's name (docs/LAUNCHER.md \"Members\"); using \"none\""}},
        {"{\"video\": {\"filter\": 3}}", {"video.filter: expected a string; using \"none\""}},
        {"{\"video\": {\"crt\": {\"scanlines\": 101, \"mask\": -1}}}",
         {"video.crt.scanlines: expected a whole number from 0 to 100; using 50",
          "video.crt.mask: expected a whole number from 0 to 100; using 30"}},
        {"{\"video\": {\"crt\": []}}", {"video.crt: expected an object; using the defaults"}},
        {"{\"video\": {\"scene_2d\": \"crt\"}}", {"video.scene_2d: expected an object; using the defaults"}},
        {"{\"video\": {\"scene_2d\": {\"filter\": \"x\", \"crt\": {\"curvature\": 200}}}}",
         {"video.scene_2d.filter: expected a filter's name (docs/LAUNCHER.md \"Members\"); using \"sharp\"",
          "video.scene_2d.crt.curvature: expected a whole number from 0 to 100; using 0"}},
        {"{\"disc\": [], \"launcher\": 1, \"input\": null}",
         {"disc: expected an object; using the defaults", "input: expected an object; using the defaults",
          "launcher: expected an object; using the defaults"}},
        {"{\"disc\": {\"path\": 1, \"sha1\": null}}",
         {"disc.path: expected a string; using \"\"", "disc.sha1: expected a string; using \"\""}},
        {"{\"input\": {\"keyboard\": [], \"gamepad\": {\"cross\": \"pad:south\"}, \"player2\": \"third\", "
         "\"hotkeys\": {\"pause\": 3, \"menu\": [\"A\",\"B\",\"C\",\"D\",\"E\",\"F\",\"G\",\"H\",\"I\"]}}}",
         {"input.keyboard: expected an object; using the defaults",
          "input.gamepad.cross: unknown gamepad input \"pad:south\"; using the default",
          "input.player2: expected \"off\", \"first\" or \"second\"; using \"off\"",
          "input.hotkeys.pause: expected an input, a chord or a list of them; using the default",
          "input.hotkeys.menu: at most 8 triggers; using the default"}},
        {"{\"input\": {\"keyboard\": {\"up\": \"Nope\"}, \"hotkeys\": []}}",
         {"input.keyboard.up: unknown key \"Nope\"; using the default",
          "input.hotkeys: expected an object; using the defaults"}},
        {"{\"input\": {\"hotkeys\": {\"menu\": \"pad:nope\", \"pause\": [[\"F2\", 1]], \"fullscreen\": [[]]},"
         " \"keyboard\": {\"start\": [\"X\", 3]}, \"gamepad\": 7, \"player2\": null}}",
         {"input.keyboard.start: expected a name or a list of names; using the default",
          "input.gamepad: expected an object; using the defaults", "input.player2: expected a string; using \"off\"",
          "input.hotkeys.pause: a chord is a list of inputs; using the default",
          "input.hotkeys.fullscreen: expected an input or a chord (a list of 1 to 4 inputs); using the default",
          "input.hotkeys.menu: unknown input \"pad:nope\"; using the default"}},
        {"{\"memcard1\": true, \"memcard2\": {}}",
         {"memcard1: expected a file name or null; using \"card1.mcd\"",
          "memcard2: expected a file name or null; using \"card2.mcd\""}},
        {"{\"launcher\": {\"last_dir\": 5, \"updates\": {\"check\": 1, \"skipped\": false}}}",
         {"launcher.last_dir: expected a string; using \"\"", "launcher.updates.check: expected true or false; using true",
          "launcher.updates.skipped: expected a string; using \"\""}},
        {"{\"launcher\": {\"updates\": \"never\"}}", {"launcher.updates: expected an object; using the defaults"}},
    };
    // Whole lists are compared, so a surplus, missing or reordered warning fails as much as a
    // wrong wording. Rows that look alike differ in the check they reach: refresh 70 is outside 50
    // to 60 and gets the range message, while 55 is inside it and gets "expected 50 or 60"; a
    // renderer of 1 is the wrong kind, "vulkan" the wrong name.
    for (const Case& c : cases) EXPECT_EQ(warnings_of(c.json), c.warnings) << c.json;
}

// Valid but unusual spellings must pass without a warning: 4e0 is a whole number, a scanlines
// value of 0 and a mask of 100 are the ends of their range, and null stands for an empty card
// slot. Unknown members, here "window", "watchdog" and the button "nope", are passed over in
// silence even when their value would not suit a known one.
TEST(SettingsRead, GoodValues) {
    Warnings w;
    Settings s = read_settings(
        doc_of("{\"video\": {\"scale\": 4e0, \"subpixel\": \"perspective\", \"scaling\": \"integer\", "
               "\"menu_size\": \"larger\", \"refresh\": 50, \"scene_2d\": {\"filter\": \"crt\"}, "
               "\"filter\": \"scanlines\", \"crt\": {\"scanlines\": 0, \"mask\": 100, \"curvature\": 7}, "
               "\"window\": {\"x\": 1}},"
               " \"memcard1\": \"cards/card1.mcd\", \"memcard2\": null, \"watchdog\": true,"
               " \"input\": {\"keyboard\": {\"cross\": \"\", \"start\": [\"Return\", \"Keypad Enter\"], \"nope\": 1},"
               " \"player2\": \"first\", \"hotkeys\": {\"menu\": [[\"pad:guide\", \"pad:south\"]]}}}"),
        &w);
    // The streamed w[0] is evaluated only when the expectation fails, that is when the list has a
    // first element.
    EXPECT_TRUE(w.empty()) << w[0];
    EXPECT_EQ(s.video.scale, 4);
    EXPECT_EQ(s.video.subpixel, "perspective");
    EXPECT_EQ(s.video.scaling, "integer");
    EXPECT_EQ(s.video.menu_size, "larger");
    EXPECT_EQ(s.video.refresh, 50);
    // The file gives scene_2d a filter but no "crt" object, so its numbers stay at 50, 30 and 0.
    // The "crt" object directly under "video" belongs to the 3D filter alone and must not leak in
    // here.
    EXPECT_EQ(s.video.scene_2d, (FilterSettings{"crt", 50, 30, 0}));
    EXPECT_EQ(s.video.filter, (FilterSettings{"scanlines", 0, 100, 7}));
    EXPECT_EQ(s.memcard1.file, "cards/card1.mcd");
    EXPECT_TRUE(s.memcard1.inserted);
    EXPECT_FALSE(s.memcard2.inserted);
    // A null takes the card out but leaves the default name in place, ready for when the slot is
    // filled again.
    EXPECT_EQ(s.memcard2.file, "card2.mcd");
    // An empty string in the file reads as an empty list, the form that means unbound. Reading it
    // as a list with one empty name would leave a binding that names no key.
    EXPECT_EQ(s.input.keyboard.at("cross"), std::vector<std::string>{});
    EXPECT_EQ(s.input.keyboard.at("start"), (std::vector<std::string>{"Return", "Keypad Enter"}));
    // A button the file does not mention gets no entry, so keyboard_binding can still tell "use
    // the default" from "unbound".
    EXPECT_EQ(s.input.keyboard.count("up"), 0u);
    EXPECT_EQ(s.input.player2, "first");
    // The double brackets in the file make one trigger of two inputs. A flat list of the same
    // names would be two triggers of one input each.
    EXPECT_EQ(s.input.hotkeys.at("menu"), (Triggers{{"pad:guide", "pad:south"}}));
}

// The Steam record is taken as a whole or not at all: without a usable dir, account, appid and exe
// the reader gives one warning and leaves the record empty, as half a record could not identify a
// shortcut. The appid must be a whole number from 2147483648 to 4294967295, the 32-bit values with
// the top bit set, so the rows try both ends and the numbers just outside them.
TEST(SettingsRead, SteamRecord) {
    const char* warning =
        "launcher.steam: expected the shortcut's dir, account, appid and exe; ignored (the shortcut, if there is one, "
        "stays in Steam)";
    struct Case {
        // JSON source put into the document as it stands, so a row can also hold a quoted string,
        // a fraction or an exponent.
        const char* appid;
        bool with_dir;
        bool taken;
    } cases[] = {
        {"2147483648", true, true},   {"4294967295", true, true},     {"2147483647", true, false},
        {"4294967296", true, false},  {"3000000000.5", true, false},  {"\"3000000000\"", true, false},
        {"3000000000", false, false}, {"1e300", true, false},         {"-3000000000", true, false},
    };
    for (const Case& c : cases) {
        std::string text = std::string("{\"launcher\": {\"steam\": {") + (c.with_dir ? "\"dir\": \"/s\", " : "") +
                           "\"account\": \"42\", \"exe\": \"/l\", \"name\": \"Q\", \"art\": [\"1p.png\", 3, \"1.png\"], "
                           "\"appid\": " + c.appid + "}}}";
        // Parsed without doc_of so that a broken row stops the test at once through ASSERT, before
        // the reader's own verdict is looked at.
        Json doc = json_parse(text);
        ASSERT_TRUE(doc.is_object()) << text;
        Warnings w;
        Settings s = read_settings(doc, &w);
        if (c.taken) {
            EXPECT_TRUE(w.empty()) << text;
            EXPECT_EQ(s.launcher.steam.appid, static_cast<uint32_t>(std::stoull(c.appid)));
            // The art list in the text has a 3 between its two names. Entries that are not strings
            // are dropped without a warning and do not spoil the record.
            EXPECT_EQ(s.launcher.steam.art, (std::vector<std::string>{"1p.png", "1.png"}));
            EXPECT_EQ(s.launcher.steam.exe, "/l");
        } else {
            EXPECT_EQ(w, Warnings{warning}) << text;
            // An appid of 0 is what an empty record holds, and it lies outside the accepted range,
            // so it cannot be confused with one that was read.
            EXPECT_EQ(s.launcher.steam.appid, 0u);
            EXPECT_TRUE(s.launcher.steam.dir.empty());
        }
    }
    // The account name is not one of the four required members. One of the wrong kind gets a
    // warning of its own and becomes empty, while the rest of the record is kept; the rows above
    // leave it out altogether without any warning.
    Warnings w;
    Settings s = read_settings(doc_of("{\"launcher\": {\"steam\": {\"dir\": \"/s\", \"account\": \"42\", \"exe\": "
                                      "\"/l\", \"appid\": 2147483648, \"account_name\": 9}}}"),
                               &w);
    EXPECT_EQ(w, Warnings{"launcher.steam.account_name: expected a string; using \"\""});
    EXPECT_EQ(s.launcher.steam.appid, 2147483648u);
    EXPECT_EQ(warnings_of("{\"launcher\": {\"steam\": null}}"), Warnings{warning});
    // The values are the right ones, but a list has no member names, so it is refused with the
    // same warning as null.
    EXPECT_EQ(warnings_of("{\"launcher\": {\"steam\": [\"/s\", \"42\", 3000000000, \"/l\"]}}"), Warnings{warning});
}

// Gives the text of a start document after the merge. The default start is an empty object, which
// shows what a first save would write; other starts show what happens to members already in a
// file.
std::string merged(const Settings& s, const std::string& start = "{}") {
    Json doc = doc_of(start);
    merge_settings(s, doc);
    return doc.dump();
}

TEST(SettingsWrite, DefaultsIntoNothing) {
    EXPECT_EQ(merged(Settings()), kDefaultsText);
    // A document that is not an object cannot take members, so the merge must turn it into one
    // first. The 3 vanishes and the result equals a merge into nothing.
    Json not_object(3);
    merge_settings(Settings(), not_object);
    EXPECT_EQ(not_object.dump(), kDefaultsText);
}

// Optional members appear when they carry a choice or when the document already had them. This
// keeps a new file short without deleting anything a user wrote down.
TEST(SettingsWrite, OnlyChosenValuesAppear) {
    Settings s;
    // A 3D filter other than "none" writes "filter" alone.
    s.video.filter.filter = "sharp";
    std::string text = merged(s);
    EXPECT_NE(text.find("\"filter\": \"sharp\""), std::string::npos);
    // The three numbers are still 50, 30 and 0, so the "crt" object has nothing to tell and stays
    // out.
    EXPECT_EQ(text.find("\"crt\""), std::string::npos);
    // A file that had the member keeps it.
    EXPECT_NE(merged(Settings(), "{\"video\": {\"filter\": \"none\"}}").find("\"filter\": \"none\""), std::string::npos);

    s = Settings();
    // Now the numbers differ from the defaults, so "crt" must appear, and with all three of them.
    // It sits beside "filter" under "video", not inside it.
    s.video.filter = {"crt", 80, 10, 25};
    Json doc = Json::object();
    merge_settings(s, doc);
    EXPECT_EQ(doc.find("video")->find("crt")->dump(), "{\n  \"scanlines\": 80,\n  \"mask\": 10,\n  \"curvature\": 25\n}\n");

    s = Settings();
    // Unlike the 3D filter, the 2D set is written whole as soon as anything in it changes: the
    // default numbers come along although only the filter was chosen.
    s.video.scene_2d.filter = "scanlines";
    doc = Json::object();
    merge_settings(s, doc);
    EXPECT_EQ(doc.find("video")->find("scene_2d")->dump(),
              "{\n  \"filter\": \"scanlines\",\n  \"crt\": {\n    \"scanlines\": 50,\n    \"mask\": 30,\n"
              "    \"curvature\": 0\n  }\n}\n");
    // A change to the 2D set must not drag the 3D filter's member into the file.
    EXPECT_EQ(doc.find("video")->find("filter"), nullptr);

    s = Settings();
    s.memcard2.inserted = false;
    // The newline directly after null also shows that memcard2 is the last member, since any other
    // would be followed by a comma.
    EXPECT_NE(merged(s).find("\"memcard2\": null\n"), std::string::npos);
    // A schema of 0 becomes 1 in place.
    EXPECT_EQ(merged(Settings(), "{\"x\": 1, \"schema\": 0}").rfind("{\n  \"x\": 1,\n  \"schema\": 1,\n", 0), 0u);
}

// One document goes through several merges in a row, as it does inside SettingsFile between saves,
// so each step also tests how the members left by the step before are cleaned up.
TEST(SettingsWrite, BindingsComeAndGo) {
    Settings s;
    s.input.keyboard["cross"] = {};
    Json doc = Json::object();
    merge_settings(s, doc);
    // An unbound button is written as an empty string, the same form the reader turns back into an
    // empty list.
    EXPECT_EQ(doc.find("input")->dump(), "{\n  \"keyboard\": {\n    \"cross\": \"\"\n  }\n}\n");
    // Taking away the last binding empties "keyboard", and that in turn empties "input". Both
    // objects must go, or a file would collect empty shells.
    s.input.keyboard.erase("cross");
    merge_settings(s, doc);
    EXPECT_EQ(doc.find("input"), nullptr);

    s.input.player2 = "first";
    s.input.hotkeys["menu"] = {{"pad:back", "pad:start"}};
    s.input.gamepad["start"] = {"start", "guide"};
    merge_settings(s, doc);
    // Each list takes its shortest readable form, but a lone chord keeps both pairs of brackets:
    // with one pair it would read back as two separate triggers. The order of the members is the
    // writer's own and not that of the assignments above, where player2 came first.
    EXPECT_EQ(doc.find("input")->dump(),
              "{\n  \"gamepad\": {\n    \"start\": [\"start\", \"guide\"]\n  },\n"
              "  \"hotkeys\": {\n    \"menu\": [\n      [\"pad:back\", \"pad:start\"]\n    ]\n  },\n"
              "  \"player2\": \"first\"\n}\n");
    s = Settings();
    merge_settings(s, doc);
    // The bindings vanish, since a missing binding already means the default. The player2 member
    // was in the document, so it stays and is set to "off"; otherwise the old "first" would come
    // back at the next load.
    EXPECT_EQ(doc.find("input")->dump(), "{\n  \"player2\": \"off\"\n}\n");

    // Members of a binding object that are no button ids stay.
    Json kept = doc_of("{\"input\": {\"keyboard\": {\"turbo\": \"T\", \"up\": \"W\"}}}");
    // The button "up" has no binding in the settings, so its old key is removed. The name "turbo"
    // is unknown to the writer and keeps its value, and because of it the keyboard object is not
    // empty and stays too.
    merge_settings(Settings(), kept);
    EXPECT_EQ(kept.find("input")->dump(), "{\n  \"keyboard\": {\n    \"turbo\": \"T\"\n  }\n}\n");
}

// Follows "updates" and "steam" through being added, changed and taken out again in the same
// document.
TEST(SettingsWrite, LauncherMembers) {
    Settings s;
    s.launcher.updates.skipped = "v0.3.0";
    Json doc = Json::object();
    merge_settings(s, doc);
    // Only the skipped version was chosen, but once "updates" is written its check member is
    // written along with it.
    EXPECT_EQ(doc.find("launcher")->dump(), "{\n  \"updates\": {\n    \"check\": true,\n    \"skipped\": \"v0.3.0\"\n  }\n}\n");
    s.launcher.updates.skipped.clear();
    merge_settings(s, doc);
    // A cleared skipped version is removed and not written as an empty string. The object itself
    // stays with its default check value, because the document already had it.
    EXPECT_EQ(doc.find("launcher")->dump(), "{\n  \"updates\": {\n    \"check\": true\n  }\n}\n");

    s.launcher.steam = {"/s", "42", "me", 3000000000u, "/l", "Quillmoor", {"3000000000p.png"}};
    merge_settings(s, doc);
    // The dump shortens 3000000000 to 3e+09, which is the same number when read back. An appid
    // with no such short form, such as 3000000001, is written with all its digits.
    EXPECT_EQ(doc.find("launcher")->find("steam")->dump(),
              "{\n  \"dir\": \"/s\",\n  \"account\": \"42\",\n  \"account_name\": \"me\",\n  \"appid\": 3e+09,\n"
              "  \"exe\": \"/l\",\n  \"name\": \"Quillmoor\",\n  \"art\": [\"3000000000p.png\"]\n}\n");
    // Emptying the record in the settings is how a shortcut is forgotten: the record the document
    // held is then deleted.
    s.launcher.steam = {};
    merge_settings(s, doc);
    EXPECT_EQ(doc.find("launcher")->find("steam"), nullptr);

    // With an empty record in the settings, a record in the file that the reader would refuse is
    // left alone and not deleted. The settings hold nothing of it, so erasing it would lose what
    // the user has without a trace.
    Json oops = doc_of("{\"launcher\": {\"steam\": {\"appid\": \"oops\"}}}");
    merge_settings(Settings(), oops);
    EXPECT_EQ(oops.find("launcher")->find("steam")->dump(), "{\n  \"appid\": \"oops\"\n}\n");
}

// Members of the wrong kind in the file give way to the launcher's own; every
// row shows the one member of the merged document it is about.
TEST(SettingsWrite, WrongKindsInTheFileAreReplaced) {
    struct Case {
        const char* start;
        // Applied to default settings before the merge. A plain function pointer is enough because
        // the lambdas in the rows capture nothing.
        void (*change)(Settings&);
        // A path of names joined by dots, such as "launcher.updates", which leads from the top of
        // the merged document to the member to compare.
        const char* member;
        const char* expected;  // nullptr: the member is gone
    } cases[] = {
        // A 2D set that is no object moves to the end of "video", written whole.
        {"{\"video\": {\"scene_2d\": \"crt\", \"window\": 1}}", [](Settings&) {}, "video",
         "{\n  \"window\": 1,\n  \"scale\": 2,\n  \"fullscreen\": false,\n  \"refresh\": 60,\n"
         "  \"renderer\": \"software\",\n  \"internal_scale\": 1,\n  \"subpixel\": \"on\",\n  \"scene_2d\": {\n"
         "    \"filter\": \"sharp\",\n    \"crt\": {\n      \"scanlines\": 50,\n      \"mask\": 30,\n"
         "      \"curvature\": 0\n    }\n  }\n}\n"},
        // A 2D set the file has keeps its place and its unknown members.
        {"{\"video\": {\"scene_2d\": {\"glow\": 2, \"filter\": \"none\"}, \"window\": 1}}",
         [](Settings& s) { s.video.scene_2d.mask = 0; }, "video.scene_2d",
         "{\n  \"glow\": 2,\n  \"filter\": \"sharp\",\n  \"crt\": {\n    \"scanlines\": 50,\n    \"mask\": 0,\n"
         "    \"curvature\": 0\n  }\n}\n"},
        {"{\"video\": {\"crt\": 5}}", [](Settings&) {}, "video.crt",
         "{\n  \"scanlines\": 50,\n  \"mask\": 30,\n  \"curvature\": 0\n}\n"},
        {"{\"launcher\": {\"updates\": false, \"x\": 1}}", [](Settings&) {}, "launcher",
         "{\n  \"x\": 1,\n  \"updates\": {\n    \"check\": true\n  }\n}\n"},
        {"{\"launcher\": {\"updates\": {\"skipped\": \"v1\", \"check\": true}}}",
         [](Settings& s) { s.launcher.updates = {false, ""}; }, "launcher.updates",
         "{\n  \"check\": false\n}\n"},
        {"{\"launcher\": \"old\"}", [](Settings& s) { s.launcher.last_dir = "/d"; }, "launcher",
         "{\n  \"last_dir\": \"/d\"\n}\n"},
        // A file that had last_dir keeps it, also when it is cleared.
        {"{\"launcher\": {\"last_dir\": \"/d\"}}", [](Settings&) {}, "launcher", "{\n  \"last_dir\": \"\"\n}\n"},
        // A new shortcut replaces the old record whole, in its place.
        {"{\"launcher\": {\"steam\": {\"dir\": \"/old\", \"shortcut_id\": 7, \"appid\": 3000000000, "
         "\"art\": [\"a.png\"]}, \"x\": 1}}",
         [](Settings& s) { s.launcher.steam = {"/s", "42", "", 3000000001u, "/l", "Q", {}}; }, "launcher",
         "{\n  \"steam\": {\n    \"dir\": \"/s\",\n    \"account\": \"42\",\n    \"account_name\": \"\",\n"
         "    \"appid\": 3000000001,\n    \"exe\": \"/l\",\n    \"name\": \"Q\"\n  },\n  \"x\": 1\n}\n"},
        {"{\"launcher\": {\"steam\": null}}", [](Settings&) {}, "launcher.steam", "null\n"},
        {"{\"input\": 5}", [](Settings&) {}, "input", nullptr},
        {"{\"input\": {\"keyboard\": 5, \"turbo\": true}}", [](Settings&) {}, "input",
         "{\n  \"turbo\": true\n}\n"},
        {"{\"input\": {\"hotkeys\": [\"P\"]}}", [](Settings& s) { s.input.hotkeys["pause"] = {{"F2"}}; },
         "input", "{\n  \"hotkeys\": {\n    \"pause\": \"F2\"\n  }\n}\n"},
        {"{\"disc\": 5, \"audio\": [], \"memcard1\": 3}", [](Settings& s) { s.disc.path = "q.cue"; }, "disc",
         "{\n  \"path\": \"q.cue\",\n  \"sha1\": \"\"\n}\n"},
    };
    for (const Case& c : cases) {
        Settings s;
        c.change(s);
        Json doc = doc_of(c.start);
        merge_settings(s, doc);
        // Walks down the dotted path one name at a time. For "video.scene_2d" the first round
        // finds "video" and leaves "scene_2d", the second finds that and leaves nothing, which
        // ends the loop. A name that is not found makes m null and ends it too.
        const Json* m = &doc;
        std::string rest = c.member;
        while (m && !rest.empty()) {
            size_t dot = rest.find('.');
            m = m->find(rest.substr(0, dot));
            rest = dot == std::string::npos ? "" : rest.substr(dot + 1);
        }
        // An absent member and a member holding null are different results: the first leaves m
        // null, while the second dumps as the text null, as in the row for a steam record of null.
        if (!c.expected) {
            EXPECT_EQ(m, nullptr) << c.start;
        } else {
            ASSERT_NE(m, nullptr) << c.start;
            EXPECT_EQ(m->dump(), c.expected) << c.start;
        }
    }
}

// ---- the file on disk ----

TEST(SettingsFileTest, NoFileThenFirstSave) {
    TempDir dir;
    SettingsFile f;
    // Before the first load the document is null. After it the document is an empty object even
    // without a file, so both moments can be told apart and a save has something to merge into.
    EXPECT_TRUE(f.doc.is_null());
    EXPECT_EQ(f.state, 0);
    // Neither "new" nor "deeper" exists. A missing folder is no error for the load, and the save
    // below has to create both levels before it can write.
    f.load(dir / "new/deeper");
    EXPECT_EQ(f.state, 0);
    EXPECT_TRUE(f.warnings.empty());
    EXPECT_EQ(f.doc, Json::object());
    EXPECT_EQ(f.path, dir / "new/deeper/settings.json");
    std::string error;
    ASSERT_TRUE(f.save(&error)) << error;
    EXPECT_EQ(f.state, 1);
    EXPECT_EQ(test::read_text(f.path), kDefaultsText);
    // Remembering the text that was written lets the next save see that nothing has changed.
    EXPECT_EQ(f.last_text, kDefaultsText);
}

// A second load starts from nothing: no values, warnings or text of the first
// file are left over.
TEST(SettingsFileTest, LoadStartsAfresh) {
    TempDir first, second;
    // Holds something of each kind that could be left over: an unknown member, a value that causes
    // a warning and a value that differs from its default.
    test::write_text(first / "settings.json", "{\"schema\": 1, \"watchdog\": 1, \"video\": {\"scale\": 99, \"fullscreen\": true}}");
    SettingsFile f;
    f.load(first.path());
    ASSERT_EQ(f.warnings, Warnings{"video.scale: expected a whole number from 1 to 16; using 2"});
    ASSERT_TRUE(f.settings.video.fullscreen);
    f.load(second.path());
    EXPECT_EQ(f.state, 0);
    EXPECT_TRUE(f.warnings.empty());
    EXPECT_FALSE(f.settings.video.fullscreen);
    EXPECT_EQ(f.doc, Json::object());
    EXPECT_EQ(f.last_text, "");
    EXPECT_EQ(f.path, second / "settings.json");
    ASSERT_TRUE(f.save());
    // The saved text would still contain "watchdog" if the document of the first file had survived
    // the second load.
    EXPECT_EQ(test::read_text(second / "settings.json"), kDefaultsText);
}

// Loads a file that uses nearly every member, saves it without a change and then with a single
// one. It guards the promise that a save neither reorders, reformats nor drops what it does not
// have to touch.
TEST(SettingsFileTest, RoundTripIsByteForByteAndUnchangedTextIsNotWritten) {
    TempDir dir;
    // Laid out exactly as dump writes it, since any other spacing would count as a change. Unknown
    // members are spread over several depths: watchdog, window, turbo, mods and mod_order. The
    // appid must not be 3000000000, which dump would shorten to 3e+09 and so alter the text.
    const std::string text =
        "{\n"
        "  \"schema\": 1,\n"
        "  \"watchdog\": {\n"
        "    \"seconds\": 5\n"
        "  },\n"
        "  \"disc\": {\n"
        "    \"path\": \"../discs/Quillmoor (USA).cue\",\n"
        "    \"sha1\": \"0123456789abcdef0123456789abcdef01234567\"\n"
        "  },\n"
        "  \"video\": {\n"
        "    \"scale\": 3,\n"
        "    \"fullscreen\": true,\n"
        "    \"window\": [10, 20],\n"
        "    \"refresh\": 50,\n"
        "    \"renderer\": \"gpu\",\n"
        "    \"internal_scale\": 4,\n"
        "    \"subpixel\": \"perspective\",\n"
        "    \"filter\": \"crt\",\n"
        "    \"crt\": {\n"
        "      \"scanlines\": 80,\n"
        "      \"mask\": 10,\n"
        "      \"curvature\": 25\n"
        "    },\n"
        "    \"scaling\": \"integer\",\n"
        "    \"menu_size\": \"smaller\",\n"
        "    \"scene_2d\": {\n"
        "      \"filter\": \"smooth\",\n"
        "      \"crt\": {\n"
        "        \"scanlines\": 50,\n"
        "        \"mask\": 30,\n"
        "        \"curvature\": 0\n"
        "      }\n"
        "    }\n"
        "  },\n"
        "  \"audio\": {\n"
        "    \"mute\": true\n"
        "  },\n"
        "  \"memcard1\": \"cards/one.mcd\",\n"
        "  \"memcard2\": null,\n"
        "  \"input\": {\n"
        "    \"keyboard\": {\n"
        "      \"cross\": \"\",\n"
        "      \"start\": [\"Return\", \"Keypad Enter\"]\n"
        "    },\n"
        "    \"gamepad\": {\n"
        "      \"cross\": \"east\",\n"
        "      \"circle\": [\"south\", \"rightx+\"],\n"
        "      \"turbo\": \"west\"\n"
        "    },\n"
        "    \"hotkeys\": {\n"
        "      \"pause\": \"F2\",\n"
        "      \"menu\": [\n"
        "        \"Escape\",\n"
        "        [\"pad:back\", \"pad:start\"]\n"
        "      ]\n"
        "    },\n"
        "    \"player2\": \"second\"\n"
        "  },\n"
        "  \"launcher\": {\n"
        "    \"last_dir\": \"/home/p/discs\",\n"
        "    \"updates\": {\n"
        "      \"check\": false,\n"
        "      \"skipped\": \"v0.4.0\"\n"
        "    },\n"
        "    \"steam\": {\n"
        "      \"dir\": \"/home/p/.steam/steam\",\n"
        "      \"account\": \"12345678\",\n"
        "      \"account_name\": \"P\",\n"
        "      \"appid\": 3000000001,\n"
        "      \"exe\": \"/home/p/Quillmoor.AppImage\",\n"
        "      \"name\": \"Quillmoor\",\n"
        "      \"art\": [\"3000000001p.png\", \"3000000001.png\"]\n"
        "    }\n"
        "  },\n"
        "  \"mods\": {\n"
        "    \"widescreen\": {\n"
        "      \"enabled\": true\n"
        "    }\n"
        "  },\n"
        "  \"mod_order\": [\"hd-pack\", \"fonts\"]\n"
        "}\n";
    test::write_text(dir / "settings.json", text);
    SettingsFile f;
    f.load(dir.path());
    EXPECT_EQ(f.state, 1);
    EXPECT_TRUE(f.warnings.empty()) << f.warnings[0];
    EXPECT_EQ(f.settings.video.internal_scale, 4);
    EXPECT_EQ(f.settings.input.gamepad.at("circle"), (std::vector<std::string>{"south", "rightx+"}));
    EXPECT_EQ(f.settings.launcher.steam.appid, 3000000001u);
    EXPECT_EQ(f.settings.launcher.updates.skipped, "v0.4.0");
    // Nothing changed: the file is not touched at all.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    // The folder is read-only at this point, but that does not stop root, so the inode number is
    // compared as well: a file replaced by a new one would normally get another number.
    struct stat before {};
    stat((dir / "settings.json").c_str(), &before);
    ASSERT_TRUE(f.save());
    // The second call shows that a save which wrote nothing leaves last_text and state fit for the
    // next one.
    ASSERT_TRUE(f.save());
    struct stat after {};
    stat((dir / "settings.json").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(test::read_text(dir / "settings.json"), text);
    // Makes the folder writable again, which the save below needs for its temporary file.
    chmod(dir.path().c_str(), 0755);

    // A change is written in place; everything else stays where it was.
    f.settings.video.scale = 5;
    ASSERT_TRUE(f.save());
    std::string expected = text;
    // The opening quote in the search text keeps it from matching inside "internal_scale". The 10
    // is the length of the piece from that quote up to and including the 3.
    expected.replace(expected.find("\"scale\": 3"), 10, "\"scale\": 5");
    EXPECT_EQ(test::read_text(dir / "settings.json"), expected);
}

// The values are fine but the layout is not the one dump produces, so the new text differs from
// the loaded one and the file is written although no setting was changed.
TEST(SettingsFileTest, HandFormattedFileIsRewrittenOnce) {
    TempDir dir;
    test::write_text(dir / "settings.json", "{\"schema\":1,\"video\":{\"scale\":3}}");
    SettingsFile f;
    f.load(dir.path());
    ASSERT_TRUE(f.save());
    std::string text = test::read_text(dir / "settings.json");
    // Exactly the 17 characters of the first two lines, newlines included.
    EXPECT_EQ(text.substr(0, 17), "{\n  \"schema\": 1,\n");
    // The comma after the 3 shows that more members follow: the defaults the short file left out
    // were filled in behind it.
    EXPECT_NE(text.find("\"scale\": 3,"), std::string::npos);
}

// Covers two ways of being unusable: text that is not JSON at all, and JSON whose top level is no
// object. Both lead to state 2 and the defaults, and the old file is moved only by a save, so
// merely loading leaves the disk alone.
TEST(SettingsFileTest, UnreadableFileIsMovedAsideOnce) {
    struct Case {
        const char* text;
        // The middle part of the warning. In the first row the text has 24 characters and ends
        // inside an object, hence the complaint about column 25, one past the end. An empty file
        // fails at column 1.
        const char* reason;
    } cases[] = {
        {"{\"schema\": 1, \"video\": {", "line 1 column 25: a key (a string) expected"},
        {"[1, 2]", "not a JSON object"},
        {"42", "not a JSON object"},
        {"", "line 1 column 1: unexpected end of the text"},
    };
    for (const Case& c : cases) {
        // A folder for each row, as a ".broken" file left by the row before would be moved on to a
        // numbered name.
        TempDir dir;
        test::write_text(dir / "settings.json", c.text);
        SettingsFile f;
        f.load(dir.path());
        EXPECT_EQ(f.state, 2);
        EXPECT_EQ(f.warnings,
                  Warnings{f.path + ": " + c.reason +
                           "; the defaults are used, and the first save keeps the old file as settings.json.broken"});
        EXPECT_EQ(f.settings.video.scale, 2);
        ASSERT_TRUE(f.save());
        // The change from 2 to 1 is what keeps the next save from treating the good file as
        // broken.
        EXPECT_EQ(f.state, 1);
        EXPECT_EQ(test::read_text(dir / "settings.json.broken"), c.text);
        EXPECT_EQ(test::read_text(dir / "settings.json"), kDefaultsText);
        // The next save does not move the good file aside.
        f.settings.video.scale = 3;
        ASSERT_TRUE(f.save());
        EXPECT_EQ(test::read_text(dir / "settings.json.broken"), c.text);
    }
}

// A settings.json is a few KiB: one at the limit is read; one a byte over is
// not read at all (a sparse file that would take seconds and a GiB), and is
// kept aside as an unreadable one is.
TEST(SettingsFileTest, FileOverTheLimitIsUnreadable) {
    TempDir dir;
    const std::string path = dir / "settings.json";
    // Padded to exactly the limit, so a check that refused this size as well would show up here as
    // state 2.
    test::write_text(path, test::padded_to(R"({"schema": 1, "video": {"scale": 5}})", kSettingsFileMost));
    SettingsFile f;
    f.load(dir.path());
    EXPECT_EQ(f.state, 1);
    EXPECT_EQ(f.settings.video.scale, 5);

    ASSERT_TRUE(test::write_sparse(path, kSettingsFileMost + 1));
    // Loads again into the same object. The scale must then be back at 2; a 5 would be left over
    // from the file at the limit.
    f.load(dir.path());
    EXPECT_EQ(f.state, 2);
    EXPECT_EQ(f.warnings, Warnings{"cannot read " + path + ": larger than 16 MiB"});
    EXPECT_EQ(f.settings.video.scale, 2);
    ASSERT_TRUE(f.save());
    // Only the size is compared, which spares the test from reading the large file back.
    EXPECT_EQ(file_size(dir / "settings.json.broken"), int64_t(kSettingsFileMost + 1)) << "not kept";
    EXPECT_EQ(test::read_text(path), kDefaultsText);
}

// An older launcher may use what it understands of a newer file, but writing it could spoil
// members whose meaning has changed. State 3 therefore allows reading and refuses each save.
TEST(SettingsFileTest, NewerSchemaIsReadButNeverWritten) {
    TempDir dir;
    const std::string text = "{\"schema\": 2, \"video\": {\"scale\": 5}}";
    test::write_text(dir / "settings.json", text);
    SettingsFile f;
    f.load(dir.path());
    EXPECT_EQ(f.state, 3);
    EXPECT_EQ(f.settings.video.scale, 5);
    EXPECT_EQ(f.warnings, Warnings{f.path + ": schema 2 is newer than this launcher's (1): it is read but never written"});
    // Gives the save something to write, so that the refusal cannot be mistaken for the case of an
    // unchanged text.
    f.settings.video.scale = 6;
    std::string error;
    EXPECT_FALSE(f.save(&error));
    EXPECT_EQ(error, f.path + " has a newer schema: not written");
    EXPECT_EQ(test::read_text(f.path), text);
}

// Sorts schema values into three groups: 0 and 1 are read and may be written, whole numbers from 2
// to 1073741824 count as newer, and the rest is invalid. An invalid one is only warned about and
// read as schema 1, so the file stays writable. The last two numbers meet at the upper limit:
// 1073741824 is still a newer schema, and 1073741825 is no valid one.
TEST(SettingsFileTest, SchemaValues) {
    const std::string invalid = ": no valid \"schema\" number; read as schema 1";
    struct Case {
        // JSON source for the value, so 1.0 and a quoted "1" can be told apart: the first counts
        // as 1, the second is invalid. A null pointer leaves the member out.
        const char* schema;
        int32_t state;
        std::string warning;  // after the path; empty: none
    } cases[] = {
        {nullptr, 1, invalid},
        {"\"1\"", 1, invalid},
        {"1.5", 1, invalid},
        {"-1", 1, invalid},
        {"null", 1, invalid},
        {"1073741825", 1, invalid},
        {"0", 1, ""},
        {"1", 1, ""},
        {"1.0", 1, ""},
        {"2", 3, ": schema 2 is newer than this launcher's (1): it is read but never written"},
        {"1073741824", 3, ": schema 1073741824 is newer than this launcher's (1): it is read but never written"},
    };
    for (const Case& c : cases) {
        const char* shown = c.schema ? c.schema : "none";
        TempDir dir;
        const std::string text = c.schema ? std::string("{\"schema\": ") + c.schema + "}" : std::string("{}");
        test::write_text(dir / "settings.json", text);
        SettingsFile f;
        f.load(dir.path());
        EXPECT_EQ(f.state, c.state) << shown;
        EXPECT_EQ(f.warnings, c.warning.empty() ? Warnings{} : Warnings{f.path + c.warning}) << shown;
        // Only a file that may be written remembers its text.
        EXPECT_EQ(f.last_text, c.state == 3 ? "" : text) << shown;
    }
}

// A file the launcher may not read: it counts as unreadable and is moved aside
// at the first save. Root reads everything, so then the work is done in a child
// that has dropped to an unprivileged user; the child reports what went wrong.
TEST(SettingsFileTest, FileThatCannotBeReadIsMovedAside) {
    TempDir dir;
    const std::string path = dir / "settings.json";
    test::write_text(path, "{\"schema\": 1}");
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // The child may run as another user, and moving the file aside and creating the new one both
    // need write permission on the folder, not on the file.
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    // A failed expectation inside a child process would be lost with that process. The body
    // therefore collects its complaints in a string, and an empty one means that all went well.
    const std::string report = test::unprivileged_child_report([&] {
        std::string report;
        SettingsFile f;
        f.load(dir.path());
        if (f.state != 2) report += "state " + std::to_string(f.state) + "; ";
        // Wants exactly one warning that starts with the path and goes on after it. The size check
        // catches an empty reason, while the wording of the system's message is left open.
        if (f.warnings.size() != 1 || f.warnings[0].rfind("cannot read " + path + ": ", 0) != 0 ||
            f.warnings[0].size() == ("cannot read " + path + ": ").size())
            report += "warnings: " + (f.warnings.empty() ? std::string("none") : f.warnings[0]) + "; ";
        std::string error;
        if (!f.save(&error)) report += "save failed: " + error + "; ";
        if (f.state != 1) report += "state after the save " + std::to_string(f.state) + "; ";
        return report;
    });
    EXPECT_EQ(report, "");
    // Moving the file does not change its mode, which is still 0, so it must be made readable
    // before its content can be compared.
    chmod((path + ".broken").c_str(), 0644);
    EXPECT_EQ(test::read_text(path + ".broken"), "{\"schema\": 1}");
    EXPECT_EQ(test::read_text(path), kDefaultsText);
}

// A FIFO, a socket or a device at the name, or named by a link there, is
// refused as unreadable and never replaced or moved aside: a FIFO would hold
// the window until someone writes into it.
TEST(SettingsFileTest, SpecialFileIsRefusedAndKept) {
    // Once with the FIFO under the settings name itself and once with a symbolic link there that
    // leads to it, since a check of the link alone would miss the second case.
    for (bool through_link : {false, true}) {
        TempDir dir;
        const std::string path = dir / "settings.json";
        const std::string fifo = through_link ? dir / "dotfiles-fifo" : path;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        if (through_link) {
            ASSERT_EQ(symlink(fifo.c_str(), path.c_str()), 0);
        }
        SettingsFile f;
        // Opening a FIFO for reading normally blocks until a writer opens the other end. The
        // helper watches for that, so a load that waits becomes a failed test and not one that
        // hangs.
        ASSERT_TRUE(test::ends_without_fifo_writer(fifo, [&] { f.load(dir.path()); })) << "the load waits on the FIFO";
        EXPECT_EQ(f.state, 2);
        EXPECT_EQ(f.warnings, std::vector<std::string>{"cannot read " + path + ": not a regular file"});
        f.settings.video.scale = 3;
        std::string error;
        EXPECT_FALSE(f.save(&error));
        // The load names the path it was asked for, but the save names the target of the link,
        // because that is the file it would have to replace.
        EXPECT_EQ(error, "cannot replace " + fifo + ": not a regular file");
        EXPECT_EQ(f.state, 2);
        struct stat info;
        // Uses lstat, which does not follow links, so it proves that the FIFO and below it the
        // link itself are still there and not a regular file put in their place.
        ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << through_link;
        if (through_link) {
            EXPECT_TRUE(lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
        }
        EXPECT_FALSE(test::exists(path + ".broken"));
        // The temporary file would stand beside the link's target. There must be none, as the
        // refusal comes before anything is written.
        EXPECT_FALSE(test::exists(fifo + ".tmp"));
    }
}

// A save writes the new text under a ".tmp" name first, so a failure at that point must leave the
// good file and the object's memory of it as they were.
TEST(SettingsFileTest, FailedSaveKeepsThePreviousFile) {
    TempDir dir;
    SettingsFile f;
    f.load(dir.path());
    ASSERT_TRUE(f.save());
    const std::string good = test::read_text(f.path);
    // The temporary file cannot be made: a folder stands in its place.
    ASSERT_TRUE(make_dirs(f.path + ".tmp/x"));
    f.settings.video.scale = 7;
    std::string error;
    EXPECT_FALSE(f.save(&error));
    EXPECT_EQ(error.rfind("cannot write " + f.path + ".tmp: ", 0), 0u) << error;
    EXPECT_EQ(test::read_text(f.path), good);
    // The failure leaves the file's state as it was, so the next save tries again.
    EXPECT_EQ(f.state, 1);
    // If last_text already held the new text, the next save would take the file for up to date and
    // the change would be lost without an error.
    EXPECT_EQ(f.last_text, good);
    // Once the obstacle is gone the next save goes through.
    SDL_RemovePath((f.path + ".tmp/x").c_str());
    // The inner folder had to go first: SDL_RemovePath removes files and empty folders only.
    SDL_RemovePath((f.path + ".tmp").c_str());
    ASSERT_TRUE(f.save(&error)) << error;
    EXPECT_NE(test::read_text(f.path).find("\"scale\": 7"), std::string::npos);
}

// A regular file stands where a parent folder is needed, so the folder cannot be made. The save
// must report this with the folder's full path and not go on to a confusing error about the
// temporary file.
TEST(SettingsFileTest, UnmakeableDirectory) {
    TempDir dir;
    test::write_text(dir / "file", "");
    SettingsFile f;
    f.load(dir / "file/sub");
    std::string error;
    EXPECT_FALSE(f.save(&error));
    EXPECT_EQ(error.rfind("cannot create " + (dir / "file/sub") + ": ", 0), 0u) << error;
}

// A folder the launcher may not change: the unreadable file stays where it
// is, and the save says why. Root changes any folder, so the save runs in a
// child dropped to an unprivileged user.
TEST(SettingsFileTest, UnreadableFileCannotBeMovedAside) {
    TempDir dir;
    test::write_text(dir / "settings.json", "nonsense");
    // Without write permission on the folder no name in it can be changed, although the file's own
    // content can still be read.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    const std::string path = dir / "settings.json";
    const std::string report = test::unprivileged_child_report([&] {
        SettingsFile f;
        f.load(dir.path());
        // The lambda's return type is deduced, so each return has to be a std::string; this is why
        // the plain texts below are wrapped.
        if (f.state != 2) return "state " + std::to_string(f.state);
        std::string error;
        if (f.save(&error)) return std::string("the save went through");
        const std::string prefix = "cannot keep the unreadable " + path + " as " + path + ".broken: ";
        if (error.rfind(prefix, 0) != 0 || error.size() == prefix.size()) return "error: " + error;
        // The state must still be 2. With any other, a later save could write over the file that
        // was not kept.
        if (f.state != 2) return "state after the save " + std::to_string(f.state);
        return std::string();
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::read_text(path), "nonsense");
    EXPECT_FALSE(test::exists(path + ".broken"));
    // With the way clear the unreadable file is moved aside after all.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    SettingsFile f;
    f.load(dir.path());
    std::string error;
    ASSERT_TRUE(f.save(&error)) << error;
    EXPECT_EQ(test::read_text(dir / "settings.json.broken"), "nonsense");
    EXPECT_EQ(test::read_text(f.path), kDefaultsText);
}

// Each file that breaks in turn is kept: the newest under ".broken", the
// older ones under the first free numbered names, whatever stands there.
TEST(SettingsFileTest, EveryBrokenFileIsKept) {
    TempDir dir;
    const std::string path = dir / "settings.json";
    // Taken names: a file, a folder with content, a link that names nothing.
    test::write_text(path + ".broken.1", "taken one");
    ASSERT_TRUE(make_dirs(path + ".broken.2/inside"));
    ASSERT_EQ(symlink("nowhere", (path + ".broken.3").c_str()), 0);
    // Three broken files for one name. The first is pushed out of ".broken" by the second and goes
    // to ".broken.4", since 1 to 3 are taken; the second is pushed out by the third and goes to
    // ".broken.5"; the third stays under ".broken".
    const char* texts[] = {"{\"schema\": 1, \"video\": {", "[1, 2]", "not JSON at all"};
    for (const char* text : texts) {
        test::write_text(path, text);
        // A new object in each round, as if the launcher were started again, so the free number
        // has to be found from the disk and not from memory.
        SettingsFile f;
        f.load(dir.path());
        ASSERT_EQ(f.state, 2) << text;
        std::string error;
        ASSERT_TRUE(f.save(&error)) << error;
        EXPECT_EQ(test::read_text(path + ".broken"), text);
        EXPECT_EQ(test::read_text(path), kDefaultsText);
    }
    EXPECT_EQ(test::read_text(path + ".broken.1"), "taken one");
    EXPECT_TRUE(is_dir(path + ".broken.2/inside"));
    char link[16] = {};
    // readlink adds no terminating zero. The array starts zeroed and one byte is held back, so the
    // text stays terminated; 7 is the length of "nowhere". Reading the link itself matters because
    // it leads to nothing, and a check that follows links would call its name free.
    EXPECT_EQ(readlink((path + ".broken.3").c_str(), link, sizeof link - 1), 7);
    EXPECT_STREQ(link, "nowhere");
    EXPECT_EQ(test::read_text(path + ".broken.4"), texts[0]);
    EXPECT_EQ(test::read_text(path + ".broken.5"), texts[1]);
    // Two files had to move on, so two new numbers are used and no more.
    EXPECT_FALSE(test::exists(path + ".broken.6"));

    // A folder under the newest name moves on as well, content and all.
    TempDir other;
    ASSERT_TRUE(make_dirs(other / "settings.json.broken/full"));
    test::write_text(other / "settings.json", "nonsense");
    SettingsFile f;
    f.load(other.path());
    std::string error;
    ASSERT_TRUE(f.save(&error)) << error;
    EXPECT_EQ(test::read_text(other / "settings.json.broken"), "nonsense");
    EXPECT_TRUE(is_dir(other / "settings.json.broken.1/full"));
}

// The unreadable file was moved aside but the new one could not be written:
// the next save only writes, and what was moved aside stays as it was.
TEST(SettingsFileTest, MovedAsideButNotWritten) {
    TempDir dir;
    test::write_text(dir / "settings.json", "nonsense");
    SettingsFile f;
    f.load(dir.path());
    ASSERT_EQ(f.state, 2);
    // Blocks the temporary file with a folder that is not empty. The moving aside comes first and
    // succeeds, so the save fails halfway.
    ASSERT_TRUE(make_dirs(dir / "settings.json.tmp/x"));
    std::string error;
    EXPECT_FALSE(f.save(&error));
    EXPECT_EQ(error.rfind("cannot write " + f.path + ".tmp: ", 0), 0u) << error;
    EXPECT_EQ(test::read_text(dir / "settings.json.broken"), "nonsense");
    EXPECT_FALSE(test::exists(f.path));
    // The state is still 2 although no file is left under the name. The next save must take that
    // as nothing to move, without failing over the missing file and without pushing ".broken" on
    // to a number.
    EXPECT_EQ(f.state, 2);
    SDL_RemovePath((dir / "settings.json.tmp/x").c_str());
    SDL_RemovePath((dir / "settings.json.tmp").c_str());
    ASSERT_TRUE(f.save(&error)) << error;
    EXPECT_EQ(f.state, 1);
    EXPECT_EQ(test::read_text(f.path), kDefaultsText);
    EXPECT_EQ(test::read_text(dir / "settings.json.broken"), "nonsense");
}

}  // namespace
}  // namespace ferrolin
