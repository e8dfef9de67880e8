// kaldcfg's command line and terminal: --help, --version, the keyboard
// switches, and the curses session the editor runs in.
#pragma once

namespace kaldcfg {

// The program. Exit codes: 0 after the editor (saved or not) and for
// --help and --version; 1 when there is no usable terminal of at least
// 80 x 25.
int Main(int argc, char** argv);

}  // namespace kaldcfg
