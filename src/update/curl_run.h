#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ferrolin {

// The outcome of one curl run.
struct CurlResult {
    int32_t kind = 2;         // 0 ok, 1 the program cannot be run, 2 failed, 3 cancelled
    int32_t http_status = 0;  // from the status line; 0 when none was read
    std::string body;         // standard output before the status line, kept for kind 0 only
    std::string message;      // empty for kind 0, else what went wrong
    bool over_limit = false;  // a bound of the run's CurlLimits failed it (kind 2)
};

// Bounds a run enforces while curl runs: a server that announces no size
// passes curl's own --max-filesize.
struct CurlLimits {
    int64_t max_output = -1;  // standard output's bytes before the status line; -1: no bound
    std::string file;         // a file curl writes, watched while it runs; empty: none
    int64_t max_file = -1;    // the most that file may have; -1: no bound
};

// The most a GET may answer.
inline constexpr int64_t kCurlGetMaxBytes = 8388608;

// Appended to every command line after "-w"; "\\n" is curl's own escape for a
// line feed, so curl ends its output with the status line.
inline constexpr const char kCurlWriteOut[] = "\\n@ferrolin-http-code %{http_code}\\n";
// What finds the status line in standard output.
inline constexpr const char kCurlStatusMarker[] = "\n@ferrolin-http-code ";

// "WQX_LAUNCHER_FAKE_CURL" when set and not empty, else "curl"; read anew
// from SDL's environment at every call.
std::string curl_program();
// "wqx-launcher/" and the launcher's version.
std::string user_agent();

// A GET's arguments, without the program and the write-out.
std::vector<std::string> curl_get_arguments(const std::string& url, const std::vector<std::string>& headers);
// A download's arguments; "--max-filesize" only when expected_size > 0.
std::vector<std::string> curl_download_arguments(const std::string& url, const std::string& path,
                                                 int64_t expected_size);

// Turns what a finished run printed into its result: the status line, the
// first "curl: (" line of standard error, the exit status (which only tells
// a program that could not be run), in that order of trust. program is named
// in the messages as it was run.
CurlResult judge_curl_output(const std::string& out, const std::string& err, int exit_status, bool cancelled,
                             const std::string& program);

// Runs curl_program with args, "-w" and the write-out, and waits for it.
// A canceller sets *cancel and, holding *mutex, kills the process in *slot;
// run_curl sets and clears the slot under the same mutex and never holds it
// while reading. All three may be null: such a run cannot be cancelled.
// A run that passes one of limits kills curl and fails with over_limit, even
// when it was cancelled as well.
CurlResult run_curl(const std::vector<std::string>& args, std::mutex* mutex = nullptr, SDL_Process** slot = nullptr,
                    std::atomic<bool>* cancel = nullptr, const CurlLimits& limits = {});

// The limits of a GET: kCurlGetMaxBytes of output.
CurlLimits curl_get_limits();

// One GET on the calling thread, within curl_get_limits.
CurlResult curl_get(const std::string& url, const std::vector<std::string>& headers);

}  // namespace ferrolin
