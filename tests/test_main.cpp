// Every test starts from a launcher built without the disc's record, however
// this one was built: a test that needs a record puts its own in place.
#include <gtest/gtest.h>

#include "app/known_disc.h"

namespace {

class NoDiscRecord : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        ferrolin::replace_known_discs(ferrolin::test::KnownDiscForTest::no_record());
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new NoDiscRecord);
    return RUN_ALL_TESTS();
}
