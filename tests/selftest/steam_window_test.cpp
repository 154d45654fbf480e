// The Steam section walked through on the real window: every check holds
// against this build, and what the walkthrough leaves behind is Steam's own
// files as they were, with the launcher's entry and pictures gone again.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/stderr_capture.h"
#include "app/window.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "selftest/steam_fixtures.h"
#include "steam/shortcuts.h"
#include "steam/steam_art.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

TEST(SteamWindowWalkthrough, EveryCheckHoldsAndSteamsFilesAreGivenBack) {
    test::CountersFromZero run;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    ASSERT_TRUE(create_window(window, renderer, error)) << error;
    TempDir work;
    int32_t checks = 0, failures = 0;
    test::StderrCapture err;
    self_test_steam_window(window, work.path(), &checks, &failures);
    // The capture ends before the expectations, so that what the walkthrough printed can be quoted
    // when one of them fails.
    const std::string said = err.finish();
    destroy_window(window, renderer);

    // A check or picture added to the walkthrough changes this total, and a picture also needs its
    // name in the list below.
    EXPECT_EQ(checks, 30) << "23 checks and seven pictures";
    EXPECT_EQ(failures, 0) << said;
    EXPECT_FALSE(contains(said, "FAILED")) << said;
    EXPECT_EQ(self_test_counters().checks, 0) << "the run's counters are not the ones given";
    for (const char* name : {"20-System-steam.png", "20b-System-steam-choose.png", "20c-System-steam-running.png",
                             "20d-System-steam-added.png", "20e-System-steam-moved.png",
                             "20f-System-steam-removed.png", "20g-System-steam-not-found.png"}) {
        // Only the first four bytes are compared, which tells a PNG from an empty or missing
        // picture but says nothing of what it shows.
        EXPECT_EQ(read_text_file(path_join(work / "screens", name)).substr(0, 4), "\x89PNG") << name;
    }

    const std::string steam = work / "steam-ui/home/.local/share/Steam";
    const std::string vdf = shortcuts_vdf_path(steam, "39734383");
    EXPECT_EQ(read_text_file(vdf), shortcuts_fixture());
    // The backup must equal the fixture too: one taken while the launcher's entry was in the file
    // would differ.
    EXPECT_EQ(read_text_file(vdf + ".bak"), shortcuts_fixture());
    // The second account's file is no valid shortcuts file and must keep its bytes.
    EXPECT_EQ(read_text_file(shortcuts_vdf_path(steam, "39734494")), "garbage");
    const std::map<std::string, std::string> grid{{"12345p.png", "file another game's"}};
    // The whole folder is compared, so a launcher picture left behind fails here just as a lost
    // picture of the other game does.
    EXPECT_EQ(test::tree_snapshot(steam_grid_dir(steam, "39734383"), false), grid);
    const std::string settings = read_text_file(work / "steam-ui/settings/settings.json");
    // Checked first because an empty text would pass the next expectation without showing
    // anything.
    EXPECT_FALSE(settings.empty());
    EXPECT_FALSE(contains(settings, "\"steam\"")) << settings;
}

}  // namespace
}  // namespace ferrolin
