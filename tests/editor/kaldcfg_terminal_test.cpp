// The real kaldcfg in a real terminal: a detached tmux session of 80 x 25
// (or smaller), driven with send-keys and read with capture-pane.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "editor/editor_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(KALDORNS_BIN_DIR) + "/kaldcfg";

// Runs a shell command; its standard output, and the exit status in code.
std::string Shell(const std::string& command, int* code = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class TmuxSession {
 public:
  TmuxSession() : socket_("kaldcfg-test-" + std::to_string(getpid())) {
    char pattern[] = "/tmp/kaldcfg-e2e-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~TmuxSession() {
    Tmux("kill-server");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Starts kaldcfg in the temporary directory; its exit code lands in rc.
  void Start(int columns, int rows, const std::string& environment = "") {
    const std::string inner = "cd '" + dir_.string() + "' && " + environment + " LANG=C.UTF-8 LC_ALL=C.UTF-8 '" +
                              kBinary + "' 2>err; echo \\$? > rc";
    Tmux("new-session -d -s editor -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " \"" + inner +
         "\"");
  }
  std::string Capture() { return Tmux("capture-pane -p -t editor"); }
  // Starts kaldcfg without a settings file and waits for its menu.
  bool OpenMenu(int columns, int rows, const std::string& environment = "") {
    Start(columns, rows, environment);
    if (!WaitFor("default values will be used")) return false;
    Send("Space");
    return WaitFor("Abort & Exit");
  }
  void Send(const std::string& keys) { Tmux("send-keys -t editor " + keys); }

  // Waits (up to five seconds) until the pane shows text.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 100; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The program's exit code once it has ended, or -1.
  int WaitForExit() {
    for (int i = 0; i < 100; ++i) {
      const std::string rc = ReadFile(dir_ / "rc");
      if (!rc.empty() && rc.back() == '\n') return std::atoi(rc.c_str());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  const fs::path& dir() const { return dir_; }

 private:
  std::string Tmux(const std::string& arguments) {
    return Shell("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }

  std::string socket_;
  fs::path dir_;
};

bool Usable() {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) return false;
  return fs::exists(kBinary);
}

TEST(KaldcfgTerminal, SavesTheDefaultsInAnEightyByTwentyFiveSession) {
  if (!Usable()) GTEST_SKIP() << "needs tmux and a built kaldcfg";
  TmuxSession session;
  ASSERT_TRUE(session.OpenMenu(80, 25)) << session.Capture();
  const std::string screen = session.Capture();
  std::istringstream lines(screen);
  std::string first;
  std::getline(lines, first);
  EXPECT_EQ(first.find("THE KALDORNS CONFIGURATION UTILITY"), 23u) << screen;
  for (const char* item :
       {"CONFIGURATION MENU", "Global Settings", "Miscellaneous Settings", "Save Settings & Exit", "\u2593", "\u250C"})
    EXPECT_NE(screen.find(item), std::string::npos) << item << "\n" << screen;
  EXPECT_EQ(screen.find("default values will be used"), std::string::npos);

  session.Send("End Up Enter");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(ReadFile(session.dir() / "KALDORNS.INI"), editortest::SettingsFile());
}

// 80 x 24 is the default of most terminals and SSH sessions: row 25 holds
// only the bottom bar's text, which is left out.
TEST(KaldcfgTerminal, RunsAndSavesOnTwentyFourRows) {
  if (!Usable()) GTEST_SKIP() << "needs tmux and a built kaldcfg";
  TmuxSession session;
  ASSERT_TRUE(session.OpenMenu(80, 24)) << session.Capture();
  session.Send("End Up Enter");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(ReadFile(session.dir() / "KALDORNS.INI"), editortest::SettingsFile());
}

TEST(KaldcfgTerminal, ASmallTerminalIsRefusedInLinesThatFitIt) {
  if (!Usable()) GTEST_SKIP() << "needs tmux and a built kaldcfg";
  TmuxSession session;
  session.Start(70, 20);
  EXPECT_EQ(session.WaitForExit(), 1);
  const std::string err = ReadFile(session.dir() / "err");
  EXPECT_NE(err.find("at least 80 columns and 24 rows"), std::string::npos) << err;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 70u) << line;
  EXPECT_FALSE(fs::exists(session.dir() / "KALDORNS.INI"));
}

// Keys that arrive as, or after, an Esc must not leave the menu: an Alt
// combination, a right click (terminals paste with it), and an arrow key
// whose bytes come over a slow link 100 ms apart. The escape wait is set
// long here (ESCDELAY) so that a loaded test machine cannot make the bytes
// late.
TEST(KaldcfgTerminal, KeysThatStartWithEscStayInTheMenu) {
  if (!Usable()) GTEST_SKIP() << "needs tmux and a built kaldcfg";
  TmuxSession session;
  ASSERT_TRUE(session.OpenMenu(80, 25, "ESCDELAY=10000")) << session.Capture();
  session.Send("M-x");
  session.Send("-H 1b 5b 4d 22 2a 2a");  // right button pressed at column 10, row 10
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  session.Send("Escape");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session.Send("-H 4f 42");  // the rest of Down (ESC O B)
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  session.Send("Enter");
  EXPECT_TRUE(session.WaitFor("[PLANETARY SETTINGS]")) << session.Capture();
}

// While a number field is edited the bottom row shows its range, and the
// window's "[F2 - PickList]" stays where it is. A key that fills a field is
// shown together with the refusal it brings, so no typed key looks lost;
// the first key follows the field's rules: it types over the "0" of a left
// field, and enters at the right of an odds field, beside its old digits.
TEST(KaldcfgTerminal, TheRangeShowsWhileAFieldIsEditedAndTheKeyThatFillsItToo) {
  if (!Usable()) GTEST_SKIP() << "needs tmux and a built kaldcfg";
  TmuxSession session;
  ASSERT_TRUE(session.OpenMenu(80, 25)) << session.Capture();
  auto lastLine = [&] {
    const std::string screen = session.Capture();
    std::istringstream lines(screen);
    std::string line, last;
    while (std::getline(lines, line))
      if (!line.empty()) last = line;
    return last;
  };
  session.Send("Down Down Down Down Enter");
  ASSERT_TRUE(session.WaitFor("Range: 0 to 1000000")) << session.Capture();
  EXPECT_NE(lastLine().find("Range: 0 to 1000000"), std::string::npos) << session.Capture();
  EXPECT_NE(session.Capture().find("[F2 - PickList]"), std::string::npos) << session.Capture();

  session.Send("1 0 0 0 0 0 1");
  ASSERT_TRUE(session.WaitFor("Error: Value must be in the range 0 to 1000000")) << session.Capture();
  EXPECT_NE(session.Capture().find("Fighters: [1000001]"), std::string::npos) << session.Capture();
  session.Send("Space");
  ASSERT_TRUE(session.WaitFor("Range: 0 to 1000000")) << session.Capture();
  session.Send("C-y 2 5 0 Enter");
  ASSERT_TRUE(session.WaitFor("Range: 0 to 250")) << session.Capture();  // the armids field
  session.Send("Escape");
  ASSERT_TRUE(session.WaitFor("Arrows, Tab, Enter: move   F2: pick list   Esc: back to the menu")) << session.Capture();

  session.Send("Home Down Down Down Down Down Enter");
  ASSERT_TRUE(session.WaitFor("[ATTACK SETTINGS]")) << session.Capture();
  session.Send("Down Down Down Down Down");
  ASSERT_TRUE(session.WaitFor("Range: 0 to 100 ")) << session.Capture();
  session.Send("2");
  ASSERT_TRUE(session.WaitFor("Error: Value must be in the range 0 to 100 ")) << session.Capture();
  EXPECT_NE(session.Capture().find("Port Destruction Odds:        [102]"), std::string::npos) << session.Capture();
  session.Send("Space");
  ASSERT_TRUE(session.WaitFor("Range: 0 to 100 ")) << session.Capture();
  session.Send("C-y 2 5 Enter");
  ASSERT_TRUE(session.WaitFor("Port Destruction Odds:        [ 25]")) << session.Capture();
  session.Send("Escape");
  ASSERT_TRUE(session.WaitFor("Esc: back to the menu")) << session.Capture();
  session.Send("End Up Enter");
  EXPECT_EQ(session.WaitForExit(), 0);
  EXPECT_EQ(ReadFile(session.dir() / "KALDORNS.INI"),
            editortest::SettingsFile({{"InitialNeutralZoneFighters", "250"}, {"DestroyPortOdds", "25"}}));
}

TEST(KaldcfgTerminal, HelpAndVersionGoToStandardOutput) {
  if (!fs::exists(kBinary)) GTEST_SKIP() << "needs a built kaldcfg";
  int code = -1;
  EXPECT_NE(Shell("'" + kBinary + "' --help", &code).find("Usage: kaldcfg"), std::string::npos);
  EXPECT_EQ(code, 0);
  EXPECT_NE(Shell("'" + kBinary + "' --version", &code).find("kaldcfg 2.0.0\nCopyright"), std::string::npos);
  EXPECT_EQ(code, 0);
}

}  // namespace
