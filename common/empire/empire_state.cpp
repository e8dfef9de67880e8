#include "empire/empire_state.h"

#include "console/program_exit.h"
#include "console/text.h"
#include "gamedb/owner_code.h"

namespace empire {

EmpireState ReadEmpireState(io::FileIo& io, console::Console& out, const IoErrorReport& report,
                            const std::string& path) {
  io::FileHandle handle = io::kNoFile;
  if (const io::Result code = io.Open(path, io::OpenMode::kReadOnly, handle); io::Failed(code)) {
    report(code, "opening: " + path);
    out.FatalLine(
        console::Red() + "Unable to open " + console::LightRed() + path + console::Red() + ".  Unable to continue...",
        console::InLog::kNo);
    throw console::ProgramExit{console::kExitFailure};
  }
  // A read that fails stops the run as a file that cannot be opened does:
  // going on with what arrived would run the empire under home sector 0 and
  // the wrong corporation. Reading goes on to a read of no bytes, so a short
  // read is not taken for the end of the file.
  std::string content;
  char buffer[512];
  for (;;) {
    std::size_t got = 0;
    if (const io::Result code = io.Read(handle, buffer, sizeof buffer, got); io::Failed(code)) {
      io::Ignore(io.Close(handle));
      report(code, "reading: " + path);
      out.FatalLine(
          console::Red() + "Unable to read " + console::LightRed() + path + console::Red() + ".  Unable to continue...",
          console::InLog::kNo);
      throw console::ProgramExit{console::kExitFailure};
    }
    if (got == 0) break;
    content.append(buffer, got);
  }
  io::Ignore(io.Close(handle));  // a failure to close a file only read is of no consequence

  return ParseEmpireState(content);
}

EmpireState ParseEmpireState(std::string_view text) {
  const std::vector<std::string> lines = io::SplitLines(std::string(text));
  auto number = [&](std::size_t i) -> std::int16_t {
    if (i >= lines.size()) return 0;
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint32_t>(console::TextToInt(lines[i]))));
  };
  return EmpireState{number(0), number(1)};
}

EmpireState ReadEmpireState(gamedb::GameFiles& files, console::Console& out, io::FileIo& io, const std::string& path) {
  return ReadEmpireState(
      io, out, [&files](io::Result code, std::string_view context) { files.ReportIoError(code, context); }, path);
}

io::Result EmpireStateWriter::Create() {
  text_.clear();
  io::FileHandle handle = io::kNoFile;
  if (const io::Result code = io_.Open(path_, io::OpenMode::kCreate, handle); io::Failed(code)) return code;
  return io_.Close(handle);
}

void EmpireStateWriter::WriteLine(std::int32_t number) { text_ += std::to_string(number) + "\r\n"; }

io::Result EmpireStateWriter::Close() { return io::WriteFileAtomic(io_, path_, text_); }

std::string EmpireStateText(std::int32_t homeSector, std::int32_t empireCorpNumber) {
  return std::to_string(homeSector) + "\r\n" + std::to_string(empireCorpNumber) + "\r\n";
}

void DeleteEmpireState(io::FileIo& io, const std::string& path) {
  if (io.Exists(path)) io::Ignore(io.Remove(path));
}

}  // namespace empire
