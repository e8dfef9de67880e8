/*
 * Runs the configuration editor from scripted keys on an in-memory file store and checks what an
 * operator and the disk would see. Each test puts files in the store, queues its whole key script
 * and then runs the editor; a kShot in the script keeps a copy of the screen as it stands at that
 * point, and shots are numbered from 0 in script order. Afterwards the tests compare shots, bells,
 * slept time and the exact bytes of the saved files with the fixture's own table of defaults. The
 * save tests swap in file stores that refuse or record operations, to check what survives a failed
 * or half-finished save.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "editor/editor.h"
#include "editor/editor_fixture.h"
#include "editor/screens.h"
#include "io/temporary.h"
#include "support/memory_file_io.h"
#include "tui/menu.h"
#include "tui/tui_test_kit.h"

namespace {

using editortest::kAbort;
using editortest::kSave;
using editortest::OpenScreen;
using editortest::SettingsFile;
using tui::Key;
using tuitest::kShot;

// A bare name with no directory part, which is why the recorded directory syncs further down show
// an empty directory name.
constexpr const char* kIni = "KALDORNS.INI";

// Reads the packaging file from the source tree, so the build must define KALDORNS_SOURCE_DIR as a
// string literal. If the file cannot be opened the result is an empty string; the caller then
// finds no '<' and its ASSERT_NE stops the test.
std::string ReadDebianControl() {
  std::ifstream in(std::string(KALDORNS_SOURCE_DIR) + "/debian/control");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One editor session with its own screen, keyboard and file store. Keys and Type append to a
// single queue and return the object, so a script reads as one chain; the script has to be
// complete before Run, because nothing feeds keys while the editor is running.
struct EditorRun {
  tuitest::Rig rig;
  io::MemoryFileIo io;

  // Takes braced lists written in the test. For a call such as Keys({kShot, tui::kEsc}) overload
  // resolution prefers this initializer_list version, while the vector version below serves
  // OpenScreen, kSave and kAbort.
  EditorRun& Keys(std::initializer_list<Key> keys) {
    rig.keys.Push(keys);
    return *this;
  }
  // Pushes the keys one at a time, in order, behind what is already queued, so a menu walk can be
  // followed directly by the keys for the screen it opens.
  EditorRun& Keys(const std::vector<Key>& keys) {
    for (Key k : keys) rig.keys.Push(k);
    return *this;
  }
  EditorRun& Type(std::string_view text) {
    rig.keys.Type(text);
    return *this;
  }
  // The editor lives only inside this call. Checks made after it returns therefore see the files,
  // the canvas and the bell count as the finished session left them. The return value is the
  // program's exit status: 0, or 1 after a save that failed and was given up.
  int Run() {
    kaldcfg::Editor editor(rig.ctx, io);
    return editor.Run();
  }
  // The index counts the kShot entries of the script, not its keys: in {kShot, ' ', kShot} the
  // second picture is shot 1. A kShot added early in a script shifts the numbers of those after
  // it.
  const tuitest::Shot& shot(std::size_t i) const { return rig.keys.shot(i); }
  std::string File(const std::string& path = kIni) const { return io.FileText(path); }
  // Lists the names in the order the store iterates over them; the tests compare against lists in
  // ascending order. It is also the check that no backup or other stray file was created.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : io.files()) names.push_back(name);
    return names;
  }
};

// --- start-up and menu -------------------------------------------------------

TEST(EditorStart, MissingFileGivesTheRedBoxThenDefaultsAndTheMenu) {
  // The store starts empty. The first shot catches the red box, the space closes it, the second
  // shot catches the menu and Esc leaves without a question, since nothing was edited.
  EditorRun run;
  run.Keys({kShot, ' ', kShot, tui::kEsc});
  EXPECT_EQ(run.Run(), 0);

  const tuitest::Shot& box = run.shot(0);
  // Text takes the row first and then the first and last column, both included, while At takes the
  // column before the row. Positions count from 1 on a screen of 80 by 25. Here columns 11 to 69
  // are 59 cells, exactly the length of the message with its blank at each end.
  EXPECT_EQ(box.Text(11, 11, 69), " Unable to Open KALDORNS.INI, default values will be used. ");
  EXPECT_EQ(box.At(10, 10).ch, tui::kFrameTopLeft);
  // In an attribute the high hex digit is the background and the low one the text colour: 4 is red
  // behind F, white, and the same red stands behind E, yellow.
  EXPECT_EQ(box.At(10, 10).attribute, 0x4F);  // white on red
  EXPECT_EQ(box.At(20, 11).attribute, 0x4E);  // yellow on red
  EXPECT_EQ(run.rig.screen.bells(), 1);
  EXPECT_EQ(run.rig.sleeper.total(), 0) << "the key ended the wait";

  const tuitest::Shot& menu = run.shot(1);
  EXPECT_EQ(menu.Text(1, 24, 57), "THE KALDORNS CONFIGURATION UTILITY");
  EXPECT_EQ(menu.At(24, 1).attribute, 0x30);  // black on cyan
  EXPECT_EQ(menu.At(1, 1).ch, ' ');
  EXPECT_EQ(menu.At(1, 1).attribute, 0x3F);  // the bar: white on cyan
  EXPECT_EQ(menu.At(80, 25).attribute, 0x3F);
  EXPECT_EQ(menu.At(1, 2).ch, tui::kShade);
  EXPECT_EQ(menu.At(1, 2).attribute, 0x13);  // cyan on blue
  EXPECT_NE(menu.Text(3, 1, 80).find(" CONFIGURATION MENU "), std::string::npos);
  const char* items[] = {"Global Settings",        "Planetary Settings",    "Home Sector Settings",
                         "Territorial Settings",   "Neutral Zone Settings", "Attack Settings",
                         "Advancement Settings",   "Ship Class Settings",   "Log File Settings",
                         "Miscellaneous Settings", "Save Settings & Exit",  "Abort & Exit"};
  // The twelve entries stand on rows 4 to 15. Each is padded to 23 characters, the cells from
  // column 29 to 51, so leftovers behind a short name such as "Attack Settings" would fail the
  // comparison too.
  for (int i = 0; i < 12; ++i) {
    std::string item = items[i];
    item.resize(23, ' ');
    EXPECT_EQ(menu.Text(4 + i, 29, 51), item);
  }
  // The note box under the menu.
  EXPECT_EQ(menu.At(5, 17).ch, tui::kFrameTopLeft);
  EXPECT_EQ(menu.At(75, 22).ch, tui::kFrameBottomRight);
  EXPECT_EQ(menu.At(5, 17).attribute, 0x70);
  // Rows 18 to 21 are the inside of the box whose frame runs from row 17 to row 22. The wording is
  // left open here: each row must merely have some text at column 8.
  for (int row = 18; row <= 21; ++row) {
    EXPECT_NE(menu.At(8, row).ch, ' ') << row;
    EXPECT_EQ(menu.At(8, row).attribute, 0x70);
  }
  EXPECT_FALSE(menu.cursorVisible);
  EXPECT_TRUE(run.Names().empty()) << "Esc touches no file";
  EXPECT_TRUE(run.rig.canvas.cursorVisible()) << "the cursor comes back at the end";
}

TEST(EditorStart, TheRedBoxStaysFiveSecondsWithoutAKey) {
  // Without a key the wait runs its full length: 50 sleeps that add up to 5000 milliseconds, 100
  // each on average. With a key already waiting, the test above expects no sleep at all.
  EditorRun run;
  EXPECT_EQ(run.Run(), 0);  // the script is empty: the menu then gets Esc
  EXPECT_EQ(run.rig.sleeper.total(), 5000);
  EXPECT_EQ(run.rig.sleeper.calls(), 50);
  EXPECT_TRUE(run.Names().empty());
}

TEST(EditorStart, AReadableFileShowsNoBox) {
  // Column 10, row 10 is where the red box has its top left corner, so finding the menu's shaded
  // background there shows that the box was not drawn. No bell rings either.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.Keys({kShot, tui::kEsc});
  run.Run();
  EXPECT_EQ(run.rig.screen.bells(), 0);
  EXPECT_EQ(run.shot(0).At(10, 10).ch, tui::kShade);
}

// --- the settings screens ----------------------------------------------------

struct ScreenCase {
  // What one settings screen must look like, written out as numbers instead of being taken from
  // kaldcfg::Screens(), so that a slip in the editor's table shows up. lineLength runs from the
  // first character of the label to the closing bracket. For the planetary screen that is column
  // 23 + 35 - 1 = 57, which is also input column 50 plus a width of 7.
  const char* title;
  int fields;
  int lineLength;
  int left, top, right, bottom;
  int labelColumn;
  std::pair<int, int> first, last;  // input positions of the first and last fields
};

// The order is that of the menu and of kaldcfg::Screens(): screen k, counted from 1, is entry k -
// 1 in both. A screen added or moved in the editor must be added or moved here as well, and the
// loops that stop at 10 extended.
const ScreenCase kScreens[] = {
    {"[GLOBAL SETTINGS]", 2, 73, 1, 8, 78, 14, 3, {21, 10}, {21, 11}},
    {"[PLANETARY SETTINGS]", 14, 35, 20, 3, 60, 22, 23, {50, 5}, {50, 19}},
    {"[HOME SECTOR DEFENSE SETTINGS]", 6, 39, 17, 8, 61, 18, 20, {51, 10}, {55, 16}},
    {"[TERRITORIAL DEFENSE SETTINGS]", 6, 39, 17, 8, 61, 18, 20, {51, 10}, {55, 16}},
    {"[NEUTRAL ZONE DEFENSE SETTINGS]", 6, 40, 17, 8, 62, 18, 20, {52, 10}, {56, 16}},
    {"[ATTACK SETTINGS]", 8, 35, 20, 8, 60, 19, 23, {56, 10}, {56, 17}},
    {"[ADVANCEMENT SETTINGS]", 10, 35, 20, 7, 60, 20, 23, {56, 9}, {54, 18}},
    {"[SHIP SETTINGS]", 2, 35, 20, 9, 60, 14, 23, {55, 11}, {55, 12}},
    {"[LOG FILE SETTINGS]", 2, 35, 20, 9, 60, 14, 23, {56, 11}, {56, 12}},
    {"[MISCELLANEOUS SETTINGS]", 9, 38, 18, 9, 61, 21, 21, {57, 11}, {57, 19}},
};

// Both edges belong to the space, hence the + 1. An odd remainder is rounded down, which leaves
// the extra blank on the right: "[GLOBAL SETTINGS]" has 17 characters, so in columns 1 to 78 there
// are 61 cells to share, 30 go to the left and the text starts at column 31.
int CentredColumn(int left, int right, const std::string& text) {
  return left + (right - left + 1 - static_cast<int>(text.size())) / 2;
}

TEST(EditorScreens, WindowTitleLabelsAndBrackets) {
  // One session visits the ten screens in turn. OpenScreen presses Home first, so each walk works
  // wherever the bar was left, and the Esc after each shot goes back to the menu. The final Esc
  // leaves the editor.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  for (int k = 1; k <= 10; ++k) run.Keys(OpenScreen(k)).Keys({kShot, tui::kEsc});
  run.Keys({tui::kEsc});
  run.Run();
  // Fewer shots would mean that a walk went astray, and the indexing below would then reach past
  // the end, so the test stops here.
  ASSERT_EQ(run.rig.keys.shots().size(), 10u);
  for (int k = 1; k <= 10; ++k) {
    const ScreenCase& c = kScreens[k - 1];
    const kaldcfg::ScreenSpec& spec = kaldcfg::Screens()[static_cast<std::size_t>(k - 1)];
    const tuitest::Shot& shot = run.shot(static_cast<std::size_t>(k - 1));
    SCOPED_TRACE(c.title);
    ASSERT_EQ(static_cast<int>(spec.fields.size()), c.fields);
    EXPECT_EQ(shot.At(c.left, c.top).ch, tui::kFrameTopLeft);
    EXPECT_EQ(shot.At(c.right, c.bottom).ch, tui::kFrameBottomRight);
    EXPECT_EQ(shot.At(c.left + 1, c.top + 1).attribute, 0x30);
    const std::string title = c.title;
    // Title and F2 hint are centred over columns 1 to 78 whatever the window's own edges are. The
    // 15 characters of the hint start at 1 + 63 / 2 = 32; centred inside the planetary window,
    // columns 20 to 60, they would start at 33.
    const int titleColumn = CentredColumn(1, 78, title);
    EXPECT_EQ(shot.Text(c.top, titleColumn, titleColumn + static_cast<int>(title.size()) - 1), title);
    EXPECT_EQ(shot.At(titleColumn, c.top).attribute, 0x3E);
    const std::string f2 = "[F2 - PickList]";
    const int f2Column = CentredColumn(1, 78, f2);
    EXPECT_EQ(shot.Text(c.bottom, f2Column, f2Column + 14), f2);

    for (const kaldcfg::FieldSpec& field : spec.fields) {
      SCOPED_TRACE(field.label);
      // The picture has one character per input cell, so its length is the width of the field, and
      // the brackets stand directly before the first cell and after the last.
      const int width = static_cast<int>(field.picture.size());
      EXPECT_EQ(shot.Text(field.row, c.labelColumn, c.labelColumn + static_cast<int>(field.label.size()) - 1),
                field.label);
      EXPECT_EQ(shot.At(field.column - 1, field.row).ch, '[');
      EXPECT_EQ(shot.At(field.column + width, field.row).ch, ']');
      EXPECT_EQ(shot.At(c.labelColumn, field.row).attribute, 0x30);
      // Elsewhere the closing brackets line up at the end of the line. The password has 8 cells
      // from column 21, so its bracket is at column 29, far short of the 75 where the path's 54
      // cells end on the same screen.
      if (field.key != "EmpirePassword") {
        EXPECT_EQ(field.column + width, c.labelColumn + c.lineLength - 1) << "line length";
      }
      // This holds for the password too: its line has the full length although its field ends
      // early.
      EXPECT_EQ(kaldcfg::LabelLine(spec, field).size(), static_cast<std::size_t>(c.lineLength));
    }
  }
  // A few values as the fields show them.
  EXPECT_EQ(run.shot(1).Text(5, 50, 56), "1000000");
  EXPECT_EQ(run.shot(1).Text(19, 50, 56), "5000   ");
  EXPECT_EQ(run.shot(4).Text(10, 52, 58), "0      ");
  EXPECT_EQ(run.shot(5).Text(15, 54, 56), " 10") << "right-aligned odds";
  EXPECT_EQ(run.shot(6).Text(16, 56, 56), "O");
  EXPECT_EQ(run.shot(9).Text(15, 51, 57), "1234567");
}

TEST(EditorScreens, UpAndDownRunRoundTheRing) {
  // Each screen gives three shots: on entry, after Up and after Down. Up on the first field must
  // land on the last, and Down from there must come back to the first.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  for (int k = 1; k <= 10; ++k) run.Keys(OpenScreen(k)).Keys({kShot, tui::kUp, kShot, tui::kDown, kShot, tui::kEsc});
  run.Keys({tui::kEsc});
  run.Run();
  ASSERT_EQ(run.rig.keys.shots().size(), 30u);
  for (int k = 1; k <= 10; ++k) {
    const ScreenCase& c = kScreens[k - 1];
    SCOPED_TRACE(c.title);
    // Fetches shot i of the three taken on screen k and gives the cursor as column, row, the order
    // used in ScreenCase. For k = 2 and i = 1 that is shot 4, the planetary screen after Up.
    const auto at = [&](int i) {
      const tuitest::Shot& s = run.shot(static_cast<std::size_t>(3 * (k - 1) + i));
      return std::pair<int, int>{s.column, s.row};
    };
    EXPECT_EQ(at(0), c.first);
    EXPECT_EQ(at(1), c.last) << "Up on the first field";
    EXPECT_EQ(at(2), c.first) << "Down on the last field";
  }
}

// While a number field is edited the bottom bar shows its range; other
// fields keep the bar's key help. No window reaches the bar, so the
// screen's "[F2 - PickList]" stays on the window's bottom border.
TEST(EditorScreens, ANumberFieldShowsItsRangeOnTheBottomBar) {
  // The script and the checks walk the same table in the same order. Each screen gives one shot
  // per field and one more in the menu after Esc, and the running counter shot depends on that: a
  // kShot added to one loop needs its read in the other.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  const auto& screens = kaldcfg::Screens();
  for (std::size_t k = 0; k < screens.size(); ++k) {
    run.Keys(OpenScreen(static_cast<int>(k) + 1));
    // Each Down follows its shot, so the last one goes round to the first field again, which does
    // no harm before the Esc.
    for (std::size_t f = 0; f < screens[k].fields.size(); ++f) run.Keys({kShot, tui::kDown});
    run.Keys({tui::kEsc, kShot});
  }
  run.Keys({tui::kEsc});
  run.Run();
  const std::string help = "Arrows, Tab, Enter: move   F2: pick list   Esc: back to the menu";
  std::size_t shot = 0;
  int numbers = 0;
  for (const kaldcfg::ScreenSpec& screen : screens) {
    SCOPED_TRACE(std::string(screen.title));
    for (const kaldcfg::FieldSpec& field : screen.fields) {
      SCOPED_TRACE(std::string(field.key));
      const tuitest::Shot& s = run.shot(shot++);
      const std::string bar = s.Text(25, 1, 80);
      EXPECT_NE(s.Text(screen.bottom, 1, 80).find("[F2 - PickList]"), std::string::npos);
      if (field.type == tui::FieldType::kText) {
        EXPECT_NE(bar.find(help), std::string::npos) << bar;
        continue;
      }
      ++numbers;
      // The trailing blanks mark the end of the maximum. Without them an expected "1 to 100" would
      // also be found in a bar that says "1 to 1000".
      const std::string range = "Range: " + std::to_string(field.min) + " to " + std::to_string(field.max) + "   ";
      EXPECT_NE(bar.find(range), std::string::npos) << bar;
      EXPECT_EQ(s.At(40, 25).attribute, 0x30) << "black on cyan, as the bar";
    }
    EXPECT_NE(run.shot(shot++).Text(25, 1, 80).find(help), std::string::npos) << "the bar as it was, in the menu";
  }
  // Guards the test itself: if the fields came out as text, the range checks would be skipped and
  // the loop would pass without having tested anything.
  EXPECT_GE(numbers, 40);
}

// The note under the menu says where a request goes: the package's
// maintainers, at the address debian/control names.
TEST(EditorStart, TheNoteNamesTheMaintainersAddress) {
  // The address is what stands between '<' and '>' after "Maintainer:". If that label is not
  // found, the inner find gives npos, the outer search starting there finds nothing either, and
  // the assertion below catches both cases.
  const std::string control = ReadDebianControl();
  const std::size_t open = control.find('<', control.find("Maintainer:"));
  ASSERT_NE(open, std::string::npos);
  const std::string address = control.substr(open + 1, control.find('>', open) - open - 1);
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.Keys({kShot, tui::kEsc});
  run.Run();
  // Columns 6 to 74 are the inside of the note box. The rows are joined with line breaks, so an
  // address split over two rows would not be found: it has to stand whole on one row.
  std::string note;
  for (int row = 18; row <= 21; ++row) note += run.shot(0).Text(row, 6, 74) + "\n";
  EXPECT_NE(note.find(address), std::string::npos) << note;
}

TEST(EditorScreens, OneAboveTheMaximumIsRefused) {
  // The script has no Enter after 1000001. Its seven digits fill the seven cells of the field, and
  // the error is expected at once. The space dismisses the message, Ctrl-Y clears the field, and
  // 999999, one digit short of filling it, is confirmed with Enter.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.Keys(OpenScreen(2)).Keys({tui::kCtrlY}).Type("1000001");
  run.Keys({kShot, ' ', kShot, tui::kCtrlY}).Type("999999");
  run.Keys({tui::kEnter, tui::kEsc}).Keys(kSave);
  run.Run();
  EXPECT_NE(run.shot(0).Text(25, 1, 80).find("Error: Value must be in the range 1 to 1000000 - Press Any Key"),
            std::string::npos);
  EXPECT_EQ(run.shot(1).row, 5) << "the cursor stays in the field";
  EXPECT_GE(run.rig.screen.bells(), 1);
  EXPECT_EQ(run.File(), SettingsFile({{"InitialPlanetFuelOre", "999999"}}));
}

// An erased number field would be saved as 0, outside most fields' ranges:
// it is refused like a malformed number, and Esc brings the value back.
TEST(EditorScreens, AnErasedNumberIsRefused) {
  // The downs count from the first field of the screen. DestroyPortOdds is the sixth attack
  // setting, so 5 downs lead from row 10 to row 15. The row is checked after the message is gone,
  // to show that the refusal did not move the cursor on.
  struct Case {
    int screen;
    int downs;  // to reach the field
    int row;
    const char* key;
  };
  for (const Case& c : {Case{2, 0, 5, "InitialPlanetFuelOre"}, Case{6, 5, 15, "DestroyPortOdds"},
                        Case{8, 0, 11, "InitialShipClass"}, Case{10, 6, 17, "TurnsPerDay"}}) {
    SCOPED_TRACE(c.key);
    EditorRun run;
    run.io.SetFile(kIni, SettingsFile());
    run.Keys(OpenScreen(c.screen)).Keys(std::vector<Key>(static_cast<std::size_t>(c.downs), tui::kDown));
    run.Keys({tui::kCtrlY, tui::kEnter, kShot, ' ', kShot, tui::kEsc, ' ', tui::kEsc}).Keys(kSave);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_NE(run.shot(0).Text(25, 1, 80).find("Invalid Value Entered - Press Any Key"), std::string::npos)
        << run.shot(0).Text(25, 1, 80);
    EXPECT_EQ(run.shot(1).row, c.row) << "the cursor stays in the field";
    EXPECT_EQ(run.File(), SettingsFile()) << "the value as it was";
  }
}

// An erased Y/N field would be saved as "KEY=", which the programs read as
// N: refused like an erased number, on every Y/N field of every screen.
TEST(EditorScreens, AnErasedYesNoIsRefused) {
  // Goes through the editor's own tables, so a new Y/N field is tried without a change to the
  // loop. Each field gets a fresh session in which i downs reach field i.
  int checked = 0;
  for (std::size_t s = 0; s < kaldcfg::Screens().size(); ++s) {
    const std::vector<kaldcfg::FieldSpec>& fields = kaldcfg::Screens()[s].fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].pick != kaldcfg::PickKind::kYesNo) continue;
      SCOPED_TRACE(std::string(fields[i].key));
      ++checked;
      EditorRun run;
      run.io.SetFile(kIni, SettingsFile());
      run.Keys(OpenScreen(static_cast<int>(s) + 1)).Keys(std::vector<Key>(i, tui::kDown));
      // Refused; Esc says so again and brings the value back; then saved.
      run.Keys({tui::kCtrlY, tui::kEnter, kShot, ' ', kShot, tui::kEsc, ' '}).Keys(kSave);
      EXPECT_EQ(run.Run(), 0);
      EXPECT_NE(run.shot(0).Text(25, 1, 80).find("Invalid Value Entered - Press Any Key"), std::string::npos)
          << run.shot(0).Text(25, 1, 80);
      EXPECT_EQ(run.shot(1).row, fields[i].row) << "the cursor stays in the field";
      // An empty queue shows that each message took exactly one key. One message more or fewer
      // would shift the keys of the save that follows.
      EXPECT_EQ(run.rig.keys.remaining(), 0u);
      EXPECT_EQ(run.File(), SettingsFile()) << "saved with the value as it was";
    }
  }
  // The defaults table has 6 Y/N settings under ATTACK, 4 under ADVANCEMENT, 2 under LOGGING and 5
  // under MISCELLANEOUS. The count fails when one of them loses its Y/N list and the loop would
  // silently skip it.
  EXPECT_EQ(checked, 17);
}

// Texts that may be empty stay so: the game path and the password (both
// empty in a new file), a day set with no day, and the fighter mode, which
// is saved as the built-in one.
TEST(EditorScreens, ErasedTextsThatMayBeEmptyAreKept) {
  // The before values differ from what must be saved, otherwise an erase that did nothing would
  // pass. TOLL is used for the fighter mode because OFFENSIVE, the value expected afterwards, is
  // what an untouched file already holds.
  struct Case {
    const char* key;
    int screen;
    int downs;
    const char* before;
    const char* saved;
  };
  for (const Case& c : {Case{"PathToTW", 1, 0, "/srv/tw", ""}, Case{"EmpirePassword", 1, 1, "SECRET", ""},
                        Case{"DaysToRun", 10, 4, "135", ""}, Case{"DroppedFighterMode", 7, 7, "TOLL", "OFFENSIVE"}}) {
    SCOPED_TRACE(c.key);
    EditorRun run;
    run.io.SetFile(kIni, SettingsFile({{c.key, c.before}}));
    run.Keys(OpenScreen(c.screen)).Keys(std::vector<Key>(static_cast<std::size_t>(c.downs), tui::kDown));
    run.Keys({tui::kCtrlY, tui::kEnter, kShot, tui::kEsc}).Keys(kSave);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.shot(0).Text(25, 1, 80).find("Invalid"), std::string::npos) << run.shot(0).Text(25, 1, 80);
    EXPECT_EQ(run.rig.keys.remaining(), 0u);
    EXPECT_EQ(run.File(), SettingsFile({{c.key, c.saved}}));
  }
}

// --- F2 lists ----------------------------------------------------------------

TEST(EditorPickLists, YesNo) {
  // The attack screen is the sixth. Its first two fields, on rows 10 and 11, start as Y and N.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  // Field 1 (Y): the list, Down, Esc: unchanged. Field 2 (N): choose YES.
  run.Keys(OpenScreen(6))
      .Keys({tui::kF2, tui::kDown, tui::kEsc, tui::kDown, tui::kF2, kShot, tui::kUp, tui::kEnter, kShot, tui::kEsc});
  run.Keys(kSave);
  run.Run();
  // The list opens with its frame on the field's row, 11, so the two entries are on rows 12 and
  // 13. The bar is recognised by comparison: both cells of NO share one attribute, and it differs
  // from that of YES.
  const tuitest::Shot& list = run.shot(0);
  EXPECT_EQ(list.At(63, 11).ch, tui::kFrameTopLeft) << "left edge 63, top at the field's row";
  EXPECT_EQ(list.Text(12, 65, 68), "YES ");
  EXPECT_EQ(list.Text(13, 65, 68), "NO  ");
  EXPECT_EQ(list.At(65, 13).attribute, list.At(66, 13).attribute);
  EXPECT_NE(list.At(65, 13).attribute, list.At(65, 12).attribute) << "the bar starts on NO";
  EXPECT_EQ(run.shot(1).Text(11, 56, 56), "Y");
  EXPECT_EQ(run.File(), SettingsFile({{"AllowDestroyPlanets", "Y"}}));
}

TEST(EditorPickLists, ShipClassesFighterModesAndNumbers) {
  // Each list opens on the current value, and the moves count from there: ship class 10 and one
  // Down gives 11, OFFENSIVE and one Up gives TOLL, 6 players and three Ups give 3. Seven Downs in
  // all reach the fighter mode on screen 7. The three shots are the ship list, the mode list and
  // the global screen.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.Keys(OpenScreen(8)).Keys({tui::kF2, kShot, tui::kDown, tui::kEnter, tui::kEsc});
  run.Keys(OpenScreen(7)).Keys({tui::kDown}).Keys({tui::kDown, tui::kDown, tui::kDown});
  run.Keys({tui::kDown, tui::kDown, tui::kDown, tui::kF2, kShot, tui::kUp, tui::kEnter, tui::kEsc});
  run.Keys(OpenScreen(10)).Keys({tui::kDown, tui::kF2, tui::kUp, tui::kUp, tui::kUp, tui::kEnter, tui::kEsc});
  run.Keys(OpenScreen(1)).Keys({tui::kF2, kShot, tui::kEsc});  // no list: nothing happens
  run.Keys(kSave);
  run.Run();
  const tuitest::Shot& ships = run.shot(0);
  EXPECT_NE(ships.Text(3, 55, 80).find(" SHIP CLASSES "), std::string::npos);
  EXPECT_EQ(ships.At(55, 3).ch, tui::kFrameTopLeft);
  EXPECT_EQ(ships.Text(4, 57, 75), "Merchant Cruiser   ");
  EXPECT_EQ(ships.Text(16, 57, 75), "T'Khasi Orion      ");
  EXPECT_EQ(ships.Text(19, 57, 75), "Interdictor Cruisor");
  EXPECT_EQ(ships.Text(22, 57, 75), "Dreadnought        ");
  EXPECT_EQ(ships.At(55, 23).ch, tui::kFrameBottomLeft);

  const tuitest::Shot& modes = run.shot(1);
  EXPECT_EQ(modes.At(63, 16).ch, tui::kFrameTopLeft);
  EXPECT_EQ(modes.Text(17, 65, 75), "Defensive  ");
  EXPECT_EQ(modes.Text(18, 65, 75), "Charge Toll");
  EXPECT_EQ(modes.Text(19, 65, 75), "Offensive  ");

  // The lists beside a field open at column 63 on its row. Here that cell lies inside the path
  // field, columns 21 to 74, and is blank because the path is empty; a frame corner there would
  // mean that a list had opened.
  const tuitest::Shot& global = run.shot(2);
  EXPECT_EQ(global.At(63, 10).ch, ' ') << "F2 on a field without a list";
  EXPECT_EQ(global.row, 10);

  EXPECT_EQ(run.File(),
            SettingsFile({{"InitialShipClass", "11"}, {"DroppedFighterMode", "TOLL"}, {"AllowAllToPlay", "3"}}));
}

TEST(EditorPickLists, DayTagsWithTheirHintInAscendingOrder) {
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile({{"DaysToRestock", "7531"}}));
  // In the first list, which starts as 1234567, the spaces untag Sunday and Monday, leaving 34567.
  // In the second, which starts as 7531, Down and a space tag Monday as day 2, and the result is
  // written in ascending order as 12357.
  std::vector<Key> keys = {tui::kDown,  tui::kDown, tui::kDown,  tui::kDown,  tui::kF2,   kShot,
                           tui::kSpace, tui::kDown, tui::kSpace, tui::kEnter, tui::kDown, tui::kF2,
                           kShot,       tui::kDown, tui::kSpace, tui::kEnter, kShot,      tui::kEsc};
  run.Keys(OpenScreen(10)).Keys(keys).Keys(kSave);
  run.Run();
  const tuitest::Shot& first = run.shot(0);
  EXPECT_EQ(first.Text(6, 12, 60), " Use the [SPACEBAR] to tag the days in the list. ");
  EXPECT_EQ(first.At(11, 5).ch, tui::kFrameTopLeft);
  EXPECT_EQ(first.At(64, 5).ch, tui::kFrameTopLeft);
  const char* days[] = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday", "Thursday ", "Friday   ", "Saturday "};
  // Sunday is digit 1 and stands on row 6, so digit d is on row 5 + d. The tag mark has its own
  // column, 65, just before the names.
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(first.Text(6 + d, 66, 74), days[d]);
    EXPECT_EQ(first.At(65, 6 + d).ch, tui::kTagMark) << "all seven start tagged";
  }
  const tuitest::Shot& second = run.shot(1);  // "7531": days 1, 3, 5, 7
  for (int d = 1; d <= 7; ++d) EXPECT_EQ(second.At(65, 5 + d).ch, d % 2 ? tui::kTagMark : ' ') << d;
  EXPECT_EQ(run.shot(2).At(12, 6).ch, tui::kShade) << "the hint is removed";
  // Monday tagged as well: the digits come out sorted.
  EXPECT_EQ(run.File(), SettingsFile({{"DaysToRun", "34567"}, {"DaysToRestock", "12357"}}));
}

TEST(EditorPickLists, NoDayTaggedGivesAnEmptyValue) {
  // The set starts as 1234567, so one space on each of the seven days untags them all. The Down
  // after the last space does not matter, as no further space follows.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.Keys(OpenScreen(10)).Keys({tui::kDown, tui::kDown, tui::kDown, tui::kDown, tui::kF2});
  for (int d = 0; d < 7; ++d) run.Keys({tui::kSpace, tui::kDown});
  run.Keys({tui::kEnter, tui::kEsc}).Keys(kSave);
  run.Run();
  EXPECT_EQ(run.File(), SettingsFile({{"DaysToRun", ""}}));
}

// A lower-case r is stored as R. Of "x8 0M26" the first five characters, the blank among them, are
// refused with one bell each, which leaves 26. The settings file is readable, so the start-up box
// adds no bell to the count of 5.
TEST(EditorFields, DaySetsTakeWeekdayDigitsOrROnly) {
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.Keys(OpenScreen(10)).Keys({tui::kDown, tui::kDown, tui::kDown, tui::kDown, tui::kCtrlY});
  run.Type("r").Keys({tui::kDown, tui::kCtrlY}).Type("x8 0M26").Keys({tui::kEsc}).Keys(kSave);
  run.Run();
  EXPECT_EQ(run.rig.screen.bells(), 5);
  EXPECT_EQ(run.File(), SettingsFile({{"DaysToRun", "R"}, {"DaysToRestock", "26"}}));
}

// --- leaving without saving, saving with backups --------------------------------

TEST(EditorSave, EscAndAbortTouchNoFile) {
  // The first two leave an unchanged session by Esc and by the menu entry. The last two open the
  // planetary screen, change its first value to 5 and answer the question with a small and a
  // capital Y, which must both count.
  const std::vector<std::vector<Key>> scripts = {
      {tui::kEsc},
      kAbort,
      // With an edit, leaving asks first.
      {tui::kHome, tui::kDown, tui::kEnter, tui::kCtrlY, '5', tui::kEnter, tui::kEsc, tui::kEnd, tui::kEnter, 'y'},
      {tui::kHome, tui::kDown, tui::kEnter, tui::kCtrlY, '5', tui::kEnter, tui::kEsc, tui::kEsc, 'Y'},
  };
  for (bool withFile : {true, false}) {
    for (const auto& script : scripts) {
      EditorRun run;
      if (withFile) run.io.SetFile(kIni, SettingsFile({{"PathToTW", "/tw"}}));
      // A copy taken before the run. Comparing the whole store covers the settings file's bytes as
      // well as backups and temporary files. Without a settings file the extra space is needed to
      // get past the red box before the script starts.
      const auto before = run.io.files();
      if (!withFile) run.Keys({' '});
      run.Keys(script);
      EXPECT_EQ(run.Run(), 0);
      EXPECT_EQ(run.io.files(), before);
    }
  }
}

TEST(EditorSave, ThreeSavesLeaveBackups000To002) {
  // The store is declared outside the loop because the three sessions must share it, while each
  // gets a fresh screen and keyboard. The first save moves on from the original text, and every
  // later one backs up what the save before it wrote.
  io::MemoryFileIo io;
  const std::string original = "[GLOBAL]\r\nPathToTW=/srv/tw\r\n";
  io.SetFile(kIni, original);
  for (int i = 0; i < 3; ++i) {
    tuitest::Rig rig;
    for (Key k : kSave) rig.keys.Push(k);
    kaldcfg::Editor editor(rig.ctx, io);
    EXPECT_EQ(editor.Run(), 0);
  }
  std::vector<std::string> names;
  for (const auto& [name, bytes] : io.files()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"KALDORNS.000", "KALDORNS.001", "KALDORNS.002", "KALDORNS.INI"}));
  // The first backup is the original byte for byte. The second is the first save's output, and it
  // equals the final file: reading a file the editor wrote and saving it again changes nothing.
  EXPECT_EQ(io.FileText("KALDORNS.000"), original);
  // What the editor read from the original: every missing key empty or 0.
  EXPECT_EQ(io.FileText("KALDORNS.001"), io.FileText("KALDORNS.INI"));
  EXPECT_NE(io.FileText("KALDORNS.INI").find("\r\nPathToTW=/srv/tw\r\n"), std::string::npos);
}

TEST(EditorSave, FreshSaveWritesTheDefaultsExactly) {
  // The space closes the red box before the save. With no old file there is nothing to back up, so
  // the settings file must be the only name in the store.
  EditorRun run;
  run.Keys({' '}).Keys(kSave);
  run.Run();
  EXPECT_EQ(run.Names(), (std::vector<std::string>{"KALDORNS.INI"}));
  EXPECT_EQ(run.File(), SettingsFile());
}

TEST(EditorSave, TheBackupTakesTheLowestFreeNumber) {
  // Numbers 000 and 002 are taken, so the gap at 001 is used and the existing backups stay as they
  // are. The text "old" is no valid settings file, yet the backup holds it unchanged.
  EditorRun run;
  run.io.SetFile(kIni, "old");
  run.io.SetFile("KALDORNS.000", "a");
  run.io.SetFile("KALDORNS.002", "c");
  run.Keys(kSave);
  run.Run();
  EXPECT_EQ(run.File("KALDORNS.001"), "old");
  EXPECT_EQ(run.File("KALDORNS.002"), "c");
}

// The file holds the empire's password in the clear: a first save makes it
// the owner's only; a later one keeps what the sysop set, and the backup
// keeps it too.
TEST(EditorSave, PermissionsOfTheNewFile) {
  {
    EditorRun run;
    run.Keys({' '}).Keys(kSave);
    run.Run();
    EXPECT_EQ(run.io.PermissionsOf(kIni), 0600u);
  }
  {
    EditorRun run;
    run.io.SetFile(kIni, SettingsFile());
    run.io.SetPermissions(kIni, 0640);
    run.Keys(kSave);
    run.Run();
    EXPECT_EQ(run.File("KALDORNS.000"), SettingsFile());
    EXPECT_EQ(run.io.PermissionsOf("KALDORNS.000"), 0640u);
    EXPECT_EQ(run.io.PermissionsOf(kIni), 0640u);
  }
}

// An Esc that arrives by accident (a slow arrow key, an Alt combination)
// must not throw the edits away: leaving with changes asks, and N or Esc
// goes back to the menu with the edits kept.
TEST(EditorSave, LeavingWithChangesAsksFirst) {
  // The script asks to leave twice. After the first Esc in the menu, x rings the bell and leaves
  // the question open, and Esc returns to the menu. The second request comes through the abort
  // entry and is answered with n. The save at the end proves that 777 outlived both.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.Keys(OpenScreen(2)).Keys({tui::kCtrlY}).Type("777").Keys({tui::kEnter, tui::kEsc});
  run.Keys({tui::kEsc, kShot, 'x', tui::kEsc}).Keys(kAbort).Keys({'n'}).Keys(kSave);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_NE(run.shot(0).Text(11, 1, 80).find(" Leave without saving your changes? (Y/N) "), std::string::npos);
  EXPECT_EQ(run.rig.screen.bells(), 1) << "a key other than Y, N or Esc";
  EXPECT_EQ(run.File(), SettingsFile({{"InitialPlanetFuelOre", "777"}}));
}

// A file system that refuses what a save needs, for as many attempts as
// asked: no new entry in the directory (temporary file or backup), and no
// writing to the settings file itself.
class RefusingFileIo : public io::MemoryFileIo {
 public:
  // Counts opens for writing, not saves. The large default refuses every attempt a test makes; 1
  // refuses the first and lets the next one through, and 0 leaves the existing file writable
  // although the directory is not.
  int refusedAttempts = 1000;
  bool directoryReadOnly = true;
  io::Result CreateNew(const std::string& path, io::FileHandle& handle) override {
    if (directoryReadOnly) return io::Result::kAccessDenied;
    return io::MemoryFileIo::CreateNew(path, handle);
  }
  io::Result Rename(const std::string& from, const std::string& to) override {
    if (directoryReadOnly) return io::Result::kAccessDenied;
    return io::MemoryFileIo::Rename(from, to);
  }
  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override {
    // Opening for reading is let through and not counted, so the editor can still load its
    // settings before the save is refused.
    if (mode != io::OpenMode::kReadOnly && refusedAttempts > 0) {
      --refusedAttempts;
      return io::Result::kAccessDenied;
    }
    return io::MemoryFileIo::Open(path, mode, handle);
  }
};

// EditorRun holds its store by value as a plain MemoryFileIo, so the tests that need a refusing
// one use this small counterpart and push their keys on the rig directly.
struct RefusedRun {
  tuitest::Rig rig;
  RefusingFileIo io;
  int Run() {
    kaldcfg::Editor editor(rig.ctx, io);
    return editor.Run();
  }
};

TEST(EditorSave, AFailedSaveKeepsTheFileOffersARetryAndEndsWithOne) {
  // TurnsPerDay is 9 instead of the default 250, so a file overwritten with defaults would be
  // noticed. The keys after the save take a shot of the error box, close it, take a shot of the
  // retry question and decline it.
  RefusedRun run;
  run.io.SetFile(kIni, SettingsFile({{"TurnsPerDay", "9"}}));
  for (Key k : kSave) run.rig.keys.Push(k);
  run.rig.keys.Push({kShot, ' ', kShot, 'n', tui::kEsc});
  EXPECT_EQ(run.Run(), 1) << "leaving after a failed save";
  const tuitest::Shot& box = run.rig.keys.shot(0);
  EXPECT_EQ(box.Text(11, 27, 58), " Unable to create KALDORNS.INI. ");
  EXPECT_EQ(box.At(26, 10).attribute, 0x40);  // black on red
  EXPECT_EQ(box.At(30, 11).attribute, 0x4F);  // white on red
  EXPECT_NE(run.rig.keys.shot(1).Text(11, 1, 80).find("not saved. Try again? (Y/N)"), std::string::npos);
  EXPECT_EQ(run.io.FileText(kIni), SettingsFile({{"TurnsPerDay", "9"}}));
  EXPECT_EQ(run.io.files().size(), 1u) << "no backup or temporary file left";

  // The second attempt goes through: exit 0.
  RefusedRun retried;
  retried.io.SetFile(kIni, SettingsFile({{"TurnsPerDay", "9"}}));
  // The directory still accepts no new file, so the second attempt succeeds by writing to the
  // settings file itself. That is why allowing one open is enough.
  retried.io.refusedAttempts = 1;
  for (Key k : kSave) retried.rig.keys.Push(k);
  retried.rig.keys.Push({' ', 'y'});
  EXPECT_EQ(retried.Run(), 0);
  EXPECT_EQ(retried.io.FileText(kIni), SettingsFile({{"TurnsPerDay", "9"}}));
}

constexpr const char* kNoBackup = "Saved, but no backup of the old KALDORNS.INI could be made - Press Any Key";

// Where no temporary file can be made beside it, the writable settings file
// is rewritten in place; no backup can be made either, and the bottom line
// says so.
TEST(EditorSave, AReadOnlyDirectoryWithAWritableFile) {
  RefusedRun run;
  run.io.refusedAttempts = 0;
  // The padding makes the old file longer than the text that replaces it. Writing in place without
  // shortening the file would leave semicolons behind the new end, which the search further down
  // would find.
  run.io.SetFile(kIni, "[GLOBAL]\r\nPathToTW=/tw\r\n" + std::string(3000, ';') + "\r\n");
  run.io.SetPermissions(kIni, 0640);
  run.io.SetOwner(kIni, 1001, 1002);
  for (Key k : kSave) run.rig.keys.Push(k);
  run.rig.keys.Push({kShot, ' '});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_NE(run.rig.keys.shot(0).Text(25, 1, 80).find(kNoBackup), std::string::npos)
      << run.rig.keys.shot(0).Text(25, 1, 80);
  EXPECT_EQ(run.rig.keys.shot(0).At(40, 25).attribute, 0x4F);  // white on red
  EXPECT_EQ(run.rig.keys.remaining(), 0u) << "the message waits for its key";
  const std::string saved = run.io.FileText(kIni);
  // rfind with position 0 can match only at the very start, so this checks how the file begins,
  // not merely that the text occurs somewhere.
  EXPECT_EQ(saved.rfind("\r\n[GLOBAL]\r\nPathToTW=/tw\r\n", 0), 0u) << saved;
  EXPECT_EQ(saved.find(';'), std::string::npos) << "the longer old text is cut off";
  EXPECT_EQ(run.io.PermissionsOf(kIni), 0640u);
  EXPECT_EQ(run.io.OwnerOf(kIni), (std::pair<unsigned, unsigned>{1001, 1002}));
}

// The new file and the backup take the owner, group and permissions of the
// file they stand in for.
TEST(EditorSave, OwnerGroupAndModeAreKept) {
  // The save goes through a new temporary file that is renamed over the old one, so owner and mode
  // are not inherited and have to be carried over. The values chosen differ from the 0600 that a
  // first save gives.
  EditorRun run;
  run.io.SetFile(kIni, SettingsFile());
  run.io.SetPermissions(kIni, 0620);
  run.io.SetOwner(kIni, 1001, 1002);
  run.Keys(kSave);
  EXPECT_EQ(run.Run(), 0);
  for (const char* name : {kIni, "KALDORNS.000"}) {
    EXPECT_EQ(run.io.PermissionsOf(name), 0620u) << name;
    EXPECT_EQ(run.io.OwnerOf(name), (std::pair<unsigned, unsigned>{1001, 1002})) << name;
  }
}

// Records the steps of a save that decide what survives a crash, and
// refuses the ones a case names.
class RecordingFileIo : public io::MemoryFileIo {
 public:
  // Filled in call order. A step is noted before it is refused, so an attempt that failed is
  // listed as well.
  std::vector<std::string> steps;
  std::string refusedCreate;     // a name CreateNew refuses as on a full disk
  int failingDirectorySync = 0;  // which directory sync fails, counted from 1

  // Temporary names are recorded simply as "temporary", which lets the tests compare whole lists
  // of steps without knowing the name that was generated.
  io::Result CreateNew(const std::string& path, io::FileHandle& handle) override {
    steps.push_back("create " + Shown(path));
    if (path == refusedCreate) return io::Result::kWriteError;
    return io::MemoryFileIo::CreateNew(path, handle);
  }
  io::Result Rename(const std::string& from, const std::string& to) override {
    steps.push_back("rename " + Shown(from) + " " + to);
    return io::MemoryFileIo::Rename(from, to);
  }
  // Nothing is passed on to the base class; the result depends on the count alone. The counter is
  // raised before the comparison, so the first sync is number 1 and a failingDirectorySync of 0
  // never matches. It keeps counting across retries, so one number fails one sync.
  io::Result SyncDirectory(const std::string& dir) override {
    steps.push_back("sync directory '" + dir + "'");
    return ++syncs_ == failingDirectorySync ? io::Result::kWriteError : io::Result::kOk;
  }

 private:
  static std::string Shown(const std::string& path) { return io::IsTemporaryName(path) ? "temporary" : path; }
  int syncs_ = 0;
};

struct RecordedRun {
  tuitest::Rig rig;
  RecordingFileIo io;
  // Queues the save first and then the keys in after, which answer whatever the save brings up.
  // Keys that a test pushed on the rig beforehand come before both, as needed to close the red
  // box.
  int Run(std::initializer_list<Key> after = {}) {
    for (Key k : kSave) rig.keys.Push(k);
    rig.keys.Push(after);
    kaldcfg::Editor editor(rig.ctx, io);
    return editor.Run();
  }
};

// The backup's entry is made durable before the rename that replaces the
// old file, and the rename itself after it.
TEST(EditorSave, TheBackupAndTheRenameReachTheDisk) {
  {
    RecordedRun run;
    run.io.SetFile(kIni, SettingsFile());
    EXPECT_EQ(run.Run(), 0);
    // The first sync belongs to the backup, the second to the rename. The directory is empty in
    // both because the settings file is named without one.
    EXPECT_EQ(run.io.steps, (std::vector<std::string>{"create KALDORNS.000", "sync directory ''", "create temporary",
                                                      "rename temporary KALDORNS.INI", "sync directory ''"}));
    EXPECT_EQ(run.rig.screen.bells(), 0) << "nothing to say";
  }
  {
    RecordedRun first;         // no file yet: nothing to back up
    first.rig.keys.Push(' ');  // past the notice of defaults
    EXPECT_EQ(first.Run(), 0);
    EXPECT_EQ(first.io.steps,
              (std::vector<std::string>{"create temporary", "rename temporary KALDORNS.INI", "sync directory ''"}));
  }
}

// A backup that cannot be made, or whose entry cannot be made durable,
// does not stop the save; the operator is told, and no half-made backup
// stays behind.
TEST(EditorSave, ABackupThatCannotBeMadeIsSaidAndTheSaveGoesOn) {
  // The first case refuses to create the backup. The second creates it and then fails sync number
  // 1, the one for its entry, so the backup has to be removed again; the checks at the end expect
  // the settings file to be alone in the store.
  struct Case {
    const char* name;
    const char* refusedCreate;
    int failingDirectorySync;
  };
  for (const Case& c : {Case{"a full disk", "KALDORNS.000", 0}, Case{"a directory that does not sync", "", 1}}) {
    SCOPED_TRACE(c.name);
    RecordedRun run;
    run.io.SetFile(kIni, SettingsFile({{"TurnsPerDay", "9"}}));
    run.io.refusedCreate = c.refusedCreate;
    run.io.failingDirectorySync = c.failingDirectorySync;
    EXPECT_EQ(run.Run({kShot, ' '}), 0);
    EXPECT_NE(run.rig.keys.shot(0).Text(25, 1, 80).find(kNoBackup), std::string::npos);
    EXPECT_EQ(run.io.steps.back(), "sync directory ''") << "saved by the rename";
    EXPECT_EQ(run.io.FileText(kIni), SettingsFile({{"TurnsPerDay", "9"}}));
    EXPECT_FALSE(run.io.HasFile("KALDORNS.000"));
    EXPECT_EQ(run.io.files().size(), 1u);
  }
}

// A rename the directory did not take durably is no save the operator can
// count on: it fails, and trying again goes through.
TEST(EditorSave, ARenameThatDoesNotReachTheDiskFailsTheSave) {
  for (const bool retry : {false, true}) {
    SCOPED_TRACE(retry ? "tried again" : "left");
    RecordedRun run;
    run.io.SetFile(kIni, SettingsFile({{"TurnsPerDay", "9"}}));
    // Sync 1 is the backup's and sync 2 the one after the rename. A retry starts with the counter
    // already past 2, so its syncs succeed: two renames are then recorded and the exit status is
    // 0, against one rename and status 1 when the operator declines.
    run.io.failingDirectorySync = 2;
    EXPECT_EQ(run.Run({kShot, ' ', retry ? Key('y') : Key('n'), tui::kEsc}), retry ? 0 : 1);
    EXPECT_EQ(run.rig.keys.shot(0).Text(11, 27, 58), " Unable to create KALDORNS.INI. ");
    EXPECT_EQ(std::count(run.io.steps.begin(), run.io.steps.end(), "rename temporary KALDORNS.INI"), retry ? 2 : 1);
    EXPECT_EQ(std::count(run.io.steps.begin(), run.io.steps.end(), "create KALDORNS.INI"), 0) << "no rewrite in place";
  }
}

// --- values read, shown and written back ----------------------------------------------

// Values longer than their fields cannot be seen or edited: they are cut to
// the field, the operator is told which, and a save writes what is shown.
TEST(EditorRead, ValuesTooLongForTheirFieldsAreCutAndNamed) {
  EditorRun run;
  // The password has 8 cells and the day set 7, so each loses what lies beyond. The player count
  // has a single cell, but 12 does not become its first digit: 6 is expected, the same as the
  // default. The notice names the keys in file order.
  run.io.SetFile(kIni,
                 SettingsFile({{"EmpirePassword", "ABCDEFGHIJ"}, {"AllowAllToPlay", "12"}, {"DaysToRun", "12345671"}}));
  run.Keys({kShot, ' ', kShot}).Keys(kSave);
  run.Run();
  std::string notice;
  for (int row = 6; row <= 14; ++row) notice += run.shot(0).Text(row, 1, 80) + "\n";
  EXPECT_NE(notice.find("did not fit their fields"), std::string::npos) << notice;
  EXPECT_NE(notice.find("EmpirePassword, AllowAllToPlay, DaysToRun."), std::string::npos) << notice;
  EXPECT_EQ(run.shot(1).At(12, 7).ch, tui::kShade) << "the notice is removed";
  EXPECT_EQ(run.File(),
            SettingsFile({{"EmpirePassword", "ABCDEFGH"}, {"AllowAllToPlay", "6"}, {"DaysToRun", "1234567"}}));

  // Eight characters fill the password field exactly, the longest value that must pass without a
  // notice.
  EditorRun fits;  // values that fit show no notice
  fits.io.SetFile(kIni, SettingsFile({{"EmpirePassword", "ABCDEFGH"}}));
  fits.Keys({kShot, tui::kEsc});
  fits.Run();
  EXPECT_EQ(fits.shot(0).Text(7, 1, 80).find("did not fit"), std::string::npos);
}

TEST(EditorRoundTrip, ValuesAreShownAndWrittenBack) {
  // The path has 66 characters and its field 54 cells. Unlike the values in the test above it is
  // not cut: the field shows the first 54, and the whole path is written back.
  const std::string longPath = "/srv/TradeWars/Game Data/Universe One/With A Long Mixed-Case Name/";
  // Both file and written are changes to the defaults, so an empty written means that the saved
  // file must equal the defaults, as when YES comes back as Y. In the last case 300 is kept in 8
  // bits: 300 - 256 = 44, which is both shown and saved.
  struct Case {
    const char* what;
    std::map<std::string, std::optional<std::string>> file;
    int screen;
    int column, row;
    std::string shown;
    std::map<std::string, std::optional<std::string>> written;
  } cases[] = {
      {"YES shows Y", {{"AllowPhotons", "YES"}}, 6, 56, 12, "Y", {}},
      // Flags keep what the batch programs make of them.
      {"TRUE shows Y", {{"AllowPhotons", "TRUE"}}, 6, 56, 12, "Y", {}},
      {"ON shows Y", {{"EnableLogging", "ON"}}, 9, 56, 11, "Y", {}},
      {"T, which reads as off, is N", {{"AllowPhotons", "T"}}, 6, 56, 12, "N", {{"AllowPhotons", "N"}}},
      {"a missing flag is N", {{"UseDeathDelay", std::nullopt}}, 6, 56, 17, "N", {{"UseDeathDelay", "N"}}},
      // The ranges the batch programs hold these to are not applied here.
      {"a count outside 1..6 is kept", {{"AllowAllToPlay", "9"}}, 10, 57, 12, "9", {{"AllowAllToPlay", "9"}}},
      {"a drop over the range is kept",
       {{"MaxFightersToDrop", "5000000"}},
       7,
       50,
       15,
       "5000000",
       {{"MaxFightersToDrop", "5000000"}}},
      {"offensive in any case", {{"DroppedFighterMode", "offensive"}}, 7, 56, 16, "O", {}},
      {"Offensive", {{"DroppedFighterMode", "Offensive"}}, 7, 56, 16, "O", {}},
      {"toll", {{"DroppedFighterMode", "toll"}}, 7, 56, 16, "T", {{"DroppedFighterMode", "TOLL"}}},
      {"X gets no line", {{"DroppedFighterMode", "X"}}, 7, 56, 16, "X", {{"DroppedFighterMode", std::nullopt}}},
      {"no mode at all is saved as the default", {{"DroppedFighterMode", std::nullopt}}, 7, 56, 16, " ", {}},
      {"both shield settings from their own values",
       {{"RestockPlanetShields", "1234"}, {"InitialPlanetShieldLevel", "4321"}},
       2,
       50,
       12,
       "4321   ",
       {{"RestockPlanetShields", "1234"}, {"InitialPlanetShieldLevel", "4321"}}},
      {"the path keeps its case and its length",
       {{"PathToTW", longPath}},
       1,
       21,
       10,
       longPath.substr(0, 54),
       {{"PathToTW", longPath}}},
      {"the password is masked", {{"EmpirePassword", "secret"}}, 1, 21, 11, "******  ", {{"EmpirePassword", "SECRET"}}},
      {"numbers keep their low bits",
       {{"InitialHomeSectorArmids", "300"}},
       3,
       55,
       11,
       "44 ",
       {{"InitialHomeSectorArmids", "44"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRun run;
    run.io.SetFile(kIni, SettingsFile(c.file));
    // The cursor goes to the last field, away from the one looked at
    // (the password's is the last: there it stays on the first).
    const Key away = c.row == 11 && c.screen == 1 ? tui::kNoKey : tui::kUp;
    run.Keys(OpenScreen(c.screen)).Keys({away, kShot, tui::kEsc}).Keys(kSave);
    run.Run();
    // Text includes its last column, hence the - 1. The expected texts carry their trailing
    // blanks, so "44 " also checks that the rest of the 3-cell field is empty.
    const int last = c.column + static_cast<int>(c.shown.size()) - 1;
    EXPECT_EQ(run.shot(0).Text(c.row, c.column, last), c.shown);
    EXPECT_EQ(run.File(), SettingsFile(c.written));
  }
}

}  // namespace
