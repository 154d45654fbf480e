// settings.json on disk: defaults, the first save, members kept as they were, bad values and their warnings,
// the video choices and both filter sets, a broken file moved aside, a newer schema left alone.
#include <string>

#include "data/json.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// Written here rather than taken from the model, so a changed default shows.
const FilterSettings kDefault2d{"sharp", 50, 30, 0};

// What a save put on disk, parsed again.
Json written_document(const std::string& path) { return json_parse(read_text_file(path)); }

// Null when either "video" or the member is absent, which is_text and is_number take as a
// mismatch. The pointer leads into doc, so a temporary document is good only within the one
// expression.
const Json* video_member(const Json& doc, const std::string& name) {
    const Json* video = doc.find("video");
    return video ? video->find(name) : nullptr;
}

bool is_text(const Json* value, const std::string& text) { return value && value->is_string() && value->text == text; }

// The upper limit goes on to json_int; the crt members are read with 100, the others with 99.
bool is_number(const Json* value, int32_t expected, int32_t highest = 99) {
    return value && json_int(*value, 0, 0, highest) == expected;
}

// A "video" that is there without the member.
bool video_lacks(const Json& doc, const std::string& name) {
    const Json* video = doc.find("video");
    return video && !video->find(name);
}

std::string fixture_in(const std::string& folder) { return path_join(folder, "settings.json"); }

// Each group of checks gets its own folder because they all use the name settings.json. The
// first-save check does not come through here, as its folder must not exist yet.
std::string subfolder(const std::string& dir, const std::string& name) {
    const std::string folder = path_join(dir, name);
    make_dirs(folder);
    return folder;
}

// scaling and menu_size: both a choice that is only written once it was chosen.
struct ChoiceCase {
    const char* member;  // also the sub-folder's name
    // A pointer to the member lets one function read and write either choice, as video.*c.value.
    std::string Settings::Video::* value;
    // Expected both when the member is absent and when its value is bad.
    const char* fallback;
    const char* never_text;
    const char* read_fixture;
    const char* read_value;
    const char* read_text;
    const char* written_value;
    const char* written_text;
    const char* bad_fixture;
    const char* bad_text;
};

// In each row the fallback, the value read and the value written all differ, so no step can pass
// on what the step before it left behind. For scaling these are "fit", "integer" and "stretch".
const ChoiceCase kChoiceCases[] = {
    {"scaling", &Settings::Video::scaling, "fit",
     "a file that never chose a scaling gets no video.scaling", R"({"schema":1,"video":{"scaling":"integer"}})",
     "integer", R"(video.scaling "integer" is read)", "stretch", "video.scaling is written",
     R"({"schema":1,"video":{"scaling":"zoom"}})", R"(a bad video.scaling: one warning, "fit")"},
    {"menu_size", &Settings::Video::menu_size, "auto",
     "a file that never chose a menu size gets no video.menu_size", R"({"schema":1,"video":{"menu_size":"larger"}})",
     "larger", R"(video.menu_size "larger" is read)", "smaller", "video.menu_size is written",
     R"({"schema":1,"video":{"menu_size":"huge"}})", R"(a bad video.menu_size: one warning, "auto")"},
};

// Four steps share one folder: a file without the member, one with a good value, a changed value
// saved, and one with a bad value. Each load goes into a fresh SettingsFile, so no setting or
// warning carries over.
void check_choice(const std::string& dir, const ChoiceCase& c) {
    const std::string folder = subfolder(dir, c.member);

    write_fixture_file(fixture_in(folder), R"({"schema":1})");
    SettingsFile untouched;
    untouched.load(folder);
    // An unrelated setting is changed so that the save has something to write. The choice itself
    // stays at its fallback and must not appear in the file.
    untouched.settings.audio.mute = true;
    const bool at_fallback = untouched.settings.video.*c.value == c.fallback;
    const bool untouched_saved = untouched.save();
    // The fixture has no "video", and video_lacks wants one without the member, so the save has to
    // add the object and still leave the choice out.
    check(at_fallback && untouched_saved && video_lacks(written_document(untouched.path), c.member), c.never_text);

    write_fixture_file(fixture_in(folder), c.read_fixture);
    SettingsFile file;
    file.load(folder);
    // No warning and a value other than the fallback together show that the member was really
    // read.
    check(file.warnings.empty() && file.settings.video.*c.value == c.read_value, c.read_text);

    file.settings.video.*c.value = c.written_value;
    const bool saved = file.save();
    check(saved && is_text(video_member(written_document(file.path), c.member), c.written_value), c.written_text);

    write_fixture_file(fixture_in(folder), c.bad_fixture);
    SettingsFile bad;
    bad.load(folder);
    check(bad.warnings.size() == 1 && bad.settings.video.*c.value == c.fallback, c.bad_text);
}

// Gives the path of the file the first save wrote.
std::string check_new_file(const std::string& folder) {
    SettingsFile a;
    a.load(folder);
    const Settings& as = a.settings;
    // In these checks state is 0 for a missing file, 1 for one that was read, 2 for a broken one
    // and 3 for a newer schema.
    check(a.state == 0 && as.video.scale == 2 && as.memcard1.file == "card1.mcd" && as.memcard2.file == "card2.mcd" &&
              as.memcard2.inserted,
          "a missing file gives the defaults");

    a.settings.disc.path = "../disc/game.cue";
    std::string error;
    // Nothing has made this folder, so the save has to create it along with its parents.
    const bool saved = a.save(&error);
    check(saved, "the first save: " + error);
    check(is_file(fixture_in(folder)), "the first save writes settings.json");
    // The base is the folder settings.json lies in, not the current directory: "card1.mcd" becomes
    // the folder's path with card1.mcd at its end.
    check(settings_relative_path(a, "card1.mcd") == path_join(folder, "card1.mcd"),
          "paths resolve against the file's directory");
    check(settings_relative_path(a, "/abs/x.mcd") == "/abs/x.mcd", "absolute paths stay");

    // A second object is loaded so that the values come from the disk and not from the memory of
    // the first.
    SettingsFile b;
    b.load(folder);
    check(b.state == 1 && b.settings.disc.path == "../disc/game.cue" && b.warnings.empty(),
          "the saved file reads back");
    const Json doc = written_document(b.path);
    check(is_number(doc.find("schema"), 1), "the file has its schema number");
    return b.path;
}

void check_sample(const std::string& dir) {
    const std::string folder = subfolder(dir, "sample");
    write_fixture_file(fixture_in(folder), sample_settings_json());
    SettingsFile c;
    c.load(folder);
    check(c.state == 1 && c.warnings.empty(), "the sample loads without a warning");

    const Settings& s = c.settings;
    check(s.disc.path == "/games/game.cue" && s.video.scale == 4 && s.video.fullscreen && s.video.refresh == 60 &&
              s.video.renderer == "gpu" && s.video.internal_scale == 3 && s.audio.mute && s.memcard1.inserted &&
              s.memcard1.file == "cards/card1.mcd" && !s.memcard2.inserted,
          "the sample's values");

    // One value is changed, from 4 to 2, so that any other difference in the saved file can be
    // blamed on the save.
    c.settings.video.scale = 2;
    std::string error;
    const bool saved = c.save(&error);
    check(saved, "saving the sample: " + error);

    Json doc = written_document(c.path);
    check(doc.find("video") && is_number(video_member(doc, "scale"), 2), "the change is written");

    // Undo the one change and the member the save adds; what is left must be the sample itself.
    Json& video = doc.member("video");
    video.set("scale", Json(4));
    video.erase("subpixel");
    // The comparison takes in the whole document, so a member that the launcher does not know and
    // the save dropped would show here.
    check(doc == json_parse(sample_settings_json()),
          "everything else is kept as it was (input, mods, an unknown member, the order)");
}

void check_bad_values(const std::string& dir) {
    const std::string folder = subfolder(dir, "bad");
    // Five bad members stand inside "video"; "audio", "memcard1" and "memcard2" are bad as a whole
    // and count once each, which makes eight.
    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"scale":99,"refresh":55,"fullscreen":"yes",)"
                                           R"("renderer":"vulkan","internal_scale":9},"audio":3,"memcard1":7,)"
                                           R"("memcard2":""})");
    SettingsFile file;
    file.load(folder);
    // Bad values do not make the file a broken one: state is still 1, and each value falls back by
    // itself.
    check(file.state == 1 && file.warnings.size() == 8, "eight warnings for eight bad values");
    const Settings& s = file.settings;
    check(s.video.scale == 2 && s.video.refresh == 60 && !s.video.fullscreen && s.video.renderer == "software" &&
              s.video.internal_scale == 1 && s.memcard1.file == "card1.mcd" && s.memcard2.file == "card2.mcd",
          "bad values fall back to the defaults");
}

void check_subpixel(const std::string& dir) {
    const std::string folder = subfolder(dir, "subpixel");
    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"subpixel":"off"}})");
    SettingsFile d;
    d.load(folder);
    check(d.warnings.empty() && d.settings.video.subpixel == "off", R"(video.subpixel "off" is read)");

    // "on" is also what a bad value falls back to, so this shows that a member the file had is
    // written even when it is set to the fallback.
    d.settings.video.subpixel = "on";
    std::string error;
    const bool saved = d.save(&error);
    check(saved, "saving video.subpixel: " + error);
    check(is_text(video_member(written_document(d.path), "subpixel"), "on"), "video.subpixel is written");

    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"subpixel":"perspective"}})");
    SettingsFile perspective;
    perspective.load(folder);
    check(perspective.warnings.empty() && perspective.settings.video.subpixel == "perspective",
          R"(video.subpixel "perspective" is read)");

    // The next load must give exactly one warning; the fixture has no other member that could
    // cause one.
    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"subpixel":"smooth"}})");
    SettingsFile bad;
    bad.load(folder);
    check(bad.warnings.size() == 1 && bad.settings.video.subpixel == "on",
          R"(a bad video.subpixel: one warning, "on")");
}

void check_filter(const std::string& dir) {
    const std::string folder = subfolder(dir, "filter");
    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"renderer":"gpu","filter":"sharp"}})");
    SettingsFile g;
    g.load(folder);
    // This refers into g.settings, so after each later g.load it shows the newly loaded values.
    const FilterSettings& f = g.settings.video.filter;
    check(g.warnings.empty() && f.filter == "sharp", "video.filter is read");

    // "none" is what a bad filter falls back to. It still has to be written here, whereas a file
    // that never had the member gets none.
    g.settings.video.filter.filter = "none";
    std::string error;
    bool saved = g.save(&error);
    check(saved, "saving the filter: " + error);
    check(is_text(video_member(written_document(g.path), "filter"), "none"),
          "a filter the file had is written back, \"none\" too");

    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"filter":"blur"}})");
    // The same object is loaded again and again, so load has to start with an empty warning list
    // and put back what the new file does not set.
    g.load(folder);
    check(g.warnings.size() == 1 && f.filter == "none", "a bad filter: a warning, \"none\"");

    write_fixture_file(fixture_in(folder),
                       R"({"schema":1,"video":{"filter":"crt","crt":{"scanlines":80,"mask":10,"curvature":25}}})");
    g.load(folder);
    // 80, 10 and 25 all differ from the defaults 50, 30 and 0, so a member that was skipped would
    // show.
    check(g.warnings.empty() && f.filter == "crt" && f.scanlines == 80 && f.mask == 10 && f.curvature == 25,
          "video.crt is read");

    // Only the mask changes, from 10 to 60; the scanlines must come through the save as 80.
    g.settings.video.filter.mask = 60;
    error.clear();
    saved = g.save(&error);
    check(saved, "saving video.crt: " + error);
    const Json doc = written_document(g.path);
    const Json* crt = video_member(doc, "crt");
    check(crt && is_number(crt->find("mask"), 60, 100) && is_number(crt->find("scanlines"), 80, 100),
          "video.crt is written back");

    // 101 is just above the range and -1 just below it. The missing curvature and filter add no
    // warning, so the count stays at two.
    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"crt":{"scanlines":101,"mask":-1}}})");
    g.load(folder);
    check(g.warnings.size() == 2 && f.scanlines == 50 && f.mask == 30,
          "bad video.crt values: a warning each, the defaults");
}

void check_scene_2d(const std::string& dir) {
    const std::string folder = subfolder(dir, "scene_2d");
    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"filter":"crt","crt":{"scanlines":70}}})");
    SettingsFile h;
    h.load(folder);
    // The file's own filter is "crt", yet the 2D set holds "sharp" with 50, 30 and 0: the loaded
    // 2D set is not a copy of the 3D one.
    check(h.warnings.empty() && h.settings.video.filter.filter == "crt" && h.settings.video.scene_2d == kDefault2d,
          "a file without video.scene_2d: the 2D set is the game's 2d.filter, else the 3D set");

    h.settings.audio.mute = true;
    std::string error;
    bool saved = h.save(&error);
    // An empty text from stored_scene_2d stands for an absent member. The mute change gives the
    // save something to write without touching the 2D set.
    check(saved && stored_scene_2d(h).empty(), "a file that never chose a 2D set gets no video.scene_2d");

    h.settings.video.scene_2d.filter = "scanlines";
    h.settings.video.scene_2d.scanlines = 90;
    error.clear();
    saved = h.save(&error);
    check(saved, "saving video.scene_2d: " + error);

    SettingsFile k;
    k.load(folder);
    // The fields are filter, scanlines, mask and curvature. 90 was set above and 70 came from the
    // fixture; neither set was given a mask or a curvature, so both keep 30 and 0.
    const FilterSettings expected_2d{"scanlines", 90, 30, 0};
    const FilterSettings expected_3d{"crt", 70, 30, 0};
    const Settings::Video& kv = k.settings.video;
    check(k.warnings.empty() && kv.scene_2d == h.settings.video.scene_2d && kv.scene_2d == expected_2d &&
              kv.filter == h.settings.video.filter && kv.filter == expected_3d,
          "video.scene_2d is written and read back, the 3D set as it was");

    const std::string stored = stored_scene_2d(k);
    const Json scene = json_parse(stored);
    const Json* crt = scene.is_object() ? scene.find("crt") : nullptr;
    // Only the filter and the scanlines were changed, but the mask and the curvature have to be in
    // the file too, so that the stored set does not depend on defaults.
    check(crt && crt->is_object() && crt->find("mask") && crt->find("curvature"),
          "video.scene_2d is written whole: " + stored);

    // The text was taken before the next save, so comparing it with the text after that save shows
    // whether the member changed on disk.
    const std::string& kept = stored;
    k.settings.audio.mute = false;
    error.clear();
    saved = k.save(&error);
    // The test for empty text is needed because two absent members would also compare equal.
    check(saved && !kept.empty() && stored_scene_2d(k) == kept, "an untouched video.scene_2d stays as it was");

    // Once the file has the member, a save has to keep it even at the default value; leaving it
    // out is only for files that never had it.
    k.settings.video.scene_2d = default_scene_2d_filter();
    error.clear();
    saved = k.save(&error);
    check(saved && !stored_scene_2d(k).empty(), "a video.scene_2d the file had is written back, the default too");

    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"filter":"sharp","scene_2d":{"filter":"crt"}}})");
    k.load(folder);
    // Only the filter is given, so 50, 30 and 0 are filled in from the defaults. The "sharp"
    // beside it belongs to the 3D set.
    check(k.warnings.empty() && kv.scene_2d == FilterSettings{"crt", 50, 30, 0},
          "a partial video.scene_2d: its missing members are what an absent one means");

    // One bad member is the filter, the other lies a level deeper at 101, and each has to give its
    // own warning.
    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"scene_2d":{"filter":"blur","crt":{"mask":101}}}})");
    k.load(folder);
    check(k.warnings.size() == 2 && kv.scene_2d == kDefault2d,
          "bad video.scene_2d members: a warning each, the defaults");

    write_fixture_file(fixture_in(folder), R"({"schema":1,"video":{"scene_2d":"crt"}})");
    // The whole member is dropped with a single warning, not with one for each value it might have
    // held.
    k.load(folder);
    check(k.warnings.size() == 1 && kv.scene_2d == kDefault2d,
          "a video.scene_2d that is not an object: a warning, the default");
}

void check_broken(const std::string& dir) {
    const std::string folder = subfolder(dir, "broken");
    // The text starts like a valid file and then breaks off, so the parse as a whole has to fail,
    // not a single value.
    const std::string broken_text = R"({ "schema": 1, oops)";
    write_fixture_file(fixture_in(folder), broken_text);
    SettingsFile l;
    l.load(folder);
    check(l.state == 2 && l.warnings.size() == 1, "a broken file is reported");

    std::string error;
    const bool saved = l.save(&error);
    check(saved, "saving over a broken file: " + error);
    // The old text has to come through unchanged, so it must be set aside before the new file
    // takes its name.
    check(read_text_file(path_join(folder, "settings.json.broken")) == broken_text,
          "the broken file is kept as settings.json.broken");
    check(json_parse(read_text_file(l.path)).is_object(), "a valid file replaces it");
}

void check_newer(const std::string& dir) {
    const std::string folder = subfolder(dir, "newer");
    // Only the schema number is ahead; the scale is a value the current reader understands and is
    // expected to use.
    const std::string newer_text = R"({"schema":2,"video":{"scale":5}})";
    write_fixture_file(fixture_in(folder), newer_text);
    SettingsFile m;
    m.load(folder);
    check(m.state == 3 && m.settings.video.scale == 5, "a newer schema is read");

    m.settings.video.scale = 1;
    std::string error;
    const bool saved = m.save(&error);
    // The save has to report failure and leave the text on disk as it was, since rewriting could
    // lose what a newer launcher stored.
    check(!saved && read_text_file(fixture_in(folder)) == newer_text, "a newer schema is never written");
}

}  // namespace

void test_settings_file(const std::string& dir) {
    // Left for the first save to make, parents included.
    const std::string new_folder = path_join(path_join(dir, "new"), "settings");
    // Runs first and returns its path because the file is looked at once more after the choice
    // checks; no other check writes to that folder.
    const std::string first_file = check_new_file(new_folder);
    check_sample(dir);
    check_bad_values(dir);
    check_subpixel(dir);
    // The folders of the two choices are named after their members, so they do not meet.
    for (const ChoiceCase& c : kChoiceCases) check_choice(dir, c);

    // This file was saved with just a disc path changed, so a video.filter in it could only come
    // from the save itself.
    check(video_lacks(written_document(first_file), "filter"),
          "a file that never chose a filter gets no video.filter");

    check_filter(dir);
    check_scene_2d(dir);
    check_broken(dir);
    check_newer(dir);
}

}  // namespace ferrolin
