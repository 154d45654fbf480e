/*
 * Runs curl on a thread of its own while the owner polls for the end, and builds on that a
 * download to a locked file. In both, state 1 means under way and 2 means ended with a result. The
 * mutex guards the running process against cancel, and the done flag hands the result from the
 * thread to the owner. A download first waits for its file's lock, then runs curl, then checks the
 * file's size; it moves on only when polled.
 */
#include "update/curl_request.h"

#include "data/paths.h"

namespace ferrolin {

// The thread writes into this object, so it is joined before the members go.
CurlRequest::~CurlRequest() { stop(); }

int SDLCALL curl_thread(void* data) {
    CurlRequest* request = static_cast<CurlRequest*>(data);
    CurlResult outcome =
        run_curl(request->args, &request->mutex, &request->process, &request->cancel_flag, request->limits);
    request->result = std::move(outcome);
    // The owner reads result only after it sees done.
    request->done.store(true);
    return 0;
}

void CurlRequest::start(const std::vector<std::string>& arguments, const CurlLimits& bounds) {
    // The thread reads args and limits without a lock, so an earlier run is joined before they are
    // replaced.
    stop();
    args = arguments;
    limits = bounds;
    // stop() has just raised this flag; left up, it would cancel the new run.
    cancel_flag.exchange(false);
    done.exchange(false);
    result = CurlResult();
    state = 1;
    thread = SDL_CreateThread(curl_thread, "curl", this);
    if (!thread) {
        result.message = std::string("cannot start a thread: ") + SDL_GetError();
        state = 2;
    }
}

void CurlRequest::start_get(const std::string& url, const std::vector<std::string>& headers) {
    start(curl_get_arguments(url, headers), curl_get_limits());
}

int32_t CurlRequest::poll() {
    if (state != 1) return state;
    if (!done.load()) return 1;
    if (thread) {
        SDL_WaitThread(thread, nullptr);
        thread = nullptr;
    }
    state = 2;
    return 2;
}

// Does not wait for the end: the state stays 1 until poll() or stop() has joined the thread. With
// no curl running, just the flag is set.
void CurlRequest::cancel() {
    std::lock_guard<std::mutex> lock(mutex);
    cancel_flag.exchange(true);
    // Forced: curl is killed at once, and its run ends with "cancelled".
    if (process) SDL_KillProcess(process, true);
}

void CurlRequest::stop() {
    cancel();
    if (thread) {
        SDL_WaitThread(thread, nullptr);
        thread = nullptr;
    }
    if (state == 1) state = 2;
}

// State 1 without a thread: the request counts as under way while a download waits for its lock,
// and a cancel() meanwhile leaves its flag for CurlDownload::poll to find.
void CurlRequest::hold() {
    stop();
    args.clear();
    cancel_flag.exchange(false);
    done.exchange(false);
    result = CurlResult();
    state = 1;
}

// Ends a hold that led to no run; with no thread there, the result can be written directly.
void CurlRequest::finish(CurlResult outcome) {
    result = std::move(outcome);
    state = 2;
}

CurlDownload::~CurlDownload() {
    // In state 1 no poll has judged the file yet. stop() joins the thread first, so the size is
    // final: a file that was completed stays, a partial one goes.
    if (request.state == 1) {
        request.stop();
        if (!file_is_wanted()) discard();
    }
}

void CurlDownload::start(const std::string& address, const std::string& output_path, int64_t size,
                         int64_t most_without_size) {
    // Ends an earlier run before the path and sizes it is judged by change.
    request.hold();
    url = address;
    path = output_path;
    expected_size = size < 0 ? 0 : size;
    cap = most_without_size;
    lock_refusals = 0;
    try_lock();
}

void CurlDownload::try_lock() {
    awaiting_lock = false;
    // Emptied once locked: a leftover must not pass for this download.
    std::string error;
    switch (lock.try_take_to_write(path, error)) {
    case DownloadLock::Try::taken: {
        CurlLimits limits;
        limits.file = path;
        // With a known size the file may not grow past it; the cap serves when the size is
        // unknown.
        limits.max_file = expected_size > 0 ? expected_size : cap;
        request.start(curl_download_arguments(url, path, expected_size), limits);
        return;
    }
    case DownloadLock::Try::refused:
        // Held for an instant by a start's clean-up, or for good by another
        // launcher's download: only a few tries tell.
        if (++lock_refusals < DownloadLock::kTries) {
            if (lock_refused) lock_refused(lock_refusals);
            awaiting_lock = true;
            // The wait is a time that poll() compares, so the caller's thread is not put to sleep.
            next_lock_try = SDL_GetTicks() + DownloadLock::kWaitMs;
            return;
        }
        error = DownloadLock::busy(path);
        break;
    case DownloadLock::Try::failed: break;
    }
    CurlResult failed;
    failed.message = error;
    request.finish(failed);
}

int32_t CurlDownload::poll() {
    if (request.state != 1) return request.state;
    if (awaiting_lock) {
        // No thread runs yet to notice the flag, so the wait is ended here.
        if (request.cancel_flag.load()) {
            awaiting_lock = false;
            CurlResult cancelled;
            cancelled.kind = 3;
            cancelled.message = "cancelled";
            request.finish(cancelled);
        } else if (SDL_GetTicks() >= next_lock_try) {
            try_lock();
        }
        return request.state;
    }
    if (request.poll() == 1) return 1;
    CurlResult& result = request.result;
    // A run stopped for its size goes on to the checks below, which name the sizes instead of
    // curl's own failure.
    if (result.kind != 0 && !result.over_limit) {
        discard();
        return 2;
    }
    // Curl is gone, so the file holds what it had when the run stopped.
    if (file_is_wanted()) return 2;
    // Measured before discard() removes the file. With 1000 bytes expected and 990 there, the
    // message reads "the download has 990 bytes, not 1000".
    const int64_t got = bytes_done();
    result.kind = 2;
    if (expected_size > 0)
        result.message = "the download has " + std::to_string(got) + " bytes, not " + std::to_string(expected_size);
    else if (got == 0)
        result.message = "the download is empty";
    else
        result.message = "the download passed " + std::to_string(cap) + " bytes, the most a release package may have";
    discard();
    return 2;
}

void CurlDownload::discard() {
    // Without the lock the file may be another launcher's, so it stays. It is removed before the
    // release, while no other launcher can have locked it for a download of its own.
    if (lock.held()) SDL_RemovePath(path.c_str());
    lock.release();
}

int64_t CurlDownload::bytes_done() const {
    // While the lock is awaited, a file at the path is not this download's and counts as 0 bytes,
    // as does one whose size cannot be read.
    const int64_t size = path.empty() || awaiting_lock ? 0 : file_size(path);
    return size < 0 ? 0 : size;
}

// Gives 0.25 for 250 of 1000 bytes, and stays at 0 when the size is unknown.
float CurlDownload::progress() const {
    if (expected_size <= 0) return 0.0f;
    double share = static_cast<double>(bytes_done()) / static_cast<double>(expected_size);
    if (share < 0.0) share = 0.0;
    if (share > 1.0) share = 1.0;
    return static_cast<float>(share);
}

bool CurlDownload::file_is_wanted() const {
    if (request.result.kind != 0) return false;
    // A known size must match exactly; with an unknown one, a file that is not empty will do.
    return expected_size <= 0 ? bytes_done() > 0 : bytes_done() == expected_size;
}

}  // namespace ferrolin
