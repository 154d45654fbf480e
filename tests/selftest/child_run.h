// Runs the launcher's executable as a real child process in one of its fake
// roles, with the role's variables, and hands back its status and output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_util.h"

extern char** environ;

namespace ferrolin::test {

struct ChildRun {
    int exit_code = -1;  // -1 when a signal ended it
    int signal = 0;
    bool core_dumped = false;
    std::string out, err;
    double ms = 0;  // from the start to the reaping; a busy machine only adds to it
};

struct ChildCommand {
    ChildCommand(std::vector<std::string> a, std::vector<std::string> e) : args(std::move(a)), env(std::move(e)) {}
    std::vector<std::string> args;  // after the program name
    std::vector<std::string> env;   // NAME=VALUE, added to a clean copy of ours
    std::string argv0 = WQX_LAUNCHER_EXE;
    std::string exe = WQX_LAUNCHER_EXE;  // the file run, such as a copy in a folder of the test's
    std::string cwd;                     // empty: ours
    bool merge = false;                  // standard error into standard output, as the launcher runs the game
};

inline bool is_role_variable(const char* entry) {
    for (const char* name : {"WQX_SELFTEST_CURL_REPLY=", "WQX_LAUNCHER_FAKE_GAME=", "WQX_SELFTEST_CURL_ARGS=",
                             "WQX_SELFTEST_CURL_DOWNLOAD=", "WQX_SELFTEST_CURL_PAUSES=", "WQX_SELFTEST_CURL_GATE=",
                             "WQX_LAUNCHER_FAKE_GAME_PAUSES="})
        if (std::strncmp(entry, name, std::strlen(name)) == 0) return true;
    return false;
}

// One started child of the launcher's executable; everything the child needs
// is made before the fork, so the child only calls what is safe there.
class Child {
public:
    explicit Child(const ChildCommand& command) : command_(command) {
        argv_store_.push_back(command.argv0);
        for (const std::string& a : command.args) argv_store_.push_back(a);
        for (std::string& a : argv_store_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        for (char** e = environ; *e; ++e)
            if (!is_role_variable(*e)) env_store_.push_back(*e);
        for (const std::string& e : command.env) env_store_.push_back(e);
        for (std::string& e : env_store_) env_.push_back(e.data());
        env_.push_back(nullptr);
        out_path_ = dir_ / "out";
        err_path_ = dir_ / "err";
    }

    // trace: the child asks to be traced and raises its core limit as far as
    // it may, so that only the program itself can bring it back to zero.
    bool start(bool trace = false) {
        const int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (out < 0 || err < 0 || in < 0) return false;
        started_ = std::chrono::steady_clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            if (!command_.cwd.empty() && chdir(command_.cwd.c_str()) != 0) _exit(120);
            if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(command_.merge ? out : err, 2) < 0) _exit(121);
            if (trace) {
                struct rlimit core;
                if (getrlimit(RLIMIT_CORE, &core) != 0) _exit(122);
                core.rlim_cur = core.rlim_max;
                if (setrlimit(RLIMIT_CORE, &core) != 0 || ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(123);
            }
            execve(command_.exe.c_str(), argv_.data(), env_.data());
            _exit(124);
        }
        close(out);
        close(err);
        close(in);
        return pid_ > 0;
    }

    ChildRun finish() {
        waitpid(pid_, &raw_, 0);
        return result();
    }

    // With the child traced: stops it at its SIGABRT, hands the core limit it
    // then has to seen, and lets the signal do its work.
    ChildRun finish_traced(std::string& core_limit) {
        int raw = 0;
        while (waitpid(pid_, &raw, 0) == pid_ && WIFSTOPPED(raw)) {
            const int sig = WSTOPSIG(raw);
            if (sig == SIGABRT) core_limit = limit_line(pid_, "Max core file size");
            ptrace(PTRACE_CONT, pid_, nullptr, sig == SIGTRAP ? 0 : sig);
        }
        raw_ = raw;
        return result();
    }

private:
    static std::string limit_line(pid_t pid, const std::string& name) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
        for (std::string line; std::getline(in, line);)
            if (line.rfind(name, 0) == 0) {
                std::istringstream words(line.substr(name.size()));
                std::string soft;
                words >> soft;
                return soft;
            }
        return "unread";
    }

    ChildRun result() {
        ChildRun r;
        r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count();
        if (WIFEXITED(raw_)) r.exit_code = WEXITSTATUS(raw_);
        if (WIFSIGNALED(raw_)) {
            r.signal = WTERMSIG(raw_);
            r.core_dumped = WCOREDUMP(raw_);
        }
        r.out = read_text(out_path_);
        r.err = read_text(err_path_);
        return r;
    }

    ChildCommand command_;
    TempDir dir_;
    std::vector<std::string> argv_store_, env_store_;
    std::vector<char*> argv_, env_;
    std::string out_path_, err_path_;
    std::chrono::steady_clock::time_point started_;
    pid_t pid_ = -1;
    int raw_ = 0;
};

inline ChildRun run_child(const ChildCommand& command) {
    Child child(command);
    if (!child.start()) return {};
    return child.finish();
}

}  // namespace ferrolin::test
