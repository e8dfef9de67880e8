#include <cstdio>

#include "engine/kaldorns.h"
#include "frame/batch.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldorns", "The daily engine: the empire's upkeep and its commanders' turns.", "",
      "Options of the engine:\n"
      "      --again      play today's game day even though KALDORNS.DAY says it\n"
      "                   has been played already (a second night of upkeep and turns)\n"
      "\nA game day is played once: a second run on the same currentDay of\n"
      "TWCFIG.DAT prints one line and ends with exit code 0, changing nothing.\n"
      "Exit code 75: another program held the lock of the working or game\n"
      "directory for KALDORNS_LOCK_WAIT seconds (10 unless set).\n",
      engine::kEngineOptions};
  return frame::BatchMain(argc, argv, info, [](frame::BatchContext& ctx, const frame::CommandLine& line) {
    engine::EngineOptions options;
    if (const std::string error = engine::ParseEngineOptions(line, options); !error.empty()) {
      std::fprintf(stderr, "%s\n", frame::UsageErrorLine("kaldorns", error).c_str());
      return frame::kUsageError;
    }
    return engine::RunKaldornsWith(ctx, options);
  });
}
