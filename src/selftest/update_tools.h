// What the self-test's update checks share: their counters and failure line,
// the tar they use, copies of this executable standing in for new builds,
// fake releases and their zips, read-only folders and snapshots of trees.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ferrolin {

// Appended to a copy of the executable to tell a new build from the installed one.
inline constexpr char kNewBuildMarker[] = "\nferrolin-selftest-new-build\n";

// The counters every update check counts into; until an area sets them, the
// run's own pair.
void use_update_counters(int32_t* checks, int32_t* failures);
// Counts a failure and prints "self-test: FAILED: update: TEXT"; the check
// itself was counted where it was made.
void update_check_failed(const std::string& text);
// One update check: counted, and reported with its text when it does not hold.
bool update_check(bool holds, const std::string& text);

// "sha256:" and the file's digest; "sha256:" alone when it cannot be read.
std::string file_digest_text(const std::string& path);

// on: the folder made 0555, true only when a probe write then fails (a
// superuser writes anyway: false, and 0755 again). off: 0755, true.
bool set_read_only(const std::string& dir, bool on);

struct FakeRelease {
    std::string root;  // the folder the release folder was made in
    std::string name;  // the release folder's name
};

// A release folder in dir with a launcher, a readme, two mods and a licence,
// and the game only with_game; every file holds a short text of its own.
FakeRelease make_fake_release(const std::string& dir, bool with_game);

// A copy of this executable at path, mode 0755, with marker appended when
// not empty. True only when every byte is there.
bool install_launcher_copy(const std::string& path, const std::string& marker);

// WQX_SELFTEST_TAR when set, else bsdtar from PATH; when that leaves nothing
// (a set but empty variable included), this executable as the stand-in tar.
std::string selftest_tar();

// The folder name in root zipped with tar as out; a failure says why on
// standard error.
bool make_release_zip(const std::string& tar, const std::string& root, const std::string& name,
                      const std::string& out);

// Path to contents; a folder's key ends with "/" and maps to nothing. Equal
// snapshots are equal trees, whatever order they were listed in.
using TreeSnapshot = std::map<std::string, std::string>;

// A relaunched launcher's record: read every 50 ms until it is not empty, at
// most reads times; the last text read.
std::string wait_for_record(const std::string& path, int reads);

// SDL_EnumerateDirectory's callback filling the TreeSnapshot in userdata. It
// enters real folders only, so a link cannot lead it round in a loop.
SDL_EnumerationResult SDLCALL snapshot_tree_entry(void* userdata, const char* dirname, const char* fname);
// Everything below dir.
TreeSnapshot snapshot_tree(const std::string& dir);

}  // namespace ferrolin
