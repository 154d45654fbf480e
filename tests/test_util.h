// Small helpers shared by the tests.
#pragma once

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/sha.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace ferrolin::test {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
public:
    TempDir() {
        std::string pattern = std::string(SDL_getenv("TMPDIR") ? SDL_getenv("TMPDIR") : "/tmp") + "/wqx-test-XXXXXX";
        char* made = mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("chmod -R u+w '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Files by path below folder, their folders made; a path ending in "/" is a
// folder of its own.
inline void write_files(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [path, bytes] : files) {
        const std::filesystem::path full = folder + "/" + path;
        if (path.back() == '/') {
            std::filesystem::create_directories(full);
            continue;
        }
        std::filesystem::create_directories(full.parent_path());
        write_text(full.string(), bytes);
    }
}

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A stand-in program: "#!/bin/sh" and the body, executable unless told
// otherwise. Gives the path back.
inline std::string write_script(const std::string& path, const std::string& body, mode_t mode = 0755) {
    write_text(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), mode);
    return path;
}

inline bool exists(const std::string& path) { return SDL_GetPathInfo(path.c_str(), nullptr); }

// Leaves a Unix socket at path, whatever its length: a socket's own name may
// hold only 107 bytes, so it is bound through a short name for its folder.
inline bool make_socket(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int at = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) return false;
    const std::string name = "/proc/self/fd/" + std::to_string(at) + "/" + path.substr(slash + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool bound = false;
    if (name.size() < sizeof address.sun_path) {
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) close(fd);
    }
    close(at);
    return bound;
}

// Asks every 5 ms until ready says yes; false once limit_ms have passed, which
// only a fault should take, however busy the machine.
inline bool wait_until(const std::function<bool()>& ready, Uint64 limit_ms = 30000) {
    const Uint64 end = SDL_GetTicks() + limit_ms;
    while (!ready()) {
        if (SDL_GetTicks() >= end) return false;
        SDL_Delay(5);
    }
    return true;
}

// Runs work, which may read the FIFO at fifo, on a thread of its own. When it
// has not ended within limit_ms (a fault: it waits on the FIFO), the FIFO is
// opened for writing and closed again, which ends any read of it, and the
// answer is false.
inline bool ends_without_fifo_writer(const std::string& fifo, const std::function<void()>& work,
                                     Uint64 limit_ms = 30000) {
    std::atomic<bool> done{false};
    std::thread runner([&] {
        work();
        done = true;
    });
    const bool in_time = wait_until([&] { return done.load(); }, limit_ms);
    if (!in_time) {
        const int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) close(fd);
    }
    runner.join();
    return in_time;
}

// The process whose id the file holds has ended and been reaped; false while
// the file is still empty.
inline bool process_gone(const std::string& pid_file) {
    const std::string text = read_text(pid_file);
    if (text.empty()) return false;
    return kill(static_cast<pid_t>(std::atoll(text.c_str())), 0) != 0;
}

// The process has not ended; a zombie has.
inline bool still_runs(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const size_t name_end = stat.rfind(')');
    return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
}

// For a stand-in that a test stops while it runs "exec sleep 300": a shell
// line, put before that sleep, that starts a witness sleeping 30 s and writes
// the witness's id to the file. A stop that killed the stand-in finds the
// witness still running; one that waited for the stand-in to end by itself
// finds it ended, however late a busy machine started it.
inline std::string stop_witness(const std::string& pid_file) {
    return "sleep 30 </dev/null >/dev/null 2>&1 &\necho $! > '" + pid_file + "'\n";
}

// After the stop: whether the stand-in whose id the file holds has ended and
// been reaped. One that still runs is killed, so a faulty stop leaves no
// long sleep behind.
inline bool stand_in_ended(const std::string& pid_file) {
    if (process_gone(pid_file)) return true;
    const pid_t pid = static_cast<pid_t>(std::atoll(read_text(pid_file).c_str()));
    if (pid > 0) kill(pid, SIGKILL);
    return false;
}

// After the stop: whether the witness still ran; it is ended either way.
inline bool witness_still_ran(const std::string& pid_file) {
    const pid_t pid = static_cast<pid_t>(std::atoll(read_text(pid_file).c_str()));
    if (pid <= 0) return false;
    const bool runs = still_runs(pid);
    kill(pid, SIGKILL);
    return runs;
}

inline std::string sha1_of(const std::string& data) {
    Sha1 ctx;
    sha1_init(ctx);
    sha1_update(ctx, data.data(), data.size());
    uint8_t raw[20];
    char hex[41];
    sha1_final(ctx, raw);
    sha1_hex(raw, hex);
    return hex;
}

inline std::string sha256_of(const std::string& data) {
    uint8_t raw[32];
    char hex[65];
    sha256(data.data(), data.size(), raw);
    sha256_hex(raw, hex);
    return hex;
}

// The whole tree as text, read without the code under test: each entry's
// kind, bytes or link target, and its mode bits when asked.
inline std::map<std::string, std::string> tree_snapshot(const std::string& root, bool modes = true) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string path = it->path().string();
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        std::string what = modes ? std::to_string(info.st_mode & 07777) + " " : "";
        if (S_ISLNK(info.st_mode))
            what += "link " + fs::read_symlink(path).string();
        else if (S_ISDIR(info.st_mode))
            what += "folder";
        else
            what += "file " + read_text(path);
        tree[path.substr(root.size() + 1)] = what;
    }
    return tree;
}

// A file of that size that takes no room: its bytes read as zeros.
inline bool write_sparse(const std::string& path, uint64_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ftruncate(fd, off_t(size)) == 0;
    return close(fd) == 0 && ok;
}

// The text padded with spaces (which JSON and a .cue sheet skip) to exactly that size.
inline std::string padded_to(std::string text, size_t size) {
    text.resize(size, ' ');
    return text;
}

// One variable of SDL's environment, set or removed, put back afterwards.
// A variable of SDL's environment, as the children started through SDL get it.
inline std::optional<std::string> sdl_variable(const char* name) {
    const char* value = SDL_GetEnvironmentVariable(SDL_GetEnvironment(), name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

class SdlEnv {
public:
    SdlEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = SDL_getenv(name)) old_ = old;
        SDL_Environment* env = SDL_GetEnvironment();
        if (value)
            SDL_SetEnvironmentVariable(env, name, value->c_str(), true);
        else
            SDL_UnsetEnvironmentVariable(env, name);
    }
    ~SdlEnv() {
        SDL_Environment* env = SDL_GetEnvironment();
        if (old_)
            SDL_SetEnvironmentVariable(env, name_, old_->c_str(), true);
        else
            SDL_UnsetEnvironmentVariable(env, name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Hands a tree to the nobody user when the tests run as root, so that an
// unprivileged child may change what it holds.
inline bool give_to_nobody(const std::string& path) {
    return geteuid() != 0 || std::system(("chown -R 65534:65534 '" + path + "'").c_str()) == 0;
}

// Runs the work in a forked child and gives back what it reports: empty when
// all went well. The child must not use the test framework's checks.
inline std::string child_report(const std::function<std::string()>& work) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child < 0) return "no child";
    if (child == 0) {
        close(out[0]);
        const std::string report = work();
        const ssize_t written = write(out[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (the child did not finish)";
    return report;
}

// The same, with the child first dropped to the unprivileged nobody user when
// the tests run as root, since root reads and writes past any permission. Its
// temporary files go in a folder of its own: the TMPDIR root gave may not
// take that user's.
inline std::string unprivileged_child_report(const std::function<std::string()>& work) {
    TempDir own;
    if (!give_to_nobody(own.path())) return "cannot give a folder to nobody";
    return child_report([&work, &own]() -> std::string {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return "cannot drop root";
        setenv("TMPDIR", own.path().c_str(), 1);
        SDL_SetEnvironmentVariable(SDL_GetEnvironment(), "TMPDIR", own.path().c_str(), true);
        return work();
    });
}

// A gamepad's button or axis event as SDL delivers it.
inline SDL_Event pad_button_event(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_EVENT_GAMEPAD_BUTTON_DOWN : SDL_EVENT_GAMEPAD_BUTTON_UP;
    e.gbutton.button = button;
    e.gbutton.down = down;
    return e;
}
inline SDL_Event pad_axis_event(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_EVENT_GAMEPAD_AXIS_MOTION;
    e.gaxis.axis = axis;
    e.gaxis.value = value;
    return e;
}

// A virtual gamepad, opened, so its events come through SDL's own path as a
// player's would. SDL's gamepad subsystem must be up.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "test pad";
        id_ = SDL_AttachVirtualJoystick(&desc);
        if (id_) pad_ = SDL_OpenGamepad(id_);
    }
    ~VirtualPad() {
        if (pad_) SDL_CloseGamepad(pad_);
        if (id_) SDL_DetachVirtualJoystick(id_);
    }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    bool ok() const { return pad_ != nullptr; }
    void button(SDL_GamepadButton b, bool down) { SDL_SetJoystickVirtualButton(joystick(), b, down); }
    // Raw joystick values: a trigger at rest is -32768, which the gamepad maps to 0.
    void axis(SDL_GamepadAxis a, Sint16 value) { SDL_SetJoystickVirtualAxis(joystick(), a, value); }

private:
    SDL_Joystick* joystick() { return SDL_GetGamepadJoystick(pad_); }
    SDL_JoystickID id_ = 0;
    SDL_Gamepad* pad_ = nullptr;
};

}  // namespace ferrolin::test
