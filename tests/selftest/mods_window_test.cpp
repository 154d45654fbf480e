// The Mods walkthrough on a real offscreen window: every check holds against
// this build, and the only choice it leaves saved is the mod's key.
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

TEST(ModsWalkthrough, EveryCheckHoldsAndOnlyTheModsKeyIsSaved) {
    TempDir work;
    const test::WalkthroughRun run =
        test::run_walkthrough([&work](SDL_Window* window) { test_mods_screen(window, work.path()); });

    // The game file and seven manifests beside it, two data mods, the list,
    // two key pushes, the saved key, the status bar and seven pictures.
    EXPECT_EQ(run.counters.checks, 22);
    EXPECT_EQ(run.counters.failures, 0) << run.said;
    for (const char* name : {"10-Mods-fast_forward.png", "11-Mods-binding-conflict.png", "12-Mods-every-type.png",
                             "13-Mods-broken.png", "14-Mods-presets.png", "15-Mods-presets-typed.png",
                             "16-Mods-data.png"})
        EXPECT_EQ(read_text_file(path_join(work / "screens", name)).substr(0, 4), "\x89PNG") << name;

    const std::string text = read_text_file(work / "modsui/settings.json");
    const Json saved = json_parse(text);
    const Json* mods = saved.find("mods");
    ASSERT_NE(mods, nullptr) << text;
    EXPECT_EQ(*mods, json_parse(R"({"fast_forward": {"toggle": "X"}})")) << text;
    // The data mods' bytes, digests taken apart from this code.
    const std::string first = read_text_file(work / "modsui/mods/hd_pack/mod.json");
    const std::string second = read_text_file(work / "modsui/mods/hd_pack_2/mod.json");
    EXPECT_EQ(first.size(), 177u);
    EXPECT_EQ(test::sha1_of(first), "c05128c16bf47bcdb6e898e75a76223e34ae24a4");
    EXPECT_EQ(second.size(), 87u);
    EXPECT_EQ(test::sha1_of(second), "597b3eb8314663929d9590a209eb9a54f6fdc9d0");
}

}  // namespace
}  // namespace ferrolin
