// Times the disc check on a file, polling it as the window's frames do.
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>

#include "app/disc.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.bin\n", argv[0]);
        return 64;
    }
    ferrolin::DiscCheck check;
    auto begin = std::chrono::steady_clock::now();
    check.start(argv[1]);
    while (check.poll() == 1) SDL_Delay(16);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    double mb = static_cast<double>(check.bytes_done.load()) / 1e6;
    std::printf("disc check: %.0f MB in %.3f s, %.0f MB/s, sha1 %s\n", mb, seconds, mb / seconds,
                check.sha1_text().c_str());
    return 0;
}
