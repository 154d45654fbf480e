#include "update/curl_run.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "data/child_process.h"
#include "data/paths.h"

namespace ferrolin {

namespace {

// How often a run looks whether it was cancelled and its child has ended: a
// grandchild that inherited a pipe must not keep a cancelled run reading.
constexpr int kCancelCheckMs = 100;
// How often a watched file is measured: what curl writes in this time is how
// far it may pass its bound.
constexpr int kFileCheckMs = 10;
// Room for the status line after a body at its bound; output past that is
// too much, whatever it ends with.
constexpr size_t kStatusLineRoom = 64;

std::unique_lock<std::mutex> lock_if(std::mutex* mutex) {
    return mutex ? std::unique_lock<std::mutex>(*mutex) : std::unique_lock<std::mutex>();
}

// The first "curl: (" line of standard error from its "(" on, else empty.
std::string curl_error_line(const std::string& err) {
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        size_t last = end;
        while (last > start && (err[last - 1] == ' ' || err[last - 1] == '\r')) --last;
        if (last - start >= 7 && err.compare(start, 7, "curl: (") == 0) return err.substr(start + 6, last - start - 6);
        start = end + 1;
    }
    return "";
}

// strtol's reading, kept inside 32 bits: a wrapped number could pass for a
// success.
int32_t status_number(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Appends what is there now, until into holds more than most; false once the
// pipe has ended or failed.
bool read_some(int fd, std::string& into, size_t most) {
    char buffer[65536];
    while (into.size() <= most) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

// Why the run passed a limit, or empty while it has not.
std::string limit_passed(const CurlLimits& limits, const std::string& out, bool ended) {
    if (limits.max_output >= 0) {
        // Only the finished output shows where the body ends.
        size_t body = out.size();
        if (ended) {
            const size_t marker = out.rfind(kCurlStatusMarker);
            if (marker != std::string::npos) body = marker;
        } else if (body >= kStatusLineRoom) {
            body -= kStatusLineRoom;
        } else {
            body = 0;
        }
        if (static_cast<int64_t>(body) > limits.max_output)
            return "the answer is larger than " + std::to_string(limits.max_output) + " bytes";
    }
    if (!limits.file.empty() && limits.max_file >= 0 && file_size(limits.file) > limits.max_file)
        return "the file " + limits.file + " passed " + std::to_string(limits.max_file) + " bytes";
    return "";
}

// Both pipes are drained together, so a child that fills one while the other
// is open is never stalled; then the exit status is taken. A limit passed
// kills the child at once and says why in passed.
void read_child(SDL_Process* process, std::atomic<bool>* cancel, const CurlLimits& limits, std::string& out,
                std::string& err, int& status, std::string& passed) {
    SDL_IOStream* err_stream = static_cast<SDL_IOStream*>(
        SDL_GetPointerProperty(SDL_GetProcessProperties(process), SDL_PROP_PROCESS_STDERR_POINTER, nullptr));
    pollfd fds[2] = {{child_pipe_fd(SDL_GetProcessOutput(process)), POLLIN, 0}, {child_pipe_fd(err_stream), POLLIN, 0}};
    std::string* into[2] = {&out, &err};
    const size_t most[2] = {
        limits.max_output >= 0 ? static_cast<size_t>(limits.max_output) + kStatusLineRoom : SIZE_MAX, SIZE_MAX};
    const int wait_ms = limits.file.empty() ? kCancelCheckMs : kFileCheckMs;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        int ready = poll(fds, 2, wait_ms);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2 && ready > 0; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !read_some(fds[i].fd, *into[i], most[i])) fds[i].fd = -1;
        }
        passed = limit_passed(limits, out, false);
        if (!passed.empty()) {
            SDL_KillProcess(process, true);
            break;
        }
        if (ready <= 0) {
            int ignored = 0;
            if (cancel && cancel->load() && wait_child(process, false, &ignored) != ChildWait::running) break;
        }
    }
    status = 0;
    wait_child(process, true, &status);
    // The last of the output, or the last write to the file, came after the
    // last look.
    if (passed.empty()) passed = limit_passed(limits, out, true);
}

}  // namespace

std::string curl_program() {
    const char* fake = SDL_getenv("WQX_LAUNCHER_FAKE_CURL");
    return fake && *fake ? fake : "curl";
}

std::string user_agent() { return std::string("wqx-launcher/") + WQX_VERSION; }

std::vector<std::string> curl_get_arguments(const std::string& url, const std::vector<std::string>& headers) {
    std::vector<std::string> args = {"-fsSL", "--max-time", "10", "--max-filesize", std::to_string(kCurlGetMaxBytes),
                                     "-A",    user_agent()};
    for (const std::string& header : headers) {
        args.push_back("-H");
        args.push_back(header);
    }
    args.push_back(url);
    return args;
}

std::vector<std::string> curl_download_arguments(const std::string& url, const std::string& path,
                                                 int64_t expected_size) {
    std::vector<std::string> args = {"-fsSL",        "--connect-timeout", "10", "--speed-limit", "1024",
                                     "--speed-time", "30",                "-A", user_agent()};
    if (expected_size > 0) {
        args.push_back("--max-filesize");
        // A size near the top would overflow; such a limit is no limit anyway.
        const int64_t slack = 1048576;
        args.push_back(std::to_string(expected_size <= INT64_MAX - slack ? expected_size + slack : INT64_MAX));
    }
    args.push_back("-o");
    args.push_back(path);
    args.push_back(url);
    return args;
}

CurlResult judge_curl_output(const std::string& out, const std::string& err, int exit_status, bool cancelled,
                             const std::string& program) {
    CurlResult result;
    const std::string curl_error = curl_error_line(err);
    const size_t marker = out.rfind(kCurlStatusMarker);
    if (marker != std::string::npos) {
        result.http_status = status_number(out.c_str() + marker + sizeof kCurlStatusMarker - 1);
        if (cancelled) {
            result.kind = 3;
            result.message = "cancelled";
        } else if (!curl_error.empty()) {
            result.message = "curl: " + curl_error;
        } else if (result.http_status >= 200 && result.http_status <= 299) {
            result.kind = 0;
            result.body = out.substr(0, marker);
        } else {
            result.message = "the server answered HTTP " + std::to_string(result.http_status);
        }
        return result;
    }
    if (cancelled) {
        result.kind = 3;
        result.message = "cancelled";
    } else if (exit_status == 127 && curl_error.empty()) {
        result.kind = 1;
        result.message = program + " could not be run (status 127)";
    } else if (!curl_error.empty()) {
        result.message = "curl: " + curl_error;
    } else {
        std::string said = err;
        while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
        result.message = program + " gave no answer";
        if (!said.empty()) result.message += ": " + said;
    }
    return result;
}

CurlResult run_curl(const std::vector<std::string>& args, std::mutex* mutex, SDL_Process** slot,
                    std::atomic<bool>* cancel, const CurlLimits& limits) {
    CurlResult result;
    const std::string program = curl_program();
    ChildSetup setup;
    setup.args.reserve(args.size() + 3);
    setup.args.push_back(program);
    setup.args.insert(setup.args.end(), args.begin(), args.end());
    setup.args.push_back("-w");
    setup.args.push_back(kCurlWriteOut);
    setup.stdin_io = SDL_PROCESS_STDIO_NULL;
    setup.stdout_io = SDL_PROCESS_STDIO_APP;
    setup.stderr_io = SDL_PROCESS_STDIO_APP;

    SDL_Process* process = nullptr;
    {
        // The cancel test and the publishing of the handle share one hold, so
        // a canceller either stops the start or finds the child to kill.
        std::unique_lock<std::mutex> lock = lock_if(mutex);
        if (cancel && cancel->load()) {
            result.kind = 3;
            result.message = "cancelled";
            return result;
        }
        process = start_child(setup);
        if (slot) *slot = process;
    }
    if (!process) {
        result.kind = 1;
        result.message = program + " could not be run (" + SDL_GetError() + ")";
        return result;
    }

    std::string out, err, passed;
    int status = 0;
    read_child(process, cancel, limits, out, err, status, passed);
    {
        // Cleared before the process goes, so a kill never meets a freed one.
        std::unique_lock<std::mutex> lock = lock_if(mutex);
        if (slot) *slot = nullptr;
    }
    SDL_DestroyProcess(process);
    result = judge_curl_output(out, err, status, cancel && cancel->load(), program);
    if (!passed.empty()) {
        // The limit is the reason, also when a cancel came too: what curl
        // killed by us printed says nothing true.
        result.kind = 2;
        result.body.clear();
        result.message = passed;
        result.over_limit = true;
    }
    return result;
}

CurlLimits curl_get_limits() {
    CurlLimits limits;
    limits.max_output = kCurlGetMaxBytes;
    return limits;
}

CurlResult curl_get(const std::string& url, const std::vector<std::string>& headers) {
    return run_curl(curl_get_arguments(url, headers), nullptr, nullptr, nullptr, curl_get_limits());
}

}  // namespace ferrolin
