// Runs the real wqx-launcher executable, with neither self-test role's
// variable, and keeps what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_util.h"

namespace ferrolin::test {

struct LauncherRun {
    int status = -1;
    std::string out, err;
};

// env holds env(1)'s own words: its options first, then NAME=VALUE settings.
inline LauncherRun run_launcher(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    TempDir dir;
    std::string cmd = "env -u WQX_SELFTEST_CURL_REPLY -u WQX_LAUNCHER_FAKE_GAME";
    for (const std::string& e : env) cmd += " '" + e + "'";
    cmd += std::string(" '") + WQX_LAUNCHER_EXE + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " >'" + (dir / "out") + "' 2>'" + (dir / "err") + "' </dev/null";
    LauncherRun r;
    int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_text(dir / "out");
    r.err = read_text(dir / "err");
    return r;
}

}  // namespace ferrolin::test
