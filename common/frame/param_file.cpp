#include "frame/param_file.h"

#include "console/exit_codes.h"
#include "console/text.h"

namespace frame {

namespace {

// Anything that can be read without waiting is read: a file, /dev/null, a
// device, through a link or not (the sysop names it). The file door opens
// it without blocking and refuses a directory or a pipe. The contents are not used, so reading stops after
// kMaxParameterFileBytes (a device may never end).
bool ReadToEnd(io::FileIo& io, const std::string& name) {
  if (name.empty()) return false;
  io::FileHandle handle = io::kNoFile;
  if (io::Failed(io.OpenArgument(name, handle))) return false;
  char buffer[4096];
  bool ok = true;
  for (std::size_t total = 0; total < kMaxParameterFileBytes;) {
    std::size_t got = 0;
    if (io::Failed(io.Read(handle, buffer, sizeof buffer, got))) {
      ok = false;
      break;
    }
    if (got == 0) break;
    total += got;
  }
  io::Ignore(io.Close(handle));
  return ok;
}

}  // namespace

std::optional<std::string> ParameterFileName(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    const std::size_t at = argument.find('@');
    if (at == std::string::npos) continue;
    return argument.substr(at + 1, kMaxParameterFileName);
  }
  return std::nullopt;
}

std::optional<int> HandleParameterFile(const std::vector<std::string>& arguments, io::FileIo& io,
                                       console::Console& out) {
  const std::optional<std::string> name = ParameterFileName(arguments);
  if (!name || ReadToEnd(io, *name)) return std::nullopt;
  out.ReportWrite("Error opening parameter file: " + console::ShownPath(*name) + ".", 7);
  out.ReportLine();
  out.screen().Flush();
  return console::kExitFailure;
}

}  // namespace frame
