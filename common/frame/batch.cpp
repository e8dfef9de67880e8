#include "frame/batch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/calendar.h"
#include "console/program_exit.h"
#include "console/signals.h"
#include "console/text.h"

namespace frame {

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  line.switches = console::ParseSwitches(argc, argv);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      line.help = true;
    } else if (a == "--version") {
      line.version = true;
    } else if (a == "--dir") {
      if (i + 1 >= argc) {
        line.error = "--dir needs a directory";
      } else {
        line.dir = argv[++i];
      }
    } else if (a.rfind("--dir=", 0) == 0) {
      line.dir = a.substr(6);
      if (line.dir.empty()) line.error = "--dir needs a directory";
    } else {
      line.arguments.push_back(a);
    }
  }
  return line;
}

std::optional<int> HandleCommandLine(const ProgramInfo& info, const CommandLine& line) {
  if (line.help) {
    std::printf("Usage: %s [--dir DIR]%s%s\n%s\n\n", info.name, *info.usage ? " " : "", info.usage,
                info.summary);
    std::printf("  --dir DIR   work in DIR: KALDORNS.INI, the log, the state, uninstall\n"
                "              and cache files are read and written there\n"
                "  -K, -NOIDLE keyboard switches, accepted for compatibility\n"
                "  --help      show this help and exit\n"
                "  --version   show the version and exit\n");
    if (info.details && *info.details) std::printf("\n%s", info.details);
    return 0;
  }
  if (line.version) {
    std::printf("%s %s\n", info.name, KALDORNS_VERSION);
    return 0;
  }
  if (!line.error.empty()) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", info.name, line.error.c_str(), info.name);
    return kUsageError;
  }
  if (!line.dir.empty() && ::chdir(line.dir.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot work in %s: %s\n", info.name, line.dir.c_str(),
                 std::strerror(errno));
    return kUsageError;
  }
  return std::nullopt;
}

BatchContext::BatchContext(io::FileIo& io_, console::Screen& screen_,
                           const console::Clock& clock_, std::uint64_t seed)
    : io(io_),
      screen(screen_),
      clock(clock_),
      console(screen_, io_),
      random(seed),
      settings(config::BuiltInSettings()),
      run(config::PresetRunFlags(clock_)),
      files(io_, console, clock_),
      startMicroseconds(clock_.SteadyMicroseconds()) {}

void BatchContext::OpenRunLog(bool truncate) {
  console.SetLogging(settings.EnableLogging);
  if (!settings.EnableLogging) return;
  console.log().SetAnsiInLog(settings.ANSIInLog);
  console.log().Open("KALDORNS.LOG", truncate,
                     console::MakeDateText(files.config().Get(gamedb::GameConfig::currentDay)),
                     console::MakeTimeText(clock));
}

void BatchContext::PrintElapsedTime() {
  using namespace console;
  double ms = ElapsedMilliseconds(startMicroseconds, clock.SteadyMicroseconds());
  console.StatusLine(Red() + "\xAF Elapsed Time: " + LightRed() +
                     TrimRight(TrimLeft(GroupedReal(ms, 10, 2))) + Red() + " milliseconds...");
}

void BatchContext::RestoreScreen() {
  screen.SetAttribute(7);
  screen.SetWindow(1, 1, console::Screen::kColumns, console::Screen::kRows);
  screen.MoveTo(1, 24);
  screen.Flush();
}

int RunProgram(BatchContext& ctx, const std::function<int()>& work) {
  int code = 0;
  try {
    code = work();
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  ctx.RestoreScreen();
  return code;
}

int BatchMain(int argc, char** argv, const ProgramInfo& info,
              const std::function<int(BatchContext&, const CommandLine&)>& run) {
  CommandLine line = ParseCommandLine(argc, argv);
  if (auto code = HandleCommandLine(info, line)) return *code;

  console::InstallInterruptHandlers();
  auto clock = console::MakeRunClock();
  auto io = io::MakePosixFileIo();
  int code = 0;
  try {
    auto screen = console::MakeStdoutScreen();
    BatchContext ctx(*io, *screen, *clock, console::RunSeed(*clock));
    code = run(ctx, line);
  } catch (const console::ProgramExit& e) {
    code = e.code;
  }
  std::fflush(stdout);
  return code;
}

}  // namespace frame
