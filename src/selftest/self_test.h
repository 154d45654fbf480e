// The roles the launcher's own executable plays for its self-test, and the
// "--self-test DIR" driver.
#pragma once

#include <string>

namespace ferrolin {

int fake_curl_main(const std::string& reply, int argc, char** argv);
int fake_game_main(const std::string& mode, int argc, char** argv);
bool run_self_test(const std::string& dir);

}  // namespace ferrolin
