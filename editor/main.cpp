/*
 * Passes the process's arguments to kaldcfg::Main and returns its exit code.
 */
#include "editor/program.h"

int main(int argc, char** argv) { return kaldcfg::Main(argc, argv); }
