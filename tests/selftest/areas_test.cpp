// The check areas that need no child process, each run alone on an empty
// folder: every check it owes is made, and none fails against this build.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "selftest/areas.h"
#include "selftest/counters_guard.h"
#include "selftest/harness.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::CountersFromZero;
using test::SdlEnv;
using test::TempDir;

TEST(CheckAreas, EachMakesAllItsChecksAndAllPass) {
    struct Area {
        const char* name;
        std::function<void(const std::string&)> run;
        int32_t checks;
    };
    const Area areas[] = {
        {"settings file", test_settings_file, 73},
        {"controls", test_controls, 59},
        {"mods", test_mods, 54},
        {"disc", test_disc, 13},
        {"release", [](const std::string&) { test_release(); }, 39},
    };
    SdlEnv no_disc("WQX_SELFTEST_DISC", std::nullopt);
    for (const Area& area : areas) {
        SCOPED_TRACE(area.name);
        CountersFromZero counters;
        TempDir dir;
        area.run(dir / "area");
        EXPECT_EQ(self_test_counters().checks, area.checks);
        EXPECT_EQ(self_test_counters().failures, 0);
    }
}

}  // namespace
}  // namespace ferrolin
