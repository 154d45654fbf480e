// The whole self-update walked on a real offscreen window: every check holds
// against this build, the installs are updated, both new launchers ran, and
// the environment is as the driver left it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/walkthrough_run.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

TEST(UpdateFlowWalkthrough, EveryCheckHoldsAndBothInstallsAreUpdated) {
    TempDir work;
    test::SdlEnv no_image("APPIMAGE", std::nullopt);
    const test::WalkthroughRun run =
        test::run_walkthrough([&work](SDL_Window* window) { test_update_flow(window, work.path()); },
                              {"WQX_SELFTEST_CURL_REPLY", "APPIMAGE", "WQX_LAUNCHER_FAKE_GAME",
                               "WQX_SELFTEST_CURL_DOWNLOAD"});

    // 20 named checks, eleven files written (the download's gate one of
    // them), six key pushes and five pictures.
    EXPECT_EQ(run.counters.checks, 42);
    EXPECT_EQ(run.counters.failures, 0) << run.said;
    for (const char* name : {"19-Play-update-cannot.png", "19b-Play-update-now.png", "19c-Play-update-download.png",
                             "19e-System-update-now.png", "19d-Play-update-failed.png"})
        EXPECT_EQ(read_text_file(path_join(work / "screens", name)).substr(0, 4), "\x89PNG") << name;

    const std::string flow = work / "update-flow";
    const std::string marker = "\nferrolin-selftest-new-build\n";
    const std::string installed = read_text_file(flow + "/images/Game-0.4.1-x86_64.AppImage");
    EXPECT_TRUE(installed.ends_with(marker));
    EXPECT_EQ(installed, read_text_file(flow + "/new.AppImage"));
    EXPECT_TRUE(read_text_file(flow + "/install/wqx-launcher").ends_with(marker));
    EXPECT_EQ(read_text_file(flow + "/install/wqx"), "new game");
    EXPECT_EQ(read_text_file(flow + "/install/README.txt"), "new readme");
    EXPECT_EQ(read_text_file(flow + "/install/notes.txt"), "the user's notes");
    EXPECT_FALSE(name_taken(flow + "/install/wqx-launcher.old"));
    EXPECT_FALSE(name_taken(flow + "/settings/wqx-update.AppImage"));
    EXPECT_EQ(read_text_file(flow + "/appimage-relaunched.txt").substr(0, 11), "relaunched\n");
    EXPECT_EQ(read_text_file(flow + "/folder-relaunched.txt"), "relaunched\nold gone\n");

    EXPECT_EQ(run.left.at("WQX_SELFTEST_CURL_REPLY"), "offline");
    EXPECT_EQ(run.left.at("APPIMAGE"), std::nullopt);
    EXPECT_EQ(run.left.at("WQX_LAUNCHER_FAKE_GAME"), std::nullopt);
    EXPECT_EQ(run.left.at("WQX_SELFTEST_CURL_DOWNLOAD"), std::nullopt);
    EXPECT_TRUE(contains(run.said, "launcher: update: the download was cancelled\n")) << run.said;
}

}  // namespace
}  // namespace ferrolin
