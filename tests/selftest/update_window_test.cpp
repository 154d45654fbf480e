// The update prompt walkthrough on a real offscreen window: every check holds
// against this build, and it leaves the settings, the answer file and the
// environment as the walkthroughs after it expect.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/stderr_capture.h"
#include "app/window.h"
#include "data/json.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

struct WalkResult {
    SelfTestCounters counters;
    std::string said;
    // The environment as the walk left it.
    std::optional<std::string> reply, curl, game;
};

WalkResult walk(const std::string& work) {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::string error;
    EXPECT_TRUE(create_window(window, renderer, error)) << error;
    test::CountersFromZero run;
    test::SdlEnv curl("WQX_LAUNCHER_FAKE_CURL", launcher_exe_path());
    test::SdlEnv reply("WQX_SELFTEST_CURL_REPLY", "offline");
    test::StderrCapture err;
    if (window) test_update_window(window, work);
    WalkResult result{self_test_counters(), err.finish(), test::sdl_variable("WQX_SELFTEST_CURL_REPLY"),
                      test::sdl_variable("WQX_LAUNCHER_FAKE_CURL"), test::sdl_variable("WQX_LAUNCHER_FAKE_GAME")};
    if (window) destroy_window(window, renderer);
    return result;
}

TEST(UpdateWindowWalkthrough, EveryCheckHoldsAndTheCheckIsLeftOn) {
    TempDir work;
    const WalkResult result = walk(work.path());
    // Four answer files, two key pushes and 23 named checks.
    EXPECT_EQ(result.counters.checks, 29);
    EXPECT_EQ(result.counters.failures, 0) << result.said;
    for (const char* name : {"17-Play-update.png", "18-System-update.png", "18b-System-update-off.png",
                             "18c-System-update-no-curl.png", "18d-System-no-repo.png"})
        EXPECT_EQ(read_text_file(path_join(work / "screens", name)).substr(0, 4), "\x89PNG") << name;

    const std::string text = read_text_file(work / "updates-ui/settings.json");
    const Json saved = json_parse(text);
    const Json* launcher = saved.find("launcher");
    const Json* updates = launcher ? launcher->find("updates") : nullptr;
    const Json* on = updates ? updates->find("check") : nullptr;
    ASSERT_NE(on, nullptr) << text;
    EXPECT_EQ(*on, Json(true)) << text;
    const Json* skipped = updates->find("skipped");
    EXPECT_TRUE(!skipped || *skipped == Json("")) << text;
    const Json answer = json_parse(read_text_file(work / "updates-files/release.json"));
    ASSERT_NE(answer.find("tag_name"), nullptr) << "the last answer is whole";
    EXPECT_EQ(*answer.find("tag_name"), Json("v0.6.0"));

    EXPECT_EQ(result.reply, "offline");
    EXPECT_EQ(result.curl, launcher_exe_path());
    EXPECT_EQ(result.game, std::nullopt);
    // The prompt was shown for 0.5.0 and, after the skip, for 0.6.0.
    EXPECT_NE(result.said.find("launcher: update prompt: Quillmoor 0.5.0 is available (you have 0.4.1)"),
              std::string::npos);
    EXPECT_NE(result.said.find("launcher: update prompt: Quillmoor 0.6.0 is available (you have 0.4.1)"),
              std::string::npos);
}

// Without its answer file every check of a release fails, yet the walk goes
// on to its end and puts the environment back.
TEST(UpdateWindowWalkthrough, AMissingAnswerFailsItsChecksAndTheWalkEnds) {
    TempDir work;
    test::write_text(work / "updates-files", "in the way");
    const WalkResult result = walk(work.path());
    EXPECT_EQ(result.counters.checks, 29);
    EXPECT_GE(result.counters.failures, 10) << result.said;
    EXPECT_NE(result.said.find("self-test: FAILED: a newer release: the prompt over the Play screen: "),
              std::string::npos)
        << result.said;
    EXPECT_EQ(result.said.find("self-test: FAILED: no repository: no update check"), std::string::npos);
    EXPECT_EQ(result.reply, "offline");
    EXPECT_EQ(result.curl, launcher_exe_path());
    EXPECT_EQ(result.game, std::nullopt);
}

}  // namespace
}  // namespace ferrolin
