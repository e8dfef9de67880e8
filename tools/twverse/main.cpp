// twverse: sample universes and record dumps (see twverse.h).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "twverse.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto io = io::MakePosixFileIo();
  twverse::Environment env{*io, std::cout, std::cerr,
                           [](const std::string& dir, std::string& reason) {
                             std::error_code ec;
                             std::filesystem::create_directories(dir, ec);
                             if (ec) reason = ec.message();
                             return !ec;
                           }};
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  env.colourTerminal = ::isatty(1) && !(noColour && *noColour) && !(term && std::strcmp(term, "dumb") == 0);
  int code = twverse::Run(args, env);
  std::cout.flush();
  return code;
}
