#include "editor/editor.h"

#include <cstdio>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "gamedb/tables.h"
#include "io/run_lock.h"
#include "io/temporary.h"
#include "tui/menu.h"

namespace kaldcfg {

namespace {

using tui::Colour;

constexpr std::uint8_t kBackground = Colour(tui::kCyan, tui::kBlue);
constexpr std::uint8_t kBar = Colour(tui::kWhite, tui::kCyan);
constexpr std::uint8_t kBarText = Colour(tui::kBlack, tui::kCyan);
constexpr std::uint8_t kWindow = Colour(tui::kBlack, tui::kCyan);
constexpr std::uint8_t kWindowTitle = Colour(tui::kYellow, tui::kCyan);
constexpr std::uint8_t kInfo = Colour(tui::kBlack, tui::kLightGray);

constexpr const char* kBottomLine = "Arrows, Tab, Enter: move   F2: pick list   Esc: back to the menu";
// Beside a number field's range, which takes the place of the menu's words.
constexpr const char* kRangeNote = "Arrows, Tab, Enter: move   F2: pick list   Esc: menu";

// The maintainers' address is the package's (debian/control).
constexpr const char* kNote[4] = {
    "Missing a setting you would like to have?  Write down what it",
    "should do and when, and mail the request to the maintainers of",
    "KALDORNS at kaldorns-dev@example.org.  Settings that many system",
    "operators ask for find their way into later versions.",
};

const std::vector<std::string> kMenuItems = [] {
  std::vector<std::string> items;
  for (const ScreenSpec& s : Screens()) items.push_back(std::string(s.menuItem));
  items.push_back("Save Settings & Exit");
  items.push_back("Abort & Exit");
  for (std::string& item : items) item.resize(23, ' ');
  return items;
}();

tui::MenuStyle ListStyle() {
  tui::MenuStyle style;
  style.frame = Colour(tui::kBlack, tui::kLightGray);
  style.title = Colour(tui::kBlue, tui::kLightGray);
  style.item = Colour(tui::kBlack, tui::kLightGray);
  style.bar = Colour(tui::kWhite, tui::kBlue);
  return style;
}

}  // namespace

std::string BackupName(const std::string& path, int n) {
  const std::size_t dot = path.rfind('.');
  char digits[8];
  std::snprintf(digits, sizeof digits, "%03d", n);
  return path.substr(0, dot == std::string::npos ? path.size() : dot) + "." + digits;
}

Editor::Editor(tui::Context& ui, io::FileIo& io, std::string path) : ui_(ui), io_(io), path_(std::move(path)) {}

std::string& Editor::Held(std::string_view key) { return held_[config::KeyIndex(key)]; }

int Editor::Run() {
  tui::Canvas& canvas = ui_.canvas;
  const tui::Canvas::Snapshot before = canvas.Save();
  DrawBackground();
  if (lockWhileSaving) RemoveLeftoversIfFree();
  ReadSettings();
  MenuLoop();
  canvas.Restore(before);
  canvas.SetCursorVisible(true);
  canvas.PlaceCursor(1, 1);
  canvas.Flush();
  return saveFailed_ ? 1 : 0;
}

void Editor::DrawBackground() {
  tui::Canvas& canvas = ui_.canvas;
  canvas.SetCursorVisible(false);
  canvas.Fill(1, 1, 80, 25, tui::kShade, kBackground);
  for (int row : {1, 25}) canvas.Fill(1, row, 80, row, ' ', kBar);
  canvas.WriteCentred(1, 80, 1, kTitle, kBarText);
  canvas.WriteCentred(1, 80, 25, kBottomLine, kBarText);
  canvas.Flush();
}

// A temporary file of a save is written only under the lock, so one found
// while the lock is held belongs to no save running now.
void Editor::RemoveLeftoversIfFree() {
  io::RunLock lock(empire::kLockFileName);
  std::string holder;
  if (lock.Take(io::DirectoryOf(path_), "kaldcfg", 0, {}, holder) == io::RunLock::Outcome::kTaken)
    io::RemoveStaleTemporariesOf(io_, path_);
}

void Editor::ReadSettings() {
  config::IniReader reader(io_);
  if (reader.IniOpen(path_)) {
    const tui::Canvas::Snapshot under = ui_.canvas.Save();
    tui::DrawTextBox(ui_.canvas, 22, 12, " Reading KALDORNS.INI, Please Wait. ", kInfo, kInfo);
    ui_.canvas.Flush();
    held_ = config::ReadEditorTexts(reader);
    reader.IniClose();
    ui_.canvas.Restore(under);
  } else {
    held_ = config::HeldTexts(config::EditorDefaults());
    tui::TimedBox(ui_, 10, 10, " Unable to Open KALDORNS.INI, default values will be used. ",
                  Colour(tui::kWhite, tui::kRed), Colour(tui::kYellow, tui::kRed), 5000, true);
  }
  held_.resize(config::Keys().size());
  // The writer looks at the mode's first letter only, and the field shows
  // one letter.
  std::string& mode = Held("DroppedFighterMode");
  if (mode.size() > 1) mode.resize(1);
  const std::vector<std::string> cut = FitToFields();
  asRead_ = held_;
  if (!cut.empty()) ShowCutNotice(cut);
}

std::vector<std::string> Editor::FitToFields() {
  std::vector<std::string> cut;
  for (const ScreenSpec& screen : Screens()) {
    for (const FieldSpec& field : screen.fields) {
      std::string& value = Held(field.key);
      const std::size_t capacity = field.capacity ? field.capacity : field.picture.size();
      if (value.size() <= capacity) continue;
      if (field.type == tui::FieldType::kText) {
        value.resize(capacity);
      } else {
        // A number too wide for its field lies outside the field's range:
        // it becomes the nearer end of the range.
        value = value[0] == '-' ? std::to_string(field.min) : std::to_string(field.max);
      }
      cut.push_back(std::string(field.key));
    }
  }
  return cut;
}

void Editor::ShowCutNotice(const std::vector<std::string>& keys) {
  std::vector<std::string> lines = {" These values of KALDORNS.INI did not fit their fields and ",
                                    " have been cut; saving writes them as they are shown now: "};
  const std::size_t width = lines[0].size();
  std::string line = " ";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string item = keys[i] + (i + 1 < keys.size() ? "," : ".");
    if (line.size() + item.size() + 1 > width) {
      lines.push_back(line);
      line = " ";
    }
    line += item + " ";
  }
  lines.push_back(line);
  lines.push_back("");
  lines.push_back(" Press any key. ");
  tui::LinesBox(ui_, 10, 6, lines, kInfo, kInfo);
}

void Editor::MenuLoop() {
  tui::Canvas& canvas = ui_.canvas;
  tui::MenuSpec menu;
  menu.title = "CONFIGURATION MENU";
  menu.items = kMenuItems;
  menu.column = 27;
  menu.row = 3;
  int item = 1;
  const int screens = static_cast<int>(Screens().size());
  for (;;) {
    canvas.Fill(6, 18, 74, 21, ' ', kInfo);
    tui::DrawFrame(canvas, 5, 17, 75, 22, kInfo);
    for (int i = 0; i < 4; ++i) canvas.Write(8, 18 + i, kNote[i], kInfo);
    const tui::MenuChoice choice = tui::PopupMenu(ui_, menu, item);
    if (!choice.escaped) item = choice.item;
    if (!choice.escaped && item <= screens) {
      RunScreen(Screens()[static_cast<std::size_t>(item - 1)]);
      continue;
    }
    if (!choice.escaped && item == screens + 1) {
      if (SaveWithRetry()) return;
      continue;  // the edits stay; the operator may save again or leave
    }
    // Esc or Abort & Exit: a stray Esc must not throw the edits away.
    if (!Changed() || Ask(" Leave without saving your changes? (Y/N) ")) return;
  }
}

bool Editor::Ask(std::string_view question) {
  tui::Canvas& canvas = ui_.canvas;
  const tui::Canvas::Snapshot under = canvas.Save();
  const int column = (tui::Canvas::kColumns - static_cast<int>(question.size())) / 2;
  tui::DrawTextBox(canvas, column, 10, question, Colour(tui::kWhite, tui::kRed), Colour(tui::kWhite, tui::kRed));
  canvas.Flush();
  bool yes = false;
  for (;;) {
    const tui::Key key = ui_.keys.ReadKey();
    if (key == 'y' || key == 'Y') yes = true;
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N' || key == tui::kEsc) break;
    canvas.Beep();
  }
  canvas.Restore(under);
  canvas.Flush();
  return yes;
}

void Editor::RunScreen(const ScreenSpec& screen) {
  tui::Canvas& canvas = ui_.canvas;
  const tui::Canvas::Snapshot under = canvas.Save();
  tui::DrawWindow(ui_, screen.left, screen.top, screen.right, screen.bottom, kWindow, kWindow);
  canvas.WriteCentred(1, 78, screen.top, screen.title, kWindowTitle);
  canvas.WriteCentred(1, 78, screen.bottom, "[F2 - PickList]", kWindowTitle);
  for (const FieldSpec& field : screen.fields)
    canvas.Write(screen.labelColumn, field.row, LabelLine(screen, field), kWindow);

  tui::FormTable table = MakeForm(screen);
  // A number field's range on the bottom bar while it is edited, where no
  // window lies (the screens' frames, "[F2 - PickList]" included, end above).
  table.showRange = true;
  table.rangeNote = kRangeNote;
  table.style.hint = kBarText;
  std::vector<std::string> values;
  for (const FieldSpec& field : screen.fields) values.push_back(Held(field.key));
  canvas.SetCursorVisible(true);
  tui::RunForm(ui_, table, values, 1, [&](tui::Key key, int number) {
    if (key != tui::kF2) return tui::HookResult::kIgnored;
    // F2 is consumed, also where a field has no list.
    const std::size_t i = static_cast<std::size_t>(number - 1);
    return PickFor(screen.fields[i], values[i]) ? tui::HookResult::kRedraw : tui::HookResult::kHandled;
  });
  canvas.SetCursorVisible(false);
  for (std::size_t i = 0; i < screen.fields.size(); ++i) Held(screen.fields[i].key) = values[i];
  canvas.Restore(under);
}

bool Editor::PickFor(const FieldSpec& field, std::string& value) {
  tui::PickSpec list;
  list.style = ListStyle();
  std::vector<std::string> stores;  // what item k puts into the field
  int start = 1;
  switch (field.pick) {
    case PickKind::kNone: return false;
    case PickKind::kYesNo:
      list.items = {"YES ", "NO  "};
      stores = {"Y", "N"};
      list.column = 63;
      list.row = field.row;
      break;
    case PickKind::kFighterModes:
      list.items = {"Defensive  ", "Charge Toll", "Offensive  "};
      stores = {"D", "T", "O"};
      list.column = 63;
      list.row = 16;
      break;
    case PickKind::kShipClasses:
      list.title = "SHIP CLASSES";
      for (int k = 1; k < gamedb::kShipClassCount; ++k) {
        list.items.push_back(std::string(gamedb::ShipClassName(k)));
        stores.push_back(std::to_string(k));
      }
      list.column = 55;
      list.row = 3;
      break;
    case PickKind::kNumbers:
      for (int k = 1; k <= 6; ++k) {
        list.items.push_back(std::to_string(k));
        stores.push_back(std::to_string(k));
      }
      list.column = 63;
      list.row = 12;
      break;
    case PickKind::kDayTags: {
      tui::Canvas& canvas = ui_.canvas;
      const tui::Canvas::Snapshot under = canvas.Save();
      tui::DrawTextBox(canvas, 11, 5, " Use the [SPACEBAR] to tag the days in the list. ", kInfo, kInfo);
      list.items = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday", "Thursday ", "Friday   ", "Saturday "};
      list.column = 64;
      list.row = 5;
      list.multiSelect = true;
      std::vector<bool> tags(7);
      for (int d = 1; d <= 7; ++d)
        tags[static_cast<std::size_t>(d - 1)] = value.find(static_cast<char>('0' + d)) != std::string::npos;
      const bool picked = tui::PickList(ui_, list, &tags) != 0;
      if (picked) {
        std::string days;
        for (int d = 1; d <= 7; ++d)
          if (tags[static_cast<std::size_t>(d - 1)]) days += static_cast<char>('0' + d);
        value = days;
      }
      canvas.Restore(under);
      return picked;
    }
  }
  for (std::size_t k = 0; k < stores.size(); ++k)
    if (stores[k] == value) start = static_cast<int>(k) + 1;
  const int chosen = tui::PickList(ui_, list, nullptr, start);
  if (chosen == 0) return false;
  value = stores[static_cast<std::size_t>(chosen - 1)];
  return true;
}

bool Editor::SaveWithRetry() {
  while (!Save()) {
    saveFailed_ = true;
    if (!Ask(" KALDORNS.INI was not saved. Try again? (Y/N) ")) return false;
  }
  saveFailed_ = false;
  asRead_ = held_;
  return true;
}

bool Editor::Save() {
  tui::Canvas& canvas = ui_.canvas;
  io::RunLock lock(empire::kLockFileName);
  if (lockWhileSaving) {
    std::string holder;
    const tui::Canvas::Snapshot screen = canvas.Save();
    const auto onWait = [&](const std::string&) {
      tui::DrawTextBox(canvas, 22, 12, " Waiting for the batch programs... ", kInfo, kInfo);
      canvas.Flush();
    };
    const auto outcome = lock.Take(io::DirectoryOf(path_), "kaldcfg", io::LockWaitMilliseconds(), onWait, holder);
    canvas.Restore(screen);
    if (outcome == io::RunLock::Outcome::kBusy || outcome == io::RunLock::Outcome::kFailed) {
      tui::TimedBox(ui_, 26, 10, " KALDORNS.INI is in use; not saved. ", Colour(tui::kBlack, tui::kRed),
                    Colour(tui::kWhite, tui::kRed), 5000, true);
      return false;
    }
    if (outcome == io::RunLock::Outcome::kTaken) io::RemoveStaleTemporariesOf(io_, path_);
  }
  std::vector<std::string> written = held_;
  // An erased fighter mode is saved as the built-in mode, offensive, so the
  // file says what the programs will do.
  std::string& mode = written[config::KeyIndex("DroppedFighterMode")];
  if (console::Trim(mode).empty()) mode = "O";
  const std::string content = config::SettingsFileText(written);

  const tui::Canvas::Snapshot under = canvas.Save();
  tui::DrawTextBox(canvas, 22, 12, " Writing KALDORNS.INI, Please Wait. ", kInfo, kInfo);
  canvas.Flush();
  const bool exists = io_.Exists(path_);
  std::string old;
  bool ok = !exists || !io::Failed(io::ReadWholeFile(io_, path_, old));
  bool backedUp = false;
  if (ok) ok = Replace(content, exists, old, backedUp);
  canvas.Restore(under);
  if (ok && exists && !backedUp)
    tui::MessageLine(ui_, "Saved, but no backup of the old KALDORNS.INI could be made - Press Any Key",
                     Colour(tui::kWhite, tui::kRed));
  if (ok) return true;
  tui::TimedBox(ui_, 26, 10, " Unable to create KALDORNS.INI. ", Colour(tui::kBlack, tui::kRed),
                Colour(tui::kWhite, tui::kRed), 5000, true);
  return false;
}

// The settings file exists at every moment: the backup is a copy, and the
// new file replaces the old one in a single rename. A batch program that
// starts meanwhile reads the old settings or the new ones, never none.
bool Editor::Replace(const std::string& content, bool exists, const std::string& old, bool& backedUp) {
  backedUp = exists && !MakeBackup(old).empty();
  bool renamed = false;
  if (ReplaceByRename(content, exists, renamed)) return true;
  // The new file is in place, but the directory did not take it durably:
  // not saved, as far as the operator can know; trying again is safe.
  if (renamed) return false;
  // A directory the operator cannot write to, or a file whose owner a new
  // file could not be given: the file itself, rewritten.
  if (!exists) return false;
  if (RewriteInPlace(content)) return true;
  RewriteInPlace(old);  // a write that stopped half-way is taken back
  return false;
}

bool Editor::ReplaceByRename(const std::string& content, bool exists, bool& renamed) {
  using io::Failed;
  using io::Result;
  io::FileHandle h = io::kNoFile;
  std::string temp;
  for (int n = 0;; ++n) {
    // A fresh name of the shared temporary form (swept at the next start
    // of a batch program if this one is stopped), created only where no
    // entry of that name exists (a planted link included).
    temp = io::TemporaryName(path_);
    const Result created = io_.CreateNew(temp, h);
    if (!Failed(created)) break;
    if (created != Result::kFileExists || n == 99) return false;
  }
  // Owner, group and permissions before any byte of the password is in it.
  Result rc = exists ? io_.TakeAttributesOf(path_, h) : io_.ChangePermissions(h, config::kSettingsFilePermissions);
  if (rc == Result::kInvalidFunction) rc = Result::kOk;  // a file system without either
  if (!Failed(rc)) rc = io_.Write(h, content.data(), content.size());
  if (!Failed(rc)) rc = io_.Sync(h);
  const Result closed = io_.Close(h);
  if (!Failed(rc)) rc = closed;
  if (!Failed(rc)) rc = io_.Rename(temp, path_);
  if (Failed(rc)) {
    io::Ignore(io_.Remove(temp));
    return false;
  }
  renamed = true;
  // The rename itself durable: after a crash the directory names the new
  // file, not the old one nor none.
  return !Failed(io_.SyncDirectory(io::DirectoryOf(path_)));
}

bool Editor::RewriteInPlace(const std::string& content) {
  using io::Failed;
  io::FileHandle h = io::kNoFile;
  if (Failed(io_.Open(path_, io::OpenMode::kReadWrite, h))) return false;
  io::Result rc = io_.Seek(h, 0);
  if (!Failed(rc)) rc = io_.Write(h, content.data(), content.size());
  if (!Failed(rc)) rc = io_.Truncate(h, content.size());
  if (!Failed(rc)) rc = io_.Sync(h);
  const io::Result closed = io_.Close(h);
  return !Failed(rc) && !Failed(closed);
}

std::string Editor::MakeBackup(const std::string& old) {
  using io::Failed;
  using io::Result;
  for (int n = 0; n <= 999; ++n) {
    const std::string name = BackupName(path_, n);
    io::FileHandle h = io::kNoFile;
    Result rc = io_.CreateNew(name, h);
    if (rc == Result::kFileExists && n < 999) continue;
    if (rc == Result::kFileExists) {
      // All 1000 names are taken: the last one gives way, as before.
      if (Failed(io_.Remove(name)) || Failed(io_.CreateNew(name, h))) return {};
    } else if (Failed(rc)) {
      return {};
    }
    rc = io_.TakeAttributesOf(path_, h);
    // The permissions are what matter here; an owner not given is no loss.
    if (rc == Result::kInvalidFunction || rc == Result::kAccessDenied) rc = Result::kOk;
    if (!Failed(rc)) rc = io_.Write(h, old.data(), old.size());
    if (!Failed(rc)) rc = io_.Sync(h);
    const Result closed = io_.Close(h);
    if (!Failed(rc)) rc = closed;
    // The backup's entry durable before the rename that replaces the old
    // file, so no crash keeps the new settings and loses the copy.
    if (!Failed(rc)) rc = io_.SyncDirectory(io::DirectoryOf(path_));
    if (!Failed(rc)) return name;
    io::Ignore(io_.Remove(name));
    return {};
  }
  return {};
}

}  // namespace kaldcfg
