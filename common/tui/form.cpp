/*
 * Runs a form of text and number fields on a Canvas, editing the caller's strings in place.
 * RunForm makes sure that there is a string per field and hands over to FormLoop, which draws the
 * fields and then edits one at a time until the form is closed. Each key goes to the caller's hook
 * first, then to the editing keys, and what remains is typed through the field's picture. The
 * handlers only say what should happen and note the target field in next_; EditField carries it
 * out, and lets the cursor move on only when the value passes its check. Field numbers count from
 * 1, and 0 means no field.
 */
#include "tui/form.h"

#include <algorithm>
#include <limits>

#include "console/text.h"

namespace tui {

namespace {

constexpr std::string_view kInvalidValue = "Invalid Value Entered - Press Any Key";

bool IsPrintable(Key key) { return key >= 32 && key <= 126; }

// This is wider than what CheckNumber takes: "1A" can be typed at a '#' position, but a number
// field refuses it when the cursor wants to leave.
bool IsNumberChar(Key key) {
  return (key >= '0' && key <= '9') || key == '-' || key == '.' || (key >= 'a' && key <= 'f') ||
         (key >= 'A' && key <= 'F');
}

// The character a picture position makes of a key, or 0 when it refuses it.
std::uint8_t Accept(const Field& field, std::size_t position, Key key) {
  if (field.picture.empty()) return 0;
  // The last picture character serves all further positions, so a picture of one '!' covers a
  // field of any length.
  const char picture = field.picture[std::min(position, field.picture.size() - 1)];
  std::uint8_t ch = 0;
  switch (picture) {
    case '#':
      if (IsNumberChar(key)) ch = static_cast<std::uint8_t>(key);
      break;
    case '!':
      if (IsPrintable(key)) ch = console::UpperChar(static_cast<std::uint8_t>(key));
      break;
    default:
      if (IsPrintable(key)) ch = static_cast<std::uint8_t>(key);
      break;
  }
  // The allowed set is searched after the change to capitals. With picture '!' and the set "YN", a
  // typed y becomes Y and passes; a set of small letters would refuse every letter there.
  if (ch && !field.allowed.empty() && field.allowed.find(static_cast<char>(ch)) == std::string::npos) return 0;
  return ch;
}

void TypeRange(FieldType type, std::int64_t& low, std::int64_t& high) {
  switch (type) {
    case FieldType::kByte:
      low = 0;
      high = 255;
      return;
    case FieldType::kWord:
      low = 0;
      high = 65535;
      return;
    // All other types get the signed 32-bit range, -2147483648 to 2147483647.
    default: low = std::numeric_limits<std::int32_t>::min(); high = std::numeric_limits<std::int32_t>::max();
  }
}

// One field while the cursor is in it.
struct Edit {
  const Field& field;
  // This refers to the caller's value itself, so every change takes effect at once and entry is
  // the only way back.
  std::string& text;
  std::string entry;  // the value when the cursor came in
  std::size_t position = 0;
  std::size_t offset = 0;  // first character shown
  // Stays true until a key changes the text or the hook asks for a redraw. Home, End, Insert and
  // refused characters leave it alone, so a character typed after Home can still replace the whole
  // value.
  bool firstKey = true;

  std::size_t Capacity() const { return field.Capacity(); }
  // Brings the cursor back into the text and scrolls so that it is visible; it must run before
  // drawing and placing the cursor. With width 5, offset 0 and position 7 the offset becomes 3,
  // and characters 3 to 7 show. In a full field the cursor rests on the last character. Capacity
  // must be at least 1, as the subtraction is unsigned.
  void Keep() {
    const std::size_t width = static_cast<std::size_t>(std::max(1, field.width()));
    position = std::min(position, std::min(text.size(), Capacity() - 1));
    if (position < offset) offset = position;
    if (position >= offset + width) offset = position - width + 1;
  }
};

// A null edit means that the cursor is elsewhere: the field is then drawn from its first
// character, in the passive colours and masked if it asks for that.
void DrawField(Canvas& canvas, const Field& field, const std::string& text, const FormStyle& style, const Edit* edit) {
  const bool active = edit != nullptr;
  const std::uint8_t attribute = active ? style.active : style.field;
  const std::uint8_t filler = active ? static_cast<std::uint8_t>(' ') : style.filler;
  const std::size_t width = static_cast<std::size_t>(field.width());
  std::string shown;
  if (field.options.rightAligned) {
    // A right-aligned value that is too long shows its end: "1234567" in width 5 appears as
    // "34567".
    shown = text.size() > width ? text.substr(text.size() - width) : text;
    shown.insert(0, width - shown.size(), static_cast<char>(filler));
  } else {
    // substr throws when the start lies past the end, hence the limit to the text's size.
    const std::size_t offset = active ? std::min(edit->offset, text.size()) : 0;
    shown = text.substr(offset, width);
    shown.append(width - shown.size(), static_cast<char>(filler));
  }
  if (field.masked && !active) {
    // Only the places holding text become stars, not the filler. A right-aligned "42" in width 6
    // has used 2 and first 4, so the last two places are masked.
    const std::size_t used = std::min(width, text.size());
    const std::size_t first = field.options.rightAligned ? width - used : 0;
    for (std::size_t i = first; i < first + used; ++i) shown[i] = '*';
  }
  canvas.Write(field.column, field.row, shown, attribute);
}

void PlaceCursor(Canvas& canvas, const Edit& edit) {
  const Field& field = edit.field;
  // A right-aligned field grows at its right edge, so the cursor stays in the last column whatever
  // the length.
  if (field.options.rightAligned)
    canvas.PlaceCursor(field.column + field.width() - 1, field.row);
  else
    canvas.PlaceCursor(field.column + static_cast<int>(edit.position - edit.offset), field.row);
}

// False (after the message) when the field's value is refused.
bool Check(Context& ctx, const Field& field, std::string& text, const FormStyle& style) {
  const bool number = field.type != FieldType::kText;
  std::string refusal;
  if (number)
    refusal = CheckNumber(field, text);
  else if (!field.options.emptyAccepted && console::Trim(text).empty())
    refusal = kInvalidValue;
  if (!refusal.empty()) {
    MessageLine(ctx, refusal, style.message);
    return false;
  }
  const std::string trimmed = console::Trim(text);
  // An accepted number is rewritten in its plain form: "007" becomes "7" and "-0" becomes "0".
  // stoll cannot throw here, since CheckNumber has already limited the text to digits that fit. An
  // accepted empty value stays as it is.
  if (number && !trimmed.empty()) text = std::to_string(std::stoll(trimmed));
  return true;
}

}  // namespace

// Puts the fields in a circle in table order: of three fields, 1 has 3 before it and 3 has 1 after
// it. A single field links to itself. All four links are overwritten, so special links must be set
// afterwards.
void LinkRing(FormTable& table) {
  const int n = static_cast<int>(table.fields.size());
  for (int i = 1; i <= n; ++i) {
    Field& field = table.fields[static_cast<std::size_t>(i - 1)];
    const int previous = i == 1 ? n : i - 1;
    const int next = i == n ? 1 : i + 1;
    field.up = field.left = previous;
    field.down = field.right = next;
  }
}

void RangeOf(const Field& field, std::int64_t& low, std::int64_t& high) {
  TypeRange(field.type, low, high);
  // A field's own range replaces that of its type rather than narrowing it; min greater than max
  // means that the field has none.
  if (field.min <= field.max) {
    low = field.min;
    high = field.max;
  }
}

// Returns the message to show, or an empty string when the value passes. Blanks around the number
// do not matter.
std::string CheckNumber(const Field& field, std::string_view text) {
  const std::string t = console::Trim(text);
  if (t.empty()) return field.options.emptyAccepted ? "" : std::string(kInvalidValue);
  std::size_t i = t[0] == '-' ? 1 : 0;
  // A lone minus sign has no digits and would make stoll throw later.
  if (i == t.size()) return std::string(kInvalidValue);
  for (std::size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return std::string(kInvalidValue);
  std::int64_t low, high;
  RangeOf(field, low, high);
  // More digits than any range here allows: out of range, not malformed.
  const bool huge = t.size() - i > 18;
  // Eighteen digits always fit in 64 bits, so stoll cannot overflow. For longer input the 0 is a
  // mere filler, as huge is tested first below.
  const std::int64_t n = huge ? 0 : std::stoll(t);
  if (huge || n < low || n > high)
    return "Error: Value must be in the range " + std::to_string(low) + " to " + std::to_string(high) +
           " - Press Any Key";
  return "";
}

void ShowFields(Canvas& canvas, const FormTable& table, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < table.fields.size(); ++i)
    DrawField(canvas, table.fields[i], i < values.size() ? values[i] : std::string(), table.style, nullptr);
}

namespace {

// What the form made of a key.
enum class HandlerResult {
  kHandled,    // the key acted inside the field, or did nothing
  kRedraw,     // a hook changed the values: show the field again
  kNextField,  // leave the field for FormLoop::next_ once its value passes
  kClose,      // end the form
};

// The range line of a number field on the bottom row while the field is
// edited; the row as it was comes back with the object.
class RangeHint {
 public:
  RangeHint(Canvas& canvas, const FormTable& table, const Field& field) : canvas_(canvas), row_(canvas.lastRow()) {
    // Leaving here keeps under_ empty, so the destructor then puts nothing back.
    if (!table.showRange || field.type == FieldType::kText) return;
    // The row must be copied before Fill overwrites it.
    for (int c = 1; c <= Canvas::kColumns; ++c) under_.push_back(canvas.At(c, row_));
    std::int64_t low, high;
    RangeOf(field, low, high);
    std::string line = "Range: " + std::to_string(low) + " to " + std::to_string(high);
    if (!table.rangeNote.empty()) line += "   " + table.rangeNote;
    canvas.Fill(1, row_, Canvas::kColumns, row_, ' ', table.style.hint);
    canvas.WriteCentred(1, Canvas::kColumns, row_, line, table.style.hint);
  }
  ~RangeHint() {
    for (std::size_t i = 0; i < under_.size(); ++i)
      canvas_.Put(static_cast<int>(i) + 1, row_, under_[i].ch, under_[i].attribute);
  }
  // A copy would put the row back a second time, possibly over newer contents.
  RangeHint(const RangeHint&) = delete;
  RangeHint& operator=(const RangeHint&) = delete;

 private:
  Canvas& canvas_;
  int row_;
  std::vector<Cell> under_;
};

// The form while it runs: the field the cursor is in and how keys act on it.
class FormLoop {
 public:
  FormLoop(Context& ctx, const FormTable& table, std::vector<std::string>& values, const KeyHook& hook)
      : ctx_(ctx), table_(table), values_(values), hook_(hook) {}

  int Run(int startField) {
    ShowFields(ctx_.canvas, table_, values_);
    // clamp needs at least one field, which RunForm makes sure of. A start of 0 becomes 1, and one
    // past the end becomes the last field.
    int current = std::clamp(startField, 1, Count());
    for (;;) {
      const bool close = EditField(current);
      if (close) return current;
      current = next_;
    }
  }

 private:
  int Count() const { return static_cast<int>(table_.fields.size()); }

  // Edits field number `number` until the cursor leaves it; true when the
  // form ends there, otherwise next_ is the field to go to.
  bool EditField(int number) {
    const Field& field = table_.fields[static_cast<std::size_t>(number - 1)];
    // The reference points into the caller's vector for the whole edit. A hook may change the
    // strings, but resizing the vector would leave this reference dangling.
    std::string& text = values_[static_cast<std::size_t>(number - 1)];
    Edit edit{field, text, text};
    edit.position = field.options.rightAligned ? text.size() : 0;
    edit.Keep();
    // Lives until this function returns, so the bottom row is restored before the next field saves
    // it for its own hint.
    const RangeHint hint(ctx_.canvas, table_, field);
    bool close = false;
    for (bool leave = false; !leave;) {
      edit.Keep();
      DrawField(ctx_.canvas, field, text, table_.style, &edit);
      PlaceCursor(ctx_.canvas, edit);
      ctx_.canvas.Flush();
      const Key key = ctx_.keys.ReadKey();
      // Cleared for every key, so a target from an earlier, refused move cannot be used again.
      next_ = 0;
      const HandlerResult result = Dispatch(edit, key, number);
      if (result == HandlerResult::kRedraw) {
        // The next character then adds to the value the hook has set instead of erasing it.
        edit.firstKey = false;
        edit.Keep();
        continue;
      }
      if (field.options.rightAligned) edit.position = text.size();
      if (result == HandlerResult::kClose) close = leave = true;
      if (result == HandlerResult::kNextField) {
        // The value as it is checked: a key that filled the field is shown
        // before a refusal, not only after it.
        edit.Keep();
        DrawField(ctx_.canvas, field, text, table_.style, &edit);
        PlaceCursor(ctx_.canvas, edit);
        // The order of the tests matters: a link of 0 or past the last field keeps the cursor here
        // without any check or message. A refused value also stays, with the cursor still in the
        // field.
        leave = next_ != 0 && next_ <= Count() && Check(ctx_, field, text, table_.style);
      }
    }
    edit.offset = 0;
    DrawField(ctx_.canvas, field, text, table_.style, nullptr);
    return close;
  }

  // The hook sees the key first; what it leaves goes to the form.
  HandlerResult Dispatch(Edit& edit, Key key, int number) {
    // Without a hook every key counts as ignored and goes on to HandleKey.
    switch (hook_ ? hook_(key, number) : HookResult::kIgnored) {
      case HookResult::kHandled: return HandlerResult::kHandled;
      case HookResult::kRedraw: return HandlerResult::kRedraw;
      case HookResult::kIgnored: break;
    }
    return HandleKey(edit, key);
  }

  HandlerResult GoTo(int field) {
    next_ = field;
    return HandlerResult::kNextField;
  }

  HandlerResult HandleKey(Edit& edit, Key key) {
    const Field& field = edit.field;
    std::string& text = edit.text;
    switch (key) {
      case kNoKey: return HandlerResult::kHandled;
      case kEsc:
        // A refused value gives way to the one the field had on entry:
        // Esc always leaves.
        if (!Check(ctx_, field, text, table_.style)) text = edit.entry;
        return HandlerResult::kClose;
      case kUp: return GoTo(field.up);
      case kDown: return GoTo(field.down);
      // Left and Right change fields like the other links; inside a field the cursor moves by
      // Home, End, typing and Backspace.
      case kLeft:
      case kShiftTab: return GoTo(field.left);
      case kRight:
      case kTab:
      case kEnter: return GoTo(field.right);
      case kHome: edit.position = field.options.rightAligned ? text.size() : 0; return HandlerResult::kHandled;
      case kEnd: edit.position = text.size(); return HandlerResult::kHandled;
      case kInsert: insert_ = !insert_; return HandlerResult::kHandled;
      case kBackspace:
        edit.firstKey = false;
        // With no cursor inside a right-aligned text, Backspace and Delete both take off the last
        // character.
        if (field.options.rightAligned) {
          if (!text.empty()) text.pop_back();
        } else if (edit.position > 0) {
          text.erase(--edit.position, 1);
        }
        return HandlerResult::kHandled;
      case kDelete:
        edit.firstKey = false;
        if (field.options.rightAligned) {
          if (!text.empty()) text.pop_back();
        } else if (edit.position < text.size()) {
          text.erase(edit.position, 1);
        }
        return HandlerResult::kHandled;
      case kCtrlY:
        edit.firstKey = false;
        text.clear();
        edit.position = 0;
        return HandlerResult::kHandled;
      case kCtrlK:
        edit.firstKey = false;
        // Cuts from the cursor to the end: "abcde" with the cursor at position 2 leaves "ab".
        if (!field.options.rightAligned && edit.position < text.size()) text.resize(edit.position);
        return HandlerResult::kHandled;
      case kCtrlR:
        edit.firstKey = false;
        text = edit.entry;
        edit.position = field.options.rightAligned ? text.size() : 0;
        return HandlerResult::kHandled;
      default: return Type(edit, key);
    }
  }

  // A character key: into the field as its picture makes it, or a beep.
  HandlerResult Type(Edit& edit, Key key) {
    const Field& field = edit.field;
    std::string& text = edit.text;
    const std::size_t capacity = edit.Capacity();
    // A right-aligned field takes its next character at the end, so the text's length picks the
    // picture position there.
    const std::uint8_t ch = Accept(field, field.options.rightAligned ? text.size() : edit.position, key);
    if (!ch) {
      ctx_.canvas.Beep();
      return HandlerResult::kHandled;
    }
    // This comes after the refusal above, so a key the picture rejects does not wipe the old
    // value.
    if (field.options.eraseOnFirstKey && edit.firstKey) {
      text.clear();
      edit.position = 0;
      edit.offset = 0;
    }
    edit.firstKey = false;
    bool full = false;
    if (field.options.rightAligned) {
      if (text.size() >= capacity) {
        ctx_.canvas.Beep();
        return HandlerResult::kHandled;
      }
      text += static_cast<char>(ch);
      full = text.size() == capacity;
    } else {
      // With "abc" and the cursor at position 1, X gives "aXc" when overwriting and "aXbc" in
      // insert mode. At the end of the text both modes add a character, as long as there is room.
      if (edit.position < text.size() && !insert_) {
        text[edit.position] = static_cast<char>(ch);
      } else if (text.size() < capacity) {
        text.insert(edit.position, 1, static_cast<char>(ch));
      } else {
        ctx_.canvas.Beep();
        return HandlerResult::kHandled;
      }
      ++edit.position;
      // Here the cursor decides, not the length: overwriting the last place also counts as full,
      // while inserting in the middle does not.
      full = edit.position >= capacity;
    }
    // The jump is an ordinary move to the right-hand link, so the completed value is checked
    // first.
    if (full && field.options.jumpWhenFull) return GoTo(field.right);
    return HandlerResult::kHandled;
  }

  Context& ctx_;
  const FormTable& table_;
  std::vector<std::string>& values_;
  const KeyHook& hook_;
  bool insert_ = false;  // insert mode, kept from field to field
  int next_ = 0;         // the field a kNextField result goes to
};

}  // namespace

// Returns the number of the field the cursor was in when the form closed, or 0 for a form without
// fields.
int RunForm(Context& ctx, const FormTable& table, std::vector<std::string>& values, int startField,
            const KeyHook& hook) {
  if (table.fields.empty()) return 0;
  // Missing values are added as empty strings, since the loop indexes values by field number;
  // surplus ones are kept.
  if (values.size() < table.fields.size()) values.resize(table.fields.size());
  return FormLoop(ctx, table, values, hook).Run(startField);
}

}  // namespace tui
