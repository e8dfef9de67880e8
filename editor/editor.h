// The settings editor: start-up screen, reading KALDORNS.INI, the menu, the
// ten settings screens with their F2 lists, and saving with a numbered
// backup. It draws through the toolkit and reaches the disk only through a
// FileIo, so tests run it whole on a virtual screen with scripted keys.
#pragma once

#include <string>
#include <vector>

#include "editor/screens.h"
#include "io/file_io.h"
#include "tui/window.h"

namespace kaldcfg {

inline constexpr const char* kTitle = "THE KALDORNS CONFIGURATION UTILITY";

class Editor {
 public:
  Editor(tui::Context& ui, io::FileIo& io, std::string path = "KALDORNS.INI");

  // The whole session; the exit code: 0, or 1 when the last save failed
  // (the operator left with the edits unsaved).
  int Run();

  // The settings as the editor holds them, aligned with config::Keys().
  const std::vector<std::string>& held() const { return held_; }

  // Hold the programs' lock of the settings file's directory while saving,
  // so no batch program reads a settings file half-way, and remove the
  // temporary files a stopped save left there, at start and before each
  // save, only while holding it (kaldcfg itself; tests on an in-memory file
  // system leave it off).
  bool lockWhileSaving = false;

 private:
  void DrawBackground();
  // At start: the leftovers of a stopped save removed, if the lock is free
  // at once (a batch program that holds it keeps them for the next save).
  void RemoveLeftoversIfFree();
  void ReadSettings();
  // Cuts held values to their fields' capacity; the keys that were cut.
  std::vector<std::string> FitToFields();
  void ShowCutNotice(const std::vector<std::string>& keys);
  void MenuLoop();
  void RunScreen(const ScreenSpec& screen);
  // The F2 list of a field; true when it put a new value into the field.
  bool PickFor(const FieldSpec& field, std::string& value);
  // Saves, offering to try again after a failure; true once saved.
  bool SaveWithRetry();
  // One attempt; false (after its message) when the file was not saved.
  bool Save();
  // The file replaced by the new content: renamed over from a temporary
  // file beside it, or rewritten in place where no temporary file can be
  // made or given the file's owner. backedUp: a backup of the old file was
  // made.
  bool Replace(const std::string& content, bool exists, const std::string& old, bool& backedUp);
  // True once the new file is renamed over the old one and the directory
  // synced; renamed: the rename was done (whatever the sync gave).
  bool ReplaceByRename(const std::string& content, bool exists, bool& renamed);
  bool RewriteInPlace(const std::string& content);
  // A copy of the current file under the lowest free backup name, with its
  // owner and permissions; "" when none could be made.
  std::string MakeBackup(const std::string& old);
  // A Y/N question in a red box; Y is true, N and Esc false.
  bool Ask(std::string_view question);
  bool Changed() const { return held_ != asRead_; }
  std::string& Held(std::string_view key);

  tui::Context& ui_;
  io::FileIo& io_;
  std::string path_;
  std::vector<std::string> held_;
  std::vector<std::string> asRead_;  // held_ as it was read (or defaulted)
  bool saveFailed_ = false;
};

// The name of backup n: "KALDORNS." and three digits.
std::string BackupName(const std::string& path, int n);

}  // namespace kaldcfg
