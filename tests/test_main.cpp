// Every test starts from a launcher built without the disc's record and
// without a release repository, however this one was built: a test that
// needs either puts its own in place.
#include <gtest/gtest.h>

#include "app/known_disc.h"
#include "update/release_check.h"

namespace {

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
    return RUN_ALL_TESTS();
}
