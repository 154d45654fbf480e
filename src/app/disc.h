// The supported disc, .cue sheets, the disc's state and the background check.
#pragma once

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace ferrolin {

struct KnownDisc {
    std::string label;
    std::string serial;
    std::string sha1;
    std::string cue;
    std::string region;
    uint64_t size = 0;
};

// The discs the launcher accepts: the one supported dump, fixed at build time.
const std::vector<KnownDisc>& known_discs();
// Tests put discs of their own in place; the returned table is restored by the caller.
std::vector<KnownDisc> replace_known_discs(std::vector<KnownDisc> discs);

// A .cue sheet is a few lines; a larger file is refused, not read whole.
constexpr uint64_t kCueSheetMost = uint64_t(1) << 20;

bool cue_bin_path(const std::string& path, std::string& bin, std::string& error);

// cue_bin_path for the pages, which ask every frame: a sheet is read again
// only when it is not the file it was (its identity, size or times changed).
class CueSheetCache {
public:
    bool bin_path(const std::string& path, std::string& bin, std::string& error);

private:
    struct Identity {
        uint64_t dev = 0, ino = 0, size = 0;
        int64_t mtime_ns = 0, ctime_ns = 0;
        bool operator==(const Identity&) const = default;
    };
    bool known_ = false;
    std::string path_;
    Identity identity_;
    bool ok_ = false;
    std::string bin_, error_;
};

// False when the launcher was built without the supported dump's digest: no
// disc can then be accepted, so none is hashed.
bool has_disc_record();
const char* known_disc_label(const std::string& sha1);
bool disc_record_matches(const std::string& sha1, uint64_t size);
const char* expected_disc_label();

// 0 not chosen, 1 not found, 2 not checked, 3 checking, 4 checked.
using DiscStatus = int32_t;
std::string disc_status_text(DiscStatus status);

class DiscCheck {
public:
    DiscCheck() = default;
    DiscCheck(const DiscCheck&) = delete;
    DiscCheck& operator=(const DiscCheck&) = delete;
    ~DiscCheck();

    void start(const std::string& disc_path);
    int32_t poll();
    void cancel_check();
    float progress() const;
    std::string sha1_text();
    std::string error_text();

    SDL_Thread* thread = nullptr;
    int32_t state = 0;  // 0 idle, 1 running, 2 ok, 3 failed, 4 cancelled
    std::string path;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<uint64_t> bytes_done{0};
    std::atomic<uint64_t> bytes_total{0};
    std::mutex mutex;
    std::string sha1;
    std::string error;
    bool ok = false;

private:
    static int SDLCALL run(void* data);
    void check();
};

}  // namespace ferrolin
