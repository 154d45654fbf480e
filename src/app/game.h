// The game program: where it is, its command line, the running game with its
// output and run log, the settings probe, and the sentence for how it ended.
#pragma once

#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_process.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "data/settings.h"

namespace ferrolin {

// The folders of a settings directory handed to the game.
std::string mods_dir(const std::string& dir);
std::string crashes_dir(const std::string& dir);
std::string logs_dir(const std::string& dir);

// The game's executable, or empty when none was found. Candidates: the option
// alone when given; else $WQX_GAME (when not empty), "wqx" in the launcher's
// folder, "wqx" in "port-sdl" beside that folder. Relative candidates are made
// absolute against the current directory before they are tested, so the game
// is later started by exactly the file that was checked. Each place tried is
// appended to places (when given) before it is tested.
std::string find_game(const std::string& option, const std::string& launcher_dir,
                      std::vector<std::string>* places = nullptr);
inline std::string find_game(const std::string& option, const std::string& launcher_dir,
                             std::vector<std::string>& places) {
    return find_game(option, launcher_dir, &places);
}

// game --config FILE --crash-dir DIR/crashes --mods-dir DIR/mods
std::vector<std::string> game_arguments(const std::string& game, const SettingsFile& file);

// Before each start: makes the crashes folder and the logs folder of the
// settings directory and moves an earlier "last-run.log" to "last-run.1.log".
// Result: the new run log's path, empty when there is no logs folder.
std::string prepare_run_log(const std::string& settings_dir);

// The crash report for the copied run report: at most its first 65536 bytes
// (then "\n(truncated)\n"), or "(" + the error + ")". Only a regular file is
// opened, and no more than 65537 bytes are ever read.
inline constexpr size_t kCrashReportLimit = 65536;
std::string read_crash_report(const std::string& path);

// One game run. Everything runs on the user-interface thread; the output is
// read only in poll, never waited for.
class GameProcess {
public:
    static constexpr size_t kKeptLines = 200;
    // A longer line keeps its first kLineLimit bytes and kCutMarker in lines;
    // the run log still gets all of it.
    static constexpr size_t kLineLimit = 16384;
    static constexpr const char* kCutMarker = " (cut)";
    // Bytes read per drain, so endless output cannot hold up a frame.
    static constexpr size_t kDrainLimit = 1 << 20;

    SDL_Process* process = nullptr;  // null when no game runs
    int32_t exit_code = 0;           // SDL's status of the last end; negative for a signal
    bool echo = true;                // copy the output to standard error
    std::string pending;             // the line not ended yet
    std::string command;             // the arguments joined by spaces
    std::string crash_report;        // from the last "port: crash report: " line
    std::string version;             // from the first non-empty "port: version " line
    std::string log_path;            // the run log, when it could be written
    SDL_IOStream* log = nullptr;
    std::deque<std::string> lines;   // the last kKeptLines ended lines, oldest first
    bool pending_cut = false;        // pending reached kLineLimit
    // The last poll found output: more may be waiting, and a game that writes
    // faster than the pipe holds would be stopped in its write until read.
    bool output_came = false;
    // SDL_GetTicks when a poll last found a burst, as much as a writer that
    // outruns the reads leaves between two of them.
    Uint64 burst_ticks = 0;
    static constexpr size_t kBurst = 1 << 16;

    GameProcess() = default;
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // args[0] is the program (made absolute when relative); working_dir may be
    // empty; log_file may be empty (no run log). Sets WQX_LAUNCHER=1 in SDL's
    // environment for this and every later child.
    bool start(const std::vector<std::string>& args, const std::string& working_dir, std::string* error,
               bool echo_output, const std::string& log_file);
    // 1 while the game runs; 0 without a game or when it has just ended (then
    // exit_code holds the status, the handle is released and the log closed).
    // A wait that fails ends the run with -255, SDL's status for an end it
    // cannot describe.
    int poll();
    // The output steps of poll, public for tests. drain gives the bytes it read.
    size_t drain();
    void feed(const char* data, size_t size);
    // Lets go of the handle without stopping the game and closes the log.
    void release();
    // Stops a running game at once (SIGKILL) and reaps it; the run ends as
    // in poll, its last output kept. Nothing happens without a game.
    void kill();

private:
    void finish(int status);
    void end_line();
    void close_log();
    void drop_log();
};

// The answer of "--print-settings".
struct ProbeResult {
    int32_t kind = 0;  // 0 accepted, 1 rejected, 2 too old, 3 failed
    std::string text;
};

// At most this much of the probe's output is kept (then "\n(truncated)").
inline constexpr size_t kProbeOutputLimit = 65536;
inline constexpr uint32_t kProbeTimeLimitMs = 10000;

// Runs the game once with "--print-settings" in the current directory and
// waits for it, at most time_limit_ms; a probe still running then is killed.
ProbeResult probe_game(const std::string& game, const std::string& settings_path,
                       uint32_t time_limit_ms = kProbeTimeLimitMs);
// The Play page's sentence for a probe that stops the start; empty for kind 0.
std::string probe_message(const ProbeResult& result);

// How the game ended, to follow "The game ": "ended normally", "was killed by
// signal 11 (a crash: SIGSEGV)", ...
std::string game_exit_text(int32_t status);

}  // namespace ferrolin
