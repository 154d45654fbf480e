#include "selftest/update_child.h"

#include <cstdio>

namespace ferrolin {

int update_test_child_main(int, char**) {
    std::fputs("self-test: update: unknown child arguments\n", stderr);
    return 64;
}

}  // namespace ferrolin
