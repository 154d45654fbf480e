#pragma once

#include "selftest/harness.h"

namespace ferrolin::test {

// The run's counters from zero while it lives, put back afterwards.
class CountersFromZero {
public:
    CountersFromZero() : saved_(self_test_counters()) { self_test_counters() = {}; }
    ~CountersFromZero() { self_test_counters() = saved_; }
    CountersFromZero(const CountersFromZero&) = delete;
    CountersFromZero& operator=(const CountersFromZero&) = delete;

private:
    SelfTestCounters saved_;
};

}  // namespace ferrolin::test
