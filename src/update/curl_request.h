#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "update/curl_run.h"
#include "update/download_lock.h"

namespace ferrolin {

// One curl run on a "curl" thread of its own. Every method belongs to the
// thread that owns the request; poll never blocks, stop waits for the run.
class CurlRequest {
public:
    SDL_Thread* thread = nullptr;   // the current run's thread, null when none is left to wait for
    int32_t state = 0;              // 0 idle, 1 running, 2 finished
    std::vector<std::string> args;  // fixed while a run goes
    CurlLimits limits;              // fixed while a run goes, as args are
    std::atomic<bool> done{false};  // set by the thread once result holds the outcome
    // The request's cancel flag; cancel() is the method that sets it.
    std::atomic<bool> cancel_flag{false};
    std::mutex mutex;               // guards process, and nothing else
    SDL_Process* process = nullptr;
    CurlResult result;

    CurlRequest() = default;
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // Stops an earlier run, then runs curl with args on a new thread.
    void start(const std::vector<std::string>& arguments, const CurlLimits& bounds = {});
    // Within curl_get_limits.
    void start_get(const std::string& url, const std::vector<std::string>& headers);
    int32_t poll();
    // Asks the run to end and kills its child; does not wait.
    void cancel();
    // Cancels and waits for the thread.
    void stop();
    // A run that has to wait before curl can start: running, with no thread
    // yet, until start or finish.
    void hold();
    // Ends a held run with outcome.
    void finish(CurlResult outcome);
};

// The body of the "curl" thread; request is the CurlRequest.
int SDLCALL curl_thread(void* request);

// The most a download of no known size may have: a server that never ends
// must not fill the disk.
inline constexpr int64_t kDownloadCap = 1073741824;

// A curl run that writes to a file. A file left at path after the poll that
// saw a successful run is a complete download. The file is locked from the
// start on, so that two launchers never write or remove each other's: the
// lock is kept with a complete download, for its install, until discard or
// let_go. A lock another holds is tried again, DownloadLock::kWaitMs apart,
// by the polls: the window goes on drawing meanwhile.
class CurlDownload {
public:
    CurlRequest request;
    std::string path;
    int64_t expected_size = 0;   // 0: no size given, no check
    int64_t cap = kDownloadCap;  // the bound while expected_size is 0
    DownloadLock lock;
    // Called after each refusal of the lock that another try follows, with
    // the number of refusals so far.
    std::function<void(int refused)> lock_refused;

    CurlDownload() = default;
    ~CurlDownload();
    CurlDownload(const CurlDownload&) = delete;
    CurlDownload& operator=(const CurlDownload&) = delete;

    // A negative size counts as none. A file that grows past size, or past
    // most_without_size when there is none, stops the run: a failure, never
    // a cancel. A file that cannot be had, or that another launcher holds
    // through every try, fails the download before curl runs, and is left as
    // it is.
    void start(const std::string& url, const std::string& output_path, int64_t size,
               int64_t most_without_size = kDownloadCap);
    // Tries the lock again when it is due; never waits. The poll that sees the
    // run end checks the file once and removes it unless the run succeeded
    // with the right size (or, without a size, with any bytes at all).
    int32_t poll();
    // Removes the file while this download holds it, and lets it go.
    void discard();
    // Keeps the file, and lets it go.
    void let_go() { lock.release(); }
    // The file's size now, 0 when there is none or it is not yet ours.
    int64_t bytes_done() const;
    // bytes_done over expected_size, within 0 and 1; 0 without a size.
    float progress() const;

private:
    bool file_is_wanted() const;
    // One try at the lock; starts curl once it is taken.
    void try_lock();

    std::string url;
    bool awaiting_lock = false;
    int lock_refusals = 0;
    Uint64 next_lock_try = 0;  // SDL_GetTicks
};

}  // namespace ferrolin
