/*
 * Clears the screen and prints a framed title through StatusLine, with each line marked kNo so
 * that the run log stays free of it.
 */
#include "console/banner.h"

#include "console/text.h"

namespace console {

void PrintBanner(Console& console, bool installer) {
  std::string title = "THE KALDORNS  v2.0.";
  if (installer) title += "  INSTALLATION UTILITY";
  console.screen().Clear();
  console.StatusLine(LightBlue() + SeparatorLine(), InLog::kNo);
  console.StatusLine(LightGreen() + CenterText(title, 79), InLog::kNo);
  console.StatusLine(LightBlue() + SeparatorLine(), InLog::kNo);
  console.StatusLine("", InLog::kNo);
}

}  // namespace console
