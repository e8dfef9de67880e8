// The universes the benchmarks run on, made in memory: a universe at the
// format's limit (or a fraction of it) as twverse makes it, installed; the
// busiest day (every foreign ship, planet and defence disarmed, commanders
// in Scout Marauders); and the grown empire, whose territory has spread over
// most of the universe as it would after years of nightly runs.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "console/clock.h"
#include "console/screen.h"
#include "frame/batch.h"
#include "io/file_io.h"

namespace bench {

using Files = std::map<std::string, std::string>;  // path -> bytes

// A batch context over io whose screen writes to /dev/null.
frame::BatchContext* NewContext(io::FileIo& io, std::unique_ptr<console::Screen>& screen, console::FixedClock& clock);

// The universe before the installation: the game files as twverse makes
// them at 5000 / half sectors, the settings (commanders upgraded to
// bestClass, 0: the default) and MAXHOPS.DAT.
const Files& Uninstalled(int half, int bestClass);

// size divisor (1 = 5000 sectors, 3000 planets, 4000 ships, 2000 users; 2 =
// half that), tame (foreign ships, planets and defences disarmed), and the
// class commanders are upgraded to (0: the default; 2: Scout Marauder).
// Made once per argument set. The game is in "tw/", the empire's files in
// the working directory; no run log.
const Files& Installed(int half, bool tame, int bestClass);

// The busiest day grown: the territory spread to `territory` sectors (every
// sector converted has its line in the uninstall file and the empire's
// fighters and mines), every other file as in Installed(1, true, 2).
const Files& Grown(int territory);

// Writes the files under dir (made if missing); false on a failure.
bool WriteFiles(const Files& files, const std::string& dir);

}  // namespace bench
