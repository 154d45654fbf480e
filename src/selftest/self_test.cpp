#include "selftest/self_test.h"

#include <cstdio>

namespace ferrolin {

// Until the self-test mode is part of the build, its roles refuse clearly.

int fake_curl_main(const std::string&, int, char**) {
    std::fprintf(stderr, "launcher: the fake curl role is not available in this build\n");
    return 2;
}

int fake_game_main(const std::string&, int, char**) {
    std::fprintf(stderr, "launcher: the fake game role is not available in this build\n");
    return 1;
}

bool run_self_test(const std::string&) {
    std::fprintf(stderr, "self-test: not available in this build\n");
    return false;
}

}  // namespace ferrolin
