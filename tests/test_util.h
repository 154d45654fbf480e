// Small helpers shared by the tests.
#pragma once

#include <SDL3/SDL.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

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

inline std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) { return SDL_GetPathInfo(path.c_str(), nullptr); }

}  // namespace ferrolin::test
