// The tests CTest runs with WQX_TEST_TMPDIR_LENGTH see a TMPDIR of that
// length: the guard against tests that hold only for a short one is there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "test_util.h"

namespace {

TEST(TemporaryFolderTest, IsAsLongAsAsked) {
    const char* length = std::getenv("WQX_TEST_TMPDIR_LENGTH");
    if (!length) GTEST_SKIP() << "run without WQX_TEST_TMPDIR_LENGTH";
    const char* tmpdir = std::getenv("TMPDIR");
    ASSERT_NE(tmpdir, nullptr);
    EXPECT_GE(std::string(tmpdir).size(), std::strtoul(length, nullptr, 10)) << tmpdir;
    struct stat st{};
    ASSERT_EQ(stat(tmpdir, &st), 0) << tmpdir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    ferrolin::test::TempDir made;
    EXPECT_EQ(made.path().rfind(tmpdir, 0), 0u) << made.path();
}

}  // namespace
