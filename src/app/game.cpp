/*
 * Finds the game, tries its settings, runs it as a child process and puts its end into words.
 * probe_game makes a short run that only checks the settings; GameProcess handles the real one.
 * After start, each poll drains the pipe through feed, which writes the log and cuts the bytes
 * into lines, and end_line picks out the version and crash report path. A non-null process means a
 * run is under way; finish takes the last output before it lets go of the process and log. Reads
 * do not block, so 0 bytes may just mean nothing is there yet.
 */
#include "app/game.h"

#include <SDL3/SDL.h>
#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "data/child_process.h"
#include "data/paths.h"

namespace ferrolin {

namespace {

constexpr size_t kReadSize = 4096;
// The most an unprivileged process may ask for by default.
constexpr int kPipeSize = 1 << 20;
constexpr const char kCrashPrefix[] = "port: crash report: ";
constexpr const char kVersionPrefix[] = "port: version ";

void set_error(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Searching back from position 0 can match only at the start, so a long line is not scanned.
bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A relative program would be looked up on PATH, or taken from the child's
// working directory, instead of being the file the launcher checked.
std::string absolute_path(const std::string& path) {
    if (path.empty() || path_is_absolute(path)) return path;
    char* cwd = SDL_GetCurrentDirectory();
    // Without a current directory the path is handed back as it came.
    if (!cwd) return path;
    // Leading ./ parts are dropped before joining, so ././wqx becomes wqx. The size test keeps a
    // bare ./ from becoming empty.
    std::string rest = path;
    while (rest.size() > 2 && rest[0] == '.' && (rest[1] == '/' || rest[1] == '\\')) rest.erase(0, 2);
    std::string result = path_join(cwd, rest);
    SDL_free(cwd);
    return result;
}

// Standard input from the null device, errors into the output, the output to
// a pipe that SDL makes non-blocking.
SDL_Process* create_process(const std::vector<std::string>& args, const std::string& working_dir) {
    ChildSetup setup;
    setup.args = args;
    setup.working_dir = working_dir;
    setup.stdout_io = SDL_PROCESS_STDIO_APP;
    setup.stderr_to_stdout = true;
    return start_child(setup);
}

// Reads what is available, at most kDrainLimit bytes; keeps up to limit bytes
// in kept and notes what it had to drop.
bool read_available(SDL_IOStream* out, std::string& kept, size_t limit, bool& dropped) {
    if (!out) return false;
    char buffer[kReadSize];
    size_t total = 0;
    // The cap is tested before each read, so a call may pass it by less than one block. It keeps a
    // child that prints without end from holding the caller here.
    while (total < GameProcess::kDrainLimit) {
        size_t n = SDL_ReadIO(out, buffer, sizeof buffer);
        if (n == 0) break;
        total += n;
        // Reading goes on when kept is full, so the pipe is still emptied and the child is not
        // held up. With room for 10 bytes and 4096 read, 10 are kept and dropped is set.
        size_t room = kept.size() < limit ? limit - kept.size() : 0;
        kept.append(buffer, n < room ? n : room);
        if (n > room) dropped = true;
    }
    return total > 0;
}

void trim_line_ends(std::string& text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}

// Only whole seconds are shown as seconds: 1000 gives "1 second", 1500 gives "1500 milliseconds".
std::string duration_text(uint32_t ms) {
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    return std::to_string(ms) + " milliseconds";
}

}  // namespace

// Arguments, probe and log preparation take their folders from these helpers, so they agree on the
// places.
std::string mods_dir(const std::string& dir) { return path_join(dir, "mods"); }
std::string crashes_dir(const std::string& dir) { return path_join(dir, "crashes"); }
std::string logs_dir(const std::string& dir) { return path_join(dir, "logs"); }

// A given option is the only candidate; a wrong one is not quietly replaced by another game.
// Otherwise the environment comes first, then the launcher's folder, then port-sdl beside it.
// places gets each path tried, up to and including the one found; an empty result means none was a
// file.
std::string find_game(const std::string& option, const std::string& launcher_dir, std::vector<std::string>* places) {
    std::vector<std::string> candidates;
    if (!option.empty()) {
        candidates.push_back(option);
    } else {
        const char* env = SDL_getenv("WQX_GAME");
        if (env && *env) candidates.push_back(env);
        candidates.push_back(path_join(launcher_dir, "wqx"));
        candidates.push_back(path_join(path_join(path_dir(launcher_dir), "port-sdl"), "wqx"));
    }
    for (const std::string& candidate : candidates) {
        std::string path = absolute_path(candidate);
        if (places) places->push_back(path);
        if (is_file(path)) return path;
    }
    return "";
}

// The first element is the program itself. probe_game calls a game too old when its usage text
// lacks one of these three options.
std::vector<std::string> game_arguments(const std::string& game, const SettingsFile& file) {
    return {game, "--config", file.path, "--crash-dir", crashes_dir(file.dir), "--mods-dir", mods_dir(file.dir)};
}

// An empty result means no log, and start() takes it as such.
std::string prepare_run_log(const std::string& settings_dir) {
    // Without a settings directory these would land in the current directory.
    if (settings_dir.empty()) return "";
    std::string logs = logs_dir(settings_dir);
    std::string log;
    if (make_dirs(logs)) {
        log = path_join(logs, "last-run.log");
        // One earlier run is kept; a failed move only costs that copy.
        if (SDL_GetPathInfo(log.c_str(), nullptr))
            SDL_RenamePath(log.c_str(), path_join(logs, "last-run.1.log").c_str());
    }
    // Made even when the log folder could not be, as the game is told to use it either way.
    make_dirs(crashes_dir(settings_dir));
    return log;
}

// A failure comes back as text in the report's place, so the caller has something to show either
// way.
std::string read_crash_report(const std::string& path) {
    auto failure = [&](const std::string& why) { return "(cannot read " + path + ": " + why + ")"; };
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path.c_str(), &info)) return failure(SDL_GetError());
    // A FIFO would block the window and a device could be endless.
    if (info.type != SDL_PATHTYPE_FILE) return failure("not a regular file");
    SDL_IOStream* in = SDL_IOFromFile(path.c_str(), "rb");
    if (!in) return failure(SDL_GetError());
    // One byte past the limit tells a cut report from one of exactly 65536 bytes.
    std::string text(kCrashReportLimit + 1, '\0');
    size_t got = 0;
    // One read may return less than asked for, so reading goes on until the buffer is full or
    // nothing comes.
    while (got < text.size()) {
        size_t n = SDL_ReadIO(in, text.data() + got, text.size() - got);
        if (n == 0) break;
        got += n;
    }
    // Status and error text are taken before the close, which ends the stream and may set an error
    // of its own.
    bool failed = SDL_GetIOStatus(in) == SDL_IO_STATUS_ERROR;
    std::string error = failed ? SDL_GetError() : "";
    SDL_CloseIO(in);
    if (failed) return failure(error);
    text.resize(got);
    if (got > kCrashReportLimit) {
        text.resize(kCrashReportLimit);
        text += "\n(truncated)\n";
    }
    return text;
}

GameProcess::~GameProcess() { release(); }

// Destroying the SDL handle does not end the child; kill() is what stops the game.
void GameProcess::release() {
    if (process) {
        SDL_DestroyProcess(process);
        process = nullptr;
    }
    close_log();
}

bool GameProcess::start(const std::vector<std::string>& args, const std::string& working_dir, std::string* error,
                        bool echo_output, const std::string& log_file) {
    if (process) {
        set_error(error, "the game is already running");
        return false;
    }
    close_log();
    log_path.clear();
    if (!log_file.empty()) {
        // Opening a FIFO for writing would wait for a reader.
        SDL_PathInfo info;
        // Setting the error by hand lets the message below serve both cases. A path that does not
        // exist yet goes on to the open, which creates it. The game starts even without a log.
        if (SDL_GetPathInfo(log_file.c_str(), &info) && info.type != SDL_PATHTYPE_FILE)
            SDL_SetError("not a regular file");
        else
            log = SDL_IOFromFile(log_file.c_str(), "wb");
        if (log)
            log_path = log_file;
        else
            std::fprintf(stderr, "launcher: cannot write %s: %s\n", log_file.c_str(), SDL_GetError());
    }

    // What the last run left, its lines and exit code included, stays readable until this point.
    crash_report.clear();
    version.clear();
    command.clear();
    std::vector<std::string> full = args;
    if (!full.empty()) full[0] = absolute_path(full[0]);
    // Joined with plain blanks and no quoting, so this is text to read, not a command to run.
    for (size_t i = 0; i < full.size(); ++i) {
        if (i) command += ' ';
        command += full[i];
    }

    lines.clear();
    pending.clear();
    pending_cut = false;
    exit_code = 0;
    echo = echo_output;

    // Set before the child is made, since a process gets its environment when it starts.
    SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "WQX_LAUNCHER", "1", true);
    process = create_process(full, working_dir);
    if (!process) {
        set_error(error, "cannot start " + (full.empty() ? std::string() : full[0]) + ": " + SDL_GetError());
        close_log();
        return false;
    }
    output_came = false;
    burst_ticks = 0;
    // A roomy pipe lets the game write a burst without being held up until
    // the next read; where the system refuses, the usual size stays.
    if (SDL_IOStream* out = SDL_GetProcessOutput(process)) {
        const int fd = child_pipe_fd(out);
        if (fd >= 0) fcntl(fd, F_SETPIPE_SZ, kPipeSize);
    }
    return true;
}

// Returns 1 while the game runs and 0 otherwise. Draining comes before the wait, and finish()
// drains again for what was written in between.
int GameProcess::poll() {
    output_came = false;
    if (!process) return 0;
    const size_t got = drain();
    output_came = got > 0;
    if (got >= kBurst) burst_ticks = SDL_GetTicks();
    // If the wait leaves this untouched, game_exit_text words -255 as a status, not as signal 255.
    int status = -255;
    if (wait_child(process, false, &status) == ChildWait::running) return 1;
    finish(status);
    return 0;
}

// The blocking wait follows the forced kill, so the child has ended when finish() collects its
// last output.
void GameProcess::kill() {
    if (!process) return;
    SDL_KillProcess(process, true);
    int status = -255;
    wait_child(process, true, &status);
    finish(status);
}

void GameProcess::finish(int status) {
    output_came = false;
    drain();
    // Ends a last line that had no newline, so its prefix is looked at too. This must come before
    // close_log(), as the newline also goes to the log.
    if (!pending.empty()) feed("\n", 1);
    exit_code = status;
    SDL_DestroyProcess(process);
    process = nullptr;
    close_log();
}

size_t GameProcess::drain() {
    if (!process) return 0;
    SDL_IOStream* out = SDL_GetProcessOutput(process);
    if (!out) return 0;
    char buffer[kReadSize];
    size_t total = 0;
    // The cap keeps a flood of output from holding up the caller; the rest waits in the pipe for
    // the next call.
    while (total < kDrainLimit) {
        size_t n = SDL_ReadIO(out, buffer, sizeof buffer);
        if (n == 0) break;
        total += n;
        feed(buffer, n);
        if (echo) std::fwrite(buffer, 1, n, stderr);
    }
    return total;
}

// Data may stop in the middle of a line: "ab" and then "c\n" make the one line abc, as pending
// carries over. The log gets the bytes as they came, with carriage returns and the parts of long
// lines that are dropped below.
void GameProcess::feed(const char* data, size_t size) {
    if (size == 0) return;
    if (log && SDL_WriteIO(log, data, size) != size) drop_log();
    for (size_t i = 0; i < size; ++i) {
        char c = data[i];
        if (c == '\n') {
            end_line();
        } else if (c == '\r') {
            continue;
        } else if (pending.size() < kLineLimit) {
            pending += c;
        } else {
            pending_cut = true;
        }
    }
}

void GameProcess::end_line() {
    if (!pending.empty()) {
        // sizeof counts the closing zero, hence the - 1. The latest crash report wins, while the
        // first version line stays.
        if (starts_with(pending, kCrashPrefix))
            crash_report = pending.substr(sizeof kCrashPrefix - 1);
        else if (version.empty() && starts_with(pending, kVersionPrefix))
            version = pending.substr(sizeof kVersionPrefix - 1);
    }
    // Added after the prefixes were looked at, so the marker never ends up in the path or version.
    if (pending_cut) pending += kCutMarker;
    lines.push_back(std::move(pending));
    if (lines.size() > kKeptLines) lines.pop_front();
    // A moved-from string has no promised content, so it is emptied before the next line.
    pending.clear();
    pending_cut = false;
}

// After a good close log_path stays, so the log can still be found; after a failed one it is
// cleared. The stream is gone in both cases.
void GameProcess::close_log() {
    if (!log) return;
    // Buffered bytes are written here; a failure means the log is not whole.
    if (!SDL_CloseIO(log)) {
        std::fprintf(stderr, "launcher: cannot write %s: %s\n", log_path.c_str(), SDL_GetError());
        log_path.clear();
    }
    log = nullptr;
}

// The game goes on without a log once a write fails (a full disk, say).
void GameProcess::drop_log() {
    // Printed before the close, which could replace the error text.
    std::fprintf(stderr, "launcher: cannot write %s: %s\n", log_path.c_str(), SDL_GetError());
    SDL_CloseIO(log);
    log = nullptr;
    log_path.clear();
}

// Blocks the caller until the child ends or the time is up. Kinds: 0 accepted, 1 settings refused,
// 2 game too old, 3 could not be run or ended in another way.
ProbeResult probe_game(const std::string& game, const std::string& settings_path, uint32_t time_limit_ms) {
    ProbeResult result;
    std::string program = absolute_path(game);
    std::vector<std::string> args = {program,   "--config", settings_path, "--mods-dir",
                                     mods_dir(path_dir(settings_path)), "--print-settings"};
    SDL_Process* process = create_process(args, "");
    if (!process) {
        result.kind = 3;
        result.text = "cannot run " + program + ": " + SDL_GetError();
        return result;
    }

    // Output and end are taken apart: SDL_ReadProcess would report -1 for a
    // wait that failed, and would keep any amount of output.
    SDL_IOStream* out = SDL_GetProcessOutput(process);
    std::string output;
    bool cut = false;
    int status = -255;
    bool timed_out = false;
    const Uint64 deadline = SDL_GetTicks() + time_limit_ms;
    for (;;) {
        bool got = read_available(out, output, kProbeOutputLimit, cut);
        ChildWait wait = wait_child(process, false, &status);
        if (wait != ChildWait::running) {
            read_available(out, output, kProbeOutputLimit, cut);
            break;
        }
        // Looked at only once the wait has found the child still running, so one that ended just
        // in time is not called late.
        if (SDL_GetTicks() >= deadline) {
            SDL_KillProcess(process, true);
            int ignored = 0;
            wait_child(process, true, &ignored);
            read_available(out, output, kProbeOutputLimit, cut);
            timed_out = true;
            break;
        }
        // The pause is only for when nothing came; while output flows, the pipe is emptied without
        // delay.
        if (!got) SDL_Delay(2);
    }
    SDL_DestroyProcess(process);

    const std::string check = "the settings check (--print-settings) ";
    if (timed_out) {
        result.kind = 3;
        result.text = check + "did not end within " + duration_text(time_limit_ms) + " and was stopped\n" + output;
    } else if (status == 0) {
        result.kind = 0;
    } else if (status == 64) {
        // Status 64 covers refused settings and unknown options alike. A usage text with --config
        // and --crash-dir but no --mods-dir gives kind 2; one naming all three gives kind 1 with
        // the text kept.
        bool too_old = !output.empty() && starts_with(output, "usage:") &&
                       (output.find("--config") == std::string::npos ||
                        output.find("--crash-dir") == std::string::npos ||
                        output.find("--mods-dir") == std::string::npos);
        result.kind = too_old ? 2 : 1;
        if (!too_old) result.text = output;
    } else {
        result.kind = 3;
        result.text = check + game_exit_text(status) + "\n" + output;
    }
    // Trimmed first, so the truncation note stands on the line right after the output.
    trim_line_ends(result.text);
    if (cut && (result.kind == 1 || result.kind == 3)) result.text += "\n(truncated)";
    return result;
}

std::string probe_message(const ProbeResult& result) {
    switch (result.kind) {
        case 0:
            return "";
        case 1:
            return "The game does not accept the settings file:\n" + result.text;
        case 2:
            return "This game build is too old for the launcher: it has no --config. Rebuild it from the current "
                   "source (cmake --build build/port-sdl).";
        default:
            return "The game could not be run: " + result.text;
    }
}

std::string game_exit_text(int32_t status) {
    switch (status) {
        case 0:
            return "ended normally";
        case 1:
            return "stopped on a fatal error (status 1)";
        case 2:
            return "halted (status 2: the game stopped itself)";
        case 3:
            return "stopped at an unimplemented part of the port (status 3)";
        case 4:
            return "was stopped by the watchdog (status 4: no frame for too long)";
        case 64:
            return "rejected its options or settings (status 64)";
        default:
            break;
    }
    // Other negative values are signals negated: -11 becomes "was killed by signal 11 (a crash:
    // SIGSEGV)".
    if (status >= 0 || status == -255) return "ended with status " + std::to_string(status);
    // Widened so the lowest status still negates.
    int64_t signal = -static_cast<int64_t>(status);
    std::string text = "was killed by signal " + std::to_string(signal);
    if (signal == 9) text += " (SIGKILL)";
    if (signal == 6) text += " (SIGABRT)";
    if (signal == 11) text += " (a crash: SIGSEGV)";
    return text;
}

}  // namespace ferrolin
