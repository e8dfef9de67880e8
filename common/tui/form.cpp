#include "tui/form.h"

#include <algorithm>
#include <limits>

#include "console/text.h"

namespace tui {

namespace {

constexpr std::string_view kInvalidValue = "Invalid Value Entered - Press Any Key";

bool IsPrintable(Key key) { return key >= 32 && key <= 126; }

bool IsNumberChar(Key key) {
  return (key >= '0' && key <= '9') || key == '-' || key == '.' || (key >= 'a' && key <= 'f') ||
         (key >= 'A' && key <= 'F');
}

// The character a picture position makes of a key, or 0 when it refuses it.
std::uint8_t Accept(const Field& field, std::size_t position, Key key) {
  if (field.picture.empty()) return 0;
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
  if (ch && !field.allowed.empty() && field.allowed.find(static_cast<char>(ch)) == std::string::npos)
    return 0;
  return ch;
}

void TypeRange(FieldType type, std::int64_t& low, std::int64_t& high) {
  switch (type) {
    case FieldType::kByte: low = 0; high = 255; return;
    case FieldType::kWord: low = 0; high = 65535; return;
    default:
      low = std::numeric_limits<std::int32_t>::min();
      high = std::numeric_limits<std::int32_t>::max();
  }
}

// One field while the cursor is in it.
struct Edit {
  const Field& field;
  std::string& text;
  std::string entry;  // the value when the cursor came in
  std::size_t position = 0;
  std::size_t offset = 0;  // first character shown
  bool firstKey = true;

  std::size_t Capacity() const { return field.Capacity(); }
  void Keep() {
    const std::size_t width = static_cast<std::size_t>(std::max(1, field.width()));
    position = std::min(position, std::min(text.size(), Capacity() - 1));
    if (position < offset) offset = position;
    if (position >= offset + width) offset = position - width + 1;
  }
};

void DrawField(Canvas& canvas, const Field& field, const std::string& text, const FormStyle& style,
               const Edit* edit) {
  const bool active = edit != nullptr;
  const std::uint8_t attribute = active ? style.active : style.field;
  const std::uint8_t filler = active ? static_cast<std::uint8_t>(' ') : style.filler;
  const std::size_t width = static_cast<std::size_t>(field.width());
  std::string shown;
  if (field.Has('R')) {
    shown = text.size() > width ? text.substr(text.size() - width) : text;
    shown.insert(0, width - shown.size(), static_cast<char>(filler));
  } else {
    const std::size_t offset = active ? std::min(edit->offset, text.size()) : 0;
    shown = text.substr(offset, width);
    shown.append(width - shown.size(), static_cast<char>(filler));
  }
  if (field.masked && !active) {
    const std::size_t used = std::min(width, text.size());
    const std::size_t first = field.Has('R') ? width - used : 0;
    for (std::size_t i = first; i < first + used; ++i) shown[i] = '*';
  }
  canvas.Write(field.column, field.row, shown, attribute);
}

void PlaceCursor(Canvas& canvas, const Edit& edit) {
  const Field& field = edit.field;
  if (field.Has('R'))
    canvas.PlaceCursor(field.column + field.width() - 1, field.row);
  else
    canvas.PlaceCursor(field.column + static_cast<int>(edit.position - edit.offset), field.row);
}

// False (after the message) when the field's value is refused.
bool Check(Context& ctx, const Field& field, std::string& text, const FormStyle& style) {
  if (field.type == FieldType::kText) return true;
  const std::string refusal = CheckNumber(field, text);
  if (!refusal.empty()) {
    MessageLine(ctx, refusal, style.message);
    return false;
  }
  const std::string trimmed = console::Trim(text);
  if (!trimmed.empty()) text = std::to_string(std::stoll(trimmed));
  return true;
}

}  // namespace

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

std::string CheckNumber(const Field& field, std::string_view text) {
  const std::string t = console::Trim(text);
  if (t.empty()) return field.Has('E') ? "" : std::string(kInvalidValue);
  std::size_t i = t[0] == '-' ? 1 : 0;
  if (i == t.size()) return std::string(kInvalidValue);
  for (std::size_t j = i; j < t.size(); ++j)
    if (t[j] < '0' || t[j] > '9') return std::string(kInvalidValue);
  std::int64_t low, high;
  TypeRange(field.type, low, high);
  if (field.min <= field.max) {
    low = field.min;
    high = field.max;
  }
  // More digits than any range here allows: out of range, not malformed.
  const bool huge = t.size() - i > 18;
  const std::int64_t n = huge ? 0 : std::stoll(t);
  if (huge || n < low || n > high)
    return "Error: Value must be in the range " + std::to_string(low) + " to " +
           std::to_string(high) + " - Press Any Key";
  return "";
}

void ShowFields(Canvas& canvas, const FormTable& table, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < table.fields.size(); ++i)
    DrawField(canvas, table.fields[i], i < values.size() ? values[i] : std::string(), table.style,
              nullptr);
}

int RunForm(Context& ctx, const FormTable& table, std::vector<std::string>& values,
            int startField, const KeyHook& hook) {
  const int count = static_cast<int>(table.fields.size());
  if (count == 0) return 0;
  if (values.size() < table.fields.size()) values.resize(table.fields.size());
  Canvas& canvas = ctx.canvas;
  ShowFields(canvas, table, values);
  int current = std::clamp(startField, 1, count);
  bool insert = false;

  for (;;) {
    const Field& field = table.fields[static_cast<std::size_t>(current - 1)];
    std::string& text = values[static_cast<std::size_t>(current - 1)];
    Edit edit{field, text, text};
    edit.position = field.Has('R') ? text.size() : 0;
    edit.Keep();
    int next = 0;  // the field to go to once this one is accepted
    bool leave = false;

    while (!leave && next == 0) {
      edit.Keep();
      DrawField(canvas, field, text, table.style, &edit);
      PlaceCursor(canvas, edit);
      canvas.Flush();
      Key key = ctx.keys.ReadKey();
      if (hook) {
        bool changed = false;
        hook(key, current, changed);
        if (changed) {
          edit.firstKey = false;
          edit.Keep();
          continue;
        }
      }
      const std::size_t capacity = edit.Capacity();
      switch (key) {
        case kNoKey:
          break;
        case kEsc:
          // A refused value gives way to the one the field had on entry:
          // Esc always leaves.
          if (!Check(ctx, field, text, table.style)) text = edit.entry;
          leave = true;
          break;
        case kUp: next = field.up; break;
        case kDown: next = field.down; break;
        case kLeft: case kShiftTab: next = field.left; break;
        case kRight: case kTab: case kEnter: next = field.right; break;
        case kHome:
          edit.position = field.Has('R') ? text.size() : 0;
          break;
        case kEnd:
          edit.position = text.size();
          break;
        case kInsert:
          insert = !insert;
          break;
        case kBackspace:
          edit.firstKey = false;
          if (field.Has('R')) {
            if (!text.empty()) text.pop_back();
          } else if (edit.position > 0) {
            text.erase(--edit.position, 1);
          }
          break;
        case kDelete:
          edit.firstKey = false;
          if (field.Has('R')) {
            if (!text.empty()) text.pop_back();
          } else if (edit.position < text.size()) {
            text.erase(edit.position, 1);
          }
          break;
        case kCtrlY:
          edit.firstKey = false;
          text.clear();
          edit.position = 0;
          break;
        case kCtrlK:
          edit.firstKey = false;
          if (!field.Has('R') && edit.position < text.size()) text.resize(edit.position);
          break;
        case kCtrlR:
          edit.firstKey = false;
          text = edit.entry;
          edit.position = field.Has('R') ? text.size() : 0;
          break;
        default: {
          const std::uint8_t ch =
              Accept(field, field.Has('R') ? text.size() : edit.position, key);
          if (!ch) {
            canvas.Beep();
            break;
          }
          if (field.Has('X') && edit.firstKey) {
            text.clear();
            edit.position = 0;
            edit.offset = 0;
          }
          edit.firstKey = false;
          bool full = false;
          if (field.Has('R')) {
            if (text.size() >= capacity) {
              canvas.Beep();
              break;
            }
            text += static_cast<char>(ch);
            full = text.size() == capacity;
          } else {
            if (edit.position < text.size() && !insert) {
              text[edit.position] = static_cast<char>(ch);
            } else if (text.size() < capacity) {
              text.insert(edit.position, 1, static_cast<char>(ch));
            } else {
              canvas.Beep();
              break;
            }
            ++edit.position;
            full = edit.position >= capacity;
          }
          if (full && field.Has('J')) next = field.right;
          break;
        }
      }
      if (field.Has('R')) edit.position = text.size();
      if (next != 0 && next > count) next = 0;
      if (next != 0 && !Check(ctx, field, text, table.style)) next = 0;
    }
    edit.offset = 0;
    DrawField(canvas, field, text, table.style, nullptr);
    if (leave) return current;
    current = next;
  }
}

}  // namespace tui
