// The parameter file of kaldunin and kaldrset: the first command-line
// argument that holds an "@" names it (the text after that "@", at most 79
// characters). The file is read to its end and closed; its contents are not
// used. A file that cannot be read ends the program with exit code 0 after
// "Error opening parameter file: NAME." on the screen (not in the log), so
// that a scheduler calling the program with a stale parameter file does not
// take the run for a failure.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "io/file_io.h"

namespace frame {

inline constexpr std::size_t kMaxParameterFileName = 79;

// The name after the first "@" of the first argument holding one, cut to
// 79 characters; nothing when no argument holds an "@".
std::optional<std::string> ParameterFileName(const std::vector<std::string>& arguments);

// Reads the parameter file when one is named. Returns the exit code when the
// program should end here (0 after the error line), nothing to go on.
std::optional<int> HandleParameterFile(const std::vector<std::string>& arguments,
                                       io::FileIo& io, console::Console& out);

}  // namespace frame
