// The digest of a file on the published SHA-256 vectors, and which digest
// texts a download is verified against, refused with what words.
#include <string>

#include "data/paths.h"
#include "selftest/areas.h"
#include "selftest/harness.h"
#include "selftest/update_tools.h"
#include "update/verify.h"

namespace ferrolin {

// Checks the digest itself first and the verification built on it second. The file abc serves both
// halves: its published digest is the right answer for verify_download and the base for the wrong
// ones.
void test_sha256(const std::string& dir) {
    make_dirs(dir);
    const auto file = [&dir](const char* name) { return path_join(dir, name); };
    const std::string million(1000000, 'a');
    SDL_SaveFile(file("abc").c_str(), "abc", 3);
    SDL_SaveFile(file("empty").c_str(), "", 0);
    SDL_SaveFile(file("million").c_str(), million.data(), million.size());

    std::string error;
    struct Vector {
        const char* file;
        const char* digest;
        const char* text;
    };
    const Vector vectors[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad", "SHA-256 of \"abc\" (FIPS 180-4)"},
        {"empty", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", "SHA-256 of an empty file"},
        // Larger than one read piece: the digest must carry over between pieces.
        {"million", "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "SHA-256 of one million 'a' (FIPS 180-4), read in chunks"},
    };
    // The comparison is exact, so sha256_file must return lower-case hex digits with no prefix.
    for (const Vector& v : vectors) update_check(sha256_file(file(v.file), error) == v.digest, v.text);
    // Cleared first, so that a text found afterwards can only come from the missing file.
    error.clear();
    // A file that cannot be read gives an empty digest and a reason, which keeps it apart from an
    // empty file, whose digest is a full 64 digits.
    const std::string missing_digest = sha256_file(file("missing"), error);
    update_check(missing_digest.empty() && !error.empty(), "SHA-256 of a missing file");

    const std::string right = "sha256:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    error.clear();
    bool ok = verify_download(file("abc"), right, error);
    update_check(ok, "verify: the right digest: " + error);
    // The same digest in capitals must pass although the computed one is in lower case, so letter
    // case may not decide.
    ok = verify_download(file("abc"), "sha256:BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", error);
    update_check(ok, "verify: the right digest in capitals");

    struct Refusal {
        const char* file;
        const char* digest;
        const char* text;
        const char* words;  // what the error must say; empty: anything
        // Adds the error to the check's text, so that a reader can see that it names both digests.
        bool show_error;
    };
    // The first digest differs from the right one only in its first digit, c for b. The short one
    // is the true digest's first 8 of 64 digits, so comparing only as far as the text goes would
    // accept it. The missing file comes with a well-formed digest, which leaves reading as the
    // only thing to fail.
    const Refusal refusals[] = {
        {"abc", "sha256:ca7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "verify: a wrong digest is refused, naming both", "damaged", true},
        {"abc", "sha1:a9993e364706816aba3e25717850c26c9cd0d89d", "verify: another algorithm's digest",
         "not \"sha256:\"", false},
        {"abc", "sha256:ba7816bf", "verify: a short digest", "", false},
        {"missing", right.c_str(), "verify: a missing file", "cannot read", false},
    };
    for (const Refusal& r : refusals) {
        // Without this, the previous row's error could pass for this row's.
        error.clear();
        ok = verify_download(file(r.file), r.digest, error);
        // A row without words still demands some error text: a refusal may not be silent.
        const bool said = *r.words ? contains(error, r.words) : !error.empty();
        update_check(!ok && said, r.show_error ? std::string(r.text) + ": " + error : std::string(r.text));
    }
}

}  // namespace ferrolin
