// The launcher's own executable standing in for curl in the self-test: it
// reads curl's options, answers with a file, an HTTP error or no network, in
// curl's words and exit codes.
#pragma once

#include <string>

namespace ferrolin {

// reply is WQX_SELFTEST_CURL_REPLY; the result is curl's exit code.
int fake_curl_main(const char* reply, int argc, char** argv);
// Prints the -w format with its "\n" and "%{http_code}" expanded.
void fake_curl_write_out(const std::string& format, const char* code);

}  // namespace ferrolin
