#include "editor/program.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "io/file_io.h"
#include "console/runtime.h"
#include "editor/editor.h"
#include "tui/canvas.h"
#include "tui/curses_terminal.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace kaldcfg {

namespace {

constexpr const char* kUsage =
    "Usage: kaldcfg [--dir DIR] [-K] [-NOIDLE]\n"
    "Edits the KALDORNS settings file KALDORNS.INI in the working directory on\n"
    "an 80 x 25 screen. Saving keeps the previous file as KALDORNS.000, .001, ...\n"
    "\n"
    "  -K, -NOIDLE   keyboard switches of the KALDORNS programs (also /K, /NOIDLE);\n"
    "                accepted for compatibility, no effect here\n"
    "  --dir DIR     work in DIR: KALDORNS.INI and its backups are there\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n";

}  // namespace

int Main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kaldcfg (KALDORNS) %s\n", KALDORNS_VERSION);
      return 0;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string dir;
    if (std::strcmp(argv[i], "--dir") == 0) {
      if (i + 1 >= argc) {
        std::fputs("kaldcfg: --dir needs a directory\nTry 'kaldcfg --help'.\n", stderr);
        return 64;
      }
      dir = argv[++i];
    } else if (std::strncmp(argv[i], "--dir=", 6) == 0) {
      dir = argv[i] + 6;
    } else {
      continue;
    }
    if (dir.empty() || ::chdir(dir.c_str()) != 0) {
      std::fprintf(stderr, "kaldcfg: cannot work in %s: %s\n", dir.c_str(), std::strerror(errno));
      return 64;
    }
  }
  console::ParseSwitches(argc, argv);  // K and NOIDLE: nothing to adjust on Linux

  std::setlocale(LC_ALL, "");
  std::string error;
  std::unique_ptr<tui::CursesTerminal> terminal = tui::CursesTerminal::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string failure;
  try {
    auto io = io::MakePosixFileIo();
    tui::RealSleeper sleeper;
    tui::Canvas canvas(*terminal, terminal.get());
    tui::Context ui{canvas, *terminal, sleeper, true};
    Editor(ui, *io).Run();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  terminal.reset();  // the terminal is itself again before anything is printed
  if (!failure.empty()) {
    std::fprintf(stderr, "kaldcfg: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace kaldcfg
