// The command line of kaldunin and kaldrset with a parameter file: the
// first chunk is the arguments (split at NUL bytes), the second the file's
// bytes. The name taken is at most the longest the programs take, and the
// file is read, or refused with the parameter file's exit code.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "frame/param_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto chunks = fuzzsupport::SplitChunks(data, size, 2);
  std::vector<std::string> arguments;
  if (chunks[0]) {
    std::string arg;
    for (char c : *chunks[0] + std::string(1, '\0')) {
      if (c != '\0') {
        arg += c;
      } else if (!arg.empty()) {
        arguments.push_back(arg);
        arg.clear();
      }
    }
  }
  const std::optional<std::string> name = frame::ParameterFileName(arguments);
  if (name && name->size() > frame::kMaxParameterFileName) std::abort();
  fuzzsupport::Machine m;
  if (name && chunks[1] && !name->empty()) m.io.SetFile(*name, *chunks[1]);
  const int code = m.Run([&](frame::BatchContext& ctx) {
    return frame::HandleParameterFile(arguments, ctx.io, ctx.console).value_or(0);
  });
  if (code != 0 && code != console::kExitFailure) std::abort();
  if (code != 0 && name && chunks[1] && !name->empty()) std::abort();
  return 0;
}
