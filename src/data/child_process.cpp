/*
 * Turns a ChildSetup into SDL process properties and starts the child from them. A caller then
 * either keeps the process and polls or blocks on it with wait_child, or lets run_capture start,
 * read, wait for and destroy one in a single call. Failures are reported through SDL's error text,
 * so the order of SDL calls around it matters.
 */
#include "data/child_process.h"

namespace ferrolin {

SDL_Process* start_child(const ChildSetup& setup) {
    std::vector<const char*> argv;
    argv.reserve(setup.args.size() + 1);
    // The array borrows the characters of setup.args, so both must stay alive until the process is
    // created. SDL finds the end of the list by the null pointer added last.
    for (const std::string& a : setup.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    SDL_PropertiesID props = SDL_CreateProperties();
    if (!props) return nullptr;
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, static_cast<void*>(argv.data()));
    if (!setup.working_dir.empty())
        SDL_SetStringProperty(props, SDL_PROP_PROCESS_CREATE_WORKING_DIRECTORY_STRING, setup.working_dir.c_str());
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDIN_NUMBER, setup.stdin_io);
    SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDOUT_NUMBER, setup.stdout_io);
    if (setup.stderr_to_stdout)
        SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_STDERR_TO_STDOUT_BOOLEAN, true);
    else
        SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDERR_NUMBER, setup.stderr_io);
    SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_BACKGROUND_BOOLEAN, setup.background);
    SDL_Process* process = SDL_CreateProcessWithProperties(props);
    // Destroying the properties may overwrite the error text.
    std::string error = process ? "" : SDL_GetError();
    SDL_DestroyProperties(props);
    if (!process) SDL_SetError("%s", error.c_str());
    return process;
}

ChildWait wait_child(SDL_Process* process, bool block, int* status) {
    // An error left by some earlier call would make a child that is still running look like a
    // failed wait.
    SDL_ClearError();
    int code = -255;
    if (SDL_WaitProcess(process, block, &code)) {
        *status = code;
        return ChildWait::ended;
    }
    return *SDL_GetError() ? ChildWait::failed : ChildWait::running;
}

bool run_capture(const std::vector<std::string>& args, const std::string& cwd, std::string& output, int& status) {
    ChildSetup setup;
    setup.args = args;
    setup.working_dir = cwd;
    setup.stdout_io = SDL_PROCESS_STDIO_APP;
    setup.stderr_to_stdout = true;
    SDL_Process* process = start_child(setup);
    if (!process) {
        output = "cannot run " + (args.empty() ? std::string() : args.front()) + ": " + SDL_GetError();
        return false;
    }
    size_t size = 0;
    // Reads until the child closes its output and then waits for its exit, which fills status. The
    // returned block belongs to this function and goes back through SDL_free.
    void* data = SDL_ReadProcess(process, &size, &status);
    if (data) output.append(static_cast<const char*>(data), size);
    SDL_free(data);
    SDL_DestroyProcess(process);
    return true;
}

int child_pipe_fd(SDL_IOStream* stream) {
    if (!stream) return -1;
    return static_cast<int>(
        SDL_GetNumberProperty(SDL_GetIOProperties(stream), SDL_PROP_IOSTREAM_FILE_DESCRIPTOR_NUMBER, -1));
}

}  // namespace ferrolin
