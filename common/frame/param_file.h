// The parameter file of kaldunin and kaldrset: the first command-line
// argument that holds an "@" names it (the text after that "@", at most 79
// characters). The file is read to its end (at most 1 MiB) and closed; its
// contents are not used. Anything that can be read without waiting will do
// (a file, /dev/null); one that cannot be read, a directory or a pipe ends
// the program at once, before any change, with exit code 1 after
// "Error opening parameter file: NAME." on the screen and standard error
// (not in the log): the run did nothing, and the scheduler learns it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "io/file_io.h"

namespace frame {

inline constexpr std::size_t kMaxParameterFileName = 79;
inline constexpr std::size_t kMaxParameterFileBytes = 1 << 20;

// The name after the first "@" of the first argument holding one, cut to
// 79 characters; nothing when no argument holds an "@".
std::optional<std::string> ParameterFileName(const std::vector<std::string>& arguments);

// Reads the parameter file when one is named. Returns the exit code when the
// program should end here (console::kExitFailure after the report), nothing to
// go on.
std::optional<int> HandleParameterFile(const std::vector<std::string>& arguments, io::FileIo& io,
                                       console::Console& out);

}  // namespace frame
