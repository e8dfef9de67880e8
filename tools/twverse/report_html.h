// The report page of the empire: one self-contained HTML file (no scripts,
// no external fonts, styles or pictures; a content policy that allows none)
// with the empire's state, the last night's events, charts of the history
// drawn as inline SVG, and the map. Every text from the game files is
// escaped. Numbers and dates follow the page's locale; the layout reads on
// a phone's width. Pure: the data in, the page out.
#pragma once

#include <string>
#include <vector>

#include "empire/night_history.h"

namespace twverse {

// How the page writes numbers and dates, from the locale's name
// ("de_DE.UTF-8", "en_US", "C").
struct PageLocale {
  std::string language = "en";  // the page's lang
  std::string thousands = ",";  // between groups of three digits
  enum class DateOrder { kIso, kMonthDayYear, kDayMonthYear } dateOrder = DateOrder::kIso;
  char dateSeparator = '-';
  bool ownConventions = false;  // the name is C/POSIX or of a language listed here

  // LC_ALL, else LC_NUMERIC... the first set of the variables, as the C
  // library picks them; "C"/"POSIX"/unset give English with ISO dates.
  static PageLocale FromName(const std::string& name);
  std::string Number(long long n) const;
  std::string Date(const std::string& iso) const;  // from YYYY-MM-DD
};

struct ReportTable {
  std::string id;  // the element's id
  std::string caption;
  std::vector<std::string> head;
  std::vector<bool> numeric;                   // per column: right-aligned
  std::vector<std::vector<std::string>> rows;  // UTF-8, not escaped
  std::string empty;                           // shown when there are no rows
};

struct ReportData {
  std::string gameDir;
  int gameDay = 0;
  std::string gameDate;  // the game's date text of the day
  bool installed = true;
  std::vector<std::pair<std::string, std::string>> facts;  // label, value (UTF-8)
  std::vector<ReportTable> tables;
  std::string journalDate;           // the night shown, as the game writes it
  std::vector<std::string> journal;  // the night's entries, UTF-8, colours removed
  std::vector<empire::NightFigures> history;
  std::string mapSvg;  // the inline SVG, or empty
};

std::string ReportHtml(const ReportData& data, const PageLocale& locale);

}  // namespace twverse
