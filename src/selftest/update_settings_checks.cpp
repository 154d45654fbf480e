// launcher.updates in settings.json: read, written back beside members the
// model does not know, left out when it holds only defaults, and warned about
// when it is bad.
#include <string>

#include "data/json.h"
#include "data/paths.h"
#include "data/settings.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

// A single SettingsFile is loaded four times over, so each step also shows that a load replaces
// what the one before it left.
void test_update_settings(const std::string& dir) {
    make_dirs(dir);
    const std::string path = path_join(dir, "settings.json");
    SettingsFile file;
    // Refers into file, so it shows the values of the latest load without being fetched again.
    const auto& updates = file.settings.launcher.updates;

    // Both values differ from the defaults, so reading them cannot be confused with leaving them
    // alone. The member named future is one the model does not know.
    write_fixture_file(path, R"({"schema":1,"launcher":{"last_dir":"/x",)"
                             R"("updates":{"check":false,"skipped":"v0.5.0","future":1}}})");
    file.load(dir);
    check(file.warnings.empty() && !updates.check && updates.skipped == "v0.5.0", "launcher.updates is read");

    // Both go back to their defaults, yet the object must still be written, because the unknown
    // member has to live on in it.
    file.settings.launcher.updates.check = true;
    file.settings.launcher.updates.skipped.clear();
    std::string error;
    const bool saved = file.save(&error);
    check(saved, "saving launcher.updates: " + error);

    const Json doc = json_parse(read_text_file(path));
    // Each lookup depends on the one before, so a missing object ends in a failed check and not in
    // a null dereference.
    const Json* launcher = doc.find("launcher");
    const Json* written = launcher ? launcher->find("updates") : nullptr;
    const Json* check_value = written ? written->find("check") : nullptr;
    const Json* last_dir = launcher ? launcher->find("last_dir") : nullptr;
    check(written && check_value && check_value->is_bool() && check_value->boolean && !written->find("skipped") &&
              written->find("future") && last_dir && last_dir->is_string() && last_dir->text == "/x",
          "launcher.updates is written back (skipped gone, an unknown member and last_dir kept)");

    // The file names no launcher at all. Had last_dir or the unknown member survived from the
    // first load, the save would write a launcher object again.
    write_fixture_file(path, R"({"schema":1})");
    file.load(dir);
    error.clear();
    const bool defaults_saved = file.save(&error);
    check(defaults_saved && !json_parse(read_text_file(path)).find("launcher"),
          "the defaults write no launcher.updates");

    // A string where a boolean belongs and a number where a string belongs: two bad values, two
    // warnings.
    write_fixture_file(path, R"({"schema":1,"launcher":{"updates":{"check":"no","skipped":5}}})");
    file.load(dir);
    check(file.warnings.size() == 2 && updates.check && updates.skipped.empty(),
          "bad launcher.updates values: a warning each, the defaults");

    write_fixture_file(path, R"({"schema":1,"launcher":{"updates":3}})");
    file.load(dir);
    // One warning after the previous two, so the list starts afresh with each load.
    check(file.warnings.size() == 1, "launcher.updates not an object: a warning");
}

}  // namespace ferrolin
