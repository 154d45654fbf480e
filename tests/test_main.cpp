// Every test starts from a launcher built without the disc's record and
// without a release repository, however this one was built: a test that
// needs either puts its own in place.
//
// With --tmpdir-length=N the tests' temporary folders go in one whose path is
// N characters long, made in TMPDIR and removed after (and the tests see
// WQX_TEST_TMPDIR_LENGTH=N): CTest runs the tests that draw paths so too, for
// none may hold only for a short TMPDIR.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/known_disc.h"
#include "update/release_check.h"

namespace {

// A folder whose path is length characters long (or a few more, where
// TMPDIR leaves less room than a folder's name), made in TMPDIR; TMPDIR itself
// where that is as long. top: the folder made, to be removed after.
bool long_tmpdir(size_t length, std::string& folder, std::string& top) {
    const char* given = std::getenv("TMPDIR");
    folder = given && *given ? given : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.size() >= length) return true;
    std::string pattern = folder + "/wqx-long-XXXXXX";
    if (!mkdtemp(pattern.data()) || chmod(pattern.c_str(), 0755) != 0) return false;
    top = folder = pattern;
    const std::string name = "a-temporary-folder-whose-name-goes-on-for-a-while-as-some-machines-give-them-";
    while (folder.size() + 1 < length) {
        folder += "/" + name.substr(0, std::min(name.size(), length - folder.size() - 1));
        if (mkdir(folder.c_str(), 0755) != 0) return false;
    }
    return true;
}

class AsBuiltByDefault : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        ferrolin::replace_known_discs(ferrolin::test::KnownDiscForTest::no_record());
        ferrolin::replace_release_repository("");
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new AsBuiltByDefault);
    std::string folder, top;
    const std::string flag = "--tmpdir-length=";
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind(flag, 0) != 0) continue;
        const char* length = argv[i] + flag.size();
        if (!long_tmpdir(std::strtoul(length, nullptr, 10), folder, top)) {
            std::fprintf(stderr, "cannot make a temporary folder %s characters long: %s\n", length, folder.c_str());
            return 1;
        }
        setenv("TMPDIR", folder.c_str(), 1);
        setenv("WQX_TEST_TMPDIR_LENGTH", length, 1);
    }
    const int status = RUN_ALL_TESTS();
    if (!top.empty()) std::system(("chmod -R u+w '" + top + "' 2>/dev/null; rm -rf '" + top + "'").c_str());
    return status;
}
