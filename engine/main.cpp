/*
 * Starts the daily engine from the command line and, after a successful night, writes the report
 * page. BatchMain gets the help text, a check of the options and the work itself; the work fills
 * variables that live outside it, because the report is decided after BatchMain has returned and
 * its context is gone.
 */
#include <cstdio>

#include "console/exit_codes.h"
#include "engine/kaldorns.h"
#include "engine/report_page.h"
#include "frame/batch.h"

int main(int argc, char** argv) {
  static const frame::ProgramInfo info{
      "kaldorns", "The daily engine: the empire's upkeep and its commanders' turns.", "",
      "Options of the engine:\n"
      "      --again      play tonight's night even though KALDORNS.DAY says this game\n"
      "                   day was played on this date (a second night of upkeep\n"
      "                   and turns)\n"
      "      --report FILE  after a night that ends with exit code 0, write the\n"
      "                   empire's report page to FILE (twverse report --html FILE,\n"
      "                   by the twverse installed beside kaldorns)\n"
      "      --list-undo  list the undo files of the last runs, one line a run\n"
      "      --undo [N]   take back the last run of kaldinst, kaldrset, kaldorns or\n"
      "                   kaldunin (N: the last N, newest first): the game files\n"
      "                   and the working directory's files as before them; plays\n"
      "                   no night and leaves no undo file of its own\n"
      "      --force      with --undo: take back what is still as the runs left it\n"
      "                   and leave the regions changed since (by the game)\n"
      "\nOne night per game day and date: a run on the currentDay of TWCFIG.DAT and\n"
      "the computer's date that KALDORNS.DAY names prints one line (to the log too)\n"
      "and ends with exit code 0, changing nothing; a new game day or date plays.\n"
      "Exit code 65: --undo found regions the runs wrote changed since; nothing\n"
      "was changed (--force takes back the rest).\n"
      "Exit code 75: another program held the lock of the working or game\n"
      "directory for KALDORNS_LOCK_WAIT seconds (10 unless set).\n",
      engine::kEngineOptions,
      [](const frame::CommandLine& line) {
        // Filled and dropped: this pass only yields the text of a usage error. The options that
        // count are parsed again in the work below.
        engine::EngineOptions options;
        return engine::ParseEngineOptions(line, options);
      }};
  engine::EngineOptions options;
  bool dryRun = false;
  const int code =
      frame::BatchMain(argc, argv, info, [&options, &dryRun](frame::BatchContext& ctx, const frame::CommandLine& line) {
        // Copied out first, so that the test after the run knows a dry run whichever way the work
        // ends.
        dryRun = ctx.dryRun;
        if (const std::string error = engine::ParseEngineOptions(line, options); !error.empty()) {
          // Pending screen output goes out before the error is written to stderr, which keeps the
          // two in order.
          ctx.screen.Flush();
          std::fprintf(stderr, "%s\n", frame::UsageErrorLine("kaldorns", error).c_str());
          return console::kExitUsage;
        }
        return engine::KaldornsWorkWith(ctx, options);
      });
  // The page reads the files as committed, so it comes after the run and its
  // locks are over. A dry run writes nothing, the page included.
  if (code == 0 && !dryRun && !options.reportPage.empty())
    return engine::WriteReportPage(engine::TwverseBesideThisProgram(), options.reportPage);
  // Reached without a page to write, or when the run failed; otherwise the report's own result
  // becomes the exit code.
  return code;
}
