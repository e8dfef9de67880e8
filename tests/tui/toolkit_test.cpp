/*
 * Drives the text-mode toolkit (canvas, windows, menus, pick lists, forms and key input) with
 * scripted keys and checks the cells of a virtual screen. A test builds a Rig, queues the keys
 * first, since the call under test reads them until it returns, and then looks at results, bells
 * and sleep times. Menus and boxes are gone by the time the call returns, so kShot in the key
 * script takes a picture at that point, read back later with shot(n). Columns, rows, items and
 * form fields count from 1, while the values vector of a form counts from 0.
 */
#include <gtest/gtest.h>

#include "support/scripted_keys.h"
#include "tui/form.h"
#include "tui/menu.h"
#include "tui/tui_test_kit.h"
#include "tui/window.h"

namespace {

using tui::Key;
using tuitest::kShot;
using tuitest::Rig;

// The canvas keeps a copy of what it drew; the screen must show the same.
void ExpectScreenMatchesCanvas(const Rig& rig) {
  // ASSERT stops at the first differing cell instead of reporting up to 2000 of them. It leaves
  // this helper only; the calling test goes on.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      const auto& shown = rig.screen.At(column, row);
      const tui::Cell& kept = rig.canvas.At(column, row);
      ASSERT_EQ(shown.ch, kept.ch) << column << "," << row;
      ASSERT_EQ(shown.attribute, kept.attribute) << column << "," << row;
    }
}

TEST(Canvas, RestorePaintsBackWhatWasUnderAWindow) {
  Rig rig;
  rig.canvas.Fill(1, 1, 80, 25, 0xB2, 0x13);
  rig.canvas.Write(80, 25, "X", 0x4F);  // the last cell must not scroll the screen
  // Saved after the "X" and before the window, so the restore has to bring back both the pattern
  // and the last cell.
  const auto saved = rig.canvas.Save();
  tui::DrawWindow(rig.ctx, 10, 5, 40, 12, 0x30, 0x30);
  EXPECT_EQ(rig.screen.At(10, 5).ch, tui::kFrameTopLeft);
  EXPECT_EQ(rig.screen.At(40, 12).ch, tui::kFrameBottomRight);
  rig.canvas.Restore(saved);
  ExpectScreenMatchesCanvas(rig);
  // Fixed values as well, because the comparison above would also pass if the canvas and the
  // screen were wrong in the same way.
  EXPECT_EQ(rig.screen.At(10, 5).ch, 0xB2);
  EXPECT_EQ(rig.screen.At(80, 25).ch, 'X');
  EXPECT_EQ(rig.screen.At(1, 1).ch, 0xB2);
}

// The title has 34 characters: 80 - 34 leaves 46 blanks, 23 on each side, so it fills columns 24
// to 57.
TEST(Canvas, CentresBetweenTwoColumnsAndClipsAtTheEdge) {
  Rig rig;
  rig.canvas.WriteCentred(1, 80, 1, "THE KALDORNS CONFIGURATION UTILITY", 0x30);
  EXPECT_EQ(rig.Text(1, 24, 57), "THE KALDORNS CONFIGURATION UTILITY");
  rig.canvas.WriteCentred(1, 10, 2, "ABC", 0x07);  // 7 blanks: 3 left, 4 right
  EXPECT_EQ(rig.Text(2, 1, 10), "   ABC    ");
  rig.canvas.Write(79, 3, "ABCD", 0x07);
  EXPECT_EQ(rig.Text(3, 79, 80), "AB");
  // Column 1 of the next row is where "C" would land if the text wrapped instead of being cut off.
  EXPECT_EQ(rig.screen.At(1, 4).ch, ' ');
}

// Draws one window twice, with and without animation. The final text must agree row by row, the
// plain one must not sleep, and the animated one must sleep for a total between 0 and 250.
TEST(Window, GrowingAnimationEndsAsThePlainWindowAndStaysShort) {
  Rig plain, animated;
  animated.ctx.animate = true;
  tui::DrawWindow(plain.ctx, 20, 3, 60, 22, 0x30, 0x30);
  tui::DrawWindow(animated.ctx, 20, 3, 60, 22, 0x30, 0x30);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(plain.Text(row, 1, 80), animated.Text(row, 1, 80)) << row;
  EXPECT_EQ(plain.sleeper.total(), 0);
  EXPECT_GT(animated.sleeper.total(), 0);
  EXPECT_LT(animated.sleeper.total(), 250);
}

TEST(TimedBox, WaitsItsTimeInTenthsWithoutAKey) {
  Rig rig;
  tui::TimedBox(rig.ctx, 10, 10, " Boom. ", 0x4F, 0x4E, 5000, true);
  EXPECT_EQ(rig.sleeper.total(), 5000);
  // 5000 in 50 sleeps makes 100 a step, so a key pressed during the wait is noticed after one step
  // at most.
  EXPECT_EQ(rig.sleeper.calls(), 50);
  EXPECT_EQ(rig.screen.bells(), 1);
  // The text has 7 characters, so the box with its frame covers columns 10 to 18; its middle row
  // must be blank again.
  EXPECT_EQ(rig.Text(11, 10, 18), std::string(9, ' '));  // removed again
}

// The key is waiting before the box opens, so there is no sleep at all. It must also be taken out
// of the queue, or whatever reads keys next would act on it.
TEST(TimedBox, AKeyEndsTheWaitAndIsConsumed) {
  Rig rig;
  rig.keys.Shoot();
  rig.keys.Push('q');
  tui::TimedBox(rig.ctx, 10, 10, " Boom. ", 0x4F, 0x4E, 5000, false);
  EXPECT_EQ(rig.sleeper.total(), 0);
  EXPECT_EQ(rig.keys.remaining(), 0u);
  const tuitest::Shot& shown = rig.keys.shot(0);
  EXPECT_EQ(shown.Text(11, 11, 17), " Boom. ");
  EXPECT_EQ(shown.At(10, 10).ch, tui::kFrameTopLeft);
  EXPECT_EQ(shown.At(18, 12).ch, tui::kFrameBottomRight);  // text length + 1 further
  EXPECT_EQ(shown.At(10, 10).attribute, 0x4F);
  EXPECT_EQ(shown.At(12, 11).attribute, 0x4E);
}

// The items are padded to equal width. With the frame at column 10 and row 5, their text stands in
// columns 12 to 17 from row 6 on, which the tests below rely on.
tui::MenuSpec ThreeItems() {
  tui::MenuSpec menu;
  menu.title = "MENU";
  menu.items = {"Apples", "Pears ", "Plums "};
  menu.column = 10;
  menu.row = 5;
  return menu;
}

// The bar starts on item 1. In the first-letter case the first "p" goes to Pears and the second on
// to Plums, so Enter gives 3; lower-case keys match the capitals.
TEST(PopupMenu, ChoosesWrapsRoundAndEscapes) {
  struct Case {
    std::vector<Key> keys;
    int item;
    bool escaped;
  } cases[] = {
      {{tui::kEnter}, 1, false},
      {{tui::kUp, tui::kEnter}, 3, false},                            // first to last
      {{tui::kDown, tui::kDown, tui::kDown, tui::kEnter}, 1, false},  // last to first
      {{'p', 'p', tui::kEnter}, 3, false},                            // first letters
      {{tui::kDown, tui::kEsc}, 0, true},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps keys and screen contents from leaking into the next one.
    Rig rig;
    for (Key k : c.keys) rig.keys.Push(k);
    const tui::MenuChoice choice = tui::PopupMenu(rig.ctx, ThreeItems());
    EXPECT_EQ(choice.escaped, c.escaped);
    // After Esc the item number has no meaning for the test, so the 0 in that case is not
    // compared.
    if (!c.escaped) {
      EXPECT_EQ(choice.item, c.item);
    }
    EXPECT_EQ(rig.Text(6, 10, 20), std::string(11, ' ')) << "the menu is removed";
  }
}

TEST(PopupMenu, ShowsTitleItemsAndBar) {
  Rig rig;
  rig.keys.Push({tui::kDown, kShot, tui::kEsc});
  tui::PopupMenu(rig.ctx, ThreeItems());
  const tuitest::Shot& shown = rig.keys.shot(0);
  EXPECT_NE(shown.Text(5, 10, 20).find(" MENU "), std::string::npos);
  EXPECT_EQ(shown.Text(6, 12, 17), "Apples");
  EXPECT_EQ(shown.Text(7, 12, 17), "Pears ");
  // The expected colours come from a default MenuStyle, which ThreeItems leaves unchanged. After
  // one Down the bar is on row 7 and row 6 is back to the item colour.
  const tui::MenuStyle style;
  EXPECT_EQ(shown.At(12, 7).attribute, style.bar);
  EXPECT_EQ(shown.At(12, 6).attribute, style.item);
}

tui::PickSpec Days(bool multi) {
  tui::PickSpec list;
  list.items = {"Sunday", "Monday", "Friday"};
  list.column = 75;  // too far right: moved in
  list.row = 5;
  list.multiSelect = multi;
  return list;
}

// Items count from 1, which leaves 0 free for Esc. The same rig serves three calls, so each has to
// use up its own keys exactly.
TEST(PickList, EscGivesZeroAndEnterTheItem) {
  Rig rig;
  rig.keys.Push({tui::kDown, tui::kEsc});
  EXPECT_EQ(tui::PickList(rig.ctx, Days(false)), 0);
  rig.keys.Push({tui::kDown, tui::kEnter});
  EXPECT_EQ(tui::PickList(rig.ctx, Days(false)), 2);
  rig.keys.Push({tui::kEnter});
  // The last argument is the item the bar starts on, so Enter alone returns 3.
  EXPECT_EQ(tui::PickList(rig.ctx, Days(false), nullptr, 3), 3);
}

TEST(PickList, StaysOnTheScreen) {
  Rig rig;
  rig.keys.Push({kShot, tui::kEsc});
  tui::PickList(rig.ctx, Days(false));
  const tuitest::Shot& shown = rig.keys.shot(0);
  // 6 characters, a tag column and a blank inside the frame: 10 columns.
  EXPECT_EQ(shown.At(80, 5).ch, tui::kFrameTopRight);
  // Ten columns ending at 80 start at 71: frame 71, tag mark 72, text 73 to 78, blank 79, frame
  // 80.
  EXPECT_EQ(shown.At(71, 5).ch, tui::kFrameTopLeft);
  EXPECT_EQ(shown.Text(6, 73, 78), "Sunday");
}

TEST(PickList, SpaceTagsAndUntagsOnlyEnterKeepsTheTags) {
  Rig rig;
  std::vector<bool> tags = {true, false, false};
  // Untag Sunday, tag Monday and Friday, tag and untag nothing else.
  rig.keys.Push({tui::kSpace, tui::kDown, tui::kSpace, tui::kDown, tui::kSpace, kShot, tui::kEnter});
  // Only a result other than 0 is asked for, which tells Enter from Esc; the outcome of a multiple
  // choice is in tags.
  EXPECT_NE(tui::PickList(rig.ctx, Days(true), &tags), 0);
  EXPECT_EQ(tags, (std::vector<bool>{false, true, true}));
  const tuitest::Shot& shown = rig.keys.shot(0);
  EXPECT_EQ(shown.At(72, 6).ch, ' ');
  EXPECT_EQ(shown.At(72, 7).ch, tui::kTagMark);
  EXPECT_EQ(shown.At(72, 8).ch, tui::kTagMark);

  // Starts from the tags just kept. The keys would tag Sunday and untag Monday, so a list that
  // wrote to tags before Enter would show up here.
  rig.keys.Push({tui::kSpace, tui::kDown, tui::kSpace, tui::kEsc});
  EXPECT_EQ(tui::PickList(rig.ctx, Days(true), &tags), 0);
  EXPECT_EQ(tags, (std::vector<bool>{false, true, true})) << "Esc changes no tag";
}

// --- forms -------------------------------------------------------------------

// The option sets the cases use, named by what they switch on.
constexpr tui::FieldOptions kJumpOrEmpty{.jumpWhenFull = true, .emptyAccepted = true};
constexpr tui::FieldOptions kJump{.jumpWhenFull = true, .emptyAccepted = false};
constexpr tui::FieldOptions kEmpty{.jumpWhenFull = false, .emptyAccepted = true};
constexpr tui::FieldOptions kNoOptions{.jumpWhenFull = false, .emptyAccepted = false};
// This set and the next do not name jumpWhenFull and so take its default from FieldOptions; a
// change of that default changes what their cases test.
constexpr tui::FieldOptions kEraseAndJump{.emptyAccepted = false, .eraseOnFirstKey = true};
constexpr tui::FieldOptions kRightAndJump{.emptyAccepted = false, .rightAligned = true};

// Fields start at column 30, where the tests read them back. A min of 1 with a max of 0 sets no
// range: a number is then held to the limits of its type, as the kWord case further down shows
// with 0 to 65535.
tui::Field MakeField(int row, std::string picture, tui::FieldType type, std::int64_t min, std::int64_t max,
                     tui::FieldOptions options) {
  tui::Field f;
  f.column = 30;
  f.row = row;
  f.picture = std::move(picture);
  f.type = type;
  f.min = min;
  f.max = max;
  f.options = options;
  return f;
}

// One field under test, with a second one after it to go to.
struct FormRun {
  // values[0] belongs to the field under test and values[1] to the second one. The ring is linked
  // once both fields are in the table, so leaving the first leads to row 20.
  Rig rig;
  tui::FormTable table;
  std::vector<std::string> values;

  FormRun(tui::Field field, std::string value) {
    table.fields = {field, MakeField(20, "!!!", tui::FieldType::kText, 1, 0, kJumpOrEmpty)};
    tui::LinkRing(table);
    values = {std::move(value), "abc"};
  }
  // start is a field number from 1. The result is the field the cursor was in when the form ended.
  int Run(int start = 1, const tui::KeyHook& hook = {}) { return tui::RunForm(rig.ctx, table, values, start, hook); }
};

TEST(Form, EditsByPictureAndOptions) {
  using T = tui::FieldType;
  // One edit: the value before, the keys, the value after and the bells expected. A refused key
  // rings once, so "x" and "q" against "YN" make 2.
  struct Case {
    const char* what;
    tui::Field field;
    const char* before;
    std::vector<Key> keys;
    const char* after;
    int beeps;
  } cases[] = {
      {"! upper-cases, overwrite from the start",
       MakeField(5, "!!!!!", T::kText, 1, 0, kJumpOrEmpty),
       "hello",
       {'a', 'b'},
       "ABllo",
       0},
      {"X keeps the case", MakeField(5, "XXXXX", T::kText, 1, 0, kJumpOrEmpty), "", {'a', 'B'}, "aB", 0},
      {"option X erases on the first key",
       MakeField(5, "XXXXX", T::kText, 1, 0, kEraseAndJump),
       "hello",
       {'w'},
       "w",
       0},
      {"no X: the old text stays", MakeField(5, "XXXXX", T::kText, 1, 0, kJump), "hello", {'w'}, "wello", 0},
      {"# refuses letters beyond hex",
       MakeField(5, "###", T::kByte, 0, 250, kJumpOrEmpty),
       "",
       {'g', '1', '2'},
       "12",
       1},
      {"allowed characters",
       [] {
         // Built in a lambda called on the spot, because MakeField has no parameter for the
         // allowed characters.
         tui::Field f = MakeField(5, "!", T::kText, 1, 0, kJump);
         f.allowed = "YN";
         return f;
       }(),
       "Y",
       {'x', 'q'},
       "Y",
       2},
      {"allowed after upper-casing",
       [] {
         // "n" passes because it is made upper-case before it is compared with "YN"; checked in
         // the other order it would be refused.
         tui::Field f = MakeField(5, "!", T::kText, 1, 0, kNoOptions);
         f.allowed = "YN";
         return f;
       }(),
       "Y",
       {'n'},
       "N",
       0},
      {"R enters at the right", MakeField(5, "###", T::kByte, 0, 100, kRightAndJump), "1", {'0', '0'}, "100", 0},
      {"R backspace takes the last",
       MakeField(5, "###", T::kByte, 0, 100, kRightAndJump),
       "55",
       {tui::kBackspace},
       "5",
       0},
      {"full field without J: further keys overwrite the last",
       MakeField(5, "!!", T::kText, 1, 0, kEmpty),
       "",
       {'a', 'b', 'c'},
       "AC",
       0},
      {"Ctrl-Y erases, Ctrl-R brings back",
       MakeField(5, "!!!", T::kText, 1, 0, kEmpty),
       "abc",
       {tui::kCtrlY, tui::kCtrlR},
       "abc",
       0},
      {"insert mode", MakeField(5, "!!!!", T::kText, 1, 0, kEmpty), "ab", {tui::kInsert, 'x'}, "Xab", 0},
      {"delete and end",
       MakeField(5, "!!!!", T::kText, 1, 0, kEmpty),
       "abcd",
       {tui::kDelete, tui::kEnd, tui::kBackspace},
       "bc",
       0},
  };
  for (const Case& c : cases) {
    FormRun run(c.field, c.before);
    for (Key k : c.keys) run.rig.keys.Push(k);
    // Esc ends the form from whichever field has the cursor, and an acceptable edit stays in
    // values. Without it the script would run dry inside the form.
    run.rig.keys.Push(tui::kEsc);
    run.Run();
    EXPECT_EQ(run.values[0], c.after) << c.what;
    EXPECT_EQ(run.rig.screen.bells(), c.beeps) << c.what;
  }
}

// After "12" the cursor is at column 32, which is 30 plus two characters. The "3" fills the
// picture and moves it to row 20 without Enter, so Esc is pressed in field 2.
TEST(Form, JumpsWhenAFieldWithJIsFull) {
  FormRun run(MakeField(5, "###", tui::FieldType::kByte, 0, 250, kJumpOrEmpty), "");
  run.rig.keys.Type("12");
  run.rig.keys.Push({kShot});
  run.rig.keys.Type("3");
  run.rig.keys.Push({kShot, tui::kEsc});
  EXPECT_EQ(run.Run(), 2);
  EXPECT_EQ(run.values[0], "123");
  EXPECT_EQ(run.rig.keys.shot(0).row, 5);
  EXPECT_EQ(run.rig.keys.shot(0).column, 32);
  EXPECT_EQ(run.rig.keys.shot(1).row, 20);
}

TEST(Form, RefusesNumbersAndEmptyTextsWithTheRangeOrInvalidMessage) {
  using T = tui::FieldType;
  struct Case {
    tui::Field field;
    const char* typed;
    const char* message;
  } cases[] = {
      {MakeField(5, "!", T::kText, 1, 0, kJump), "", "Invalid Value Entered - Press Any Key"},
      {MakeField(5, "XXX", T::kText, 1, 0, kNoOptions), "  ", "Invalid Value Entered - Press Any Key"},
      {MakeField(5, "#######", T::kLong, 1, 1000000, kJumpOrEmpty), "1000001",
       "Error: Value must be in the range 1 to 1000000 - Press Any Key"},
      {MakeField(5, "#######", T::kLong, 1, 1000000, kJumpOrEmpty), "0",
       "Error: Value must be in the range 1 to 1000000 - Press Any Key"},
      {MakeField(5, "###", T::kByte, 0, 250, kJumpOrEmpty), "1a", "Invalid Value Entered - Press Any Key"},
      {MakeField(5, "###", T::kByte, 0, 250, kJumpOrEmpty), "1.5", "Invalid Value Entered - Press Any Key"},
      {MakeField(5, "###", T::kByte, 0, 100, kRightAndJump), "", "Invalid Value Entered - Press Any Key"},
      {MakeField(5, "#####", T::kWord, 1, 0, kJumpOrEmpty), "70000",  // the type's own range
       "Error: Value must be in the range 0 to 65535 - Press Any Key"},
  };
  for (const Case& c : cases) {
    FormRun run(c.field, "");
    run.rig.keys.Push(tui::kCtrlY);
    run.rig.keys.Type(c.typed);
    // A text as long as the picture leaves the field by itself, as "1000001" does in seven places.
    // An Enter after it would be taken as the key that dismisses the message, and the rest of the
    // script would be one key out of step.
    if (std::string(c.typed).size() < c.field.picture.size()) run.rig.keys.Push(tui::kEnter);
    // The message waits for a key; the cursor then stays in the field.
    run.rig.keys.Push({kShot, 'x', kShot, tui::kEsc, kShot, 'x'});
    run.Run();
    const tuitest::Shot& message = run.rig.keys.shot(0);
    // Searched for within the row, so the test does not depend on where in the line the message is
    // placed.
    EXPECT_NE(message.Text(25, 1, 80).find(c.message), std::string::npos) << c.typed << ": " << message.Text(25, 1, 80);
    EXPECT_GE(run.rig.screen.bells(), 1);
    const tuitest::Shot& after = run.rig.keys.shot(1);
    EXPECT_EQ(after.row, 5) << c.typed;
    EXPECT_EQ(after.Text(25, 1, 80), std::string(80, ' ')) << "the bottom row is restored";
    // Esc on a refused value tells why and goes back to the value on entry.
    EXPECT_NE(run.rig.keys.shot(2).Text(25, 1, 80).find(c.message), std::string::npos);
    EXPECT_EQ(run.values[0], "") << c.typed;
    // Nothing left over shows that the second message took its key as well.
    EXPECT_EQ(run.rig.keys.remaining(), 0u);
  }
}

// An empty value passes although the number's range starts at 1: emptiness is settled by the
// option and not by the range. Enter then moves on to field 2 without a bell.
TEST(Form, AcceptsEmptyWithEAndKeepsNumbersInDecimal) {
  for (const tui::Field& field : {MakeField(5, "#######", tui::FieldType::kLong, 1, 1000000, kJumpOrEmpty),
                                  MakeField(5, "XXXXX", tui::FieldType::kText, 1, 0, kEmpty)}) {
    FormRun empty(field, "50");
    empty.rig.keys.Push({tui::kCtrlY, tui::kEnter, tui::kEsc});
    EXPECT_EQ(empty.Run(), 2) << field.picture;
    EXPECT_EQ(empty.values[0], "");
    EXPECT_EQ(empty.rig.screen.bells(), 0);
  }

  FormRun zeros(MakeField(5, "#######", tui::FieldType::kLong, 1, 1000000, kJumpOrEmpty), "");
  zeros.rig.keys.Type("0070");
  zeros.rig.keys.Push({tui::kTab, tui::kEsc});
  zeros.Run();
  // Leaving the field rewrites the number without its leading zeros. Read as octal, 0070 would
  // have become 56.
  EXPECT_EQ(zeros.values[0], "70");
}

// One key and then Esc, so the result of RunForm is the field that key led to. Going back from
// field 1 must reach 3 and going on from 3 must reach 1.
TEST(Form, LinksFormARing) {
  tui::FormTable table;
  for (int row : {5, 6, 7}) table.fields.push_back(MakeField(row, "!", tui::FieldType::kText, 1, 0, kJumpOrEmpty));
  tui::LinkRing(table);
  struct Case {
    Key key;
    int from;
    int to;
  } cases[] = {
      {tui::kUp, 1, 3},  {tui::kLeft, 1, 3},  {tui::kShiftTab, 1, 3}, {tui::kDown, 3, 1}, {tui::kRight, 3, 1},
      {tui::kTab, 3, 1}, {tui::kEnter, 3, 1}, {tui::kDown, 1, 2},     {tui::kUp, 3, 2},
  };
  for (const Case& c : cases) {
    Rig rig;
    // The values are empty and the fields accept that, so no message gets in the way of leaving
    // them.
    std::vector<std::string> values(3);
    rig.keys.Push({c.key, tui::kEsc});
    EXPECT_EQ(tui::RunForm(rig.ctx, table, values, c.from), c.to) << c.key << " from " << c.from;
  }
}

TEST(Form, HookSeesKeyFieldAndReportsChanges) {
  FormRun run(MakeField(5, "!!!", tui::FieldType::kText, 1, 0, kJumpOrEmpty), "abc");
  std::vector<std::pair<Key, int>> seen;
  run.rig.keys.Push({tui::kDown, tui::kF2, tui::kUp, tui::kF2, kShot, tui::kEsc});
  // The hook gets a key before the form acts on it, with the field the cursor is in at that
  // moment: Down in 1, F2 in 2, Up in 2, F2 in 1, Esc in 1. That makes five calls; kShot is not
  // among them.
  run.Run(1, [&](Key key, int field) {
    seen.emplace_back(key, field);
    // kIgnored hands the key back to the form, so Down, Up and Esc still do their usual work.
    if (key != tui::kF2) return tui::HookResult::kIgnored;
    run.values[static_cast<std::size_t>(field - 1)] = "NEW";
    // The value was changed behind the form's back. kRedraw makes it show the new text, and the
    // text being edited must not overwrite it on leaving.
    return tui::HookResult::kRedraw;
  });
  // ASSERT, because the lines below index into seen.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[1], (std::pair<Key, int>{tui::kF2, 2}));
  EXPECT_EQ(seen[3], (std::pair<Key, int>{tui::kF2, 1}));
  EXPECT_EQ(run.values[0], "NEW");
  EXPECT_EQ(run.values[1], "NEW");
  EXPECT_EQ(run.rig.keys.shot(0).Text(5, 30, 32), "NEW");
}

TEST(Form, MasksAndScrollsText) {
  tui::Field secret = MakeField(5, "XXXXXXXX", tui::FieldType::kText, 1, 0, kEraseAndJump);
  secret.masked = true;
  FormRun run(secret, "hunter2");
  run.rig.keys.Push({kShot, tui::kDown, kShot, tui::kEsc});
  run.Run();
  EXPECT_EQ(run.rig.keys.shot(0).Text(5, 30, 37), "hunter2 ") << "clear while edited";
  // One star for each of the seven characters and a blank for the unused eighth place, once the
  // cursor has left the field.
  EXPECT_EQ(run.rig.keys.shot(1).Text(5, 30, 37), "******* ");

  tui::Field path = MakeField(5, "XXXXX", tui::FieldType::kText, 1, 0, kJump);
  // Room for 12 characters behind a picture 5 wide. With the cursor at the end the last five show,
  // and after leaving the field the first five do.
  path.capacity = 12;
  FormRun scroll(path, "/srv/tw/DATA");
  scroll.rig.keys.Push({tui::kEnd, kShot, tui::kDown, kShot, tui::kEsc});
  scroll.Run();
  EXPECT_EQ(scroll.values[0], "/srv/tw/DATA") << "a long value is kept whole";
  EXPECT_EQ(scroll.rig.keys.shot(0).Text(5, 30, 34), "/DATA");
  EXPECT_EQ(scroll.rig.keys.shot(1).Text(5, 30, 34), "/srv/");
}

// A resize or Ctrl-L (kRepaint) paints every cell again, whatever the
// terminal lost, and never reaches the program; the rows the terminal
// shows then decide where one-line messages go.
TEST(RepaintingKeys, PaintsTheScreenAgainAndTellsTheLastRow) {
  tuitest::Rig rig;
  rig.canvas.Fill(1, 1, 80, 25, tui::kShade, 0x13);
  rig.canvas.Write(10, 5, "MENU", 0x1F);
  rig.canvas.Flush();
  rig.screen.MoveTo(1, 1);
  rig.screen.Clear();  // the terminal lost its contents
  // Read through the lambda at each repaint, so changing it later plays a resized terminal.
  int rows = 24;
  tui::ScriptedKeys script{tui::kRepaint, 'a', tui::kRepaint, tui::kRepaint, 'b'};
  tui::RepaintingKeys keys(script, rig.canvas, [&] { return rows; });
  // The row count is already passed on when the object is built, before any key is read.
  EXPECT_EQ(rig.canvas.lastRow(), 24);
  // The repaint key in front is used up on the way: the caller gets "a", and the screen has been
  // painted by then.
  EXPECT_EQ(keys.ReadKey(), 'a');
  EXPECT_EQ(rig.Text(5, 10, 13), "MENU");
  // Row 25 is painted too, although the terminal reports 24 rows; the count affects where messages
  // go, not what is drawn.
  EXPECT_EQ(rig.screen.At(1, 25).ch, tui::kShade);
  EXPECT_EQ(rig.screen.At(1, 25).attribute, 0x13);
  rows = 25;
  rig.screen.Clear();
  // Two repaint keys stand before the "b". KeyReady has to use them up and answer for the real key
  // behind them, otherwise a caller would be told of a key it cannot get.
  EXPECT_TRUE(keys.KeyReady());
  EXPECT_EQ(rig.Text(5, 10, 13), "MENU") << "also while only asking whether a key waits";
  EXPECT_EQ(rig.canvas.lastRow(), 25);
  EXPECT_EQ(keys.ReadKey(), 'b');
  EXPECT_FALSE(keys.KeyReady());
}

// With 24 rows shown, a message on row 25 would be out of sight, so it has to cover row 24 for as
// long as it waits. The text there is put back once the blank dismisses it.
TEST(MessageLine, GoesToTheLastRowShown) {
  tuitest::Rig rig;
  rig.canvas.SetLastRow(24);
  rig.canvas.Write(1, 24, "under", 0x07);
  rig.keys.Push({kShot, ' '});
  tui::MessageLine(rig.ctx, "Invalid Value Entered - Press Any Key", 0x4F);
  const std::string shown = rig.keys.shot(0).Text(24, 1, 80);
  EXPECT_NE(shown.find("Invalid Value Entered - Press Any Key"), std::string::npos) << shown;
  EXPECT_EQ(rig.Text(24, 1, 5), "under") << "the row comes back";
}

}  // namespace
