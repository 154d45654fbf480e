// Which .bin a .cue sheet names, and what the background disc check reports
// for a wrong file, a missing .bin and, when one is given, the user's own dump.
#include <SDL3/SDL.h>

#include <cstdio>
#include <string>

#include "app/disc.h"
#include "data/paths.h"
#include "data/sha.h"
#include "selftest/areas.h"
#include "selftest/harness.h"

namespace ferrolin {

namespace {

struct CueCase {
    const char* name;      // the file handed to cue_bin_path, in the area's folder
    const char* contents;  // written first; null for a path that must not be opened
    bool found;
    const char* bin;       // expected .bin, joined to the folder unless absolute
    const char* text;
    bool with_values;      // the reading's BIN path and error text close the text
};

// About 120 s in 5 ms steps: enough for a whole disc image on a slow drive.
void wait_for(DiscCheck& disc) {
    for (int round = 0; round < 24000; ++round) {
        if (disc.poll() != 1) return;
        SDL_Delay(5);
    }
}

}  // namespace

void test_disc(const std::string& dir) {
    // Left empty: the first sheet names a .bin in here that never exists.
    make_dirs(path_join(dir, "sub dir"));

    static const CueCase cases[] = {
        {"a.cue", "FILE \"sub dir/Game (Europe).bin\" BINARY\r\n  TRACK 01 MODE2/2352\r\n", true,
         "sub dir/Game (Europe).bin", "a .cue: a quoted relative FILE, CRLF lines: ", true},
        {"b.CUE", "REM x\n\tFILE b.bin BINARY\n", true, "b.bin", "a .CUE: an unquoted FILE after a tab", false},
        {"c.cue", "FILE \"/abs/c.bin\" BINARY\n", true, "/abs/c.bin", "a .cue: an absolute FILE", false},
        {"d.cue", "TRACK 01 MODE2/2352\n", false, nullptr, "a .cue without a FILE line", false},
        {"x.bin", nullptr, true, "x.bin", "a .bin is itself", false},
    };
    // Kept across the readings on purpose: each reading only writes the one it owns.
    std::string bin;
    std::string error;
    for (const CueCase& c : cases) {
        const std::string path = path_join(dir, c.name);
        if (c.contents) write_fixture_file(path, c.contents);
        const bool found = cue_bin_path(path, bin, error);
        bool holds = found == c.found;
        if (c.found) {
            const std::string expected = path_is_absolute(c.bin) ? std::string(c.bin) : path_join(dir, c.bin);
            holds = holds && bin == expected;
        } else {
            holds = holds && error.find("no FILE") != std::string::npos;
        }
        check(holds, c.with_values ? c.text + bin + error : std::string(c.text));
    }

    const std::string abc = path_join(dir, "abc.bin");
    write_fixture_file(abc, "abc");
    DiscCheck disc;
    disc.start(abc);
    wait_for(disc);
    check(disc.state == 3 && disc.sha1_text() == "a9993e364706816aba3e25717850c26c9cd0d89d" &&
              disc.error_text().find(std::string(" is not ") + expected_disc_label()) != std::string::npos,
          "the check of a wrong file: its SHA-1 and the message");

    // "abc" fills less than one block: the published million "a" goes
    // through 15625 of them, here fed in pieces that split blocks.
    {
        const std::string piece(1000, 'a');
        Sha1 sha;
        sha1_init(sha);
        for (int i = 0; i < 1000; ++i) sha1_update(sha, piece.data(), piece.size());
        uint8_t raw[20];
        char hex[41];
        sha1_final(sha, raw);
        sha1_hex(raw, hex);
        check(std::string(hex) == "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
              std::string("the SHA-1 of a million \"a\": ") + hex);
    }

    disc.start(path_join(dir, "a.cue"));
    wait_for(disc);
    check(disc.state == 3 && disc.error_text().find("cannot open") != std::string::npos && disc.sha1_text().empty(),
          "the check of a .cue whose BIN is missing");

    // Only a real dump can pass; an empty value is a path too and is tried as given.
    if (const char* real = SDL_getenv("WQX_SELFTEST_DISC")) {
        const Uint64 began = SDL_GetTicks();
        disc.start(real);
        wait_for(disc);
        check(disc.state == 2 && known_disc_label(disc.sha1_text()) != nullptr,
              "the real disc passes: " + disc.error_text());
        std::fprintf(stderr, "self-test: the real disc checked in %.1f s\n",
                     static_cast<double>(SDL_GetTicks() - began) / 1000.0);
    }
}

}  // namespace ferrolin
