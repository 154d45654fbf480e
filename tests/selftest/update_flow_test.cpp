// The whole self-update walked on a real offscreen window: every check holds
// against this build, the installs are updated, both new launchers ran, and
// the environment is as the driver left it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/stderr_capture.h"
#include "app/window.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

TEST(UpdateFlowWalkthrough, EveryCheckHoldsAndBothInstallsAreUpdated) {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    ASSERT_TRUE(create_window(window, renderer, error)) << error;
    TempDir work;
    test::CountersFromZero run;
    test::SdlEnv curl("WQX_LAUNCHER_FAKE_CURL", launcher_exe_path());
    test::SdlEnv reply("WQX_SELFTEST_CURL_REPLY", "offline");
    test::SdlEnv image("APPIMAGE", std::nullopt);
    test::StderrCapture err;
    test_update_flow(window, work.path());
    const std::string said = err.finish();
    const std::optional<std::string> left_reply = test::sdl_variable("WQX_SELFTEST_CURL_REPLY");
    const std::optional<std::string> left_image = test::sdl_variable("APPIMAGE");
    const std::optional<std::string> left_game = test::sdl_variable("WQX_LAUNCHER_FAKE_GAME");
    const std::optional<std::string> left_download = test::sdl_variable("WQX_SELFTEST_CURL_DOWNLOAD");
    destroy_window(window, renderer);

    // 19 named checks, ten files written and six key pushes.
    EXPECT_EQ(self_test_counters().checks, 35);
    EXPECT_EQ(self_test_counters().failures, 0) << said;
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

    EXPECT_EQ(left_reply, "offline");
    EXPECT_EQ(left_image, std::nullopt);
    EXPECT_EQ(left_game, std::nullopt);
    EXPECT_EQ(left_download, std::nullopt);
    EXPECT_NE(said.find("launcher: update: the download was cancelled\n"), std::string::npos) << said;
}

}  // namespace
}  // namespace ferrolin
