// Runs the rest of a scope in another working folder, and goes back after it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace ferrolin::test {

class InFolder {
public:
    explicit InFolder(const std::string& path) {
        char buffer[4096];
        old_ = getcwd(buffer, sizeof buffer) ? buffer : "/";
        ok_ = chdir(path.c_str()) == 0;
    }
    ~InFolder() {
        if (chdir(old_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_;
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    bool ok() const { return ok_; }

private:
    std::string old_;
    bool ok_ = false;
};

}  // namespace ferrolin::test
