/*
 * Settles whether a chosen dump is an accepted disc. A path is first turned into the .bin it
 * stands for, through the first usable FILE line when it is a .cue sheet; a worker thread then
 * hashes that file block by block and looks the SHA-1 up in the table of known discs. The owner
 * calls start, then poll until the state leaves 1, and then reads the digest or error. The worker
 * never touches state: it reports through atomics and through results guarded by the mutex.
 */
#include "app/disc.h"

#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "data/paths.h"
#include "data/sha.h"

// The one accepted dump; set when the launcher is built.
#ifndef WQX_DISC_SHA1
#define WQX_DISC_SHA1 "0000000000000000000000000000000000000000"
#endif
#ifndef WQX_DISC_SIZE
#define WQX_DISC_SIZE 0
#endif

namespace ferrolin {

namespace {

// Built on the first call, so other static objects may use it while they are being set up. It has
// no lock: the worker reads it too, so it must not be replaced while a check runs.
std::vector<KnownDisc>& table() {
    static std::vector<KnownDisc> discs = {
        {"the USA disc (TKRV-40917)", "TKRV-40917", WQX_DISC_SHA1, "wqx_us.cue", "NTSC-U",
         static_cast<uint64_t>(WQX_DISC_SIZE)},
    };
    return discs;
}

bool ends_with_cue(const std::string& path) {
    return path.size() >= 4 && SDL_strcasecmp(path.c_str() + path.size() - 4, ".cue") == 0;
}

}  // namespace

const std::vector<KnownDisc>& known_discs() { return table(); }

// The swap leaves the old table in the parameter, which is handed back. Label pointers taken
// earlier now point into that returned vector and last only as long as it does.
std::vector<KnownDisc> replace_known_discs(std::vector<KnownDisc> discs) {
    std::swap(table(), discs);
    return discs;
}

// A path that is not a .cue passes through unchanged, without a look at whether it exists. bin is
// set only on success.
bool cue_bin_path(const std::string& path, std::string& bin, std::string& error) {
    if (!ends_with_cue(path)) {
        bin = path;
        return true;
    }
    std::string text;
    if (!read_regular_file(path, text, &error, kCueSheetMost)) return false;
    size_t start = 0;
    // Either line-end character ends a line, so CR LF gives an extra empty line, which is skipped.
    // At the end of the text start becomes size + 1 and the loop stops.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t i = line.find_first_not_of(" \t");
        // The size test comes before line[i + 4] is looked at. A bare FILE or a word such as FILES
        // is passed over, not reported.
        if (i == std::string::npos || line.compare(i, 4, "FILE") != 0 || i + 4 >= line.size() ||
            (line[i + 4] != ' ' && line[i + 4] != '\t'))
            continue;
        i = line.find_first_not_of(" \t", i + 4);
        std::string name;
        // Quotes let a name hold blanks: FILE "a b.bin" BINARY gives a b.bin, while without quotes
        // it gives a. A missing closing quote leaves the name empty, which is an error.
        if (i != std::string::npos && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close != std::string::npos) name = line.substr(i + 1, close - i - 1);
        } else if (i != std::string::npos) {
            size_t stop = line.find_first_of(" \t", i);
            name = line.substr(i, stop == std::string::npos ? std::string::npos : stop - i);
        }
        if (name.empty()) {
            error = path + ": cannot read its FILE line";
            return false;
        }
        bin = path_resolve(path_dir(path), name);
        return true;
    }
    error = path + ": no FILE line (is it a .cue sheet?)";
    return false;
}

bool CueSheetCache::bin_path(const std::string& path, std::string& bin, std::string& error) {
    struct stat info;
    // Only a sheet is read; anything that cannot be stat'ed is not kept.
    if (!ends_with_cue(path) || stat(path.c_str(), &info) != 0) {
        // Forgetting the sheet here makes it be read afresh when it can be stat'ed again.
        known_ = false;
        return cue_bin_path(path, bin, error);
    }
    const Identity now{uint64_t(info.st_dev), uint64_t(info.st_ino), uint64_t(info.st_size),
                       int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                       int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
    if (!known_ || path != path_ || !(now == identity_)) {
        // Failures are kept as well, so a bad sheet is not parsed on every call. The identity was
        // taken before the read, so a change made during it shows as a new identity next time.
        known_ = true;
        path_ = path;
        identity_ = now;
        bin_.clear();
        error_.clear();
        ok_ = cue_bin_path(path, bin_, error_);
    }
    if (ok_)
        bin = bin_;
    else
        error = error_;
    return ok_;
}

bool has_disc_record() {
    for (const KnownDisc& disc : known_discs())
        if (disc.sha1.size() == 40 && disc.sha1 != std::string(40, '0')) return true;
    return false;
}

// The pointer belongs to the table's entry and is not to be freed; null means no match. The length
// test keeps an empty digest from matching an empty entry.
const char* known_disc_label(const std::string& sha1) {
    for (const KnownDisc& disc : known_discs())
        if (sha1.size() == 40 && sha1 == disc.sha1) return disc.label.c_str();
    return nullptr;
}

bool disc_record_matches(const std::string& sha1, uint64_t size) {
    for (const KnownDisc& disc : known_discs())
        if (sha1.size() == 40 && sha1 == disc.sha1 && size == disc.size) return true;
    return false;
}

const char* expected_disc_label() { return "the USA disc (TKRV-40917)"; }

std::string disc_status_text(DiscStatus status) {
    switch (status) {
    case 0: return "not chosen yet";
    case 1: return "not found";
    case 2: return "not checked";
    case 3: return "checking...";
    case 4: return std::string(expected_disc_label()) + ", checked";
    default: return "?";
    }
}

// ---- the check ----

DiscCheck::~DiscCheck() {
    cancel = true;
    if (thread) SDL_WaitThread(thread, nullptr);
}

// The old worker is joined before anything is reset, as it writes the same fields. Clearing cancel
// or done earlier could let it run on, or let its end pass for the new one's.
void DiscCheck::start(const std::string& disc_path) {
    cancel = true;
    if (thread) {
        SDL_WaitThread(thread, nullptr);
        thread = nullptr;
    }
    path = disc_path;
    cancel = false;
    done = false;
    bytes_done = 0;
    // Until the worker knows the size, a total of 1 makes progress() give 0 without dividing by
    // zero.
    bytes_total = 1;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sha1.clear();
        error.clear();
        ok = false;
    }
    state = 1;
    thread = SDL_CreateThread(run, "disc-check", this);
    if (!thread) {
        std::lock_guard<std::mutex> lock(mutex);
        error = std::string("cannot start the check: ") + SDL_GetError();
        state = 3;
    }
}

int SDLCALL DiscCheck::run(void* data) {
    static_cast<DiscCheck*>(data)->check();
    return 0;
}

void DiscCheck::check() {
    std::string bin, fail, digest;
    bool matched = false;
    if (cue_bin_path(path, bin, fail)) {
        SDL_IOStream* io = SDL_IOFromFile(bin.c_str(), "rb");
        if (!io) {
            fail = "cannot open " + bin + ": " + SDL_GetError();
        } else {
            Sint64 size = SDL_GetIOSize(io);
            bytes_total = size > 0 ? static_cast<uint64_t>(size) : 1;
            constexpr size_t kBlock = 4 * 1024 * 1024;
            std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlock]());
            Sha1 ctx;
            sha1_init(ctx);
            while (!cancel) {
                size_t n = SDL_ReadIO(io, buffer.get(), kBlock);
                if (n == 0) {
                    // A read of 0 bytes means the end or a failure; only the stream's status tells
                    // which.
                    if (SDL_GetIOStatus(io) != SDL_IO_STATUS_EOF) fail = "reading " + bin + ": " + SDL_GetError();
                    break;
                }
                sha1_update(ctx, buffer.get(), n);
                bytes_done += n;
            }
            SDL_CloseIO(io);
            if (!cancel && fail.empty()) {
                uint8_t raw[20];
                char hex[41];
                sha1_final(ctx, raw);
                sha1_hex(raw, hex);
                digest = hex;
                if (const char* label = known_disc_label(digest)) {
                    (void)label;
                    matched = true;
                } else {
                    std::string expected;
                    for (const KnownDisc& disc : known_discs()) expected += (expected.empty() ? "" : " or ") + disc.sha1;
                    fail = bin + " is not " + expected_disc_label() + ": its SHA-1 is " + digest + ", expected " +
                           expected + " (a Redump dump, as one .bin with its .cue)";
                }
            }
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        sha1 = digest;
        error = fail;
        ok = matched;
    }
    // Set last, so whoever sees it finds the results in place and the join in poll() is short.
    done = true;
}

int32_t DiscCheck::poll() {
    if (state != 1 || !done) return state;
    SDL_WaitThread(thread, nullptr);
    thread = nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    // A cancel wins even when the hash had already finished and matched.
    state = cancel ? 4 : ok ? 2 : 3;
    return state;
}

// Only a request: the worker sees it between blocks, and state stays 1 until poll() collects the
// end.
void DiscCheck::cancel_check() { cancel = true; }

float DiscCheck::progress() const {
    uint64_t total = bytes_total;
    if (total == 0) return 0.0f;
    return static_cast<float>(static_cast<double>(bytes_done.load()) / static_cast<double>(total));
}

std::string DiscCheck::sha1_text() {
    std::lock_guard<std::mutex> lock(mutex);
    return sha1;
}

std::string DiscCheck::error_text() {
    std::lock_guard<std::mutex> lock(mutex);
    return error;
}

}  // namespace ferrolin
