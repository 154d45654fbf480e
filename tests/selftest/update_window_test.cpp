// The update prompt walkthrough on a real offscreen window: every check holds
// against this build, and it leaves the settings, the answer file and the
// environment as the walkthroughs after it expect.
#include <gtest/gtest.h>

#include <string>

#include "data/json.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/walkthrough_run.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::TempDir;

test::WalkthroughRun walk(const std::string& work) {
    return test::run_walkthrough([&work](SDL_Window* window) { test_update_window(window, work); },
                                 {"WQX_SELFTEST_CURL_REPLY", "WQX_LAUNCHER_FAKE_CURL", "WQX_LAUNCHER_FAKE_GAME"});
}

void expect_environment_given_back(const test::WalkthroughRun& run) {
    EXPECT_EQ(run.left.at("WQX_SELFTEST_CURL_REPLY"), "offline");
    EXPECT_EQ(run.left.at("WQX_LAUNCHER_FAKE_CURL"), launcher_exe_path());
    EXPECT_EQ(run.left.at("WQX_LAUNCHER_FAKE_GAME"), std::nullopt);
}

TEST(UpdateWindowWalkthrough, EveryCheckHoldsAndTheCheckIsLeftOn) {
    TempDir work;
    const test::WalkthroughRun run = walk(work.path());
    // Four answer files, two key pushes, 23 named checks and six pictures.
    EXPECT_EQ(run.counters.checks, 35);
    EXPECT_EQ(run.counters.failures, 0) << run.said;
    for (const char* name : {"17-Play-update.png", "17b-Play-update-game-running.png", "18-System-update.png",
                             "18b-System-update-off.png", "18c-System-update-no-curl.png",
                             "18d-System-no-repo.png"})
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
    expect_environment_given_back(run);
    // The prompt was shown for 0.5.0 and, after the skip, for 0.6.0.
    EXPECT_TRUE(contains(run.said, "launcher: update prompt: Quillmoor 0.5.0 is available (you have 0.4.1)"));
    EXPECT_TRUE(contains(run.said, "launcher: update prompt: Quillmoor 0.6.0 is available (you have 0.4.1)"));
}

// Without its answer file every check of a release fails, yet the walk goes
// on to its end and puts the environment back.
TEST(UpdateWindowWalkthrough, AMissingAnswerFailsItsChecksAndTheWalkEnds) {
    TempDir work;
    test::write_text(work / "updates-files", "in the way");
    const test::WalkthroughRun run = walk(work.path());
    EXPECT_EQ(run.counters.checks, 35);
    EXPECT_GE(run.counters.failures, 10) << run.said;
    EXPECT_TRUE(contains(run.said, "self-test: FAILED: a newer release: the prompt over the Play screen: "))
        << run.said;
    EXPECT_FALSE(contains(run.said, "self-test: FAILED: no repository: no update check"));
    expect_environment_given_back(run);
}

}  // namespace
}  // namespace ferrolin
