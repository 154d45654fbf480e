// Checking a downloaded package against the SHA-256 its release publishes.
#pragma once

#include <string>

namespace ferrolin {

// The 64 digits in lower case from "sha256:" and 64 hex digits in either
// case; empty for any other text.
std::string sha256_digest_digits(const std::string& digest);

// The file's SHA-256 as 64 lower-case hex digits, streamed through one 64 KiB
// buffer; empty with error set when the file cannot be read.
std::string sha256_file(const std::string& path, std::string& error);

// True when the file's SHA-256 is the one in digest ("sha256:" and 64 hex
// digits, either case); else false with one sentence in error. A malformed
// digest is refused without reading the file.
bool verify_download(const std::string& path, const std::string& digest, std::string& error);

}  // namespace ferrolin
