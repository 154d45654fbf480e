// The game, the release-folder update and later checks start children in a
// chosen folder; SDL 3.2 needs our patch for that.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "data/child_process.h"
#include "data/paths.h"
#include "test_util.h"

#ifndef SDL_PROP_PROCESS_CREATE_WORKING_DIRECTORY_STRING
// Lets the file compile against SDL headers that lack the macro. The tests then depend on the
// linked SDL acting on the property.
#define SDL_PROP_PROCESS_CREATE_WORKING_DIRECTORY_STRING "SDL.process.create.working_directory"
#endif

namespace ferrolin {
namespace {

// Returns what the child printed, or "failed: " and SDL's error when it could not start. In that
// case exit_code keeps the caller's value.
std::string run_pwd(const char* working_directory, int* exit_code) {
    // -P prints the folder with symbolic links resolved, so expected paths go through real()
    // first.
    const char* args[] = {"/bin/sh", "-c", "pwd -P", nullptr};
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, args);
    // Without a pipe to the app, SDL_ReadProcess would have no output to read.
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDOUT_NUMBER, SDL_PROCESS_STDIO_APP);
    // Null leaves the property unset, so the child inherits this process's folder.
    if (working_directory)
        SDL_SetStringProperty(props, SDL_PROP_PROCESS_CREATE_WORKING_DIRECTORY_STRING, working_directory);
    SDL_Process* process = SDL_CreateProcessWithProperties(props);
    SDL_DestroyProperties(props);
    if (!process) return std::string("failed: ") + SDL_GetError();
    size_t size = 0;
    // Blocks until the child exits, then fills in the size and exit code. The buffer is ours to
    // free.
    char* out = static_cast<char*>(SDL_ReadProcess(process, &size, exit_code));
    std::string text = out ? std::string(out, size) : "";
    SDL_free(out);
    SDL_DestroyProcess(process);
    return text;
}

// A path that cannot be resolved comes back unchanged.
std::string real(const std::string& path) {
    char* r = realpath(path.c_str(), nullptr);
    std::string s = r ? r : path;
    free(r);
    return s;
}

TEST(ChildProcess, StartsInTheFolderGiven) {
    test::TempDir dir;
    ASSERT_TRUE(make_dirs(dir / "with space"));
    int code = -1;
    EXPECT_EQ(run_pwd((dir / "with space").c_str(), &code), real(dir / "with space") + "\n");
    EXPECT_EQ(code, 0);

    char* cwd = SDL_GetCurrentDirectory();
    // SDL ends the current folder with a separator, which real() drops to match pwd.
    EXPECT_EQ(run_pwd(nullptr, &code), real(cwd) + "\n");
    SDL_free(cwd);
}

TEST(ChildProcess, MissingFolderMeansTheChildDoesNotRun) {
    test::TempDir dir;
    // Starts at 0 so that a child that silently succeeded cannot pass.
    int code = 0;
    std::string out = run_pwd((dir / "missing").c_str(), &code);
    // Either the start fails or the child never ran its program.
    EXPECT_TRUE(out.rfind("failed: ", 0) == 0 || (out.empty() && code != 0)) << out << " " << code;
}

TEST(RunCapture, BothStreamsAreAppendedInTheFolderGivenAndTheStatusKept) {
    test::TempDir dir;
    // The text already there must survive in front of the child's output.
    std::string output = "before|";
    int status = -1;
    ASSERT_TRUE(run_capture({"/bin/sh", "-c", "pwd -P; echo oops >&2; exit 3"}, dir.path(), output, status));
    EXPECT_EQ(output, "before|" + real(dir.path()) + "\noops\n");
    EXPECT_EQ(status, 3);
}

TEST(RunCapture, AProgramThatIsNotThereReplacesTheOutputAndLeavesTheStatus) {
    test::TempDir dir;
    std::string output = "before";
    int status = -1;
    EXPECT_FALSE(run_capture({dir / "no-such-program"}, "", output, status));
    EXPECT_EQ(status, -1);
    // A match at position 0 also shows that "before" is gone.
    EXPECT_EQ(output.rfind("cannot run " + (dir / "no-such-program") + ": ", 0), 0u) << output;
    EXPECT_GT(output.size(), ("cannot run " + (dir / "no-such-program") + ": ").size()) << "SDL's reason";
}

}  // namespace
}  // namespace ferrolin
