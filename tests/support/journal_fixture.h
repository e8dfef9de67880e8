// The journal a commit in a board's working directory writes, for tests that
// plant a stopped run's journal.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "frame/file_set.h"
#include "io/change_set.h"
#include "io/file_io.h"
#include "io/journal.h"

namespace e2e {

// The journal a commit in dir writes for changes, bound to dir and its game
// directory tw.
inline std::string JournalFor(const std::string& dir, const io::ChangeSet& changes) {
  // Another test may have left this process in a directory since removed.
  std::error_code unknown;
  const std::filesystem::path back = std::filesystem::current_path(unknown);
  std::filesystem::current_path(dir);
  auto disk = io::MakePosixFileIo();
  std::string why;
  const std::string bytes = io::JournalBytes(*disk, changes, frame::BoardFiles("tw"), why);
  std::filesystem::current_path(unknown ? std::filesystem::path("/") : back);
  EXPECT_FALSE(bytes.empty()) << why;
  return bytes;
}

}  // namespace e2e
