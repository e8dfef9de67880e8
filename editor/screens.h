// The editor's ten settings screens as tables: window, title, label column
// and line length of each screen, and for every field its label, setting,
// position, picture, type, range, options, accepted characters and F2 list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/form.h"

namespace kaldcfg {

enum class PickKind { kNone, kYesNo, kFighterModes, kShipClasses, kNumbers, kDayTags };

struct FieldSpec {
  std::string label;
  std::string_view key;  // the setting's key in KALDORNS.INI
  int column = 0;        // first input position
  int row = 0;
  std::string picture;
  tui::FieldType type = tui::FieldType::kText;
  std::int64_t min = 1, max = 0;
  tui::FieldOptions options;
  std::string_view allowed;
  PickKind pick = PickKind::kNone;
  std::size_t capacity = 0;  // 0: the picture's length
  bool masked = false;
};

struct ScreenSpec {
  std::string_view menuItem;
  std::string_view title;
  std::string_view section;
  int left, top, right, bottom;  // the window
  int labelColumn;
  int lineLength;  // every label line of the screen is this long
  std::vector<FieldSpec> fields;
};

const std::vector<ScreenSpec>& Screens();

// The label line of a field: the label, blanks, "[", a dot per position of
// the field and "]", placed so the field lies on the dots, padded with
// blanks to the screen's line length.
std::string LabelLine(const ScreenSpec& screen, const FieldSpec& field);

// The form table of a screen, its fields linked in a ring.
tui::FormTable MakeForm(const ScreenSpec& screen);

}  // namespace kaldcfg
