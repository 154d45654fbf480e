// The curl runner: the judging of what curl printed, the command lines, and
// runs of the real curl against a local server and of stand-in programs.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "http_server.h"
#include "test_util.h"
#include "update/curl_run.h"

namespace ferrolin {
namespace {

using test::HttpServer;
using test::SdlEnv;
using test::TempDir;

// What curl's -w option prints after the body, up to the number. The newline in front belongs to
// the marker and not to the body: "hello", this and "200\n" judge to the body "hello" with status
// 200.
const std::string kStatus = "\n@ferrolin-http-code ";

// One line of the table: what a finished curl left behind, then the result it must be judged as.
// The kinds are 0 for a success, 1 for a program that could not be run, 2 for a failed request and
// 3 for a cancelled one.
struct JudgeCase {
    const char* name;
    std::string out;
    std::string err;
    // Negative for a child that a signal ended, so -9 is a SIGKILL; 127 is what a shell gives for
    // a command it does not find.
    int exit_status;
    bool cancelled;
    int kind;
    // The status is kept on failures and cancels too, where the marker gave one; it is 0 without a
    // marker or when no number follows it.
    int http_status;
    std::string body;
    std::string message;
};

// The cases fix an order of precedence. A cancel beats everything, then a line starting with
// "curl: (", then exit status 127, then a missing marker, and only after these does the HTTP
// status decide. The body survives only a success; each other kind must come back with it empty,
// even when curl had printed a full one.
TEST(CurlJudge, WhatCurlPrintedDecidesTheResult) {
    // The length is given because the bytes hold NULs: without it the string would end after "a",
    // and the case would not show that the body is kept whole.
    const std::string nul_body("a\0b\0\0c", 6);
    // A body may hold the marker itself, so the split is at the last one: of a 500 marker, "y" and
    // a 201 marker, the status is 201 and the first marker stays in the body. Numbers beyond an
    // int are clamped to its nearest end. The lowest int is written as -2147483647 - 1 because
    // 2147483648 does not fit an int.
    const std::vector<JudgeCase> cases = {
        {"ok", "hello" + kStatus + "200\n", "", 0, false, 0, 200, "hello", ""},
        {"body keeps any byte", nul_body + kStatus + "200\n", "", 0, false, 0, 200, nul_body, ""},
        {"only the last marker counts", "x" + kStatus + "500\ny" + kStatus + "201\n", "", 0, false, 0, 201,
         "x" + kStatus + "500\ny", ""},
        {"no content", kStatus + "204\n", "", 0, false, 0, 204, "", ""},
        {"not modified is a failure", "cached" + kStatus + "304\n", "", 0, false, 2, 304, "",
         "the server answered HTTP 304"},
        {"curl error beats the status", "x" + kStatus + "404\n",
         "warning: something\n\n   \r\ncurl: (22) The requested URL returned error: 404 \r\n", 22, false, 2, 404, "",
         "curl: (22) The requested URL returned error: 404"},
        {"curl error beats a success", "full body" + kStatus + "200\n", "curl: (23) Failure writing output\n", 23,
         false, 2, 200, "", "curl: (23) Failure writing output"},
        {"no answer at all", kStatus + "000\n", "curl: (6) Could not resolve host: nowhere.invalid\n", 6, false, 2, 0,
         "", "curl: (6) Could not resolve host: nowhere.invalid"},
        {"only the first curl line", "", "curl: (7) first\ncurl: (28) second\n", 7, false, 2, 0, "", "curl: (7) first"},
        {"a curl line must start the line", "", " curl: (7) indented\nxcurl: (7) glued\n", 7, false, 2, 0, "",
         "prog gave no answer:  curl: (7) indented\nxcurl: (7) glued"},
        {"leading blanks and junk after the number", kStatus + " 201 and more\n", "", 0, false, 0, 201, "", ""},
        {"junk status reads as 0", "x" + kStatus + "abc\n", "", 0, false, 2, 0, "", "the server answered HTTP 0"},
        {"negative status", kStatus + "-5\n", "", 0, false, 2, -5, "", "the server answered HTTP -5"},
        // 2^32 + 200 must not wrap into a success.
        {"huge status stays huge", "x" + kStatus + "4294967496\n", "", 0, false, 2, 2147483647, "",
         "the server answered HTTP 2147483647"},
        {"huge negative status", kStatus + "-99999999999\n", "", 0, false, 2, -2147483647 - 1, "",
         "the server answered HTTP -2147483648"},
        {"cancelled with a status line", "part" + kStatus + "200\n", "", 0, true, 3, 200, "", "cancelled"},
        {"cancelled without output", "", "", -9, true, 3, 0, "", "cancelled"},
        {"status 127 and nothing said", "", "", 127, false, 1, 0, "", "prog could not be run (status 127)"},
        {"status 127 with words is not curl's", "", "sh: prog: not found\n", 127, false, 1, 0, "",
         "prog could not be run (status 127)"},
        {"status 127 with a curl error", "", "curl: (6) nope\n", 127, false, 2, 0, "", "curl: (6) nope"},
        {"silence", "", "", 0, false, 2, 0, "", "prog gave no answer"},
        {"silence with output but no marker", "<html>", "", 0, false, 2, 0, "", "prog gave no answer"},
        {"error output without curl's line", "", "oops\n\n", 1, false, 2, 0, "", "prog gave no answer: oops"},
        {"CR LF lines kept inside, cut at the end", "", "one\r\ntwo\r\n", 1, false, 2, 0, "",
         "prog gave no answer: one\r\ntwo"},
        {"killed by a signal", "half", "", -9, false, 2, 0, "", "prog gave no answer"},
    };
    for (const JudgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // "prog" is the name that the messages use where curl left no line of its own to quote.
        CurlResult r = judge_curl_output(c.out, c.err, c.exit_status, c.cancelled, "prog");
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.http_status, c.http_status);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.message, c.message);
    }
}

// Compares whole lists, so the order counts as well as the values. A GET is bounded by 10 seconds
// in all. A download is not: it has 10 seconds to connect, and after that fails only when it stays
// below 1024 bytes a second for 30 seconds, so a large package on a slow line can still finish.
TEST(CurlArguments, GetAndDownload) {
    EXPECT_EQ(user_agent(), "wqx-launcher/0.2.0");
    EXPECT_EQ(curl_get_arguments("https://example.test/a", {"Accept: one", "X-Two: 2"}),
              (std::vector<std::string>{"-fsSL", "--max-time", "10", "--max-filesize", "8388608", "-A",
                                        "wqx-launcher/0.2.0", "-H", "Accept: one", "-H", "X-Two: 2",
                                        "https://example.test/a"}));
    EXPECT_EQ(curl_get_arguments("u", {}), (std::vector<std::string>{"-fsSL", "--max-time", "10", "--max-filesize",
                                                                     "8388608", "-A", "wqx-launcher/0.2.0", "u"}));
    const std::vector<std::string> head = {"-fsSL",        "--connect-timeout", "10", "--speed-limit", "1024",
                                           "--speed-time", "30",                "-A", "wqx-launcher/0.2.0"};
    std::vector<std::string> sized = head;
    // The limit is the expected size plus 1 MiB of room: 1000 + 1048576 = 1049576. A file slightly
    // too long therefore gets past this option and has to be caught by its size.
    sized.insert(sized.end(), {"--max-filesize", "1049576", "-o", "/d/p.AppImage", "https://h/p"});
    EXPECT_EQ(curl_download_arguments("https://h/p", "/d/p.AppImage", 1000), sized);
    std::vector<std::string> unsized = head;
    unsized.insert(unsized.end(), {"-o", "/d/p", "https://h/p"});
    // An expected size of 0 means that none is known, so there is no --max-filesize to derive and
    // the option is left out.
    EXPECT_EQ(curl_download_arguments("https://h/p", "/d/p", 0), unsized);
}

// One process asks several times under different settings, so an answer remembered from the first
// call would fail the last check.
TEST(CurlProgram, FromSdlsEnvironmentAtEveryCall) {
    {
        SdlEnv unset("WQX_LAUNCHER_FAKE_CURL", std::nullopt);
        EXPECT_EQ(curl_program(), "curl");
    }
    {
        SdlEnv empty("WQX_LAUNCHER_FAKE_CURL", "");
        EXPECT_EQ(curl_program(), "curl");
    }
    SdlEnv set("WQX_LAUNCHER_FAKE_CURL", "/opt/fake curl");
    EXPECT_EQ(curl_program(), "/opt/fake curl");
}

TEST(CurlRun, CommandLineReachesTheProgramUnchanged) {
    TempDir dir;
    const std::string log = dir / "args";
    const std::string fake = test::write_script(dir / "fake curl", "printf '%s\\n' \"$@\" > '" + log +
                                                                "'\nprintf 'body\\n@ferrolin-http-code 200\\n'\n");
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", fake);
    CurlResult r = curl_get("https://h/x?a=1&b=two words", {"Accept: application/vnd.github+json"});
    EXPECT_EQ(r.kind, 0) << r.message;
    EXPECT_EQ(r.body, "body");
    EXPECT_EQ(test::read_text(log),
              "-fsSL\n--max-time\n10\n--max-filesize\n8388608\n-A\nwqx-launcher/0.2.0\n-H\n"
              "Accept: application/vnd.github+json\nhttps://h/x?a=1&b=two words\n-w\n"
              "\\n@ferrolin-http-code %{http_code}\\n\n");
}

TEST(CurlRun, StandInsThatFail) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string script;  // empty: no such program
        int kind;
        std::string message;  // "{}" stands for the program's path
    };
    // Output without the marker is no answer, so the "partial" printed before the kill must not
    // come back as a body.
    const std::vector<Case> cases = {
        {"exits 127 silently", "exit 127\n", 1, "{} could not be run (status 127)"},
        {"killed by a signal", "printf partial\nkill -9 $$\n", 2, "{} gave no answer"},
        {"says why in its own words", "echo 'no network' >&2\nexit 3\n", 2, "{} gave no answer: no network"},
        {"curl's error with a status line", "printf '\\n@ferrolin-http-code 000\\n'\n"
                                            "printf 'curl: (7) Failed to connect\\r\\n' >&2\nexit 7\n",
         2, "curl: (7) Failed to connect"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // The "/" binds before the "+", so the number ends the file's name: fake0, fake1 and so
        // on.
        const std::string program = test::write_script(dir / "fake" + std::to_string(i), c.script);
        SdlEnv env("WQX_LAUNCHER_FAKE_CURL", program);
        CurlResult r = curl_get("http://127.0.0.1:1/", {});
        std::string message = c.message;
        // Searching from position 0 tests for a prefix; substr(2) then drops the two braces and
        // the program's path takes their place.
        if (message.rfind("{}", 0) == 0) message = program + message.substr(2);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.message, message);
        EXPECT_EQ(r.body, "");
    }
}

TEST(CurlRun, MissingProgramCannotBeRun) {
    TempDir dir;
    const std::string missing = dir / "no-such-curl";
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", missing);
    CurlResult r = curl_get("http://127.0.0.1:1/", {});
    EXPECT_EQ(r.kind, 1);
    // The text in the brackets is the reason the start failed, which depends on the system, so
    // only what surrounds it is compared.
    EXPECT_EQ(r.message.rfind(missing + " could not be run (", 0), 0u) << r.message;
    EXPECT_EQ(r.message.back(), ')');
}

// Error output larger than a pipe holds, written before the body ends, must
// not stall the run.
TEST(CurlRun, LoudErrorOutputDoesNotStall) {
    TempDir dir;
    const std::string fake = test::write_script(
        dir / "loud", "head -c 300000 /dev/zero | tr '\\0' w >&2\nprintf 'done\\n@ferrolin-http-code 200\\n'\n");
    SdlEnv env("WQX_LAUNCHER_FAKE_CURL", fake);
    CurlResult r = curl_get("u", {});
    // Cut to 200 characters, since a failure message may quote the error output, here 300000
    // bytes.
    EXPECT_EQ(r.kind, 0) << r.message.substr(0, 200);
    EXPECT_EQ(r.body, "done");
}

// Told without waiting: a run reaps the child it started before it returns,
// and a program that cannot be run fails the start itself.
TEST(CurlRun, CancelBeforeTheStartRunsNothing) {
    TempDir dir;
    const std::string ran = dir / "ran";
    // The missing program would give kind 1 if a start were tried, so kind 3 for it shows that the
    // cancel is looked at before the start.
    for (const std::string& program : {test::write_script(dir / "fake", "touch '" + ran + "'\n"), dir / "missing"}) {
        SCOPED_TRACE(program);
        SdlEnv env("WQX_LAUNCHER_FAKE_CURL", program);
        std::mutex mutex;
        SDL_Process* slot = nullptr;
        std::atomic<bool> cancel{true};
        CurlResult r = run_curl(curl_get_arguments("u", {}), &mutex, &slot, &cancel);
        EXPECT_EQ(r.kind, 3) << r.message;
        EXPECT_EQ(r.http_status, 0);
        EXPECT_EQ(r.message, "cancelled");
        EXPECT_EQ(slot, nullptr);
        EXPECT_FALSE(test::exists(ran)) << "a child was started";
    }
}

// The real curl against a server on this machine.
class RealCurl : public ::testing::Test {
protected:
    SdlEnv env_{"WQX_LAUNCHER_FAKE_CURL", std::nullopt};
    HttpServer server_;
};

TEST_F(RealCurl, GetGivesTheBodyEvenWhenItHoldsTheMarker) {
    ASSERT_GT(server_.port(), 0);
    // The 14 counts the 12 characters of the JSON and the two bytes after it, a NUL and a 1. The
    // marker with 500 that follows is part of the body; curl's own comes later, so the status must
    // still be 200.
    const std::string body = std::string("{\"tag\":\"v1\"}\0\x01", 14) + kStatus + "500\ntail";
    server_.route("/latest", {200, body});
    CurlResult r = curl_get(server_.url("/latest"), {"Accept: application/vnd.github+json", "X-Extra: 1"});
    EXPECT_EQ(r.kind, 0) << r.message;
    EXPECT_EQ(r.http_status, 200);
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.message, "");
    std::vector<std::string> seen = server_.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("GET /latest HTTP/1.1\r\n", 0), 0u) << seen[0];
    // Each header is searched for with the line break before it, so it has to start a line of the
    // request and cannot match inside another header.
    for (const char* header : {"\r\nUser-Agent: wqx-launcher/0.2.0", "\r\nAccept: application/vnd.github+json",
                               "\r\nX-Extra: 1"})
        EXPECT_NE(seen[0].find(header), std::string::npos) << header << " missing from\n" << seen[0];
}

// Two failures that differ in the status. With -f curl exits with 22 on a 404 but still prints the
// status line, so 404 is kept; a refused connection has no HTTP answer, and its status is 0.
TEST_F(RealCurl, NotFoundAndRefused) {
    CurlResult missing = curl_get(server_.url("/nothing"), {});
    EXPECT_EQ(missing.kind, 2);
    EXPECT_EQ(missing.http_status, 404);
    EXPECT_EQ(missing.message, "curl: (22) The requested URL returned error: 404");
    EXPECT_EQ(missing.body, "");

    // A port that was free a moment ago and has no listener now.
    int closed_port = 0;
    {
        HttpServer gone;
        closed_port = gone.port();
    }
    CurlResult refused = curl_get("http://127.0.0.1:" + std::to_string(closed_port) + "/", {});
    EXPECT_EQ(refused.kind, 2);
    EXPECT_EQ(refused.http_status, 0);
    // Compared only up to the port; what curl adds after it is left open.
    EXPECT_EQ(refused.message.rfind("curl: (7) Failed to connect to 127.0.0.1 port " + std::to_string(closed_port), 0),
              0u)
        << refused.message;
}

// Curl's --max-filesize holds only an answer that announces its length; the
// run itself holds a chunked one to 8 MiB, and stops curl once it is clearly
// past, so the server never gets to send it all.
TEST_F(RealCurl, ChunkedGetPastTheLimitFails) {
    const std::string pattern = "{\"assets\": []}\n";
    const int64_t limit = 8388608;
    struct Case {
        const char* name;
        int64_t size;
        int kind;
        // Whether the server gets its whole body out. One byte past the limit it still does, as
        // the excess shows only at the very end.
        bool whole_sent;
    };
    const std::vector<Case> cases = {
        {"exactly the limit", limit, 0, true},
        {"one byte past", limit + 1, 2, true},
        {"far past", 128 * 1048576, 2, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string route = "/answer" + std::to_string(i);
        server_.route(route, test::chunked_reply(pattern, c.size));
        CurlResult r = curl_get(server_.url(route), {});
        EXPECT_EQ(r.kind, c.kind) << r.message;
        if (c.kind == 0) {
            const std::string expected = test::repeated_body(pattern, c.size);
            EXPECT_EQ(r.body.size(), expected.size());
            // A plain comparison, as EXPECT_EQ would print both bodies of 8 MiB when they differ.
            EXPECT_TRUE(r.body == expected) << "the body differs";
            EXPECT_EQ(r.message, "");
        } else {
            EXPECT_EQ(r.message, "the answer is larger than 8388608 bytes");
            EXPECT_TRUE(r.body.empty()) << r.body.size() << " bytes kept";
        }
        // The server may note a body as sent only after curl_get has returned, so this waits for
        // the entry; it is an ASSERT because the next line reads that entry.
        ASSERT_TRUE(test::wait_until([&] { return server_.bodies_sent().size() == i + 1; }));
        const int64_t sent = server_.bodies_sent()[i];
        // Half of the 128 MiB leaves ample room for what the run reads past 8 MiB before curl
        // stops and for what the sockets still buffer.
        if (c.whole_sent)
            EXPECT_EQ(sent, c.size);
        else
            EXPECT_LT(sent, c.size / 2) << "curl read on";
    }
}

// What makes a success is the status line and not the presence of a body; a curl that printed
// nothing at all is judged as no answer.
TEST_F(RealCurl, EmptyAnswerIsASuccess) {
    server_.route("/empty", {200, ""});
    CurlResult r = curl_get(server_.url("/empty"), {});
    EXPECT_EQ(r.kind, 0) << r.message;
    EXPECT_EQ(r.body, "");
}

}  // namespace
}  // namespace ferrolin
