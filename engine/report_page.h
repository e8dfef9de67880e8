// kaldorns --report FILE: once a night has been committed, the empire's
// report page is written by the twverse installed beside kaldorns, so the
// nightly batch needs no line of its own for it.
#pragma once

#include <string>

namespace engine {

// The twverse program in the directory of the running program, or "" when
// there is none that can be run.
std::string TwverseBesideThisProgram();

// Runs "twverse report --html FILE" in the working directory (no shell, no
// search of PATH) and returns its exit code; 1 with a line on standard
// error when twverse cannot be found or started.
int WriteReportPage(const std::string& twverse, const std::string& file);

}  // namespace engine
