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

// A table: on a wide screen its columns, on a phone's width one block of
// labelled lines per row; the first column heads its row.
struct ReportTable {
  std::string id;  // the element's id
  std::string caption;
  std::vector<std::string> head;
  std::vector<bool> numeric;                   // per column: right-aligned
  std::vector<std::vector<std::string>> rows;  // UTF-8, not escaped
  std::string empty;                           // shown when there are no rows
  std::vector<bool> whole;                     // per column: never broken (dates)
  bool noughtsLeftOut = false;                 // counts of 0 not shown in a row's block
};

struct ReportData {
  int gameDay = 0;
  std::string gameDate;  // the game's date text of the day
  // When the page was written, on the computer's clock: for people (in the
  // page's locale, with the zone) and for machines (ISO 8601).
  std::string writtenText;
  std::string writtenIso;
  bool installed = true;
  std::vector<std::pair<std::string, std::string>> facts;  // label, value (UTF-8)
  std::vector<ReportTable> tables;
  // For the players: what the last night did to each (from the outcome
  // file), and who hurt the empire most over the nights it keeps.
  bool haveOutcomes = false;     // the file was there
  std::string outcomesNight;     // "game day N, DATE", or empty
  ReportTable lastNightByPlayer;
  ReportTable hurtTheEmpire;
  std::string journalDate;           // the night shown, as the game writes it
  std::vector<std::string> journal;  // the night's entries, UTF-8, colours removed
  std::vector<empire::NightFigures> history;
  std::string mapSvg;   // the inline SVG, or empty
  std::string mapHref;  // the full-size map's file beside the page (a relative URL)
};

std::string ReportHtml(const ReportData& data, const PageLocale& locale);

// The file name of the full-size map beside a page ("empire.html" gives
// "empire-map.svg"), and that name as a relative URL.
std::string MapFileBeside(const std::string& pagePath);
std::string RelativeUrl(const std::string& fileName);

// A page of only the charts of nights to come (twverse forecast --html).
std::string ForecastHtml(const std::vector<empire::NightFigures>& nights, const std::string& writtenText,
                         const std::string& writtenIso, const PageLocale& locale);

}  // namespace twverse
