// The files of a board that these programs may touch, as the file door is
// told of them: the game's nine files in the game directory of the settings,
// the system's own files and the undo files in the working directory. A
// journal or an undo file names nothing else (io/run_files.h), and none of
// them may be a link or anything but a regular file.
#pragma once

#include <string>
#include <vector>

#include "io/file_io.h"
#include "io/run_files.h"

namespace frame {

// PathToTW of the settings file of the working directory, read without a
// word on screen; empty when there is none.
std::string SettingsGameDirectory(io::FileIo& io);

// The files a journal or an undo file of a board with this game directory
// may name.
io::RunFiles BoardFiles(const std::string& pathToTw);

// A name of the set (any case) that is a link or not a regular file.
struct UnsafeFile {
  std::string path;
  bool link = false;  // else some other kind of file (a directory, a pipe...)
  int exitCode = 1;   // the file's own: a game file's, 1 for the system's own
};

// Such entries in the working and the game directory (and the journal),
// before a program opens any. The run log is left out: a log that cannot be opened is
// skipped with a warning.
std::vector<UnsafeFile> FindUnsafeFiles(io::FileIo& io, const io::RunFiles& files);

}  // namespace frame
