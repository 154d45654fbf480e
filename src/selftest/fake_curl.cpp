#include "selftest/fake_curl.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <string>

#include "data/paths.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

// Options whose value the stand-in reads past without using it.
bool takes_unused_value(const std::string& arg) {
    return arg == "-A" || arg == "-H" || arg == "--max-time" || arg == "--max-filesize" ||
           arg == "--connect-timeout" || arg == "--speed-limit" || arg == "--speed-time";
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The host as curl names it when it cannot resolve it.
std::string url_host(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = url.find('/', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A slow reply's pause after a piece: until the file WQX_SELFTEST_CURL_GATE
// names exists, where it is set (the walk that watches the download opens it
// once it has seen what it checks, however slowly this machine runs; two
// minutes at most, should the walk never come to it), else 25 ms.
void pause_after_piece() {
    const char* gate = SDL_getenv("WQX_SELFTEST_CURL_GATE");
    if (!gate || !*gate) {
        SDL_Delay(25);
        return;
    }
    for (int waited = 0; waited < 120000 && !SDL_GetPathInfo(gate, nullptr); waited += 5) SDL_Delay(5);
}

// Writes the body piece by piece, each flushed, so a watcher sees the file grow.
// A slow reply pauses after each piece. WQX_SELFTEST_CURL_PAUSES names a file
// that gets one line per pause, the output's size on disc as the pause begins,
// so a test can count the pauses instead of timing them.
bool deliver_to_file(SDL_IOStream* io, const std::string& output, const std::string& body, bool slow) {
    constexpr size_t piece = 16384;
    const char* pauses_path = SDL_getenv("WQX_SELFTEST_CURL_PAUSES");
    std::string pauses;
    for (size_t at = 0; at < body.size(); at += piece) {
        const size_t size = body.size() - at < piece ? body.size() - at : piece;
        if (SDL_WriteIO(io, body.data() + at, size) != size || !SDL_FlushIO(io)) return false;
        if (!slow) continue;
        if (pauses_path) {
            SDL_PathInfo info;
            pauses += (SDL_GetPathInfo(output.c_str(), &info) ? std::to_string(info.size) : "none") + "\n";
            write_fixture_file(pauses_path, pauses);
        }
        pause_after_piece();
    }
    return true;
}

}  // namespace

void fake_curl_write_out(const std::string& format, const char* code) {
    static const std::string http_code = "%{http_code}";
    std::string out;
    for (size_t i = 0; i < format.size();) {
        if (format.compare(i, 2, "\\n") == 0) {
            out += '\n';
            i += 2;
        } else if (format.compare(i, http_code.size(), http_code) == 0) {
            out += code;
            i += http_code.size();
        } else {
            out += format[i++];
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

int fake_curl_main(const char* reply, int argc, char** argv) {
    std::string output, format, url, log;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        log += arg + "\n";
        const bool has_value = i + 1 < argc;
        if (has_value && (arg == "-o" || arg == "-w" || takes_unused_value(arg))) {
            const std::string value = argv[++i];
            log += value + "\n";
            if (arg == "-o") output = value;
            if (arg == "-w") format = value;
        } else if (!starts_with(arg, "-")) {
            url = arg;
        }
    }
    if (const char* args_path = SDL_getenv("WQX_SELFTEST_CURL_ARGS")) write_fixture_file(args_path, log);

    std::string answer = reply;
    if (const char* download = SDL_getenv("WQX_SELFTEST_CURL_DOWNLOAD"); !output.empty() && download && *download)
        answer = download;

    if (answer == "offline") {
        std::fprintf(stderr, "curl: (6) Could not resolve host: %s\n", url_host(url).c_str());
        fake_curl_write_out(format, "000");
        return 6;
    }
    if (starts_with(answer, "http:")) {
        const std::string code = answer.substr(5);
        std::fprintf(stderr, "curl: (22) The requested URL returned error: %s\n", code.c_str());
        fake_curl_write_out(format, code.c_str());
        return 22;
    }
    const bool slow = starts_with(answer, "slow:");
    const std::string body_path = slow ? answer.substr(5) : answer;
    std::string body;
    if (!read_file(body_path, body)) {
        std::fprintf(stderr, "curl: (37) Couldn't read %s\n", body_path.c_str());
        fake_curl_write_out(format, "000");
        return 37;
    }

    if (output.empty()) {
        std::fwrite(body.data(), 1, body.size(), stdout);
        fake_curl_write_out(format, "200");
        return 0;
    }
    SDL_IOStream* io = SDL_IOFromFile(output.c_str(), "wb");
    // A write that fails part way (a full disc) is the same failure to curl.
    bool written = io && deliver_to_file(io, output, body, slow);
    if (io && !SDL_CloseIO(io)) written = false;
    if (!written) {
        std::fputs("curl: (23) Failure writing output to destination\n", stderr);
        fake_curl_write_out(format, "200");
        return 23;
    }
    fake_curl_write_out(format, "200");
    return 0;
}

}  // namespace ferrolin
