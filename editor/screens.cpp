/*
 * Describes the settings screens as data and turns that data into what the editor draws and edits.
 * Small helpers each make one field, BuildScreens places the fields by hand in screen coordinates,
 * and Screens keeps the finished table. LabelLine and MakeForm then read the same column and
 * picture of a field, which is what keeps the drawn dots and the input positions together. A field
 * is therefore moved or widened in the table alone, with the screen's line length kept in step.
 */
#include "editor/screens.h"

#include <stdexcept>

#include "config/settings.h"
#include "console/text.h"

namespace kaldcfg {

namespace {

using tui::FieldType;

// The odds fields: digits enter at the right. Like every number field and
// every Y/N field here they refuse an empty entry.
constexpr tui::FieldOptions kRightAligned{.rightAligned = true};

// n must not be negative: the cast would turn it into a huge length and the string constructor
// would throw.
std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Sets only what every field needs. The rest keeps the FieldSpec defaults: text type, no F2 list,
// not masked, and a capacity equal to the picture's length. The key is kept as a view and not
// copied, so it must outlive the table; the string literals used in BuildScreens do.
FieldSpec Base(std::string label, std::string_view key, int column, int row, std::string picture) {
  FieldSpec f;
  f.label = std::move(label);
  f.key = key;
  f.column = column;
  f.row = row;
  f.picture = std::move(picture);
  return f;
}

FieldSpec YesNo(std::string label, std::string_view key, int column, int row) {
  // An erased Y/N is refused (the default): saved empty, it would be read
  // as N whatever was meant.
  FieldSpec f = Base(label, key, column, row, "!");
  f.allowed = "YN";  // the picture turns y and n to upper case first
  f.pick = PickKind::kYesNo;
  return f;
}

// A number field takes its range from the settings key table, the one the
// programs read the value with: the editor accepts what they accept.
FieldSpec Number(std::string label, std::string_view key, int column, int row, int width, FieldType type,
                 PickKind pick = PickKind::kNone, tui::FieldOptions options = {}) {
  // The width is chosen by hand and does not follow the key table. Three positions hold at most
  // 999, so a key whose maximum grows to four digits needs a wider field here, or that maximum
  // cannot be typed.
  FieldSpec f = Base(label, key, column, row, Repeat('#', width));
  const config::KeyInfo* setting = config::FindKey(key);
  // A misspelled key stops the building of the table at once, instead of giving a field without a
  // proper range. Only number fields are checked this way; keys passed to YesNo or straight to
  // Base are not looked up.
  if (!setting) throw std::logic_error("no setting " + std::string(key));
  f.type = type;
  f.min = setting->min;
  f.max = setting->max;
  f.options = options;
  f.pick = pick;
  return f;
}

// Seven positions from column 50 end at column 56, where the one-position fields of the same
// screen stand. Starting columns are chosen so that the right ends line up: three positions start
// at 54, two at 55.
FieldSpec Long(std::string label, std::string_view key, int column, int row) {
  return Number(label, key, column, row, 7, FieldType::kLong);
}

// The home sector, territorial and neutral zone screens differ only in
// names and one column (the fighters' lower bound is each key's).
ScreenSpec DefenceScreen(std::string_view item, std::string_view title, std::string_view section, std::string_view area,
                         int right, int lineLength, int shift, const std::vector<std::string_view>& keys) {
  // Puts the area in the middle of the label: "Initial", "Home Sector" and "Fighters" give
  // "Initial Home Sector Fighters:", 29 characters. With "Neutral Zone" it is 30, so that screen
  // passes a shift of 1, and a right edge and line length one larger, to keep a blank before the
  // bracket.
  auto label = [&](std::string_view kind, std::string_view what) {
    return std::string(kind) + " " + std::string(area) + " " + std::string(what) + ":";
  };
  // Filled by position in the member order of ScreenSpec: left 17, top 8, right, bottom 18, label
  // column 20, line length. These are all ints, so reordering the struct would still compile and
  // misplace the window. The keys must be six, fighters, armids and limpets first for the initial
  // values and then for the restock values; they are read by index without a check.
  ScreenSpec s{item, title, section, 17, 8, right, 18, 20, lineLength, {}};
  s.fields = {
      Long(label("Initial", "Fighters"), keys[0], 51 + shift, 10),
      Number(label("Initial", "Armids"), keys[1], 55 + shift, 11, 3, FieldType::kByte),
      Number(label("Initial", "Limpets"), keys[2], 55 + shift, 12, 3, FieldType::kByte),
      Long(label("Restock", "Fighters"), keys[3], 51 + shift, 14),
      Number(label("Restock", "Armids"), keys[4], 55 + shift, 15, 3, FieldType::kByte),
      Number(label("Restock", "Limpets"), keys[5], 55 + shift, 16, 3, FieldType::kByte),
  };
  return s;
}

std::vector<ScreenSpec> BuildScreens() {
  std::vector<ScreenSpec> screens;

  {
    ScreenSpec s{"Global Settings", "[GLOBAL SETTINGS]", "GLOBAL", 1, 8, 78, 14, 3, 73, {}};
    // The path keeps its case (Linux paths are case-sensitive); it holds
    // 255 characters and scrolls in its 54 positions.
    FieldSpec path = Base("Path to TW:", "PathToTW", 21, 10, Repeat('X', 54));
    path.options = {.emptyAccepted = true, .eraseOnFirstKey = true};
    path.capacity = 255;
    FieldSpec password = Base("Empire Password:", "EmpirePassword", 21, 11, Repeat('X', 8));
    password.options = {.emptyAccepted = true, .eraseOnFirstKey = true};
    password.masked = true;
    s.fields = {path, password};
    screens.push_back(s);
  }
  {
    ScreenSpec s{"Planetary Settings", "[PLANETARY SETTINGS]", "PLANETS", 20, 3, 60, 22, 23, 35, {}};
    // Row 13 stays empty to set the initial values apart from the restock values.
    s.fields = {
        Long("Initial Fuel Ore:", "InitialPlanetFuelOre", 50, 5),
        Long("Initial Organics:", "InitialPlanetOrganics", 50, 6),
        Long("Initial Equipment:", "InitialPlanetEquipment", 50, 7),
        Long("Initial Fighters:", "InitialPlanetFighters", 50, 8),
        Long("Initial Colonists:", "InitialPlanetColonists", 50, 9),
        Number("Initial Citadel Level:", "InitialPlanetCitadel", 56, 10, 1, FieldType::kByte),
        Long("Initial Citadel Credits:", "InitialCitadelCredits", 50, 11),
        Long("Initial Shields:", "InitialPlanetShieldLevel", 50, 12),
        Long("Restock Fuel Ore:", "RestockPlanetFuelOre", 50, 14),
        Long("Restock Organics:", "RestockPlanetOrganics", 50, 15),
        Long("Restock Equipment:", "RestockPlanetEquipment", 50, 16),
        Long("Restock Fighters:", "RestockPlanetFighters", 50, 17),
        Long("Restock Colonists:", "RestockPlanetColonists", 50, 18),
        Long("Restock Shields:", "RestockPlanetShields", 50, 19),
    };
    screens.push_back(s);
  }
  screens.push_back(
      DefenceScreen("Home Sector Settings", "[HOME SECTOR DEFENSE SETTINGS]", "HOME SECTOR", "Home Sector", 61, 39, 0,
                    {"InitialHomeSectorFighters", "InitialHomeSectorArmids", "InitialHomeSectorLimpets",
                     "RestockHomeSectorFighters", "RestockHomeSectorArmids", "RestockHomeSectorLimpets"}));
  screens.push_back(
      DefenceScreen("Territorial Settings", "[TERRITORIAL DEFENSE SETTINGS]", "TERRITORIAL", "Territorial", 61, 39, 0,
                    {"InitialTerritorialFighters", "InitialTerritorialArmids", "InitialTerritorialLimpets",
                     "RestockTerritorialFighters", "RestockTerritorialArmids", "RestockTerritorialLimpets"}));
  screens.push_back(DefenceScreen(
      "Neutral Zone Settings", "[NEUTRAL ZONE DEFENSE SETTINGS]", "NEUTRAL ZONE", "Neutral Zone", 62, 40, 1,
      {"InitialNeutralZoneFighters", "InitialNeutralZoneArmids", "InitialNeutralZoneLimpets",
       "RestockNeutralZoneFighters", "RestockNeutralZoneArmids", "RestockNeutralZoneLimpets"}));
  {
    ScreenSpec s{"Attack Settings", "[ATTACK SETTINGS]", "ATTACK", 20, 8, 60, 19, 23, 35, {}};
    s.fields = {
        YesNo("Allow Claiming Planets:", "AllowClaimPlanets", 56, 10),
        YesNo("Allow Planet Destruction:", "AllowDestroyPlanets", 56, 11),
        YesNo("Allow Photon Missles:", "AllowPhotons", 56, 12),
        YesNo("Allow Mine Disruptors:", "AllowMineDisruptors", 56, 13),
        YesNo("Allow Port Destruction:", "AllowPortDestruction", 56, 14),
        Number("Port Destruction Odds:", "DestroyPortOdds", 54, 15, 3, FieldType::kByte, PickKind::kNone,
               kRightAligned),
        Number("Finding Cloaked Odds:", "FindCloakedPlayerOdds", 54, 16, 3, FieldType::kByte, PickKind::kNone,
               kRightAligned),
        YesNo("Killed Out for Death Delay:", "UseDeathDelay", 56, 17),
    };
    screens.push_back(s);
  }
  {
    ScreenSpec s{"Advancement Settings", "[ADVANCEMENT SETTINGS]", "ADVANCEMENT", 20, 7, 60, 20, 23, 35, {}};
    FieldSpec mode = Base("Dropped Fighter Mode:", "DroppedFighterMode", 56, 16, "!");
    mode.options.emptyAccepted = true;  // saved as the built-in mode, offensive
    mode.allowed = "DOT";
    mode.pick = PickKind::kFighterModes;
    // The mode field is prepared above because no helper fits it: it takes one of three letters
    // and may be left empty. It stands in the list where its row, 16, belongs.
    s.fields = {
        YesNo("Allow Planet Creation:", "AllowNewPlanets", 56, 9),
        Number("Planet Creation Odds:", "PlanetCreationOdds", 54, 10, 3, FieldType::kByte),
        YesNo("Allow Territory Expansion:", "AllowTerritoryExpansion", 56, 11),
        YesNo("Allow Citadel Upgrading:", "AllowCitadelUpgrades", 56, 12),
        YesNo("Allow Fighter/Mine Drop:", "AllowFighterMineDrop", 56, 13),
        Number("Fighter Drop Odds:", "FighterDropOdds", 54, 14, 3, FieldType::kByte),
        Long("Max Fighters to Drop:", "MaxFightersToDrop", 50, 15),
        mode,
        Number("Mine Drop Odds:", "MineDropOdds", 54, 17, 3, FieldType::kByte),
        Number("Max Mines to Drop:", "MaxMinesToDrop", 54, 18, 3, FieldType::kByte),
    };
    screens.push_back(s);
  }
  {
    ScreenSpec s{"Ship Class Settings", "[SHIP SETTINGS]", "SHIPS", 20, 9, 60, 14, 23, 35, {}};
    s.fields = {
        Number("Initial Ship Class:", "InitialShipClass", 55, 11, 2, FieldType::kByte, PickKind::kShipClasses),
        Number("Upgraded Ship Class:", "BestShipClass", 55, 12, 2, FieldType::kByte, PickKind::kShipClasses),
    };
    screens.push_back(s);
  }
  {
    ScreenSpec s{"Log File Settings", "[LOG FILE SETTINGS]", "LOGGING", 20, 9, 60, 14, 23, 35, {}};
    s.fields = {
        YesNo("Create A Log File:", "EnableLogging", 56, 11),
        YesNo("Use ANSI Color:", "ANSIInLog", 56, 12),
    };
    screens.push_back(s);
  }
  {
    ScreenSpec s{"Miscellaneous Settings", "[MISCELLANEOUS SETTINGS]", "MISCELLANEOUS", 18, 9, 61, 21, 21, 38, {}};
    // Day sets take weekday digits or R; anything else would silently
    // never match a day.
    FieldSpec run = Base("Days to Run:", "DaysToRun", 51, 15, "!!!!!!!");
    run.allowed = "1234567R";
    run.options.emptyAccepted = true;  // no day tagged
    run.pick = PickKind::kDayTags;
    // Copied only after the letters, the empty entry and the F2 list are set, so both day fields
    // share them. A setting added to run below this line would not reach restock.
    FieldSpec restock = run;
    restock.label = "Days to Restock:";
    restock.key = "DaysToRestock";
    restock.row = 16;
    s.fields = {
        YesNo("Kill Messages From Others:", "KillMessages", 57, 11),
        Number("Max Players to Maintain:", "AllowAllToPlay", 57, 12, 1, FieldType::kByte, PickKind::kNumbers),
        YesNo("Allow Players into FedSpace:", "AllowFedSpace", 57, 13),
        YesNo("Enable Sound Effects:", "EnableSound", 57, 14),
        run,
        restock,
        Number("Turns Per Day:", "TurnsPerDay", 53, 17, 5, FieldType::kWord),
        YesNo("Enable TimeSlice Releasing:", "EnableTimeSlices", 57, 18),
        YesNo("Enable Path Calculations:", "EnablePathCalculations", 57, 19),
    };
    screens.push_back(s);
  }
  return screens;
}

}  // namespace

// Built on the first call and kept until the program ends, so references to its screens and fields
// stay valid. If building throws, nothing is kept and the next call tries again.
const std::vector<ScreenSpec>& Screens() {
  static const std::vector<ScreenSpec> screens = BuildScreens();
  return screens;
}

std::string LabelLine(const ScreenSpec& screen, const FieldSpec& field) {
  // The line is meant to be drawn from the label column, with "[" just left of the first input
  // position. For "Initial Fuel Ore:" at column 50 with labels at 23 the offset is 50 - 1 - 23 =
  // 26; the bracket, seven dots and closing bracket then bring the line to 35, the length set for
  // that screen.
  const int bracket = field.column - 1 - screen.labelColumn;  // offset of "["
  std::string line = console::PadText(field.label, bracket, true);
  line += "[" + Repeat('.', static_cast<int>(field.picture.size())) + "]";
  // Pads but never cuts. The password line ends after 17 + 1 + 8 + 1 = 27 characters and gets 46
  // blanks to reach 73. The test also keeps the unsigned subtraction from wrapping round on a
  // longer line.
  if (static_cast<int>(line.size()) < screen.lineLength)
    line.append(static_cast<std::size_t>(screen.lineLength) - line.size(), ' ');
  return line;
}

// The form's fields keep the order of screen.fields, so an index in one is an index in the other.
// That is the way back to a field's key, label and F2 list, which are not copied into the form.
tui::FormTable MakeForm(const ScreenSpec& screen) {
  tui::FormTable table;
  for (const FieldSpec& spec : screen.fields) {
    tui::Field f;
    f.column = spec.column;
    f.row = spec.row;
    f.picture = spec.picture;
    f.type = spec.type;
    f.min = spec.min;
    f.max = spec.max;
    f.options = spec.options;
    f.allowed = std::string(spec.allowed);
    f.capacity = spec.capacity;
    f.masked = spec.masked;
    table.fields.push_back(f);
  }
  // Done after the loop because a ring joins the last field to the first, so all the fields must
  // be there already.
  tui::LinkRing(table);
  return table;
}

}  // namespace kaldcfg
