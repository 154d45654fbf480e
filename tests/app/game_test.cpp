// The game process against small stand-in games: shell scripts written into
// temporary folders.
#include "app/game.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

#include "data/paths.h"
#include "stderr_capture.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::StderrCapture;
using test::SdlEnv;
using test::TempDir;

// Resolves symbolic links, so a path built from the temporary folder compares equal to what "pwd
// -P" or the current directory reports. A path that cannot be resolved, such as a missing file,
// comes back unchanged; free() accepts the null pointer of that case.
std::string real(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    std::string s = r ? r : path;
    free(r);
    return s;
}

// A stand-in game: "#!/bin/sh" and the body, executable unless told otherwise.
std::string script(const std::string& path, const std::string& body, mode_t mode = 0755) {
    // Makes the parent folders first, so a test can name "on-path/wqx" in a fresh temporary folder
    // without preparing anything.
    make_dirs(path_dir(path));
    return test::write_script(path, body, mode);
}

// Loops in the stand-ins give up after half a minute or so, so a failed test
// leaves nothing running for long, while a busy machine never reaches that.
std::string wait_for(const std::string& file) {
    // At most 3000 rounds of 0.01 s, so 30 s of sleep plus the cost of the loop. When the time is
    // up the script goes on to its next command instead of failing. The file name sits in single
    // quotes, so it may hold spaces but no single quote.
    return "n=0; while [ ! -e '" + file + "' ] && [ $n -lt 3000 ]; do sleep 0.01; n=$((n+1)); done\n";
}

// poll() gives 1 while the game runs and 0 once it has ended, and it is also what takes in the
// output, so a test has to keep calling it. On false the game is still running and its exit status
// is not yet set.
bool run_to_end(GameProcess& game, Uint64 ms = 30000) {
    const Uint64 until = SDL_GetTicks() + ms;
    while (game.poll() == 1) {
        if (SDL_GetTicks() > until) return false;
        SDL_Delay(2);
    }
    return true;
}

// Tests the condition before the first poll, so one that already holds costs nothing. It is tested
// once more when the game has ended or time is up, because that last poll may have brought the
// very output waited for. The game ending is therefore no failure in itself.
template <typename Done>
bool poll_until(GameProcess& game, Done done, Uint64 ms = 30000) {
    const Uint64 until = SDL_GetTicks() + ms;
    while (!done()) {
        if (game.poll() == 0 || SDL_GetTicks() > until) return done();
        SDL_Delay(2);
    }
    return true;
}

// The kept lines are a deque; the copy lets a test compare them with a vector literal in one check
// and print both sides on a mismatch.
std::vector<std::string> as_vector(const std::deque<std::string>& lines) { return {lines.begin(), lines.end()}; }

// Kills a game still running when a test stops early.
struct KillAtEnd {
    // A reference, so the guard must be declared after its game: locals are destroyed in reverse
    // order, and the guard has to run while the game still exists. After a run that ended, process
    // is null and the guard does nothing.
    GameProcess& game;
    ~KillAtEnd() {
        if (game.process) SDL_KillProcess(game.process, true);
    }
};

// Files this process writes may not grow past a size while it lives; a write
// past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // Without a size the object does nothing at all, which lets a table of cases create one for
    // each case, limited or not.
    explicit FileSizeLimit(std::optional<rlim_t> bytes) : active_(bytes.has_value()) {
        if (!active_) return;
        getrlimit(RLIMIT_FSIZE, &old_);
        // The signal is ignored before the limit is lowered. The other way round, a write between
        // the two calls could end the whole test program.
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Lowers the soft limit alone. The hard limit stays as it was, so finish() can raise the
        // soft one again without special rights.
        limit.rlim_cur = *bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { finish(); }
    // Undoes the constructor in reverse order: the old limit returns before the old signal handler
    // does. Clearing active_ makes a second call harmless, so a test can lift the limit early and
    // the destructor then changes nothing.
    void finish() {
        if (!active_) return;
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
        active_ = false;
    }

private:
    bool active_;
    rlimit old_{};
    void (*old_handler_)(int) = SIG_DFL;
};

// The search moves on by one character after each hit, so overlapping hits count as well: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// --- finding the game ---

struct FindCase {
    const char* name;
    std::string option;                // "{root}" stands for the temp folder
    std::optional<std::string> env;    // WQX_GAME; nullopt: unset
    std::vector<std::string> files;    // made under root; a trailing "/" makes a folder
    // The expected result, with "{root}" still in it; empty when no game is found.
    std::string found;
    // The paths expected to be tried, in order, including the one that was found as the last
    // entry.
    std::vector<std::string> places;
};

// Each round searches the text from its start again until no mark is left, so the root itself must
// not contain "{root}" or the loop would not end. The 6 is the length of the mark.
std::string expand(const std::string& text, const std::string& root) {
    std::string out = text;
    for (size_t at = out.find("{root}"); at != std::string::npos; at = out.find("{root}"))
        out.replace(at, 6, root);
    return out;
}

TEST(FindGame, LooksInOrderAndStopsAtTheFirstFile) {
    // L lies in the folder handed over as the launcher's own, P in a "port-sdl" folder beside it.
    // E is where the cases put the game that WQX_GAME names.
    const std::string L = "{root}/launcher/wqx", P = "{root}/port-sdl/wqx", E = "{root}/env-game";
    // The files made for a case often include later candidates too, to show that the search stops.
    // In the first case "env-game" and "launcher/wqx" both exist, yet "{root}/mine" is the one
    // place tried. A folder named "wqx" is listed as tried but passed over, so the search goes on
    // to P.
    const std::vector<FindCase> cases = {
        {"the option alone", "{root}/mine", E, {"mine", "env-game", "launcher/wqx"}, "{root}/mine", {"{root}/mine"}},
        {"a missing option tries nothing else", "{root}/missing", E, {"env-game", "launcher/wqx", "port-sdl/wqx"},
         "", {"{root}/missing"}},
        {"WQX_GAME first", "", E, {"env-game", "launcher/wqx"}, E, {E}},
        {"a missing WQX_GAME, then the launcher's folder", "", "{root}/nothing", {"launcher/wqx", "port-sdl/wqx"},
         L, {"{root}/nothing", L}},
        {"an empty WQX_GAME is skipped", "", "", {"port-sdl/wqx"}, P, {L, P}},
        {"nothing anywhere", "", std::nullopt, {}, "", {L, P}},
        {"nothing anywhere, with WQX_GAME", "", "{root}/nothing", {}, "", {"{root}/nothing", L, P}},
        {"a folder is not a game", "", std::nullopt, {"launcher/wqx/", "port-sdl/wqx"}, P, {L, P}},
        {"executability is not tested", "", std::nullopt, {"launcher/wqx:644"}, L, {L}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Resolved once and then used for the files, the arguments and the expected paths alike,
        // so a symbolic link in the temporary path cannot make them differ.
        const std::string root = real(dir.path());
        ASSERT_TRUE(make_dirs(root + "/launcher"));
        for (const std::string& f : c.files) {
            if (f.back() == '/') {
                ASSERT_TRUE(make_dirs(root + "/" + f));
            } else if (f.size() > 4 && f.substr(f.size() - 4) == ":644") {
                // Cuts the four characters of ":644" off: "launcher/wqx:644" becomes the file
                // "launcher/wqx" with mode 0644, which has no execute bit.
                script(root + "/" + f.substr(0, f.size() - 4), "exit 0\n", 0644);
            } else {
                script(root + "/" + f, "exit 0\n");
            }
        }
        // Keeps unset and empty apart: nullopt removes the variable, while an empty string sets it
        // to nothing. Both lead to the launcher's folder, but by separate cases of the table. It
        // lives for one round of the loop, like the temporary folder.
        SdlEnv env("WQX_GAME", c.env ? std::optional<std::string>(expand(*c.env, root)) : std::nullopt);
        // An entry that is there beforehand must still come first afterwards: the search adds its
        // places to the list and does not clear it.
        std::vector<std::string> places = {"earlier"};
        EXPECT_EQ(find_game(expand(c.option, root), root + "/launcher", places), expand(c.found, root));
        std::vector<std::string> want = {"earlier"};
        for (const std::string& p : c.places) want.push_back(expand(p, root));
        EXPECT_EQ(places, want);
        EXPECT_EQ(find_game(expand(c.option, root), root + "/launcher"), expand(c.found, root));
    }
}

// A bare name is the file in the current directory, and that file is what
// runs: not a "wqx" on PATH, nor one in the game's working directory.
TEST(FindGame, BareNameIsStartedByTheCheckedPath) {
    TempDir dir;
    // Three files with the same name, told apart by what they print. The two wrong ones also exit
    // with 64, which the probe would report as a rejection, so starting either of them shows in
    // the probe as well as in the output.
    script(dir / "cwd/wqx", "echo checked\nexit 0\n");
    script(dir / "on-path/wqx", "echo from PATH\nexit 64\n");
    script(dir / "play/wqx", "echo from the working directory\nexit 64\n");

    SDL_GetEnvironment();  // SDL's copy is taken before PATH changes for the spawn's lookup
    const std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (dir / "on-path:" + old_path).c_str(), 1);
    char* old_cwd = SDL_GetCurrentDirectory();
    ASSERT_EQ(chdir((dir / "cwd").c_str()), 0);

    // From here until the directory and PATH are put back, results are just stored. An ASSERT that
    // failed in between would return at once and leave the tests after it in a deleted folder with
    // a changed PATH.
    std::vector<std::string> places;
    const std::string found = find_game("wqx", "/no/launcher/here", &places);
    const std::string dotted = find_game("./wqx", "/no/launcher/here");
    ProbeResult probe = probe_game("wqx", dir / "settings/settings.json");
    GameProcess game;
    std::string error;
    bool started = game.start({found}, dir / "play", &error, false, "");
    bool ran = started && run_to_end(game);
    GameProcess bare;
    // This time the bare name goes straight to start(), along with a working directory that has a
    // "wqx" of its own. The name has to be tied to the launcher's current directory before the
    // child changes to "play", or the output would be that of the wrong script.
    bool bare_started = bare.start({"wqx"}, dir / "play", &error, false, "");
    bool bare_ran = bare_started && run_to_end(bare);

    ASSERT_EQ(chdir(old_cwd), 0);
    SDL_free(old_cwd);
    setenv("PATH", old_path.c_str(), 1);

    EXPECT_TRUE(path_is_absolute(found)) << found;
    // Both sides are resolved, since the current directory may be reported with symbolic links
    // already followed while the temporary folder's name still has them.
    EXPECT_EQ(real(found), real(dir / "cwd/wqx"));
    EXPECT_EQ(places, std::vector<std::string>{found});
    EXPECT_EQ(dotted, found);
    EXPECT_EQ(probe.kind, 0) << probe.text;
    ASSERT_TRUE(started) << error;
    ASSERT_TRUE(ran);
    EXPECT_EQ(as_vector(game.lines), std::vector<std::string>{"checked"});
    EXPECT_EQ(game.command, found);
    ASSERT_TRUE(bare_started) << error;
    ASSERT_TRUE(bare_ran);
    EXPECT_EQ(as_vector(bare.lines), std::vector<std::string>{"checked"});
}

// The configuration comes from file.path, the crash and mods folders from file.dir. The program's
// path has a space in it and must stay one argument without any quoting, as no shell takes part.
TEST(GameArguments, ConfigCrashesAndModsOfTheSettingsDirectory) {
    SettingsFile file;
    file.dir = "/home/p/.local/share/wqx";
    file.path = "/home/p/.local/share/wqx/settings.json";
    EXPECT_EQ(game_arguments("/opt/wqx dir/wqx", file),
              (std::vector<std::string>{"/opt/wqx dir/wqx", "--config", "/home/p/.local/share/wqx/settings.json",
                                        "--crash-dir", "/home/p/.local/share/wqx/crashes", "--mods-dir",
                                        "/home/p/.local/share/wqx/mods"}));
    EXPECT_EQ(logs_dir("/s"), "/s/logs");
}

// --- starting and watching the game ---

TEST(GameProcess, RunsInTheWorkingDirectoryWithNullInputAndTheLauncherMark) {
    TempDir dir;
    // Each command gives one line to compare: the working directory, the launcher mark, what
    // standard input is connected to, and a line on standard error. The last shows that both
    // output streams end up in the same list of lines.
    const std::string game =
        script(dir / "game dir/wqx", "pwd -P\necho \"$WQX_LAUNCHER\"\nreadlink /proc/self/fd/0\necho to-stderr >&2\n");
    ASSERT_TRUE(make_dirs(dir / "settings here"));
    // Takes the mark out of the environment first, so the "1" seen below must come from start()
    // and not from the environment the tests run in.
    SdlEnv unset("WQX_LAUNCHER", std::nullopt);

    GameProcess game_process;
    std::string error;
    ASSERT_TRUE(game_process.start({game, "--config", "a b"}, dir / "settings here", &error, false, "")) << error;
    EXPECT_STREQ(SDL_getenv("WQX_LAUNCHER"), "1");
    ASSERT_TRUE(run_to_end(game_process));
    EXPECT_EQ(as_vector(game_process.lines),
              (std::vector<std::string>{real(dir / "settings here"), "1", "/dev/null", "to-stderr"}));
    EXPECT_EQ(game_process.command, game + " --config a b");
    EXPECT_EQ(game_process.exit_code, 0);
    // Once the end has been noticed there is no process any more, and a further poll() answers 0
    // again instead of failing.
    EXPECT_EQ(game_process.process, nullptr);
    EXPECT_EQ(game_process.poll(), 0);
}

TEST(GameProcess, LineSplitAcrossPollsAndCrLf) {
    TempDir dir;
    // The script waits for this file between the two halves of its first line. Without the pause
    // both halves could arrive in one read and the unfinished line would not be seen.
    const std::string go = dir / "go";
    const std::string game = script(dir / "wqx", "printf 'par'\n" + wait_for(go) + "printf 'tial\\r\\nsecond'\n");
    GameProcess g;
    KillAtEnd kill{g};
    std::string error;
    ASSERT_TRUE(g.start({game}, "", &error, false, dir / "last-run.log")) << error;
    ASSERT_TRUE(poll_until(g, [&] { return g.pending == "par"; }));
    // One more poll with nothing new to read: the half line stays pending and is not taken for a
    // whole one.
    EXPECT_EQ(g.poll(), 1);
    EXPECT_TRUE(g.lines.empty());
    test::write_text(go, "");
    ASSERT_TRUE(run_to_end(g));
    EXPECT_EQ(as_vector(g.lines), (std::vector<std::string>{"partial", "second"}));
    EXPECT_EQ(g.pending, "");
    EXPECT_EQ(g.log_path, dir / "last-run.log");
    // The log keeps the carriage return that lines leaves out. The line feed after "second" is
    // added at the end of the run, because the game did not write one.
    EXPECT_EQ(test::read_text(dir / "last-run.log"), "partial\r\nsecond\n");
}

// 240 text lines (CRLF on some, one empty), a binary line, a line longer than
// a read piece, one longer than the line limit and an unended tail: lines
// keeps the last 200, the run log every byte plus the closing line feed.
TEST(GameProcess, KeepsTheLast200LinesAndTheWholeRunLog) {
    TempDir dir;
    std::string data;
    std::vector<std::string> expected;
    for (int i = 1; i <= 240; ++i) {
        std::string line = i == 230 ? "" : "line " + std::to_string(i);
        data += line + (i % 7 == 0 ? "\r\n" : "\n");
        expected.push_back(line);
    }
    // The length is given because the text begins with a null byte, which would otherwise end the
    // string before its first character. All 11 bytes must arrive unchanged.
    const std::string binary("\x00\xff\x1b[0mbin\x01\x7f", 11);
    data += binary + "\n";
    expected.push_back(binary);
    const std::string wide(10000, 'w');
    data += wide + "\r\n";
    expected.push_back(wide);
    std::string huge(100000, 'h');
    // The carriage return inside the long line is dropped before the length is counted, so the
    // kept part is kLineLimit letters with no gap, followed by the marker.
    huge[50] = '\r';
    data += huge + "\n";
    expected.push_back(std::string(GameProcess::kLineLimit, 'h') + GameProcess::kCutMarker);
    data += "tail";
    expected.push_back("tail");
    expected.erase(expected.begin(), expected.end() - 200);

    test::write_text(dir / "output.bin", data);
    // The output is read from a file with cat, since a null byte cannot be written into a shell
    // script's text. The exit status of 1 shows that a failed run keeps its output too.
    const std::string game = script(dir / "wqx", "cat \"$1\"\nexit 1\n");
    GameProcess g;
    std::string error;
    ASSERT_TRUE(g.start({game, dir / "output.bin"}, dir.path(), &error, false, dir / "run.log")) << error;
    ASSERT_TRUE(run_to_end(g));
    EXPECT_EQ(g.exit_code, 1);
    ASSERT_EQ(g.lines.size(), 200u);
    EXPECT_EQ(as_vector(g.lines), expected);
    // The long line is cut in memory alone; in the log it is whole. The single added byte ends
    // "tail".
    EXPECT_EQ(test::read_text(dir / "run.log"), data + "\n");
    EXPECT_EQ(g.crash_report, "");
    EXPECT_EQ(g.version, "");
}

struct FeedCase {
    const char* name;
    // Each piece is handed to feed() in a separate call, as if it came from one read, so lines and
    // tags can be split at chosen places without starting a process.
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    std::string pending;
    std::string crash_report;
    std::string version;
};

TEST(GameProcess, TakesOutputApart) {
    // The two tags follow opposite rules. A later crash report replaces an earlier one, even with
    // an empty path, while the version stays at the first one that is not empty: "port: version "
    // is passed over, "1.2" is taken and "1.3" ignored. A tag counts once its line has ended,
    // which is why "port: version 7" without a line feed sets nothing.
    const std::vector<FeedCase> cases = {
        {"one byte at a time", {"a", "\r", "\n", "\n", "b"}, {"a", ""}, "b", "", ""},
        {"a carriage return anywhere is dropped", {"x\ry\r\r\nz\r"}, {"xy"}, "z", "", ""},
        {"the second crash report wins", {"port: crash report: /a\nport: crash report: /b\n"},
         {"port: crash report: /a", "port: crash report: /b"}, "", "/b", ""},
        {"an empty crash report path", {"port: crash report: /a\nport: crash report: \n"},
         {"port: crash report: /a", "port: crash report: "}, "", "", ""},
        {"the first non-empty version", {"port: version \nport: ver", "sion 1.2\r\nport: version 1.3\n"},
         {"port: version ", "port: version 1.2", "port: version 1.3"}, "", "", "1.2"},
        {"a crash report is never a version", {"port: crash report: port: version 9\n"},
         {"port: crash report: port: version 9"}, "", "port: version 9", ""},
        {"only at the start, in lower case", {"Port: version 1\n port: version 2\nport: crash report:/x\n"},
         {"Port: version 1", " port: version 2", "port: crash report:/x"}, "", "", ""},
        {"an unended line is not taken yet", {"port: version 7"}, {}, "port: version 7", "", ""},
    };
    for (const FeedCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameProcess g;
        for (const std::string& piece : c.pieces) g.feed(piece.data(), piece.size());
        EXPECT_EQ(as_vector(g.lines), c.lines);
        EXPECT_EQ(g.pending, c.pending);
        EXPECT_EQ(g.crash_report, c.crash_report);
        EXPECT_EQ(g.version, c.version);
    }
}

TEST(GameProcess, KeepsTheExitStatusAndSignals) {
    struct Case {
        const char* body;
        // An exit status as it is, or the negated signal number when a signal ended the game.
        int32_t status;
        const char* phrase;
    };
    // The scripts send the signal to their own shell through $$, so the launcher sees the child
    // itself die of it. "ulimit -c 0" keeps the crashing ones from leaving core files behind.
    const Case cases[] = {
        {"exit 0\n", 0, "ended normally"},
        {"exit 3\n", 3, "stopped at an unimplemented part of the port (status 3)"},
        {"exit 200\n", 200, "ended with status 200"},
        {"ulimit -c 0\nkill -SEGV $$\n", -11, "was killed by signal 11 (a crash: SIGSEGV)"},
        {"ulimit -c 0\nkill -ABRT $$\n", -6, "was killed by signal 6 (SIGABRT)"},
        {"kill -KILL $$\n", -9, "was killed by signal 9 (SIGKILL)"},
        {"kill -TERM $$\n", -15, "was killed by signal 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TempDir dir;
        const std::string game = script(dir / "wqx", std::string("echo bye\n") + c.body);
        GameProcess g;
        std::string error;
        ASSERT_TRUE(g.start({game}, dir.path(), &error, false, "")) << error;
        ASSERT_TRUE(run_to_end(g));
        EXPECT_EQ(g.exit_code, c.status);
        EXPECT_EQ(game_exit_text(g.exit_code), c.phrase);
        // The line printed before the end is still there, whichever way the game ended.
        EXPECT_EQ(as_vector(g.lines), std::vector<std::string>{"bye"});
    }
}

// SDL says nothing about an end it could not wait for: -255, and the output
// that was there is still taken.
TEST(GameProcess, AFailedWaitEndsTheRunWithMinus255) {
    TempDir dir;
    const std::string game = script(dir / "wqx", "echo hi\n");
    GameProcess g;
    std::string error;
    ASSERT_TRUE(g.start({game}, "", &error, false, "")) << error;
    const pid_t pid =
        static_cast<pid_t>(SDL_GetNumberProperty(SDL_GetProcessProperties(g.process), SDL_PROP_PROCESS_PID_NUMBER, 0));
    ASSERT_GT(pid, 0);
    int status = 0;
    // Waiting here takes the exit status away from SDL. It also returns only when the script has
    // ended, so "hi" is already in the pipe and a single poll() must both read it and notice the
    // end.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);  // someone else took the end
    EXPECT_EQ(g.poll(), 0);
    EXPECT_EQ(g.exit_code, -255);
    EXPECT_EQ(g.process, nullptr);
    EXPECT_EQ(as_vector(g.lines), std::vector<std::string>{"hi"});
    EXPECT_EQ(game_exit_text(g.exit_code), "ended with status -255");
}

TEST(GameProcess, StartFailuresSayWhat) {
    TempDir dir;
    const std::string plain = script(dir / "not-executable", "exit 0\n", 0644);
    const std::string game = script(dir / "wqx", "exit 0\n");
    struct Case {
        std::string program;
        std::string working_dir;
    };
    // Three separate causes: no such program, a file without the execute bit, and a working
    // directory that does not exist. In the last case too the message names the program, not the
    // folder.
    const Case cases[] = {{dir / "missing", ""}, {plain, ""}, {game, dir / "no such folder"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " in " + c.working_dir);
        GameProcess g;
        std::string error;
        EXPECT_FALSE(g.start({c.program, "--config", "x"}, c.working_dir, &error, false, ""));
        // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
        // The reason after it is the system's wording, of which just the presence is checked on
        // the next line.
        EXPECT_EQ(error.rfind("cannot start " + c.program + ": ", 0), 0u) << error;
        EXPECT_GT(error.size(), ("cannot start " + c.program + ": ").size()) << error;
        EXPECT_EQ(g.process, nullptr);
        EXPECT_EQ(g.poll(), 0);
    }
}

TEST(GameProcess, ASecondStartWhileRunningChangesNothing) {
    TempDir dir;
    const std::string go = dir / "go";
    const std::string game = script(dir / "wqx", "echo first\n" + wait_for(go) + "echo last\n");
    GameProcess g;
    KillAtEnd kill{g};
    std::string error;
    ASSERT_TRUE(g.start({game, "one"}, "", &error, false, dir / "run.log")) << error;
    // Waits for output first, so the second start surely meets a game that is running and has a
    // line to lose.
    ASSERT_TRUE(poll_until(g, [&] { return !g.lines.empty(); }));
    SDL_Process* running = g.process;

    error.clear();
    // Arguments, echo and log all differ from the first start, so whichever of them was taken over
    // before the refusal would show in one of the checks below.
    EXPECT_FALSE(g.start({game, "two"}, "", &error, true, dir / "other.log"));
    EXPECT_EQ(error, "the game is already running");
    EXPECT_EQ(g.process, running);
    EXPECT_EQ(g.command, game + " one");
    EXPECT_EQ(g.log_path, dir / "run.log");
    EXPECT_FALSE(g.echo);
    EXPECT_FALSE(test::exists(dir / "other.log"));

    test::write_text(go, "");
    // The first run must also work on to its end: its later output still reaches both the lines
    // and the first log.
    ASSERT_TRUE(run_to_end(g));
    EXPECT_EQ(as_vector(g.lines), (std::vector<std::string>{"first", "last"}));
    EXPECT_EQ(test::read_text(dir / "run.log"), "first\nlast\n");
}

TEST(GameProcess, EchoesTheOutputUnchanged) {
    TempDir dir;
    test::write_text(dir / "out.bin", "a\r\nb");
    const std::string game = script(dir / "wqx", "cat \"$1\"\n");
    GameProcess g;
    std::string error;
    StderrCapture capture;
    // The outcomes are stored and checked after the capture has ended, so an early return cannot
    // leave standard error redirected in the middle of the run.
    bool started = g.start({game, dir / "out.bin"}, "", &error, true, "");
    bool ended = started && run_to_end(g);
    const std::string echoed = capture.finish();
    ASSERT_TRUE(started) << error;
    ASSERT_TRUE(ended);
    EXPECT_EQ(echoed, "a\r\nb");  // the closing line feed is not the game's
    EXPECT_EQ(as_vector(g.lines), (std::vector<std::string>{"a", "b"}));
}

// A log that cannot be opened, or that fails on writing, is reported once and
// the run goes on without it: a failed write drops the log at once, a failure
// of the buffered rest shows when the log is closed at the end.
TEST(GameProcess, RunLogFailuresAreReportedAndTheRunGoesOn) {
    TempDir dir;
    test::write_text(dir / "small.txt", "hello\n");
    test::write_text(dir / "large.txt", std::string(300000, 'z') + "\n");
    ASSERT_EQ(mkfifo((dir / "fifo.log").c_str(), 0644), 0);
    // With a reader present, opening the FIFO would not block: a launcher that
    // writes into it fails the test instead of hanging it.
    const int fifo_reader = open((dir / "fifo.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo_reader, 0);
    struct Case {
        const char* name;
        std::string log;
        std::string output;
        std::optional<rlim_t> file_size_limit;
        std::optional<bool> open_while_running;  // nullopt: up to the C library's buffering
    };
    // The large output is 300001 bytes, well past the limit of 65536, so writing fails while the
    // game still runs. With a limit of 0 the log can be opened, but the 6 bytes of the small
    // output may sit in the buffer until the log is closed, so that case leaves the state in
    // between open.
    const Case cases[] = {
        {"no folder for the log", dir / "no folder/last-run.log", dir / "small.txt", std::nullopt, false},
        {"a write fails on the way", dir / "run.log", dir / "large.txt", 65536, false},
        {"nothing can be written", dir / "run.log", dir / "small.txt", 0, std::nullopt},
        {"a FIFO, which would block", dir / "fifo.log", dir / "small.txt", std::nullopt, false},
    };
    const std::string go = dir / "go";
    const std::string game = script(dir / "wqx", "cat \"$1\"\n" + wait_for(go) + "echo end\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is left over from the case before; with it in place the script would not wait
        // and could be finished before the log is looked at.
        SDL_RemovePath(go.c_str());
        GameProcess g;
        KillAtEnd kill{g};
        std::string error;
        StderrCapture capture;
        FileSizeLimit limit(c.file_size_limit);
        bool started = g.start({game, c.output}, "", &error, false, c.log);
        // The first line is complete only when the whole output has been read, even the 300000
        // letters of the large one. The script then waits, so the log's state can be looked at
        // with the game still running.
        bool output_read = started && poll_until(g, [&] { return !g.lines.empty(); });
        const bool open_while_running = g.log != nullptr;
        const std::string path_while_running = g.log_path;
        // An empty file needs no bytes written, so this works even while the size limit is 0.
        test::write_text(go, "");
        bool ended = output_read && run_to_end(g);
        // Lifted after the run has ended, because the failure of the buffered rest has to happen
        // with the limit still in force.
        limit.finish();
        const std::string said = capture.finish();
        ASSERT_TRUE(started) << error;
        ASSERT_TRUE(ended);
        if (c.open_while_running) {
            EXPECT_EQ(open_while_running, *c.open_while_running);
            EXPECT_EQ(path_while_running, *c.open_while_running ? c.log : "");
        }
        // One line, and nothing else: the output is not echoed.
        EXPECT_EQ(said.rfind("launcher: cannot write " + c.log + ": ", 0), 0u) << said;
        EXPECT_EQ(count(said, "\n"), 1u) << said;
        EXPECT_TRUE(!said.empty() && said.back() == '\n') << said;
        EXPECT_EQ(g.log_path, "");
        EXPECT_EQ(g.log, nullptr);
        // The output's line and "end": losing the log loses nothing of what is kept in memory.
        ASSERT_EQ(g.lines.size(), 2u);
        EXPECT_EQ(g.lines.back(), "end");
    }
    close(fifo_reader);
}

// Endless output, with and without line feeds: each poll takes a bounded share
// of it and returns, and what the launcher keeps stays bounded.
TEST(GameProcess, EndlessOutputKeepsMemoryBounded) {
    TempDir dir;
    // A mebibyte of one letter without a line feed, so printing it over and over makes a single
    // line that does not end.
    test::write_text(dir / "x.txt", std::string(1 << 20, 'x'));
    struct Case {
        std::string body;
        bool lines_end;
    };
    // exec puts yes in the place of the shell, so the kill below hits the writer itself. In the
    // second case the kill hits the shell, and "exit 1" ends the loop should cat fail, instead of
    // letting it spin.
    const Case cases[] = {
        {"exec yes 'endless line'\n", true},
        {"while :; do cat '" + dir / "x.txt" + "' || exit 1; done\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string game = script(dir / "wqx", c.body);
        GameProcess g;
        KillAtEnd kill{g};
        std::string error;
        ASSERT_TRUE(g.start({game}, "", &error, false, dir / "run.log")) << error;
        Uint64 logged = 0;
        int polls = 0;
        // Polls until the game has written what the checks below need; a game
        // not yet scheduled has written nothing.
        const bool enough = test::wait_until([&] {
            // The checks in here are EXPECTs because an ASSERT returns without a value, which a
            // function that returns bool does not allow.
            EXPECT_EQ(g.poll(), 1) << "poll " << polls;
            // The log holds what was read, but for the part of a read still
            // in its buffer.
            SDL_PathInfo now;
            EXPECT_TRUE(SDL_GetPathInfo((dir / "run.log").c_str(), &now));
            // The log's growth since the poll before shows how much this one read. The extra 65536
            // allows for bytes that were still buffered then and reach the file only now.
            EXPECT_LE(now.size - logged, GameProcess::kDrainLimit + 65536) << "poll " << polls << " read on";
            logged = now.size;
            EXPECT_LE(g.lines.size(), GameProcess::kKeptLines);
            EXPECT_LE(g.pending.size(), GameProcess::kLineLimit);
            ++polls;
            // "endless line" and its line feed are 13 bytes, so more than 2600 bytes in the log
            // mean more than 200 lines were read and the oldest ones had to be dropped.
            if (c.lines_end) return g.lines.size() == GameProcess::kKeptLines && logged > 200u * 13u;
            // The pending line is full and the log holds more than that, so bytes beyond the limit
            // have already been left out of memory.
            return g.pending.size() == GameProcess::kLineLimit && logged > GameProcess::kLineLimit;
        });
        ASSERT_TRUE(enough) << "logged " << logged << " after " << polls << " polls";
        ASSERT_TRUE(SDL_KillProcess(g.process, true));
        // The kill alone does not finish the run: polling on takes in what is still in the pipe
        // and then the exit status.
        ASSERT_TRUE(run_to_end(g));
        EXPECT_EQ(g.exit_code, -9);
        SDL_PathInfo info;
        ASSERT_TRUE(SDL_GetPathInfo((dir / "run.log").c_str(), &info));
        if (c.lines_end) {
            EXPECT_EQ(g.lines.size(), GameProcess::kKeptLines);
            // The front is checked because the kill may have cut the last line short.
            EXPECT_EQ(g.lines.front(), "endless line");
            EXPECT_GT(info.size, 200u * 13u);
        } else {
            // The line that was still pending at the end is taken as one line, cut at the limit
            // and marked, just like a long line that was ended properly.
            EXPECT_EQ(as_vector(g.lines),
                      std::vector<std::string>{std::string(GameProcess::kLineLimit, 'x') + GameProcess::kCutMarker});
            EXPECT_GT(info.size, GameProcess::kLineLimit);
        }
    }
}

TEST(GameProcess, ReleasingLeavesTheGameRunning) {
    TempDir dir;
    const std::string go = dir / "go";
    const std::string game = script(dir / "wqx", wait_for(go) + "touch '" + dir / "still ran" + "'\n");
    {
        // There is no KillAtEnd here on purpose: the object goes away at the end of the block
        // while the script is still waiting, and that must not stop it. The file it waits for is
        // written only after that.
        GameProcess g;
        std::string error;
        ASSERT_TRUE(g.start({game}, "", &error, false, dir / "run.log")) << error;
    }
    test::write_text(go, "");
    EXPECT_TRUE(test::wait_until([&] { return test::exists(dir / "still ran"); }));
}

// A game that would not end is stopped and reaped: no child is left, the
// status says SIGKILL, and what it printed before is kept and logged.
TEST(GameProcess, KillStopsAndReapsTheGame) {
    TempDir dir;
    // exec keeps the process number, so the number written by the shell is also that of sleep. It
    // is written before "started" is printed, which means the file is complete once that line has
    // been read.
    const std::string game = script(dir / "wqx", "echo $$ > '" + dir / "pid" + "'\necho started\nexec sleep 30\n");
    GameProcess g;
    std::string error;
    ASSERT_TRUE(g.start({game}, "", &error, false, dir / "run.log")) << error;
    ASSERT_TRUE(poll_until(g, [&] { return !g.lines.empty(); }));
    const pid_t pid = std::stoi(test::read_text(dir / "pid"));
    // No poll follows: when kill() returns, the process has been waited for, the status is set and
    // the log is written out.
    g.kill();
    EXPECT_EQ(g.process, nullptr);
    EXPECT_EQ(g.exit_code, -9);
    EXPECT_EQ(as_vector(g.lines), std::vector<std::string>{"started"});
    EXPECT_EQ(test::read_text(dir / "run.log"), "started\n");
    // Reaped, not a zombie: the pid is gone altogether.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(g.poll(), 0);
    // A second kill with nothing running leaves the recorded status alone.
    g.kill();
    EXPECT_EQ(g.exit_code, -9);
}

// --- the run log, the crash report and a whole run ---

TEST(RunLog, MovesTheLastRunAsideAndMakesTheFolders) {
    TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "logs"));
    test::write_text(dir / "logs/last-run.log", "previous");
    test::write_text(dir / "logs/last-run.1.log", "older");
    // The returned path names a file that is not there yet; the start that follows creates it. One
    // older run is kept: "previous" takes the place of "older", which is gone.
    EXPECT_EQ(prepare_run_log(dir.path()), dir / "logs/last-run.log");
    EXPECT_FALSE(test::exists(dir / "logs/last-run.log"));
    EXPECT_EQ(test::read_text(dir / "logs/last-run.1.log"), "previous");
    EXPECT_TRUE(is_dir(dir / "crashes"));

    TempDir fresh;
    EXPECT_EQ(prepare_run_log(fresh / "new/settings"), fresh / "new/settings/logs/last-run.log");
    EXPECT_TRUE(is_dir(fresh / "new/settings/logs"));
    EXPECT_TRUE(is_dir(fresh / "new/settings/crashes"));
    // On a first run there is no log to move, and that is not an error.
    EXPECT_FALSE(test::exists(fresh / "new/settings/logs/last-run.1.log"));

    // Folders cannot be made below a plain file, so the result is empty, the same value with which
    // start() runs a game without a log.
    test::write_text(fresh / "a file", "");
    EXPECT_EQ(prepare_run_log(fresh / "a file"), "");
    EXPECT_EQ(prepare_run_log(""), "");
}

TEST(CrashReport, ReadsAtMost65536Bytes) {
    TempDir dir;
    // One report of exactly the limit and one a single byte longer: the first must come back
    // without the truncation note, the second with it.
    const std::string exact(kCrashReportLimit, 'e');
    const std::string over = std::string(kCrashReportLimit, 'o') + "X";
    test::write_text(dir / "small.txt", "segfault at 0x0\n");
    test::write_text(dir / "exact.txt", exact);
    test::write_text(dir / "over.txt", over);
    test::write_text(dir / "empty.txt", "");
    // Links are followed and the file behind them is judged: this one leads to a regular file and
    // is read, while the one to /dev/zero leads to a device without end and is refused.
    ASSERT_EQ(symlink((dir / "small.txt").c_str(), (dir / "link.txt").c_str()), 0);
    ASSERT_TRUE(make_dirs(dir / "folder"));
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);  // opening it would block
    ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);

    struct Case {
        std::string path;
        std::string text;
    };
    const Case cases[] = {
        {dir / "small.txt", "segfault at 0x0\n"},
        {dir / "exact.txt", exact},
        {dir / "over.txt", std::string(kCrashReportLimit, 'o') + "\n(truncated)\n"},
        {dir / "empty.txt", ""},
        {dir / "link.txt", "segfault at 0x0\n"},
        {dir / "folder", "(cannot read " + dir / "folder" + ": not a regular file)"},
        {dir / "fifo", "(cannot read " + dir / "fifo" + ": not a regular file)"},
        {dir / "zero", "(cannot read " + dir / "zero" + ": not a regular file)"},
    };
    // Should the FIFO be opened after all, a writer comes and goes so the
    // test fails instead of hanging.
    std::atomic<bool> done{false};
    // Opening for writing without blocking fails as long as nobody reads the FIFO. If the reader
    // under test is stuck in its own open, this one succeeds and the close that follows gives it
    // the end of the file.
    std::thread unblock([&] {
        while (!done) {
            int fd = open((dir / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            SDL_Delay(10);
        }
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // An EXPECT, so a failed case does not return from the test: destroying a thread that has
        // not been joined would end the whole program.
        EXPECT_EQ(read_crash_report(c.path), c.text);
    }
    // Must be set before the join, since the thread's loop ends on nothing else.
    done = true;
    unblock.join();
    const std::string missing = read_crash_report(dir / "missing.txt");
    EXPECT_EQ(missing.rfind("(cannot read " + dir / "missing.txt" + ": ", 0), 0u) << missing;
    EXPECT_EQ(missing.back(), ')');
}

// A sparse file of a terabyte: reading it whole would fail or exhaust memory.
TEST(CrashReport, AHugeReportIsNotReadWhole) {
    TempDir dir;
    const std::string path = dir / "huge.txt";
    test::write_text(path, "head");
    // Extends the 4 bytes to 2^40 without storing the gap. Where the file system refuses such a
    // size the test is skipped, as that says nothing about the reader.
    if (truncate(path.c_str(), off_t(1) << 40) != 0) GTEST_SKIP() << "no sparse files here";
    const std::string text = read_crash_report(path);
    // The kept part and the note of 13 bytes, two of them line feeds. After "head" the kept part
    // comes from the gap.
    ASSERT_EQ(text.size(), kCrashReportLimit + std::string("\n(truncated)\n").size());
    EXPECT_EQ(text.substr(0, 4), "head");
    EXPECT_EQ(text.substr(kCrashReportLimit), "\n(truncated)\n");
}

// What the Play button does, in order: probe, prepare the log, start in the
// settings directory, poll to the end; twice, so the log rotates.
TEST(GameRun, CrashReportVersionAndRunLogOfARealRun) {
    TempDir dir;
    // One script plays both parts: with --print-settings among its arguments it exits at once with
    // 0, otherwise it acts as a run that crashes. "$4" is the crash folder, because the arguments
    // are --config, its file, --crash-dir and then the folder. "cat run" finds its file only when
    // started in the settings directory.
    const std::string game = script(dir / "bin/wqx",
                                    "case \"$*\" in *--print-settings*) exit 0;; esac\n"
                                    "echo 'port: version 0.9.1'\n"
                                    "echo \"run $(cat run)\"\n"
                                    "printf 'report of run %s\\n' \"$(cat run 2>/dev/null)\" > \"$4/crash.txt\"\n"
                                    "echo \"port: crash report: $4/crash.txt\"\n"
                                    "i=1; while [ $i -le 60 ]; do echo \"out $i\"; i=$((i+1)); done\n"
                                    "exit 1\n");
    SettingsFile file;
    file.dir = dir / "settings";
    file.path = path_join(file.dir, "settings.json");
    ASSERT_TRUE(make_dirs(file.dir));
    test::write_text(file.path, "{}\n");

    for (const char* run : {"one", "two"}) {
        SCOPED_TRACE(run);
        // Gives each run a name of its own, which then appears in the output, the crash report and
        // the log, so leftovers of the first run cannot pass for the second.
        test::write_text(file.dir + "/run", run);
        ProbeResult probe = probe_game(game, file.path);
        ASSERT_EQ(probe.kind, 0) << probe.text;
        // Has to come before the start: it moves the log of the last run aside and makes the crash
        // folder the script writes into.
        const std::string log = prepare_run_log(file.dir);
        ASSERT_EQ(log, file.dir + "/logs/last-run.log");
        GameProcess g;
        std::string error;
        ASSERT_TRUE(g.start(game_arguments(game, file), file.dir, &error, false, log)) << error;
        ASSERT_TRUE(run_to_end(g));
        EXPECT_EQ(g.exit_code, 1);
        EXPECT_EQ(game_exit_text(g.exit_code), "stopped on a fatal error (status 1)");
        EXPECT_EQ(g.version, "0.9.1");
        EXPECT_EQ(g.crash_report, file.dir + "/crashes/crash.txt");
        EXPECT_EQ(read_crash_report(g.crash_report), std::string("report of run ") + run + "\n");
        // Three lines for the version, the run and the crash report, then the 60 numbered ones.
        EXPECT_EQ(g.lines.size(), 63u);
        EXPECT_EQ(g.lines[1], std::string("run ") + run);
        EXPECT_EQ(g.lines.back(), "out 60");
        const std::string logged = test::read_text(log);
        EXPECT_EQ(logged.rfind(std::string("port: version 0.9.1\nrun ") + run + "\nport: crash report: ", 0), 0u);
        EXPECT_EQ(logged.substr(logged.size() - 7), "out 60\n");
    }
    // The second round moved the first log aside, so each of the two files holds the run it
    // should.
    EXPECT_NE(test::read_text(file.dir + "/logs/last-run.1.log").find("\nrun one\n"), std::string::npos);
    EXPECT_NE(test::read_text(file.dir + "/logs/last-run.log").find("\nrun two\n"), std::string::npos);
}

// --- the settings probe ---

TEST(ProbeGame, ClassifiesTheAnswer) {
    TempDir dir;
    // Again with its length, 12, because of the null byte inside. The expected text is the first
    // 11 bytes: the final line feed is taken off, the other bytes are left alone.
    const std::string binary("bad\x00\xff\x01value\n", 12);
    test::write_text(dir / "binary.txt", binary);
    std::string chatter;
    while (chatter.size() < 200000) chatter += "an error line\n";
    test::write_text(dir / "chatter.txt", chatter);
    // The output is cut at the limit first, then line feeds at the cut are dropped, and the note
    // comes last. The expected text has to be made in the same order.
    std::string kept = chatter.substr(0, kProbeOutputLimit);
    while (kept.back() == '\n') kept.pop_back();

    const std::string check = "the settings check (--print-settings) ";
    struct Case {
        const char* name;
        std::string body;
        // 0 for accepted, 1 for rejected settings, 2 for a game too old for the launcher, 3 for a
        // check that failed in some other way.
        int32_t kind;
        std::string text;
    };
    // Status 64 is split by its text. Output that starts with "usage:" and lacks one of --config,
    // --crash-dir and --mods-dir means too old; everything else is a rejection. So a usage text
    // naming all three gives 1, and so does "Usage:" with a capital or a space in front. Statuses
    // other than 0 and 64 give 3, with the output on a line after the reason.
    const std::vector<Case> cases = {
        {"accepted", "echo fine\nexit 0\n", 0, ""},
        {"rejected", "printf 'video.scale: expected a number\\r\\n\\n'\nexit 64\n", 1,
         "video.scale: expected a number"},
        {"rejected in two lines", "printf 'one\\ntwo\\n'\nexit 64\n", 1, "one\ntwo"},
        {"too old: no --mods-dir", "echo 'usage: wqx [--config FILE] [--crash-dir DIR]'\nexit 64\n", 2, ""},
        {"too old: no --config", "echo 'usage: wqx --crash-dir D --mods-dir M'\nexit 64\n", 2, ""},
        {"too old: no --crash-dir", "echo 'usage: wqx --config F\n  --mods-dir M'\nexit 64\n", 2, ""},
        {"too old: no options at all", "echo usage:\nexit 64\n", 2, ""},
        {"a usage text with all three is a rejection",
         "echo 'usage: wqx --config F --crash-dir D --mods-dir M'\nexit 64\n", 1,
         "usage: wqx --config F --crash-dir D --mods-dir M"},
        {"Usage with a capital is a rejection", "echo 'Usage: wqx --config F'\nexit 64\n", 1,
         "Usage: wqx --config F"},
        {"usage: not at the start is a rejection", "echo ' usage: wqx'\nexit 64\n", 1, " usage: wqx"},
        {"a silent 64", "exit 64\n", 1, ""},
        {"binary output", "cat '" + dir / "binary.txt" + "'\nexit 64\n", 1, binary.substr(0, 11)},
        {"a huge rejection is cut", "cat '" + dir / "chatter.txt" + "'\nexit 64\n", 1, kept + "\n(truncated)"},
        {"another status", "echo boom\nexit 5\n", 3, check + "ended with status 5\nboom"},
        {"a fatal error, silent", "exit 1\n", 3, check + "stopped on a fatal error (status 1)"},
        {"a crash with output", "ulimit -c 0\necho before\nkill -SEGV $$\n", 3,
         check + "was killed by signal 11 (a crash: SIGSEGV)\nbefore"},
        {"a crash, silent", "ulimit -c 0\nkill -SEGV $$\n", 3, check + "was killed by signal 11 (a crash: SIGSEGV)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string game = script(dir / "wqx", c.body);
        ProbeResult r = probe_game(game, dir / "settings/settings.json");
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(ProbeGame, ArgumentsAndCurrentDirectory) {
    TempDir dir;
    // Exits with 64 so that the printed directory and arguments come back as the text of a
    // rejection; with status 0 the text would be empty.
    const std::string game = script(dir / "wqx", "pwd -P\nprintf '%s\\n' \"$@\"\nexit 64\n");
    ProbeResult r = probe_game(game, dir / "my settings/settings.json");
    char* cwd = SDL_GetCurrentDirectory();
    const std::string here = real(cwd);
    SDL_free(cwd);
    EXPECT_EQ(r.kind, 1);
    // The mods folder is worked out from the path of the settings file, whose folder does not
    // exist here. Unlike a real run, the probe passes no crash folder, and it stays in the
    // launcher's current directory.
    EXPECT_EQ(r.text, here + "\n--config\n" + dir / "my settings/settings.json" + "\n--mods-dir\n" +
                          dir / "my settings/mods" + "\n--print-settings");
}

TEST(ProbeGame, AGameThatCannotRun) {
    TempDir dir;
    const std::string plain = script(dir / "plain", "exit 0\n", 0644);
    // A start that fails has a message of its own, "cannot run", so it can be told from a check
    // that ran and ended badly.
    for (const std::string& game : {dir / "missing", plain}) {
        SCOPED_TRACE(game);
        ProbeResult r = probe_game(game, dir / "settings.json");
        EXPECT_EQ(r.kind, 3);
        EXPECT_EQ(r.text.rfind("cannot run " + game + ": ", 0), 0u) << r.text;
        EXPECT_GT(r.text.size(), ("cannot run " + game + ": ").size());
    }
}

// With SIGCHLD ignored the system reaps the probe itself, so SDL cannot wait
// for it: the status stays -255 and the start is refused with what was said.
TEST(ProbeGame, AnEndSdlCannotDescribeIsAFailure) {
    TempDir dir;
    const std::string game = script(dir / "wqx", "echo accepted\nexit 0\n");
    // The setting holds for the whole process, so it is put back right after the probe, before any
    // check. The script itself exits with 0, yet without a status the probe must not count that as
    // accepted.
    void (*old)(int) = signal(SIGCHLD, SIG_IGN);
    ProbeResult r = probe_game(game, dir / "settings.json");
    signal(SIGCHLD, old);
    EXPECT_EQ(r.kind, 3);
    EXPECT_EQ(r.text, "the settings check (--print-settings) ended with status -255\naccepted");
}

TEST(ProbeGame, AProbeThatDoesNotEndIsStopped) {
    TempDir dir;
    struct Case {
        const char* body;
        bool chatty;
        Uint32 limit_ms;
        const char* limit_said;
    };
    const std::string pid = dir / "pid";
    // The quiet one ends well by itself after 5 s: a probe held to the usual
    // limit instead of its own would let it, and find it accepted. The chatty
    // one has to be scheduled and write within its limit, which a busy
    // machine can delay.
    for (const Case& c : {Case{"exec sleep 5\n", false, 300, "300 milliseconds"},
                          Case{"exec yes spam\n", true, 2000, "2 seconds"}}) {
        SCOPED_TRACE(c.body);
        // A limit of 300 is put into words as milliseconds, one of 2000 as seconds.
        const std::string prefix =
            std::string("the settings check (--print-settings) did not end within ") + c.limit_said + " and was stopped";
        // A number left from the round before would make the check below look at the wrong
        // process.
        SDL_RemovePath(pid.c_str());
        const std::string game = script(dir / "wqx", "echo $$ > '" + pid + "'\n" + c.body);
        const Uint64 before = SDL_GetTicks();
        ProbeResult r = probe_game(game, dir / "settings.json", c.limit_ms);
        // Just the lower bound is checked: stopping early would be wrong, while a loaded machine
        // may take any time longer.
        EXPECT_GE(SDL_GetTicks() - before, c.limit_ms);
        // Reaped, when the stand-in got as far as naming itself before the stop.
        if (!test::read_text(pid).empty()) {
            EXPECT_TRUE(test::process_gone(pid)) << "the probe left the game running";
        }
        EXPECT_EQ(r.kind, 3);
        if (c.chatty) {
            EXPECT_EQ(r.text.rfind(prefix + "\nspam\nspam\n", 0), 0u) << r.text.substr(0, 200);
            // The reason, a line feed, output up to the limit, and 12 bytes for the note with its
            // leading line feed. Output without end therefore cannot make the message grow.
            EXPECT_LE(r.text.size(), prefix.size() + 1 + kProbeOutputLimit + 12);
            EXPECT_EQ(r.text.substr(r.text.size() - 12), "\n(truncated)");
        } else {
            EXPECT_EQ(r.text, prefix);
        }
    }
    // A third script that is silent for much longer than its limit: the message is the reason
    // alone, with no empty line after it.
    EXPECT_EQ(probe_game(script(dir / "slow", "exec sleep 30\n"), dir / "settings.json", 2000).text,
              "the settings check (--print-settings) did not end within 2 seconds and was stopped");
}

TEST(ProbeGame, PlayPageMessages) {
    // An accepted check gives an empty message. For kind 2 the text is fixed and the probe's own
    // text is not used; kinds 1 and 3 add it after their introduction.
    EXPECT_EQ(probe_message({0, ""}), "");
    EXPECT_EQ(probe_message({1, "video.scale: bad"}), "The game does not accept the settings file:\nvideo.scale: bad");
    EXPECT_EQ(probe_message({2, ""}),
              "This game build is too old for the launcher: it has no --config. Rebuild it from the current source "
              "(cmake --build build/port-sdl).");
    EXPECT_EQ(probe_message({3, "cannot run /x: gone"}), "The game could not be run: cannot run /x: gone");
}

TEST(GameExitText, EveryStatus) {
    // Negative values are signals, except -255, which stands for an end that could not be waited
    // for; its neighbours -254 and -256 are signals again. The lowest value has no positive
    // counterpart in 32 bits, so 2147483648 comes out right only if the sign is turned in a wider
    // type.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "ended normally"},
        {1, "stopped on a fatal error (status 1)"},
        {2, "halted (status 2: the game stopped itself)"},
        {3, "stopped at an unimplemented part of the port (status 3)"},
        {4, "was stopped by the watchdog (status 4: no frame for too long)"},
        {64, "rejected its options or settings (status 64)"},
        {5, "ended with status 5"},
        {63, "ended with status 63"},
        {255, "ended with status 255"},
        {2147483647, "ended with status 2147483647"},
        {-255, "ended with status -255"},
        {-1, "was killed by signal 1"},
        {-15, "was killed by signal 15"},
        {-9, "was killed by signal 9 (SIGKILL)"},
        {-6, "was killed by signal 6 (SIGABRT)"},
        {-11, "was killed by signal 11 (a crash: SIGSEGV)"},
        {-254, "was killed by signal 254"},
        {-256, "was killed by signal 256"},
        {INT32_MIN, "was killed by signal 2147483648"},
    };
    for (const auto& [status, phrase] : cases) EXPECT_EQ(game_exit_text(status), phrase) << status;
}

}  // namespace
}  // namespace ferrolin
