/*
 * Keeps a copy of the screen's cells and sends the console::Screen just the ones that change.
 * Write, Fill and Restore go through Put, which compares the wanted cell with the copy, stores it
 * and has Paint send it; Repaint sends the whole copy without comparing. Painting moves the
 * screen's cursor, so PlaceCursor and then Flush belong after the drawing. RepaintingKeys wraps a
 * key input and answers kRepaint with such a full repaint.
 */
#include "tui/canvas.h"

namespace tui {

namespace {

bool OnScreen(int column, int row) {
  return column >= 1 && column <= Canvas::kColumns && row >= 1 && row <= Canvas::kRows;
}

// Row by row from 0: column 1 of row 2 is 80, and column 80 of row 25 is 1999, the last cell. The
// position must be on the screen.
std::size_t Index(int column, int row) { return static_cast<std::size_t>((row - 1) * Canvas::kColumns + (column - 1)); }

}  // namespace

Canvas::Canvas(console::Screen& screen, CursorControl* cursor) : screen_(screen), cursor_(cursor) {
  screen_.SetWindow(1, 1, kColumns, kRows);
  screen_.SetAttribute(7);
  screen_.Clear();
  // The copy must match the screen just cleared, blanks in attribute 7, or Put would skip cells
  // that do need painting.
  cells_.fill(Cell{});
}

void Canvas::Paint(int column, int row) {
  const Cell& cell = cells_[Index(column, row)];
  screen_.MoveTo(column, row);
  screen_.SetAttribute(cell.attribute);
  // Control bytes would act on the screen (line feed, bell) instead of
  // showing; the toolkit never draws them.
  screen_.Put(cell.ch < 32 ? static_cast<std::uint8_t>(' ') : cell.ch);
}

void Canvas::Put(int column, int row, std::uint8_t ch, std::uint8_t attribute) {
  if (!OnScreen(column, row)) return;
  Cell& cell = cells_[Index(column, row)];
  const Cell wanted{ch, attribute};
  if (cell == wanted) return;
  // Stored before painting, because Paint takes the character and attribute from the copy.
  cell = wanted;
  Paint(column, row);
}

void Canvas::Write(int column, int row, std::string_view text, std::uint8_t attribute) {
  for (char c : text) Put(column++, row, static_cast<std::uint8_t>(c), attribute);
}

void Canvas::WriteCentred(int left, int right, int row, std::string_view text, std::uint8_t attribute) {
  const int width = right - left + 1;
  const int len = static_cast<int>(text.size());
  // Five characters between columns 1 and 10 start at column 3, with two blanks before and three
  // after. A longer text starts at left and runs on past right.
  const int column = len >= width ? left : left + (width - len) / 2;
  Write(column, row, text, attribute);
}

void Canvas::Fill(int left, int top, int right, int bottom, std::uint8_t ch, std::uint8_t attribute) {
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) Put(column, row, ch, attribute);
}

void Canvas::Restore(const Snapshot& saved) {
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = saved[Index(column, row)];
      Put(column, row, cell.ch, cell.attribute);
    }
}

void Canvas::Repaint() {
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column) Paint(column, row);
}

const Cell& Canvas::At(int column, int row) const {
  static const Cell outside{};
  return OnScreen(column, row) ? cells_[Index(column, row)] : outside;
}

std::string Canvas::Text(int row, int left, int right) const {
  std::string text;
  for (int column = left; column <= right; ++column) text += static_cast<char>(At(column, row).ch);
  return text;
}

void Canvas::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
  if (cursor_) cursor_->SetCursorVisible(visible);
}

void Canvas::PlaceCursor(int column, int row) { screen_.MoveTo(column, row); }

void Canvas::Beep() {
  screen_.Put(7);
  screen_.Flush();
}

void Canvas::SetLastRow(int row) { lastRow_ = row < 1 ? 1 : row > kRows ? kRows : row; }

RepaintingKeys::RepaintingKeys(KeyInput& keys, Canvas& canvas, std::function<int()> rows)
    : keys_(keys), canvas_(canvas), rows_(std::move(rows)) {
  // Tests the member, as the parameter has been moved from.
  if (rows_) canvas_.SetLastRow(rows_());
}

void RepaintingKeys::Repaint() {
  if (rows_) canvas_.SetLastRow(rows_());
  canvas_.Repaint();
  canvas_.Flush();
}

bool RepaintingKeys::KeyReady() {
  // Reading is the one way to tell a repaint from a real key, so a real key is held in pending_
  // for ReadKey and ends the loop. Repaints are carried out here and do not count as a ready key.
  while (!pending_ && keys_.KeyReady()) {
    const Key key = keys_.ReadKey();
    if (key == kRepaint)
      Repaint();
    else
      pending_ = key;
  }
  return pending_.has_value();
}

Key RepaintingKeys::ReadKey() {
  if (pending_) {
    const Key key = *pending_;
    pending_.reset();
    return key;
  }
  for (;;) {
    const Key key = keys_.ReadKey();
    if (key != kRepaint) return key;
    Repaint();
  }
}

}  // namespace tui
