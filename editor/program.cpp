/*
 * Runs the program from its command line to its exit code. Main settles the options and the
 * working directory first, then deals with a stopped run's journal and checks what kind of entry
 * the settings file is, and only after that opens the terminal. That order matters: refusals up to
 * there are plain lines on stderr, and the disk checks look at the directory the editor will work
 * in. An exception in the session becomes text that is printed once the terminal is closed.
 */
#include "editor/program.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "console/runtime.h"
#include "editor/editor.h"
#include "empire/own_files.h"
#include "frame/command_line.h"
#include "frame/stopped_run.h"
#include "io/file_io.h"
#include "io/own_files.h"
#include "tui/canvas.h"
#include "tui/curses_terminal.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace kaldcfg {

namespace {

constexpr const char* kUsage =
    "Usage: kaldcfg [OPTION]...\n"
    "Edits the KALDORNS settings file KALDORNS.INI in the working directory on\n"
    "an 80 x 25 screen (80 x 24 leaves out the bottom line). Saving keeps a copy\n"
    "of the previous file as KALDORNS.000, .001, ...\n"
    "\n"
    "Options:\n"
    "      --dir DIR    work in DIR: KALDORNS.INI and its backups are there\n"
    "  -K, -NOIDLE      keyboard switches (also /K, /NOIDLE, any case);\n"
    "                   accepted for compatibility, no effect here\n"
    "  -h, --help       show this help and exit\n"
    "      --version    show the version and exit\n";

// Each row gives the long name, the short letter (0 for none) and the name of the value (nullptr
// for a plain switch). Main asks for the options by these long names, so a name changed here must
// change there too.
constexpr frame::Option kOptions[] = {
    {"dir", 0, "DIR"},
    {"help", 'h', nullptr},
    {"version", 0, nullptr},
};

// Returns the exit code as well as printing, so a caller can end Main with a single return
// statement.
int UsageError(const std::string& error) {
  std::fprintf(stderr, "%s\n", frame::UsageErrorLine("kaldcfg", error).c_str());
  return console::kExitUsage;
}

}  // namespace

int Main(int argc, char** argv) {
  // K and NOIDLE: nothing to adjust on Linux.
  frame::ParsedLine line = frame::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), kOptions, true);
  if (!line.error.empty()) return UsageError(line.error);
  // Ignored words are named on stderr and the run goes on, so stdout holds nothing but the text
  // asked for by --help or --version.
  frame::IgnoreOperandsFrom(line, 0);  // it takes none
  for (const std::string& what : line.ignored) std::fprintf(stderr, "%s\n", frame::IgnoredLine("kaldcfg", what).c_str());
  // Answered before --dir is looked at, so help and version work even when DIR does not exist. A
  // line that fails to parse has already been refused.
  if (line.Has("help")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (line.Has("version")) {
    std::fputs(frame::VersionText("kaldcfg").c_str(), stdout);
    return 0;
  }
  if (std::optional<std::string> dir = line.Value("dir")) {
    if (dir->empty()) return UsageError(frame::NeedsValue("dir", "DIR"));
    // Changes the directory of the whole process, which is how the editor's relative default path
    // KALDORNS.INI comes to mean the file in DIR.
    if (::chdir(dir->c_str()) != 0) {
      return UsageError("cannot work in " + *dir + ": " + std::strerror(errno));
    }
  }

  // A stopped batch run may have left its journal here, with KALDORNS.INI
  // among the files it names: dealt with before anything is read.
  {
    auto disk = io::MakePosixFileIo();
    if (const int code = frame::RecoverWorkingDirectory(*disk, "kaldcfg", std::cerr); code != 0) return code;
    // The settings file is never read or replaced through a link: one
    // there is named, and nothing is shown or saved.
    io::OwnFilesAnyCase own(*disk, empire::SystemFileNames());
    const io::EntryType type = own.TypeOf(empire::kSettingsFileName);
    if (type == io::EntryType::kLink || type == io::EntryType::kOther) {
      std::fprintf(stderr, "kaldcfg: %s %s; nothing was changed\n", own.Resolve(empire::kSettingsFileName).c_str(),
                   type == io::EntryType::kLink
                       ? "is a symbolic link, which kaldcfg never follows: put the file itself there, or link its "
                         "directory instead"
                       : "is not a regular file");
      return console::kExitFailure;
    }
  }

  // Curses takes the character encoding from the locale, so the locale has to be set before the
  // terminal is opened.
  std::setlocale(LC_ALL, "");
  std::string error;
  std::unique_ptr<tui::CursesTerminal> terminal = tui::CursesTerminal::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::string failure;
  int code = 0;
  // The objects in this block refer to one another and to the terminal, so each is declared after
  // what it uses. They are destroyed in reverse order at the end of the block, or when an
  // exception leaves it, and are gone before the terminal is reset.
  try {
    auto disk = io::MakePosixFileIo();
    auto io = std::make_unique<io::OwnFilesAnyCase>(*disk, empire::SystemFileNames());  // kaldorns.ini is KALDORNS.INI
    tui::RealSleeper sleeper;
    tui::Canvas canvas(*terminal, terminal.get());
    tui::RepaintingKeys keys(*terminal, canvas, [&] { return terminal->Rows(); });
    tui::Context ui{canvas, keys, sleeper, true};
    Editor editor(ui, *io);
    // Must be set before Run, which removes leftovers at its very start under the same lock.
    editor.lockWhileSaving = true;
    code = editor.Run();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  terminal.reset();  // the terminal is itself again before anything is printed
  if (!failure.empty()) {
    std::fprintf(stderr, "kaldcfg: %s\n", failure.c_str());
    return 1;
  }
  return code;
}

}  // namespace kaldcfg
