// The paths and the JSON value everything else rests on, in memory only.
#include <string>
#include <vector>

#include "data/json.h"
#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/fixtures.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One wrong path fails the whole group; expected lets the same loop serve absolute and relative
// lists.
bool all_absolute(const std::vector<std::string>& paths, bool expected) {
    for (const std::string& path : paths)
        if (path_is_absolute(path) != expected) return false;
    return true;
}

// Takes any path function that maps one string to another, so each needs only its pairs of input
// and result.
bool all_give(std::string (*f)(const std::string&), const Pairs& cases) {
    for (const auto& [in, out] : cases)
        if (f(in) != out) return false;
    return true;
}

struct Join {
    std::string first, second, expected;
};

bool all_join(const std::vector<Join>& cases) {
    for (const Join& c : cases)
        if (path_join(c.first, c.second) != c.expected) return false;
    return true;
}

}  // namespace

void test_paths() {
    // One leading backslash is enough, and a drive may be in either case.
    check(all_absolute({"/a", "C:\\a", "c:/a", "\\a"}, true), "absolute paths");
    // "C:a" has a drive but no slash after it, so it is relative, as is the empty path.
    check(all_absolute({"a/b", "C:a", ""}, false), "relative paths");
    // A separator is added only where the first part does not already end in one.
    check(all_join({{"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"C:\\a\\", "b", "C:\\a\\b"}}), "path_join");
    // The separator follows the first part: only backslashes give a backslash, but a slash
    // anywhere, as in C:\a/x, gives a slash.
    check(all_join({{"C:\\a", "b", "C:\\a\\b"}, {"C:\\a/x", "b", "C:\\a/x/b"}}),
          "path_join keeps a Windows path's backslashes");
    // An absolute second part replaces the first, and an empty first part adds no separator.
    check(all_join({{"/a", "/b", "/b"}, {"", "b", "b"}}), "path_join with an absolute name");
    // A root keeps its slash, and a bare name has an empty directory.
    check(all_give(path_dir, {{"/a/b", "/a"}, {"/b", "/"}, {"C:\\b", "C:\\"}, {"b", ""}}), "path_dir");
    check(all_give(path_base, {{"/a/b.cue", "b.cue"}, {"C:\\x\\y.bin", "y.bin"}}), "path_base");
    // Roots are left alone, since stripping them would change their meaning.
    check(all_give(path_strip_slash, {{"/a/", "/a"}, {"/", "/"}, {"C:\\", "C:\\"}}), "path_strip_slash");
    // A drive path gets a third slash before the drive, and a final separator is kept.
    check(all_give(path_to_url, {{"/home/a b/x", "file:///home/a%20b/x"}, {"C:\\D W\\", "file:///C:/D%20W/"}}),
          "path_to_url");
}

void test_json() {
    std::string error;
    const Json sample = json_parse(sample_settings_json(), &error);
    check(sample.is_object() && error.empty(), "the sample settings parse: " + error);

    const Json again = json_parse(sample.dump());
    check(again == sample, "dump() reads back equal");
    check(again.dump() == sample.dump(), "dump() is stable");
    // The emptiness test guards front() and back().
    check(!sample.members.empty() && sample.members.front().key == "schema" && sample.members.back().key == "future",
          "member order kept");

    std::string comma_error;
    const Json comma = json_parse("{\"a\":1,}", &comma_error);
    // A failed parse gives both a null value and an error text.
    check(comma.is_null() && !comma_error.empty(), "a trailing comma is an error");

    const Json tenth(0.1);
    const std::string tenth_text = tenth.dump();
    const Json tenth_back = json_parse(tenth_text);
    // dump() ends its text with a newline, so the expected strings here do too.
    check(tenth_back.is_number() && tenth_back.number == 0.1 && tenth_text == "0.1\n",
          "numbers: the shortest text that reads back");
    check(Json(3.0).dump() == "3\n", "whole numbers without a fraction");
    check(Json(std::string("a\"\\\x01\xC3\xA9")).dump() == "\"a\\\"\\\\\\u0001\xC3\xA9\"\n", "string escapes");
}

}  // namespace ferrolin
