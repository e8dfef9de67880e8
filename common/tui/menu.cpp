/*
 * Runs two modal lists over whatever the canvas holds: a menu with a row for each item, and a pick
 * list that scrolls and can carry tags. Both save the canvas, draw a window, then loop: repaint
 * the visible rows, flush, read one key and let ListCursor or FindByLetter move the bar. Enter and
 * Esc end the loops, and the saved canvas is then put back without a flush, so the removal shows
 * at the caller's next one. Bar positions count from 1, so 1 is subtracted to index a vector.
 */
#include "tui/menu.h"

#include <algorithm>

#include "console/text.h"

namespace tui {

namespace {

int Widest(const std::vector<std::string>& items) {
  std::size_t width = 0;
  for (const std::string& item : items) width = std::max(width, item.size());
  return static_cast<int>(width);
}

// Moves the bar to the next item (after the current one, wrapping round)
// whose first letter is the key's, or leaves it.
int FindByLetter(const std::vector<std::string>& items, int current, Key key) {
  const int n = static_cast<int>(items.size());
  const std::uint8_t wanted = console::UpperChar(static_cast<std::uint8_t>(key));
  for (int step = 1; step <= n; ++step) {
    // The search starts behind the bar and tries the current item last, so pressing a letter again
    // steps through its items. With 5 items and the bar on 4, the indexes tried are 4, 0, 1, 2, 3.
    const int i = (current - 1 + step) % n;
    const std::string text = console::TrimLeft(items[static_cast<std::size_t>(i)]);
    if (!text.empty() && console::UpperChar(static_cast<std::uint8_t>(text[0])) == wanted) return i + 1;
  }
  return current;
}

// The list a menu or pick list walks through: bar position, first item
// shown, and the keys that move them.
struct ListCursor {
  int count;
  int visible;
  int current;
  int first = 1;

  // The bar is forced into 1..count before the window follows it by the smallest scroll. With
  // visible 23, first 1 and current 30, first becomes 8 and rows 8 to 30 show.
  void Clamp() {
    if (current < 1) current = 1;
    if (current > count) current = count;
    if (current < first) first = current;
    if (current >= first + visible) first = current - visible + 1;
  }
  // True when the key moved the bar.
  bool Move(Key key) {
    switch (key) {
      // Wrapping needs count to be at least 1; both callers return early for an empty list.
      case kUp: current = current == 1 ? count : current - 1; break;
      case kDown: current = current == count ? 1 : current + 1; break;
      case kHome:
      // Page Up and Page Down jump to the ends of the list, not by a windowful.
      case kPageUp: current = 1; break;
      case kEnd:
      case kPageDown: current = count; break;
      default: return false;
    }
    Clamp();
    return true;
  }
};

}  // namespace

MenuChoice PopupMenu(Context& ctx, const MenuSpec& menu, int startItem) {
  Canvas& canvas = ctx.canvas;
  MenuChoice choice;
  // Without this return, the clamp of startItem below would get an upper bound of 0 under its
  // lower bound of 1, which std::clamp does not allow.
  if (menu.items.empty()) {
    choice.escaped = true;
    return choice;
  }
  const Canvas::Snapshot under = canvas.Save();
  const int count = static_cast<int>(menu.items.size());
  // The 2 leaves a blank on each side. A widest text of 23 gives width 25, so the inside is left +
  // 1 to left + 25 and the text ends at left + 24.
  const int width = std::max(Widest(menu.items), static_cast<int>(menu.title.size())) + 2;
  const int left = menu.column, top = menu.row;
  const int right = left + width + 1, bottom = top + count + 1;
  DrawWindow(ctx, left, top, right, bottom, menu.style.frame, menu.style.item);
  if (!menu.title.empty()) canvas.WriteCentred(left, right, top, " " + menu.title + " ", menu.style.title);

  // visible equals count, so first stays 1 and FindByLetter's result needs no Clamp here.
  ListCursor cursor{count, count, std::clamp(startItem, 1, count)};
  for (;;) {
    for (int i = 1; i <= count; ++i) {
      const std::uint8_t attribute = i == cursor.current ? menu.style.bar : menu.style.item;
      canvas.Fill(left + 1, top + i, right - 1, top + i, ' ', attribute);
      canvas.Write(left + 2, top + i, menu.items[static_cast<std::size_t>(i - 1)], attribute);
    }
    canvas.PlaceCursor(left + 2, top + cursor.current);
    canvas.Flush();
    const Key key = ctx.keys.ReadKey();
    if (key == kEnter) {
      choice.item = cursor.current;
      break;
    }
    if (key == kEsc) {
      choice.escaped = true;
      break;
    }
    if (cursor.Move(key)) continue;
    if (key == kLeft || key == kShiftTab)
      cursor.Move(kUp);
    else if (key == kRight || key == kTab)
      cursor.Move(kDown);
    else if (IsCharacter(key) && key != kSpace)
      cursor.current = FindByLetter(menu.items, cursor.current, key);
  }
  canvas.Restore(under);
  return choice;
}

int PickList(Context& ctx, const PickSpec& list, std::vector<bool>* tags, int startItem) {
  Canvas& canvas = ctx.canvas;
  const int count = static_cast<int>(list.items.size());
  if (count == 0) return 0;
  // Tagging works on this copy, so Esc leaves the caller's flags as they were. Items beyond a
  // shorter tags vector start untagged.
  std::vector<bool> tagged(static_cast<std::size_t>(count), false);
  if (list.multiSelect && tags)
    for (int i = 0; i < count && i < static_cast<int>(tags->size()); ++i)
      tagged[static_cast<std::size_t>(i)] = (*tags)[static_cast<std::size_t>(i)];

  // Each line: the tag mark (or a blank), the item, a blank.
  const int itemWidth = Widest(list.items);
  const int inner = std::max(itemWidth + 2, static_cast<int>(list.title.size()) + 2);
  const int visible = std::min(count, Canvas::kRows - 2);
  int left = list.column, top = list.row;
  // The upper bound keeps the right border on the screen: with 80 columns and inner 20, left is at
  // most 59 and right comes to 80.
  left = std::clamp(left, 1, Canvas::kColumns - inner - 1);
  top = std::clamp(top, 1, Canvas::kRows - visible - 1);
  const int right = left + inner + 1, bottom = top + visible + 1;

  const Canvas::Snapshot under = canvas.Save();
  DrawWindow(ctx, left, top, right, bottom, list.style.frame, list.style.item);
  if (!list.title.empty()) canvas.WriteCentred(left, right, top, " " + list.title + " ", list.style.title);

  ListCursor cursor{count, visible, std::clamp(startItem, 1, count)};
  // startItem may lie below the first windowful, so the list is scrolled before it is first drawn.
  cursor.Clamp();
  int result = 0;
  for (;;) {
    for (int line = 0; line < visible; ++line) {
      const int i = cursor.first + line;
      const std::uint8_t attribute = i == cursor.current ? list.style.bar : list.style.item;
      const int row = top + 1 + line;
      canvas.Fill(left + 1, row, right - 1, row, ' ', attribute);
      if (list.multiSelect && tagged[static_cast<std::size_t>(i - 1)]) canvas.Put(left + 1, row, kTagMark, attribute);
      canvas.Write(left + 2, row, list.items[static_cast<std::size_t>(i - 1)], attribute);
    }
    // Subtracting first turns the item number into a row of the scrolled window.
    canvas.PlaceCursor(left + 2, top + 1 + cursor.current - cursor.first);
    canvas.Flush();
    const Key key = ctx.keys.ReadKey();
    if (key == kEnter) {
      result = cursor.current;
      if (list.multiSelect && tags) *tags = tagged;
      break;
    }
    if (key == kEsc) break;
    if (cursor.Move(key)) continue;
    if (list.multiSelect && key == kSpace) {
      const auto i = static_cast<std::size_t>(cursor.current - 1);
      tagged[i] = !tagged[i];
    } else if (IsCharacter(key) && key != kSpace) {
      cursor.current = FindByLetter(list.items, cursor.current, key);
      // FindByLetter changes only the bar's number, so the window must be scrolled after it or the
      // bar could leave the visible rows.
      cursor.Clamp();
    }
  }
  canvas.Restore(under);
  return result;
}

}  // namespace tui
