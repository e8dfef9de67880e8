/*
 * Draws frames and boxes on the canvas and runs the short messages built from them. DrawWindow and
 * DrawTextBox save nothing, so a caller that wants the old contents back takes a snapshot first.
 * TimedBox, LinesBox and MessageLine do the whole round themselves: save, draw, flush, wait,
 * restore. The two boxes flush again after restoring, while MessageLine leaves that to its caller.
 */
#include "tui/window.h"

#include <algorithm>

namespace tui {

void DrawFrame(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t attribute) {
  // A frame needs two different columns and rows for its corners; anything smaller draws nothing.
  if (right <= left || bottom <= top) return;
  canvas.Put(left, top, kFrameTopLeft, attribute);
  canvas.Put(right, top, kFrameTopRight, attribute);
  canvas.Put(left, bottom, kFrameBottomLeft, attribute);
  canvas.Put(right, bottom, kFrameBottomRight, attribute);
  for (int column = left + 1; column < right; ++column) {
    canvas.Put(column, top, kFrameHorizontal, attribute);
    canvas.Put(column, bottom, kFrameHorizontal, attribute);
  }
  for (int row = top + 1; row < bottom; ++row) {
    canvas.Put(left, row, kFrameVertical, attribute);
    canvas.Put(right, row, kFrameVertical, attribute);
  }
}

void DrawWindow(Context& ctx, int left, int top, int right, int bottom, std::uint8_t frameAttribute,
                std::uint8_t bodyAttribute) {
  Canvas& canvas = ctx.canvas;
  if (ctx.animate) {
    constexpr int kSteps = 6;
    constexpr int kStepMs = 15;
    const int midColumn = (left + right) / 2, midRow = (top + bottom) / 2;
    // The loop stops one step short because the full size is drawn after it, animated or not. Each
    // step covers the one before, so nothing has to be erased between them.
    for (int step = 1; step < kSteps; ++step) {
      // Multiplying before dividing keeps the integer steps from collapsing to 0. With left 10 and
      // right 30, step 1 spans columns 19 to 21 and step 5 spans 12 to 28.
      const int l = midColumn - (midColumn - left) * step / kSteps;
      const int r = midColumn + (right - midColumn) * step / kSteps;
      const int t = midRow - (midRow - top) * step / kSteps;
      const int b = midRow + (bottom - midRow) * step / kSteps;
      // A step too small for a frame with an inside column is skipped together with its pause.
      if (r - l < 2 || b - t < 1) continue;
      canvas.Fill(l + 1, t + 1, r - 1, b - 1, ' ', bodyAttribute);
      DrawFrame(canvas, l, t, r, b, frameAttribute);
      canvas.Flush();
      ctx.sleeper.Sleep(kStepMs);
    }
  }
  canvas.Fill(left + 1, top + 1, right - 1, bottom - 1, ' ', bodyAttribute);
  DrawFrame(canvas, left, top, right, bottom, frameAttribute);
}

void DrawTextBox(Canvas& canvas, int column, int row, std::string_view text, std::uint8_t frameAttribute,
                 std::uint8_t textAttribute) {
  // A text of 10 characters in a box at column 5 fills columns 6 to 15, which puts the right
  // border at 16.
  const int right = column + static_cast<int>(text.size()) + 1;
  canvas.Fill(column + 1, row + 1, right - 1, row + 1, ' ', textAttribute);
  DrawFrame(canvas, column, row, right, row + 2, frameAttribute);
  canvas.Write(column + 1, row + 1, text, textAttribute);
}

bool WaitOrKey(Context& ctx, int milliseconds) {
  ctx.canvas.Flush();
  // The last sleep is cut to what remains: 250 ms is waited as 100, 100 and 50.
  for (int waited = 0; waited < milliseconds; waited += 100) {
    if (ctx.keys.KeyReady()) {
      ctx.keys.ReadKey();
      return true;
    }
    ctx.sleeper.Sleep(std::min(100, milliseconds - waited));
  }
  // Catches a key pressed during the last sleep; with 0 milliseconds this is the only look at the
  // keyboard.
  if (ctx.keys.KeyReady()) {
    ctx.keys.ReadKey();
    return true;
  }
  return false;
}

void TimedBox(Context& ctx, int column, int row, std::string_view text, std::uint8_t frameAttribute,
              std::uint8_t textAttribute, int milliseconds, bool beep) {
  const Canvas::Snapshot under = ctx.canvas.Save();
  DrawTextBox(ctx.canvas, column, row, text, frameAttribute, textAttribute);
  if (beep) ctx.canvas.Beep();
  // The result is dropped because a key and the timeout close the box alike. This call also
  // flushes, which brings the box to the screen.
  WaitOrKey(ctx, milliseconds);
  ctx.canvas.Restore(under);
  ctx.canvas.Flush();
}

void LinesBox(Context& ctx, int column, int row, const std::vector<std::string>& lines, std::uint8_t frameAttribute,
              std::uint8_t textAttribute) {
  Canvas& canvas = ctx.canvas;
  const Canvas::Snapshot under = canvas.Save();
  std::size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  const int right = column + static_cast<int>(width) + 1;
  const int bottom = row + static_cast<int>(lines.size()) + 1;
  // Blanking the whole inside first pads the lines that are shorter than the longest.
  canvas.Fill(column + 1, row + 1, right - 1, bottom - 1, ' ', textAttribute);
  DrawFrame(canvas, column, row, right, bottom, frameAttribute);
  for (std::size_t i = 0; i < lines.size(); ++i)
    canvas.Write(column + 1, row + 1 + static_cast<int>(i), lines[i], textAttribute);
  canvas.Flush();
  ctx.keys.ReadKey();
  canvas.Restore(under);
  canvas.Flush();
}

void MessageLine(Context& ctx, std::string_view text, std::uint8_t attribute) {
  Canvas& canvas = ctx.canvas;
  const Canvas::Snapshot under = canvas.Save();
  canvas.Beep();
  const int row = canvas.lastRow();
  canvas.Fill(1, row, Canvas::kColumns, row, ' ', attribute);
  canvas.WriteCentred(1, Canvas::kColumns, row, text, attribute);
  canvas.Flush();
  ctx.keys.ReadKey();
  // Nothing is flushed here, so the message stays visible until the caller's next flush.
  canvas.Restore(under);
}

}  // namespace tui
