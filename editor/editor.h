// The settings editor: start-up screen, reading KALDORNS.INI, the menu, the
// ten settings screens with their F2 lists, and saving with a numbered
// backup. It draws through the toolkit and reaches the disk only through a
// FileIo, so tests run it whole on a virtual screen with scripted keys.
#pragma once

#include <string>
#include <vector>

#include "io/file_io.h"
#include "editor/screens.h"
#include "tui/window.h"

namespace kaldcfg {

inline constexpr const char* kTitle = "THE KALDORNS CONFIGURATION UTILITY";

class Editor {
 public:
  Editor(tui::Context& ui, io::FileIo& io, std::string path = "KALDORNS.INI");

  // The whole session; the exit code (always 0).
  int Run();

  // The settings as the editor holds them, aligned with config::Keys().
  const std::vector<std::string>& held() const { return held_; }

  // Hold the programs' lock of the working directory while saving, so no
  // batch program reads a settings file half-way (kaldcfg itself; tests on
  // an in-memory file system leave it off).
  bool lockWhileSaving = false;

 private:
  void DrawBackground();
  void ReadSettings();
  // Cuts held values to their fields' capacity; the keys that were cut.
  std::vector<std::string> FitToFields();
  void ShowCutNotice(const std::vector<std::string>& keys);
  void MenuLoop();
  void RunScreen(const ScreenSpec& screen);
  void PickFor(const FieldSpec& field, std::string& value, bool& changed);
  void Save();
  std::string& Held(std::string_view key);

  tui::Context& ui_;
  io::FileIo& io_;
  std::string path_;
  std::vector<std::string> held_;
};

// The name of backup n: "KALDORNS." and three digits.
std::string BackupName(const std::string& path, int n);

}  // namespace kaldcfg
