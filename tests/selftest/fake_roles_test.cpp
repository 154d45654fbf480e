// The launcher's executable playing curl and the game: each run is a real
// child process with the role's variables, checked byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "selftest/child_run.h"
#include "test_util.h"

namespace ferrolin {
namespace {

using test::Child;
using test::ChildCommand;
using test::ChildRun;
using test::read_text;
using test::run_child;
using test::TempDir;
using test::write_text;

// Ends each word with a line break, so an empty word still counts as a line: {"a", ""} gives
// "a\n\n", and an empty list gives empty text. This is the form the argument log is compared with.
std::string lines_of(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += w + "\n";
    return text;
}

// Some bytes of every value, a NUL and the write-out's own markers among them.
std::string binary_body(size_t size) {
    // The i / 7 term keeps the bytes from repeating every 256: byte 0 is 0 and byte 7 is (917 + 1)
    // & 0xff = 150. The pattern comes round after 896 bytes, which does not divide 16384, so slow
    // pieces that were swapped or written twice would not pass for the right body.
    std::string body(size, '\0');
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return body;
}

// The write-out format the launcher gives curl, with curl's backslash escapes.
const std::string kFormat = "\\n@ferrolin-http-code %{http_code}\\n";

// What kFormat must come out as for one code: status_tail("404") is a line break, the marker with
// 404, and another line break. The tests pass "000" where no HTTP status was had.
std::string status_tail(const std::string& code) { return "\n@ferrolin-http-code " + code + "\n"; }

// ---- The fake curl ----

struct CurlParseCase {
    const char* name;
    std::vector<std::string> args;
    std::string host;  // what the offline reply names
    std::string out;   // the write-out alone: no body with this reply
};

// The offline reply is used for each row because its error text names the host, which shows from
// outside which argument was taken for the URL. Exit code 6 is curl's own for a host it cannot
// resolve.
TEST(FakeCurlCommandLine, OptionsValuesAndTheUrlAreReadAsCurlWouldAndAllAreLogged) {
    // The "value is no url" rows put the option after the good URL on purpose. Since the last URL
    // wins, a value mistaken for one would replace it: "-A ua.example/1" would turn the host in
    // the error from good.example into ua.example.
    const std::vector<CurlParseCase> cases = {
        {"the launcher's own line", {"-fsSL", "--connect-timeout", "10", "--max-time", "600", "--speed-limit", "1",
                                     "--speed-time", "30", "--max-filesize", "99", "-A", "wqx-launcher/0.2.0", "-H",
                                     "Accept: application/json", "-H", "X-Two: 2", "-w", kFormat,
                                     "https://api.example.org/repos/x/y"},
         "api.example.org", status_tail("000")},
        {"-A value is no url", {"-fsSL", "https://good.example/p", "-A", "ua.example/1"}, "good.example", ""},
        {"-H value is no url", {"-fsSL", "https://good.example/p", "-H", "h.example/1"}, "good.example", ""},
        {"--max-time value is no url", {"-fsSL", "https://good.example/p", "--max-time", "m.example"},
         "good.example", ""},
        {"--max-filesize value is no url", {"-fsSL", "https://good.example/p", "--max-filesize", "f.example"},
         "good.example", ""},
        {"--connect-timeout value is no url", {"-fsSL", "https://good.example/p", "--connect-timeout", "c.example"},
         "good.example", ""},
        {"--speed-limit value is no url", {"-fsSL", "https://good.example/p", "--speed-limit", "l.example"},
         "good.example", ""},
        {"--speed-time value is no url", {"-fsSL", "https://good.example/p", "--speed-time", "t.example"},
         "good.example", ""},
        {"-o value is no url", {"-fsSL", "https://good.example/p", "-o", "o.example"}, "good.example", ""},
        {"a value starting with a dash is still the value",
         {"-fsSL", "-w", "-%{http_code}-", "-H", "-x.example", "http://h.example"}, "h.example", "-000-"},
        {"an unknown option takes no value", {"-fsSL", "https://a.example/", "-x", "b.example/q"}, "b.example", ""},
        {"the last url wins", {"-fsSL", "u1.example", "u2.example/z"}, "u2.example", ""},
        {"an empty argument is a url too", {"-fsSL", "https://a.example/", ""}, "", ""},
        {"an option at the very end is ignored", {"-fsSL", "https://a.example/", "-A"}, "a.example", ""},
        {"-w at the very end leaves no format", {"-fsSL", "https://a.example/", "-w"}, "a.example", ""},
        {"no url at all", {"-fsSL"}, "", ""},
        {"the host without a scheme", {"-fsSL", "example.org/a/b"}, "example.org", ""},
        {"the host without a path", {"-fsSL", "ftp://host.example"}, "host.example", ""},
        {"only the first scheme mark counts", {"-fsSL", "a://b://c/d"}, "b:", ""},
        {"a path alone has an empty host", {"-fsSL", "/only/a/path"}, "", ""},
        {"user and port stay in the host", {"-fsSL", "http://me@h.example:8080/x?y=1"}, "me@h.example:8080", ""},
    };
    TempDir dir;
    for (const CurlParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = dir / "args";
        // The same path serves each row, so the former row's log goes first and what is read below
        // can only come from this child.
        std::remove(log.c_str());
        const ChildRun r = run_child({c.args, {"WQX_SELFTEST_CURL_REPLY=offline", "WQX_SELFTEST_CURL_ARGS=" + log}});
        EXPECT_EQ(r.exit_code, 6);
        EXPECT_EQ(r.err, "curl: (6) Could not resolve host: " + c.host + "\n");
        EXPECT_EQ(r.out, c.out);
        // The log must hold each argument on its own line in the order given, values and unknown
        // options included, but not the program name, which args leaves out.
        EXPECT_EQ(read_text(log), lines_of(c.args));
    }
}

TEST(FakeCurlCommandLine, WithoutTheLogVariableNoLogIsTriedAndAFailedLogWriteIsOnlyReported) {
    TempDir dir;
    write_text(dir / "body", "the body");
    // There is no -w here, so standard output must be the bare body with no status line after it.
    const ChildRun plain = run_child({{"-fsSL", "http://h/"}, {"WQX_SELFTEST_CURL_REPLY=" + (dir / "body")}});
    EXPECT_EQ(plain.exit_code, 0);
    EXPECT_EQ(plain.out, "the body");
    EXPECT_EQ(plain.err, "");

    // The log's folder does not exist, so the log cannot be opened. The download itself must still
    // succeed, with the same body, code 200 and exit code 0.
    const std::string log = (dir / "missing") + "/args";
    const ChildRun r = run_child({{"-fsSL", "-w", kFormat, "http://h/"},
                                  {"WQX_SELFTEST_CURL_REPLY=" + (dir / "body"), "WQX_SELFTEST_CURL_ARGS=" + log}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "the body" + status_tail("200"));
    const std::string failed = "self-test: FAILED: write " + log + ": ";
    EXPECT_EQ(r.err.substr(0, failed.size()), failed) << r.err;
    // The system's wording after the prefix is not fixed, so the test asks for at least one
    // character of it besides the closing line break.
    EXPECT_GT(r.err.size(), failed.size() + 1);
    EXPECT_EQ(r.err.back(), '\n');
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line only: " << r.err;
}

struct ReplyCase {
    const char* name;
    std::string reply;        // "BODY" and "NEWBODY" stand for files made by the test
    std::string output;       // "" for no -o; "OUT" for a writable file, anything else as is
    int exit_code;
    std::string out, err;
    bool output_made;         // the -o file exists afterwards
};

TEST(FakeCurlReply, EachReplyAnswersWithCurlsTextCodeAndWriteOut) {
    TempDir dir;
    // The body ends in the write-out's own markers as plain text. If the body were expanded like
    // the format, "%{http_code}" would come out as 200 and the comparison would fail.
    const std::string body = binary_body(3000) + "%{http_code}\\n";
    write_text(dir / "body", body);
    const std::string missing = dir / "no-such-file";
    const std::string no_folder = (dir / "no-such-folder") + "/out";
    // The code in the write-out and the exit code are separate answers. A failed write keeps 200,
    // since the reply itself was had, and exits with 23; an unreadable file or an offline host
    // gives 000. With both a missing file and a missing output folder, 37 must win over 23, which
    // fixes the order of the two steps. /dev/full opens but refuses bytes, and it exists
    // beforehand, hence its output_made of true.
    const std::vector<ReplyCase> cases = {
        {"a body to standard output, unchanged", "BODY", "", 0, body + status_tail("200"), "", false},
        {"a body to the output file", "BODY", "OUT", 0, status_tail("200"), "", true},
        {"offline", "offline", "", 6, status_tail("000"), "curl: (6) Could not resolve host: h.example\n", false},
        {"offline with an output file", "offline", "OUT", 6, status_tail("000"),
         "curl: (6) Could not resolve host: h.example\n", false},
        {"offline is the exact word", "offline ", "", 37, status_tail("000"), "curl: (37) Couldn't read offline \n",
         false},
        {"an http error", "http:404", "", 22, status_tail("404"),
         "curl: (22) The requested URL returned error: 404\n", false},
        {"an http error with an output file", "http:503", "OUT", 22, status_tail("503"),
         "curl: (22) The requested URL returned error: 503\n", false},
        {"an http error keeps its text", "http:4x4 y", "", 22, status_tail("4x4 y"),
         "curl: (22) The requested URL returned error: 4x4 y\n", false},
        {"a missing file", missing, "", 37, status_tail("000"), "curl: (37) Couldn't read " + missing + "\n", false},
        {"a missing slow file names the file alone", "slow:" + missing, "OUT", 37, status_tail("000"),
         "curl: (37) Couldn't read " + missing + "\n", false},
        {"the file is read before the output is opened", missing, no_folder, 37, status_tail("000"),
         "curl: (37) Couldn't read " + missing + "\n", false},
        {"an output folder that is missing", "BODY", no_folder, 23, status_tail("200"),
         "curl: (23) Failure writing output to destination\n", false},
        {"an output that takes no bytes", "BODY", "/dev/full", 23, status_tail("200"),
         "curl: (23) Failure writing output to destination\n", true},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out_file = dir / "out";
        // An earlier row leaves this file behind, and the rows that expect no output file would
        // then find the old one.
        std::remove(out_file.c_str());
        const std::string output = c.output == "OUT" ? out_file : c.output;
        // Just the whole word BODY is replaced. Replies such as "slow:" with a path, or "offline "
        // with its trailing space, must reach the child untouched.
        const std::string reply = c.reply == "BODY" ? dir / "body" : c.reply;
        std::vector<std::string> args = {"-fsSL", "-w", kFormat};
        if (!output.empty()) args.insert(args.end(), {"-o", output});
        args.push_back("https://h.example/x");
        const ChildRun r = run_child({args, {"WQX_SELFTEST_CURL_REPLY=" + reply}});
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        if (!output.empty()) {
            EXPECT_EQ(test::exists(output), c.output_made);
        }
        // The /dev/full row has output_made set too, but its bytes never reach out_file, so the
        // content is compared for "OUT" alone. EXPECT_TRUE with == keeps 3000 bytes of binary out
        // of a failure message.
        if (c.output == "OUT" && c.output_made) {
            EXPECT_TRUE(read_text(out_file) == body);
        }
    }
}

TEST(FakeCurlReply, TheWriteOutExpandsOnlyLineBreaksAndTheCode) {
    struct Case {
        std::string format, out;
    };
    // The format passes through in one scan, and what is not a known mark stays as it is. "\\\\n"
    // is two backslashes and an n: the first backslash stays and the second makes a line break
    // with the n, so a doubled backslash is no escape of its own. "%%{http_code}}" likewise keeps
    // its outer characters and gives "%404}".
    const std::vector<Case> cases = {
        {"", ""},
        {kFormat, "\n@ferrolin-http-code 404\n"},
        {"%{http_code}%{http_code}", "404404"},
        {"\\\\n", "\\\n"},
        {"a\\nb\\n\\n", "a\nb\n\n"},
        {"\\t\\", "\\t\\"},
        {"n\\", "n\\"},
        {"%{http_code", "%{http_code"},
        {"%{HTTP_CODE}", "%{HTTP_CODE}"},
        {"%%{http_code}}", "%404}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // An HTTP error sends no body but has a code of its own, so standard output is exactly the
        // expanded format.
        const ChildRun r = run_child({{"-fsSL", "-w", c.format, "x"}, {"WQX_SELFTEST_CURL_REPLY=http:404"}});
        EXPECT_EQ(r.exit_code, 22);
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(FakeCurlDownload, TheFileIsWrittenWholeOverAnOlderLongerOne) {
    TempDir dir;
    const std::string body = binary_body(40000);
    write_text(dir / "body", body);
    // The older file is 10000 bytes longer than the new body. Without truncation its last 10000
    // x's would stay behind the new bytes.
    write_text(dir / "out", std::string(50000, 'x'));
    const ChildRun r = run_child(
        {{"-fsSL", "-o", dir / "out", "-w", kFormat, "u"},
         {"WQX_SELFTEST_CURL_REPLY=" + (dir / "body"), "WQX_SELFTEST_CURL_PAUSES=" + (dir / "pauses")}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, status_tail("200"));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_text(dir / "out") == body);
    EXPECT_FALSE(test::exists(dir / "pauses")) << "a reply that is not slow paused";

    write_text(dir / "empty", "");
    // The output file still holds the 40000 bytes of the first run, so this also shows that an
    // empty body opens and empties the file instead of leaving it alone.
    const ChildRun empty =
        run_child({{"-fsSL", "-o", dir / "out", "u"}, {"WQX_SELFTEST_CURL_REPLY=" + (dir / "empty")}});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_TRUE(test::exists(dir / "out"));
    EXPECT_EQ(read_text(dir / "out"), "");
}

// The record of the pauses tells what the stand-in saw of its own output on
// disc at each pause, as a watcher would see it then.
TEST(FakeCurlDownload, ASlowFileGrowsPieceByPieceOf16384Bytes) {
    TempDir dir;
    // 40000 bytes make two full pieces of 16384 and a rest of 7232, so the record covers both a
    // full piece and a short last one.
    const std::string body = binary_body(40000);
    write_text(dir / "body", body);
    const std::string out = dir / "out";
    const ChildRun r = run_child({{"-fsSL", "-o", out, "-w", kFormat, "u"},
                                  {"WQX_SELFTEST_CURL_REPLY=slow:" + (dir / "body"),
                                   "WQX_SELFTEST_CURL_PAUSES=" + (dir / "pauses")}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, status_tail("200"));
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_text(out) == body);
    // Three pieces, each on disc before its pause, the last one included.
    EXPECT_EQ(read_text(dir / "pauses"), "16384\n32768\n40000\n");
    // The record alone would not prove that time passed. Three pauses are held to at least 25 ms
    // each, and there is no upper bound because a busy machine only adds to the time.
    EXPECT_GE(r.ms, 75.0) << "the pauses were not made";
}

TEST(FakeCurlDownload, SlowWaitsOncePerPieceAndNotAtAllForAnEmptyFile) {
    TempDir dir;
    // A body of exactly one piece is the edge case: the loop must stop after it, without a second,
    // empty piece that would add another line to the record.
    write_text(dir / "one", binary_body(16384));
    write_text(dir / "empty", "");
    const ChildRun one = run_child({{"-fsSL", "-o", dir / "out", "u"},
                                    {"WQX_SELFTEST_CURL_REPLY=slow:" + (dir / "one"),
                                     "WQX_SELFTEST_CURL_PAUSES=" + (dir / "one pause")}});
    EXPECT_EQ(one.exit_code, 0);
    EXPECT_EQ(read_text(dir / "out").size(), 16384u);
    EXPECT_EQ(read_text(dir / "one pause"), "16384\n");
    EXPECT_GE(one.ms, 25.0) << "the pause was not made";

    const ChildRun empty = run_child({{"-fsSL", "-o", dir / "out", "u"},
                                      {"WQX_SELFTEST_CURL_REPLY=slow:" + (dir / "empty"),
                                       "WQX_SELFTEST_CURL_PAUSES=" + (dir / "no pause")}});
    EXPECT_EQ(empty.exit_code, 0);
    EXPECT_EQ(read_text(dir / "out"), "");
    // With no bytes there is no piece and so no pause, and the record, which gets a line at each
    // pause, must not even be created.
    EXPECT_FALSE(test::exists(dir / "no pause")) << "the empty file was paused for";
}

struct DownloadCase {
    const char* name;
    std::string reply, download;  // "A" and "B" stand for the two files
    bool with_output;
    int exit_code;
    std::string body;             // where the body goes: the -o file, else standard output
};

TEST(FakeCurlDownload, TheDownloadReplyServesOnlyOutputFilesAndOnlyWhenNotEmpty) {
    TempDir dir;
    // The two files differ in text, so the body that arrives tells which of the two replies was
    // served.
    write_text(dir / "A", "from the reply");
    write_text(dir / "B", "from the download reply");
    const std::vector<DownloadCase> cases = {
        {"with -o the download reply wins", "A", "B", true, 0, "from the download reply"},
        {"without -o it is not used", "A", "B", false, 0, "from the reply"},
        {"set but empty it is not used", "A", "", true, 0, "from the reply"},
        {"it may be an http error", "A", "http:503", true, 22, ""},
        {"it overrides an offline reply", "offline", "B", true, 0, "from the download reply"},
    };
    for (const DownloadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir / "out";
        // Without this the HTTP error row, which expects no text, would read what the row before
        // it had written.
        std::remove(out.c_str());
        // Turns the letters into paths and passes other values through, so "offline", "http:503"
        // and the empty string arrive as they stand.
        auto file = [&](const std::string& v) { return v == "A" || v == "B" ? dir / v : v; };
        std::vector<std::string> args = {"-fsSL"};
        if (c.with_output) args.insert(args.end(), {"-o", out});
        args.push_back("https://h.example/x");
        const ChildRun r = run_child(
            {args, {"WQX_SELFTEST_CURL_REPLY=" + file(c.reply), "WQX_SELFTEST_CURL_DOWNLOAD=" + file(c.download)}});
        EXPECT_EQ(r.exit_code, c.exit_code);
        if (c.with_output) {
            // No -w is given, so anything on standard output would be body text that went to the
            // wrong place.
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(read_text(out), c.body);
        } else {
            EXPECT_EQ(r.out, c.body);
        }
    }
    // -o without a value names no output file, so the download reply stays unused.
    const ChildRun r = run_child({{"-fsSL", "u", "-o"},
                                  {"WQX_SELFTEST_CURL_REPLY=" + (dir / "A"),
                                   "WQX_SELFTEST_CURL_DOWNLOAD=" + (dir / "B")}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "from the reply");
}

// ---- The fake game ----

const char kProgram[] = "fakewqx";
const std::string kOldUsage = "usage: fakewqx [--disc CUE|BIN] [--no-disc-check] ...\n";
const std::string kNoModsUsage = "usage: fakewqx [--config FILE] [--crash-dir DIR] ...\n";
// Starts with a colon because the settings path goes before it: "port: settings ", the path, then
// this.
const std::string kRefusal = ": video.scale: an integer from 1 to 16, not 17\n";
const std::string kNoCrashDir =
    "port: version 0.0-selftest (none)\nport: start: the stand-in\nport: fatal: no --crash-dir\n";
const std::string kUnknownChild = "self-test: update: unknown child arguments\n";

struct GameCase {
    const char* name;
    std::string mode;
    std::vector<std::string> args;
    int exit_code;  // -1: killed by the signal below
    int signal;
    std::string out, err;
};

TEST(FakeGameModes, EachModeAnswersProbesAndRunsAsItsKindOfBuild) {
    // The order matters to the "invalid" mode, which names the second argument as the settings
    // file; here that is /s/settings.json.
    const std::vector<std::string> probe = {"--config", "/s/settings.json", "--print-settings"};
    // Rows to keep in mind when changing a mode: "old" looks through its arguments before it
    // prints one, so {"x", "--config", "f"} gives the usage and no "arg x"; it matches whole
    // words, so "--configs" is printed. "invalid" takes the second argument whatever it is, and
    // with a single argument the name is empty: "port: settings : video.scale...". "abort" and
    // "update" act before the probe is looked at, while "crash" and "fail" answer it like a plain
    // build.
    const std::vector<GameCase> cases = {
        {"plain run", "", {}, 0, 0, "port: start\n", ""},
        {"plain run with options", "", {"--config", "c.json", "--mods-dir", "m"}, 0, 0, "port: start\n", ""},
        {"plain probe", "", probe, 0, 0, "{}\n", ""},
        {"probe flag alone", "", {"--print-settings"}, 0, 0, "{}\n", ""},
        {"unknown mode is plain", "something", probe, 0, 0, "{}\n", ""},
        {"modes are case-sensitive", "Old", {"a"}, 0, 0, "port: start\n", ""},
        {"modes are whole words", "old ", {"a"}, 0, 0, "port: start\n", ""},
        {"old prints its arguments", "old", {"a", "", "--disc", "x y", "--configs"}, 0, 0,
         "arg a\narg \narg --disc\narg x y\narg --configs\n", ""},
        {"old without arguments", "old", {}, 0, 0, "", ""},
        {"old refuses --config", "old", {"x", "--config", "f"}, 64, 0, "", kOldUsage},
        {"old refuses --config at the end", "old", {"--config"}, 64, 0, "", kOldUsage},
        {"old refuses the probe", "old", probe, 64, 0, "", kOldUsage},
        {"nomodsdir refuses --mods-dir", "nomodsdir", {"--mods-dir", "m"}, 64, 0, "", kNoModsUsage},
        {"nomodsdir refuses --mods-dir on a probe", "nomodsdir", {"--config", "f", "--print-settings", "--mods-dir"},
         64, 0, "", kNoModsUsage},
        {"nomodsdir probe", "nomodsdir", probe, 0, 0, "{}\n", ""},
        {"nomodsdir run", "nomodsdir", {"--config", "f"}, 0, 0, "port: start\n", ""},
        {"invalid probe names the settings", "invalid", probe, 64, 0, "", "port: settings /s/settings.json" + kRefusal},
        {"invalid names the second argument", "invalid", {"--print-settings", "x.json"}, 64, 0, "",
         "port: settings x.json" + kRefusal},
        {"invalid without a second argument", "invalid", {"--print-settings"}, 64, 0, "", "port: settings " + kRefusal},
        {"invalid run", "invalid", {"--config", "f", "--mods-dir", "m"}, 0, 0, "port: start\n", ""},
        {"abort run", "abort", {}, -1, SIGABRT, "", ""},
        {"abort probe", "abort", probe, -1, SIGABRT, "", ""},
        {"crash probe", "crash", probe, 0, 0, "{}\n", ""},
        {"crash without a folder", "crash", {}, 1, 0, kNoCrashDir, ""},
        {"crash with --crash-dir last", "crash", {"--config", "f", "--crash-dir"}, 1, 0, kNoCrashDir, ""},
        {"fail probe", "fail", probe, 0, 0, "{}\n", ""},
        {"update alone", "update", {}, 64, 0, "", kUnknownChild},
        {"update comes before the probe", "update", probe, 64, 0, "", kUnknownChild},
        {"update with words", "update", {"tar", "xf", "a.tar"}, 64, 0, "", kUnknownChild},
    };
    for (const GameCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " [" + c.mode + "]");
        // For the mode "" the variable is set but empty, and the child must still play the game:
        // the role hangs on the variable being there, not on its text.
        ChildCommand command{c.args, {"WQX_LAUNCHER_FAKE_GAME=" + c.mode}};
        // Changes argv[0] alone, to the name the expected usage texts carry. The file that runs is
        // still the launcher's executable.
        command.argv0 = kProgram;
        const ChildRun r = run_child(command);
        // A child that ends by a signal keeps exit_code at -1, and one that exits keeps signal at
        // 0, so checking both tells an abort from an ordinary failure.
        EXPECT_EQ(r.exit_code, c.exit_code);
        EXPECT_EQ(r.signal, c.signal);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(FakeGameCrash, TheReportGoesIntoTheLastCrashFolderBeforeTheAbort) {
    TempDir dir;
    const std::string first = dir / "first";
    // Neither "deep" nor "last" exists yet, so the child has to make both levels before it can
    // write the report.
    const std::string last = (dir / "deep") + "/last";
    // Three --crash-dir options: the second replaces the first, and the third stands at the end
    // without a value and must not undo the second.
    ChildCommand command{{"--crash-dir", first, "--config", "f", "--crash-dir", last, "--crash-dir"},
                   {"WQX_LAUNCHER_FAKE_GAME=crash"}};
    command.argv0 = kProgram;
    const ChildRun r = run_child(command);
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.signal, SIGABRT);
    // Standard output goes to a file here, so only a flush gets these out.
    EXPECT_EQ(r.out, "port: version 0.0-selftest (none)\nport: start: the stand-in\nport: crash report: " + last +
                         "/crash-selftest.txt\n");
    EXPECT_EQ(r.err, "");
    const std::string report = "wqx crash report\nkind: crash\nstatus: -6\nbuild: 0.0-selftest (none)\n"
                               "vsync: 123\n\nsignal: SIGABRT (6)\n";
    // Checks the expected text itself before it is used: 78 bytes for the first five lines, 1 for
    // the blank one and 20 for the signal line make 99.
    ASSERT_EQ(report.size(), 99u);
    EXPECT_EQ(read_text(last + "/crash-selftest.txt"), report);
    // A folder that was overridden must be left alone, not created on the way to the last one.
    EXPECT_FALSE(test::exists(first));
}

TEST(FakeGameCrash, AReportThatCannotBeWrittenIsReportedAndTheCrashGoesOn) {
    TempDir dir;
    write_text(dir / "file", "in the way");
    // A path below a regular file cannot be created by any user, root included, so the failure
    // does not depend on who runs the tests.
    const std::string folder = (dir / "file") + "/sub";
    ChildCommand command{{"--crash-dir", folder}, {"WQX_LAUNCHER_FAKE_GAME=crash"}};
    command.argv0 = kProgram;
    const ChildRun r = run_child(command);
    EXPECT_EQ(r.signal, SIGABRT);
    // The report's path is announced even though the write fails, so this line on standard output
    // is no proof that the file exists.
    EXPECT_EQ(r.out, "port: version 0.0-selftest (none)\nport: start: the stand-in\nport: crash report: " + folder +
                         "/crash-selftest.txt\n");
    const std::string failed = "self-test: FAILED: write " + folder + "/crash-selftest.txt: ";
    EXPECT_EQ(r.err.substr(0, failed.size()), failed) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(FakeGameFail, TwoHundredFiftyLinesThenTheUnterminatedErrorInThatOrder) {
    std::string lines;
    for (int i = 0; i < 250; ++i) lines += "line " + std::to_string(i) + "\n";
    const std::string error = "port: fatal: the stand-in's error";

    ChildCommand command{{"--config", "f"}, {"WQX_LAUNCHER_FAKE_GAME=fail"}};
    // Two separate files show what each stream got but not which text was written first; the
    // merged run below settles that.
    const ChildRun apart = run_child(command);
    EXPECT_EQ(apart.exit_code, 1);
    EXPECT_EQ(apart.out, lines);
    EXPECT_EQ(apart.err, error);

    // Merged as the launcher merges them, the error text must come last.
    command.merge = true;
    // Both descriptors now share one open file and its offset, so the file keeps the order of the
    // writes. Lines still held in a buffer when the error went out would land after it and fail
    // the comparison.
    const ChildRun merged = run_child(command);
    EXPECT_EQ(merged.exit_code, 1);
    EXPECT_EQ(merged.out, lines + error);
}

TEST(FakeGameWait, TheRunStartsAfterTwoSecondsWhileTheProbeAnswersAtOnce) {
    TempDir dir;
    const ChildRun probe = run_child(
        {{"--print-settings"}, {"WQX_LAUNCHER_FAKE_GAME=wait", "WQX_LAUNCHER_FAKE_GAME_PAUSES=" + (dir / "probe")}});
    EXPECT_EQ(probe.exit_code, 0);
    EXPECT_EQ(probe.out, "{}\n");
    // The record is written when a pause is made, so its absence shows that the probe skipped the
    // wait. That needs no limit on the probe's time, which a slow machine could break.
    EXPECT_FALSE(test::exists(dir / "probe")) << "the probe paused";

    const ChildRun run =
        run_child({{}, {"WQX_LAUNCHER_FAKE_GAME=wait", "WQX_LAUNCHER_FAKE_GAME_PAUSES=" + (dir / "run")}});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "port: start\n");
    EXPECT_EQ(run.err, "");
    // The record gives the length of the pause in milliseconds, and the clock check after it shows
    // that the time was really spent. The clock starts before the fork and stops after the
    // reaping, so it cannot read less than the pause.
    EXPECT_EQ(read_text(dir / "run"), "2000\n");
    EXPECT_GE(run.ms, 2000.0) << "the pause was not made";
}

// The child may dump a core as far as its limit goes; caught at its SIGABRT,
// its own limit must already read zero, and no core file may appear.
TEST(FakeGameCoreFile, AbortAndCrashLowerTheCoreLimitToZeroFirst) {
    struct rlimit core;
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    // The child can raise its soft limit no further than the hard one. With a hard limit of zero
    // it would read zero even if the program never lowered it.
    if (core.rlim_max == 0) GTEST_SKIP() << "the core limit cannot be raised here, so zero would prove nothing";
    for (const std::string mode : {"abort", "crash"}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        // The "crash" mode needs a report folder, since without one it exits with 1 and never
        // reaches SIGABRT.
        ChildCommand command{{"--crash-dir", dir / "reports"}, {"WQX_LAUNCHER_FAKE_GAME=" + mode}};
        // A core file with a relative name lands in the working folder of the process, so the
        // child runs in the folder that is searched below.
        command.cwd = dir.path();
        Child child(command);
        ASSERT_TRUE(child.start(true));
        // finish_traced overwrites this when it sees the SIGABRT stop. If that stop never comes,
        // the failed comparison with "0" prints this text as the reason.
        std::string limit = "never stopped at SIGABRT";
        const ChildRun r = child.finish_traced(limit);
        // 123 is the code Child::start uses when the child cannot set the limit or be traced. The
        // skip leaves the whole test, so the other mode is not tried either.
        if (r.exit_code == 123) GTEST_SKIP() << "the child cannot raise its core limit or be traced here";
        EXPECT_EQ(r.signal, SIGABRT);
        // Read while the child is held at its SIGABRT, before the signal is delivered.
        // Child::start raised the limit just before the exec, so a zero here is the program's own
        // doing.
        EXPECT_EQ(limit, "0");
        EXPECT_FALSE(r.core_dumped);
        // Matching the start of the name covers both "core" and a name with more after it, such as
        // "core.123"; the "reports" folder does not match.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u) << entry.path();
    }
}

}  // namespace
}  // namespace ferrolin
