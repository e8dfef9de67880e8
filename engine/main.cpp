#include "frame/batch.h"
#include "engine/kaldorns.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldorns", "The daily engine: the empire's upkeep and its commanders' turns.", "", ""};
  return frame::BatchMain(argc, argv, info, [](frame::BatchContext& ctx, const frame::CommandLine&) {
    return engine::RunKaldorns(ctx);
  });
}
