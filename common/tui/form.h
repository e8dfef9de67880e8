// Input forms built from tables of fields. A form edits one text per field;
// numbers are held as their decimal text, so the caller decides how values
// are stored.
//
// Pictures, one character per position (the picture's length is the
// field's width):
//   '!'  any printable character, letters turned to upper case
//   '#'  digits, plus '-', '.' and hexadecimal letters, which the number
//        check then refuses
//   'X'  any printable character, kept as typed
// Each field's options are named in FieldOptions.
//
// Keys: Up, Down, Left and Right follow the field's links (Shift-Tab moves
// like Left, Tab and Enter like Right); Esc ends the form. Inside a field:
// Home, End, Backspace, Delete, Insert (insert or overwrite, overwrite at
// first), Ctrl-Y erases the field, Ctrl-K erases to its end, Ctrl-R brings
// back the value the field had when the cursor entered it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/canvas.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace tui {

enum class FieldType { kText, kByte, kWord, kLong };

// How a field takes its keys. By default an erased field is refused like a
// malformed number: no stored format gives an empty number a meaning (it
// would be read back as 0, whatever the field's range). A text that may be
// empty (a path, a password) says so.
struct FieldOptions {
  bool jumpWhenFull = true;      // a full field moves the cursor to the next field
  bool emptyAccepted = false;    // an empty value (blanks only) is kept; a number without the range check
  bool rightAligned = false;     // characters enter at the right end
  bool eraseOnFirstKey = false;  // the first character typed replaces the old contents
};

struct Field {
  int column = 1;  // first input position
  int row = 1;
  // Field numbers (1-based) reached by the four arrow keys; 0 stays.
  int up = 0, down = 0, left = 0, right = 0;
  std::string picture = "!";
  FieldType type = FieldType::kText;
  // Accepted range of a number field; when min > max the type's own range
  // (0..255, 0..65535, the 32-bit range) applies.
  std::int64_t min = 1, max = 0;
  FieldOptions options;
  std::string allowed;       // characters accepted after the picture; empty: all
  std::size_t capacity = 0;  // most characters held; 0: the field's width
  bool masked = false;       // shown as '*' while the cursor is elsewhere

  int width() const { return static_cast<int>(picture.size()); }
  std::size_t Capacity() const { return capacity ? capacity : picture.size(); }
};

struct FormStyle {
  std::uint8_t field = Colour(kWhite, kBlue);     // a field the cursor is not in
  std::uint8_t active = Colour(kYellow, kBlack);  // the field being edited
  std::uint8_t message = Colour(kWhite, kRed);    // refusals on the bottom row
  std::uint8_t hint = Colour(kBlack, kCyan);      // the range line on the bottom row
  std::uint8_t filler = ' ';                      // unused positions, inactive
};

struct FormTable {
  std::vector<Field> fields;
  FormStyle style;
  // While a number field is edited, the bottom row (outside any window)
  // shows "Range: MIN to MAX", then rangeNote, centred; the row is given
  // back as it was when the cursor leaves the field.
  bool showRange = false;
  std::string rangeNote;
};

// Links every field of the table into a ring in field order: Up and Left go
// to the previous field (from the first to the last), Down and Right to the
// next (from the last to the first).
void LinkRing(FormTable& table);

// What a key hook made of a key.
enum class HookResult {
  kIgnored,  // not the hook's key: the form handles it
  kHandled,  // the hook consumed the key
  kRedraw,   // the hook consumed the key and changed values: the field is shown again
};

// Called for every key before the form handles it, with the number of the
// field the cursor is in. The hook may change values (the same vector the
// form edits), and then returns kRedraw.
using KeyHook = std::function<HookResult(Key key, int field)>;

// Shows every field's value.
void ShowFields(Canvas& canvas, const FormTable& table, const std::vector<std::string>& values);

// Runs the form from startField until Esc; values has one text per field.
// A value is checked when the cursor leaves its field: an empty one (unless
// accepted) and a malformed number are refused with "Invalid Value Entered
// - Press Any Key", a number out of range with "Error: Value must be in the
// range MIN to MAX - Press Any Key", after a beep; the cursor stays in the
// field. A valid number is kept in plain decimal. Esc on a refused value
// shows the message, brings back the value the field had when the cursor
// entered it, and leaves.
// Returns the field the cursor was in.
int RunForm(Context& ctx, const FormTable& table, std::vector<std::string>& values, int startField = 1,
            const KeyHook& hook = {});

// The refusal of a number text for a field, or "" when it is accepted.
std::string CheckNumber(const Field& field, std::string_view text);
// The range a number field accepts: its own, else its type's.
void RangeOf(const Field& field, std::int64_t& low, std::int64_t& high);

}  // namespace tui
