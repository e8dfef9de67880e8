// The pop-up menu and the pick lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tui/canvas.h"
#include "tui/window.h"

namespace tui {

struct MenuStyle {
  std::uint8_t frame = Colour(kWhite, kBlue);
  std::uint8_t title = Colour(kYellow, kBlue);
  std::uint8_t item = Colour(kWhite, kBlue);
  std::uint8_t bar = Colour(kBlack, kCyan);  // the chosen item
};

struct MenuSpec {
  std::string title;               // on the top border; may be empty
  std::vector<std::string> items;  // shown as given, one per row
  int column = 1;                  // top left corner of the frame
  int row = 1;
  MenuStyle style;
};

struct MenuChoice {
  int item = 0;  // 1-based
  bool escaped = false;
};

// Shows the menu with the bar on startItem, lets the operator move the bar
// (Up and Down wrap round, Home, End, or the first letter of an item) and
// returns the item chosen with Enter, or escaped for Esc. The menu is
// removed before it returns.
MenuChoice PopupMenu(Context& ctx, const MenuSpec& menu, int startItem = 1);

struct PickSpec {
  std::string title;               // on the top border; may be empty
  std::vector<std::string> items;  // fixed width: the widest item sets it
  int column = 1;                  // left edge and top of the frame; the
  int row = 1;                     // list is moved to stay on the screen
  bool multiSelect = false;
  MenuStyle style;
};

inline constexpr std::uint8_t kTagMark = 0xFB;  // CP437 check mark

// A pop-up pick list. Returns the item chosen with Enter (1-based), or 0
// for Esc. In multi-select mode SPACE tags and untags the item under the
// bar; tags holds one flag per item, read at the start and written only
// when the list is confirmed with Enter. startItem places the bar.
int PickList(Context& ctx, const PickSpec& list, std::vector<bool>* tags = nullptr, int startItem = 1);

}  // namespace tui
