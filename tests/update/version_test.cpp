// Release versions: the strict grammar, their order, their text and the
// package names built from them.
#include <gtest/gtest.h>

#include <string>

#include "update/version.h"

namespace ferrolin {
namespace {

struct Accepted {
    const char* text;
    int32_t major, minor, patch;
};

TEST(VersionTest, AcceptsThreeRunsOfDigitsWithAnOptionalLowerCaseV) {
    // Nine digits is the longest run accepted here, and 999999999 fits in int32_t. Leading zeros
    // are dropped from the value, so "v01.002.0003" gives 1, 2, 3.
    const Accepted cases[] = {
        {"0.4.1", 0, 4, 1},
        {"v10.20.30", 10, 20, 30},
        {"0.2.0", 0, 2, 0},
        {"v01.002.0003", 1, 2, 3},
        {"123456789.0.0", 123456789, 0, 0},
        {"1.2.999999999", 1, 2, 999999999},
        {"000000000.000000001.0", 0, 1, 0},
    };
    for (const Accepted& c : cases) {
        // No case expects a 7, so a part that the parser failed to set would show.
        Version v{7, 7, 7};
        ASSERT_TRUE(parse_version(c.text, v)) << c.text;
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
    }
}

TEST(VersionTest, RefusesEverythingElseAndLeavesTheVersionAlone) {
    // The ten-digit 1234567890 would fit in int32_t but is still refused. The case with a NUL
    // passes its length, 6, because construction from a plain literal would stop at the NUL and
    // yield the valid "1.2.3".
    const std::string cases[] = {
        "", "v", "V0.4.1", " 0.4.1", "0.4.1 ", "0.4.", "0.4.x", "1..3", ".1.2.3", "vv1.2.3", "v0.4.1.2",
        "dev-v0.4.1", "0.4.1-3-gabc1234", "0.4.1-dirty", "unknown", "1234567890.0.0", "1.1234567890.0",
        "1.2.1234567890", "+1.2.3", "-1.2.3", "1.2", "nightly", "v1.2", "1.2.3\n", std::string("1.2.3\0", 6),
        "\xef\xbc\x91.2.3",  // a full-width digit one
    };
    for (const std::string& text : cases) {
        // Text such as "0.4.x" fails only after two good numbers, so these values reveal a parser
        // that stores parts before it has accepted the whole.
        Version v{7, 8, 9};
        EXPECT_FALSE(parse_version(text, v)) << "'" << text << "'";
        EXPECT_EQ(v.major, 7) << text;
        EXPECT_EQ(v.minor, 8) << text;
        EXPECT_EQ(v.patch, 9) << text;
    }
}

TEST(VersionTest, ANewVersionIsZero) {
    // Declared without braces on purpose: the zeros must come from the type's own defaults.
    Version v;
    EXPECT_EQ(version_text(v), "0.0.0");
}

TEST(VersionTest, ComparesNumberByNumber) {
    struct Case {
        Version a, b;
        int32_t sign;
    };
    const Case cases[] = {
        {{0, 10, 0}, {0, 9, 9}, 1},  // numbers, not texts
        {{1, 0, 0}, {0, 10, 0}, 1},
        {{1, 2, 3}, {1, 2, 3}, 0},
        {{1, 2, 3}, {1, 2, 4}, -1},
        {{2, 0, 0}, {1, 9, 9}, 1},
        {{0, 0, 9}, {0, 1, 0}, -1},
        {{999999999, 0, 0}, {-5, 0, 0}, 1},  // signed, so no wrap
        {{-1, 0, 0}, {0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        // The result must be exactly -1, 0 or 1, not a difference: 999999999 against -5 gives 1,
        // not 1000000004.
        EXPECT_EQ(c.a.compare(c.b), c.sign) << version_text(c.a) << " vs " << version_text(c.b);
        EXPECT_EQ(c.b.compare(c.a), -c.sign) << version_text(c.b) << " vs " << version_text(c.a);
    }
}

TEST(VersionTest, TextDropsLeadingZerosAndKeepsASign) {
    Version v;
    ASSERT_TRUE(parse_version("v01.002.0003", v));
    EXPECT_EQ(version_text(v), "1.2.3");
    // Built directly, since parse_version refuses a leading minus sign.
    EXPECT_EQ(version_text(Version{-4, 0, 12}), "-4.0.12");
    EXPECT_EQ(version_text(Version{999999999, 10, 0}), "999999999.10.0");
}

TEST(VersionTest, PackageNames) {
    EXPECT_EQ(release_package_name("wqx", "0.5.0", false), "wqx-0.5.0-x86_64.AppImage");
    EXPECT_EQ(release_package_name("wqx", "0.5.0", true), "wqx-0.5.0-windows-x86_64.zip");
    EXPECT_EQ(release_package_name("abc", "1.2.3", false), "abc-1.2.3-x86_64.AppImage");
    // Takes only the version; the name starts with "wqx" and has the same form as the false case
    // above.
    EXPECT_EQ(appimage_package_name("0.6.0"), "wqx-0.6.0-x86_64.AppImage");
}

}  // namespace
}  // namespace ferrolin
