// Framed windows, information boxes and timed message boxes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/canvas.h"
#include "tui/keys.h"

namespace tui {

// What every toolkit operation works with. animate turns the windows'
// growing animation on (off in tests, where it would only repeat frames).
struct Context {
  Canvas& canvas;
  KeyInput& keys;
  Sleeper& sleeper;
  bool animate = true;
};

// The single-line frame characters of code page 437.
inline constexpr std::uint8_t kFrameTopLeft = 0xDA;
inline constexpr std::uint8_t kFrameTopRight = 0xBF;
inline constexpr std::uint8_t kFrameBottomLeft = 0xC0;
inline constexpr std::uint8_t kFrameBottomRight = 0xD9;
inline constexpr std::uint8_t kFrameHorizontal = 0xC4;
inline constexpr std::uint8_t kFrameVertical = 0xB3;
inline constexpr std::uint8_t kShade = 0xB2;  // the dark shaded block

// A single-line frame along the edges of the rectangle.
void DrawFrame(Canvas& canvas, int left, int top, int right, int bottom, std::uint8_t attribute);

// A framed window with a blank body. With ctx.animate it grows from its
// centre to its full size in a few steps (well under a fifth of a second).
void DrawWindow(Context& ctx, int left, int top, int right, int bottom, std::uint8_t frameAttribute,
                std::uint8_t bodyAttribute);

// A box three rows high around one line of text: the frame runs from the
// corner (column, row) to the text's length plus one column further, the
// text starts one column right of and one row below the corner. The
// caller removes it by restoring what it saved before.
void DrawTextBox(Canvas& canvas, int column, int row, std::string_view text, std::uint8_t frameAttribute,
                 std::uint8_t textAttribute);

// A text box shown for at most milliseconds, waiting in steps of 100 ms;
// a key pressed meanwhile ends the wait at once and is consumed. With beep,
// the box sounds the error beep when it appears. The box is removed again.
void TimedBox(Context& ctx, int column, int row, std::string_view text, std::uint8_t frameAttribute,
              std::uint8_t textAttribute, int milliseconds, bool beep);

// A framed box around several lines (each padded to the longest), its
// corner at (column, row), shown until a key is pressed (the key is
// consumed), then removed.
void LinesBox(Context& ctx, int column, int row, const std::vector<std::string>& lines, std::uint8_t frameAttribute,
              std::uint8_t textAttribute);

// Waits up to milliseconds in steps of 100 ms; true when a key ended the
// wait (the key is consumed).
bool WaitOrKey(Context& ctx, int milliseconds);

// A one-line message on the last row shown after a beep, until a key is
// pressed (the key is consumed); the row is restored.
void MessageLine(Context& ctx, std::string_view text, std::uint8_t attribute);

}  // namespace tui
