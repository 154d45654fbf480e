// Standard error taken into a pipe, for the tests that read the log lines.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace ferrolin::test {

// Standard error sent into a pipe while it lives (what is said here fits in
// the pipe's buffer).
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(2);
        if (pipe(fds_) != 0) return;
        fcntl(fds_[0], F_SETFL, fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
        dup2(fds_[1], 2);
        close(fds_[1]);
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;
    std::string finish() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
            char buffer[4096];
            for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) text_.append(buffer, size_t(n));
            close(fds_[0]);
        }
        return text_;
    }

private:
    int saved_ = -1;
    int fds_[2] = {-1, -1};
    std::string text_;
};

}  // namespace ferrolin::test
