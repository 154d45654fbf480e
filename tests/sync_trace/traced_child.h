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

// The library preloaded, before one preloaded into the tests. ld.so takes the
// last LD_PRELOAD it finds, which is this, so that one stays loaded too.
inline std::string sync_trace_preload() {
    std::string preload = WQX_SYNC_TRACE_LIB;
    if (const char* outer = getenv("LD_PRELOAD"); outer && *outer) preload += std::string(":") + outer;
    return "LD_PRELOAD=" + preload;
}

// The sync child with the library preloaded and env added (the trace's log,
// a kill point).
inline ChildRun run_sync_child(const std::vector<std::string>& args, std::vector<std::string> env) {
    env.push_back(sync_trace_preload());
    ChildCommand command{args, env};
    command.argv0 = "sync_child";
    command.exe = WQX_SYNC_CHILD;
    return run_child(command);
}

}  // namespace ferrolin::test
