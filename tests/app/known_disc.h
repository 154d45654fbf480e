// The real dump's digest is a build constant no test can produce, so the
// tests put a disc of their own in the table.
#pragma once

#include <string>
#include <vector>

#include "app/disc.h"
#include "test_util.h"

namespace ferrolin::test {

class KnownDiscForTest {
public:
    explicit KnownDiscForTest(const std::string& data)
        : saved_(replace_known_discs({{"the USA disc (TKRV-40917)", "TKRV-40917", sha1_of(data), "wqx_us.cue",
                                       "NTSC-U", data.size()}})) {}
    explicit KnownDiscForTest(std::vector<KnownDisc> table) : saved_(replace_known_discs(std::move(table))) {}
    // As the launcher is built when its builder gives no digest.
    static std::vector<KnownDisc> no_record() {
        return {{"the USA disc (TKRV-40917)", "TKRV-40917", std::string(40, '0'), "wqx_us.cue", "NTSC-U", 0}};
    }
    ~KnownDiscForTest() { replace_known_discs(saved_); }
    KnownDiscForTest(const KnownDiscForTest&) = delete;
    KnownDiscForTest& operator=(const KnownDiscForTest&) = delete;

private:
    std::vector<KnownDisc> saved_;
};

}  // namespace ferrolin::test
