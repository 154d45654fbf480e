// The sync child run under the preloaded trace library, and its trace read
// back: what the sync-order and the kill tests share.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "selftest/child_run.h"
#include "test_util.h"

namespace ferrolin::test {

// One traced call: "rename", "link", "fsync", "fdatasync", "syncfs",
// "unlink", "rmdir" or "remove", its path, and the new name, the size or "".
struct Call {
    std::string op, path, detail;
};

inline std::vector<Call> read_trace(const std::string& log) {
    std::vector<Call> calls;
    std::istringstream in(read_text(log));
    for (std::string line; std::getline(in, line);) {
        Call call;
        std::istringstream fields(line);
        std::getline(fields, call.op, '\t');
        std::getline(fields, call.path, '\t');
        std::getline(fields, call.detail);
        calls.push_back(call);
    }
    return calls;
}

// The sync child with the library preloaded and env added (the trace's log,
// a kill point). ld.so takes the last LD_PRELOAD it finds, which is ours, so
// a library preloaded into the tests stays loaded too.
inline ChildRun run_sync_child(const std::vector<std::string>& args, std::vector<std::string> env) {
    std::string preload = WQX_SYNC_TRACE_LIB;
    if (const char* outer = getenv("LD_PRELOAD"); outer && *outer) preload += std::string(":") + outer;
    env.push_back("LD_PRELOAD=" + preload);
    ChildCommand command{args, env};
    command.argv0 = "sync_child";
    command.exe = WQX_SYNC_CHILD;
    return run_child(command);
}

}  // namespace ferrolin::test
