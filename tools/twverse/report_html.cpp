/*
 * Turns gathered figures into complete HTML pages: ReportHtml for the empire as it stands,
 * ForecastHtml for nights played ahead. Both start with Head, which puts the whole style sheet
 * into the page, and hand a run of nights, oldest first, to Charts and HistoryTable. Charts draws
 * each figure as inline SVG through Chart; Table writes any ReportTable, with class names and
 * labels that the style sheet relies on. Names and texts arrive unescaped and are escaped as they
 * are written, while the map arrives as finished markup. A PageLocale, worked out once by
 * FromName, is passed along for the language, numbers and dates.
 */
#include "tools/twverse/report_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/twverse/map_svg.h"

namespace twverse {

namespace {

// To be applied once, at the point where a text enters the markup; escaped twice, an ampersand
// would show as its entity.
std::string Esc(std::string_view s) { return EscapeMarkup(s); }

// One decimal is enough for SVG coordinates. printf takes its decimal sign from the C library's
// locale, so a setlocale call with a decimal comma would spoil every coordinate written through
// here.
std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

// The @STACK@ mark is where Style puts the rules for narrow screens. It must stay in the text:
// without it find gives npos and replace throws std::out_of_range.
constexpr const char* kStyleText = R"css(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; padding: 0 12px 24px; font: 16px/1.45 "DejaVu Sans", Verdana, sans-serif; color: #1b1b1b;
       background: #f4f4f2; overflow-wrap: break-word; }
header { background: #5a0f0f; color: #fff; margin: 0 -12px 16px; padding: 14px 16px; }
header h1 { margin: 0; font-size: 1.4em; }
header p { margin: 4px 0 0; opacity: .9; }
main { max-width: 1180px; margin: 0 auto; }
section { background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 12px 14px; margin: 0 0 16px; }
h2 { font-size: 1.15em; margin: 0 0 10px; color: #5a0f0f; }
h3 { font-size: 1em; margin: 14px 0 6px; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 4px 14px; margin: 0; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; }
table { border-collapse: collapse; width: 100%; font-size: .92em; margin: 0 0 12px; }
caption { text-align: left; font-weight: bold; padding: 6px 0; }
th, td { padding: 4px 6px; border-bottom: 1px solid #e4e4e4; text-align: left; vertical-align: top; }
thead th { background: #f0eeee; }
tbody th { font-weight: normal; }
td, tbody th { overflow-wrap: anywhere; }
.n { text-align: right; font-variant-numeric: tabular-nums; }
td.n, td.w { white-space: nowrap; }
ol.journal { margin: 0; padding-left: 1.4em; }
ol.journal li { margin: 0 0 4px; overflow-wrap: anywhere; }
.charts { display: grid; grid-template-columns: repeat(auto-fit, minmax(min(460px, 100%), 1fr)); gap: 12px; }
figure { margin: 0; }
figcaption { font-weight: bold; margin: 0 0 4px; }
figure svg { width: 100%; height: auto; display: block; }
.map { display: block; overflow: auto; max-height: 85vh; border: 1px solid #ddd; }
.map svg { display: block; width: 100%; height: auto; }
/* On a phone the map keeps its own size, readable, and its box scrolls. */
@media (max-width: 700px) { .map svg { width: auto; max-width: none; } }
.full-map { font-weight: bold; }
.empty { color: #666; font-style: italic; }
.note { color: #555; font-size: .9em; }
footer { color: #555; font-size: .85em; text-align: center; }
@media (max-width: 700px) { body { font-size: 15px; } }
@STACK@@media print {
  body { background: #fff; padding: 0; font-size: 11pt; }
  header { background: none; color: #000; border-bottom: 2px solid #000; margin: 0 0 12px; }
  section { border: 0; padding: 0; break-inside: auto; }
  h2, h3, caption { break-after: avoid; }
  tr, figure { break-inside: avoid; }
  .charts { grid-template-columns: 1fr 1fr; }
  a { color: #000; text-decoration: none; }
  .full-map::after { content: " (" attr(href) ")"; font-weight: normal; }
  .map { max-height: none; overflow: visible; border: 0; }
  .map svg { width: 100%; max-width: 100%; }
}
)css";

// On a narrow screen a table shows one block per row, each value after its
// column's name: tables of many columns below 1000 px, the others below
// 700 px.
std::string StackedTables(const std::string& table, int width) {
  // The table argument is a class name that Table hands out. The head is clipped to one pixel
  // rather than not displayed, so screen readers can still reach it. The name before each value
  // comes from the cell's data-label, and cells of class zero disappear.
  const std::string t = "table." + table;
  return "@media (max-width: " + std::to_string(width) + "px) {\n" + "  " + t +
         " thead { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); }\n  " + t +
         ", " + t + " caption, " + t + " tbody, " + t + " tr, " + t + " td, " + t +
         " tbody th { display: block; width: 100%; }\n  " + t +
         " tr { border-bottom: 2px solid #d8d0d0; padding: 4px 0; }\n  " + t +
         " tbody th { font-weight: bold; border: 0; padding: 2px 4px; }\n  " + t +
         " td { border: 0; padding: 1px 4px; text-align: left; display: flex; gap: 8px; white-space: normal; }\n  " +
         t + " td::before { content: attr(data-label); flex: 0 0 50%; color: #555; }\n  " + t +
         " td.empty::before { content: none; }\n  " + t + " td.zero { display: none; }\n}\n";
}

std::string Style() {
  std::string style = kStyleText;
  const std::size_t at = style.find("@STACK@");
  // 7 is the length of the mark. The widths belong to the two classes: "stack" for tables of up to
  // six columns, "wide" for larger ones.
  return style.replace(at, 7, StackedTables("stack", 700) + StackedTables("wide", 1000));
}

// One line or one set of bars. values needs an entry for each night, in the order of the days
// given to Chart, which indexes both alike without a check. The colour and dash pointers are not
// owned and have to outlive the series, as literals do.
struct Series {
  std::string name;
  const char* colour;
  std::vector<double> values;
  const char* dash = nullptr;  // a line's dash pattern, so lines differ without colour too
};

// Colours that stay apart for readers with any common colour blindness
// (Okabe and Ito's set), and a scale for the citadel levels that runs from
// light to dark in even steps (viridis), so the levels read in grey too.
constexpr const char* kBlack = "#000000";
constexpr const char* kOrange = "#E69F00";
constexpr const char* kSkyBlue = "#56B4E9";
constexpr const char* kGreen = "#009E73";
constexpr const char* kBlue = "#0072B2";
constexpr const char* kVermillion = "#D55E00";
constexpr const char* kPurple = "#CC79A7";
// Indexed by citadel level. If kHistoryCitadelLevels grows, the new entries are null pointers and
// the compiler says nothing, so a colour has to be added with each level.
constexpr const char* kCitadelColours[empire::kHistoryCitadelLevels] = {"#FDE725", "#8FD744", "#35B779", "#21918C",
                                                                       "#31688E", "#443983", "#440154"};

// The top of the scale: four steps of 1, 2 or 5 times a power of ten,
// whole numbers all.
double NiceTop(double max) {
  // The step is at least 1, which keeps the grid labels whole and the top above 0: a chart of
  // noughts gets a top of 4. For 730 the step must reach 182.5, so p is 100, 2 times 100 is the
  // first to do so, and the top is 800.
  const double step = std::max(max / 4, 1.0);
  const double p = std::pow(10, std::floor(std::log10(step)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= step) return 4 * m * p;
  // Reached only if rounding in the logarithm lets 10 * p fall just short of the step; the result
  // equals that of the last factor.
  return 40 * p;
}

// A chart of one value per night: lines, or bars side by side or stacked,
// on a scale of its own.
enum class ChartKind { kLines, kBars, kStacked };

// Draws the key first, because its number of rows decides how much height is left for the plot,
// then the scale, the grid and the values. The id goes into the markup as it is, so it has to be a
// plain word.
std::string Chart(const std::string& id, const std::string& title, const std::string& unit,
                  const std::vector<int>& days, const std::vector<Series>& series, ChartKind kind,
                  const PageLocale& locale) {
  // All lengths are in units of the viewBox, not screen pixels; the style sheet stretches the
  // picture to the width of its figure.
  constexpr double W = 520, H = 290, left = 64, right = 10, bottom = 38, keyRow = 20;
  constexpr double charWidth = 8.2;  // of the 14 px key text, on average
  // The key, in as many rows as it needs.
  std::ostringstream key;
  double kx = left, ky = 6;
  for (const Series& s : series) {
    // A name of 15 letters takes 30 + 8.2 * 15 = 153. In the battles chart two such entries reach
    // 370, and "planets destroyed" with 169.4 would pass the edge at 510, so it opens a second
    // row.
    const double w = 30 + charWidth * static_cast<double>(s.name.size());
    // The second test keeps a name too long for any row at the start of the current one instead of
    // leaving an empty row above it.
    if (kx + w > W - right && kx > left) kx = left, ky += keyRow;
    if (kind == ChartKind::kLines)
      key << "<line x1=\"" << Fixed(kx) << "\" x2=\"" << Fixed(kx + 18) << "\" y1=\"" << Fixed(ky + 8) << "\" y2=\""
          << Fixed(ky + 8) << "\" stroke=\"" << s.colour << "\" stroke-width=\"3\""
          << (s.dash ? std::string(" stroke-dasharray=\"") + s.dash + "\"" : "") << "/>";
    else
      key << "<rect x=\"" << Fixed(kx + 2) << "\" y=\"" << Fixed(ky + 1) << "\" width=\"14\" height=\"14\" fill=\""
          << s.colour << "\" stroke=\"#555\" stroke-width=\"0.5\"/>";
    key << "<text x=\"" << Fixed(kx + 22) << "\" y=\"" << Fixed(ky + 13) << "\">" << Esc(s.name) << "</text>";
    kx += w;
  }
  // With one row of keys the plot starts at 40 and is 212 high; with two it starts at 60 and is
  // 192 high.
  const double top = ky + keyRow + 14;
  const double plotW = W - left - right, plotH = H - top - bottom;
  const std::size_t n = days.size();
  double max = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // A stack is as high as its sum, so the scale follows the sums there and the single values
    // elsewhere. For the other kinds sum stays 0 and changes nothing.
    double sum = 0;
    for (const Series& s : series) {
      if (kind == ChartKind::kStacked)
        sum += s.values[i];
      else
        max = std::max(max, s.values[i]);
    }
    max = std::max(max, sum);
  }
  const double topValue = NiceTop(max);
  // SVG counts downwards: 0 lands on the bottom edge of the plot and topValue on its top edge.
  // NiceTop does not return 0, so the division holds.
  auto y = [&](double v) { return top + plotH - v / topValue * plotH; };
  // Each night gets an equal slot and is drawn at its middle. Ten nights give slots of 44.6, the
  // first centred on 86.3. The test avoids a division by zero without nights.
  const double slot = n ? plotW / static_cast<double>(n) : plotW;
  auto xMid = [&](std::size_t i) { return left + slot * (static_cast<double>(i) + 0.5); };

  std::ostringstream svg;
  svg << "<figure id=\"" << id << "\" class=\"chart\"><figcaption>" << Esc(title) << "</figcaption>"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << W << " " << H << "\" role=\"img\" aria-label=\""
      << Esc(title) << "\" style=\"font-size: 14px; font-family: DejaVu Sans, Verdana, sans-serif\">" << key.str();
  for (int g = 0; g <= 4; ++g) {
    // Five lines from 0 to the top. As topValue is four whole steps, rounding the label does not
    // change its value. The line at 0 is drawn darker.
    const double v = topValue * g / 4, gy = y(v);
    svg << "<line x1=\"" << left << "\" x2=\"" << W - right << "\" y1=\"" << Fixed(gy) << "\" y2=\"" << Fixed(gy)
        << "\" stroke=\"" << (g ? "#e2e2e2" : "#888") << "\"/><text x=\"" << left - 6 << "\" y=\"" << Fixed(gy + 5)
        << "\" text-anchor=\"end\">" << locale.Number(std::llround(v)) << "</text>";
  }
  svg << "<text class=\"unit\" transform=\"translate(14," << Fixed(top + plotH / 2)
      << ") rotate(-90)\" text-anchor=\"middle\" fill=\"#555\">" << Esc(unit) << "</text>";
  // Rounded up so that at most eight days are labelled: 30 nights give every fourth, 9 nights
  // every second, 8 nights all of them.
  const std::size_t every = std::max<std::size_t>(1, (n + 7) / 8);
  for (std::size_t i = 0; i < n; i += every)
    svg << "<text x=\"" << Fixed(xMid(i)) << "\" y=\"" << H - bottom + 18 << "\" text-anchor=\"middle\">" << days[i]
        << "</text>";
  svg << "<text x=\"" << Fixed(left + plotW / 2) << "\" y=\"" << H - 3
      << "\" text-anchor=\"middle\" fill=\"#555\">game day</text>";
  if (kind == ChartKind::kLines) {
    for (const Series& s : series) {
      svg << "<polyline class=\"series\" fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"2.5\""
          << (s.dash ? std::string(" stroke-dasharray=\"") + s.dash + "\"" : "") << " points=\"";
      for (std::size_t i = 0; i < n; ++i) svg << (i ? " " : "") << Fixed(xMid(i)) << "," << Fixed(y(s.values[i]));
      svg << "\"/>";
      // The dots carry the exact values as tooltips. They also make a single night visible, since
      // a polyline of one point draws nothing.
      for (std::size_t i = 0; i < n; ++i)
        svg << "<circle cx=\"" << Fixed(xMid(i)) << "\" cy=\"" << Fixed(y(s.values[i])) << "\" r=\"3\" fill=\""
            << s.colour << "\"><title>" << Esc(s.name) << ", day " << days[i] << ": "
            << locale.Number(std::llround(s.values[i])) << "</title></circle>";
    }
  } else {
    // Bars fill 80 % of a night's slot; the rest is the gap to the next night.
    const double barSlot = slot * 0.8;
    for (std::size_t i = 0; i < n; ++i) {
      double base = 0;
      for (std::size_t k = 0; k < series.size(); ++k) {
        const Series& s = series[k];
        const double v = s.values[i];
        double x, w, y0, y1;
        if (kind == ChartKind::kStacked) {
          // y1 is worked out before base moves on, so each part starts where the one before ended:
          // values 3 and 2 fill 0 to 3 and 3 to 5.
          x = xMid(i) - barSlot / 2, w = barSlot, y0 = y(base), y1 = y(base + v);
          base += v;
        } else {
          // The night's width is shared by all series, whether or not they have a value, so a
          // series keeps the same place within each night.
          w = barSlot / static_cast<double>(series.size());
          x = xMid(i) - barSlot / 2 + w * static_cast<double>(k), y0 = y(0), y1 = y(v);
        }
        // A nought draws no bar and gets no tooltip. In a stack it adds nothing to base either, so
        // skipping it leaves the parts above in place.
        if (v <= 0) continue;
        // With very many nights the computed width drops below one unit; the minimum keeps the
        // bars visible, even if they then touch.
        svg << "<rect class=\"series\" x=\"" << Fixed(x) << "\" y=\"" << Fixed(y1) << "\" width=\""
            << Fixed(std::max(w, 1.0)) << "\" height=\"" << Fixed(y0 - y1) << "\" fill=\"" << s.colour << "\"><title>"
            << Esc(s.name) << ", day " << days[i] << ": " << locale.Number(std::llround(v)) << "</title></rect>";
      }
    }
  }
  svg << "</svg></figure>\n";
  return svg.str();
}

void Table(std::ostream& out, const ReportTable& t) {
  // The list of flags may be shorter than the row; columns past its end count as text.
  auto numeric = [&](std::size_t c) { return c < t.numeric.size() && t.numeric[c]; };
  // The class chooses the width at which StackedTables turns rows into blocks: more than six
  // columns give "wide", below 1000 px, the rest "stack", below 700 px.
  out << "<table id=\"" << Esc(t.id) << "\" class=\"" << (t.head.size() > 6 ? "wide" : "stack") << "\"><caption>"
      << Esc(t.caption) << "</caption><thead><tr>";
  for (std::size_t c = 0; c < t.head.size(); ++c)
    out << "<th scope=\"col\"" << (numeric(c) ? " class=\"n\"" : "") << ">" << Esc(t.head[c]) << "</th>";
  out << "</tr></thead><tbody>";
  // The text for an empty table spans all columns. Its cell has no data-label, and the style sheet
  // gives the class empty no name in front.
  if (t.rows.empty())
    out << "<tr><td class=\"empty\" colspan=\"" << std::max<std::size_t>(t.head.size(), 1) << "\">" << Esc(t.empty)
        << "</td></tr>";
  for (const auto& row : t.rows) {
    out << "<tr>";
    for (std::size_t c = 0; c < row.size(); ++c) {
      // The first cell of a row is its heading, read out with the other cells by screen readers
      // and set in bold at the top of the block on a narrow screen.
      const char* cell = c == 0 ? "th" : "td";
      // A nought is left out of a row's block on a phone's width.
      out << "<" << cell << (c == 0 ? " scope=\"row\"" : "")
          << (numeric(c) ? row[c] == "0" && t.noughtsLeftOut ? " class=\"n zero\"" : " class=\"n\""
              : c < t.whole.size() && t.whole[c] ? " class=\"w\""
                                                 : "");
      // The narrow layout prints this label before the value. The heading cell gets none, and
      // neither does a cell beyond the last column name.
      if (c > 0 && c < t.head.size()) out << " data-label=\"" << Esc(t.head[c]) << "\"";
      out << ">" << Esc(row[c]) << "</" << cell << ">";
    }
    out << "</tr>";
  }
  out << "</tbody></table>\n";
}

// The charts of a run of nights, each value on a scale of its own.
std::string Charts(const std::vector<empire::NightFigures>& nights, const PageLocale& locale) {
  // The days and all series are built from the same nights in the same order, so values[i] belongs
  // to days[i], as Chart expects.
  std::vector<int> days;
  for (const auto& n : nights) days.push_back(n.gameDay);
  auto values = [&](auto get) {
    std::vector<double> v;
    for (const auto& n : nights) v.push_back(static_cast<double>(get(n)));
    return v;
  };
  using N = empire::NightFigures;
  // One series per citadel level, from 0 up, so planets without a citadel lie at the bottom of the
  // stack and the highest level on top.
  std::vector<Series> planets;
  for (int c = 0; c < empire::kHistoryCitadelLevels; ++c)
    planets.push_back({c ? "citadel " + std::to_string(c) : "none", kCitadelColours[c],
                       values([c](const N& n) { return n.planetsByCitadel[static_cast<std::size_t>(c)]; })});
  return "<div class=\"charts\">\n" +
         Chart("chart-sectors", "Territory and neutral zone", "sectors", days,
               {{"territory", kVermillion, values([](const N& n) { return n.territory; })},
                {"neutral zone", kBlue, values([](const N& n) { return n.neutralZone; }), "7 4"}},
               ChartKind::kLines, locale) +
         Chart("chart-planets", "The empire's planets by citadel level", "planets", days, planets, ChartKind::kStacked,
               locale) +
         Chart("chart-battles", "Destroyed and claimed", "per night", days,
               {{"ships destroyed", kBlack, values([](const N& n) { return n.shipsDestroyed; })},
                {"planets claimed", kGreen, values([](const N& n) { return n.planetsClaimed; })},
                {"planets destroyed", kVermillion, values([](const N& n) { return n.planetsDestroyed; })},
                {"ports destroyed", kSkyBlue, values([](const N& n) { return n.portsDestroyed; })}},
               ChartKind::kBars, locale) +
         Chart("chart-commanders", "Commanders alive", "commanders", days,
               {{"commanders alive", kOrange, values([](const N& n) { return n.commandersAlive; })}},
               ChartKind::kLines, locale) +
         Chart("chart-turns", "Turns the commanders used", "turns", days,
               {{"turns used", kPurple, values([](const N& n) { return n.turnsUsed; })}}, ChartKind::kLines, locale) +
         Chart("chart-messages", "Messages sent to players", "messages", days,
               {{"messages sent", kBlue, values([](const N& n) { return n.messagesSent; })}}, ChartKind::kLines,
               locale) +
         "</div>\n";
}

// Every night, newest first.
ReportTable HistoryTable(const std::vector<empire::NightFigures>& history, const PageLocale& locale) {
  // The last list holds the columns that must not wrap: just the date, as missing entries count as
  // false. Twelve columns make this a "wide" table.
  ReportTable t{"history-table",
                "Every night",
                {"day", "date", "territory", "neutral zone", "planets", "commanders", "ships destroyed",
                 "planets claimed", "planets destroyed", "ports destroyed", "messages", "turns"},
                {true, false, true, true, true, true, true, true, true, true, true, true},
                {},
                "",
                {false, true}};
  // The history runs from oldest to newest, so it is read backwards. The game day is written
  // without grouping, as it is a number of a day and not an amount: 1200, not 1,200.
  for (auto it = history.rbegin(); it != history.rend(); ++it)
    t.rows.push_back(
        {std::to_string(it->gameDay), locale.Date(it->date), locale.Number(it->territory),
         locale.Number(it->neutralZone), locale.Number(it->Planets()), locale.Number(it->commandersAlive),
         locale.Number(it->shipsDestroyed), locale.Number(it->planetsClaimed), locale.Number(it->planetsDestroyed),
         locale.Number(it->portsDestroyed), locale.Number(it->messagesSent), locale.Number(it->turnsUsed)});
  return t;
}

std::string Head(const std::string& title, const PageLocale& locale) {
  // Leaves html and body open; the caller closes them after its footer. The content policy lets
  // the browser use inline styles and nothing else, so a script, a web font or a linked picture
  // added to the page would be blocked.
  return "<!DOCTYPE html>\n<html lang=\"" + Esc(locale.language) + "\">\n<head>\n<meta charset=\"utf-8\">\n" +
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n" +
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n" +
         "<title>" + Esc(title) + "</title>\n<style>" + Style() + "</style>\n</head>\n<body>\n";
}

std::string Written(const std::string& text, const std::string& iso) {
  return "<time datetime=\"" + Esc(iso) + "\">" + Esc(text) + "</time>";
}

}  // namespace

std::string MapFileBeside(const std::string& pagePath) {
  // The folder is cut off first, so a dot in a folder's name is not taken for the start of an
  // ending.
  std::string name = pagePath.substr(pagePath.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  // Only the last ending goes: "a.b.html" gives "a.b-map.svg". A dot at the very start belongs to
  // the name, so ".page" becomes ".page-map.svg" and not just "-map.svg".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name + "-map.svg";
}

std::string RelativeUrl(const std::string& fileName) {
  static const char kHex[] = "0123456789ABCDEF";
  // Takes a file name, not a path, since a slash would be escaped as well. "week 3.svg" gives
  // "week%203.svg", and "a:b.svg" gives "./a%3Ab.svg".
  std::string url = fileName.find(':') != std::string::npos ? "./" : "";  // never read as a scheme
  for (char ch : fileName) {
    // Where char is signed, a byte above 127 would be negative and index kHex out of range. Bytes
    // are escaped singly, so a letter of two bytes in UTF-8 becomes two escapes.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~')
      url += static_cast<char>(c);
    else
      url += std::string("%") + kHex[c >> 4] + kHex[c & 15];
  }
  return url;
}

std::string ForecastHtml(const std::vector<empire::NightFigures>& nights, const std::string& writtenText,
                         const std::string& writtenIso, const PageLocale& locale) {
  std::ostringstream out;
  // front and back may not be asked of an empty list, so the range is left empty when no night was
  // played.
  const std::string range = nights.empty() ? std::string()
                                           : "game days " + std::to_string(nights.front().gameDay) + " to " +
                                                 std::to_string(nights.back().gameDay);
  out << Head("The Kaldorn Star Empire \xE2\x80\x94 forecast, " + range, locale)
      << "<header><h1>The Kaldorn Star Empire: a forecast</h1><p>The next " << nights.size()
      << (nights.size() == 1 ? " night" : " nights") << ", " << Esc(range) << ", as the daily engine would play them"
      << " if no player acted. Written " << Written(writtenText, writtenIso) << ".</p></header>\n<main>\n"
      << "<section id=\"history\"><h2>The nights to come</h2>";
  if (nights.empty()) {
    out << "<p class=\"empty\">No night was played.</p>";
  } else {
    out << Charts(nights, locale);
    Table(out, HistoryTable(nights, locale));
  }
  out << "</section>\n</main>\n<footer>A forecast by twverse: no file was changed.</footer>\n</body>\n</html>\n";
  return out.str();
}

PageLocale PageLocale::FromName(const std::string& name) {
  // A name that cannot be read is no error: it returns the defaults without setting
  // ownConventions, and the caller decides whether that will do. "pt_BR.UTF-8" yields the language
  // "pt-BR" and the conventions of "pt".
  PageLocale l;
  // Drops the character set and any modifier: "de_DE.UTF-8@euro" leaves "de_DE". Without either,
  // find_first_of gives npos and the whole name stays.
  std::string base = name.substr(0, name.find_first_of(".@"));
  if (base.empty() || base == "C" || base == "POSIX") {
    l.ownConventions = true;
    return l;
  }
  std::string lang = base.substr(0, base.find('_'));
  std::string region = base.find('_') == std::string::npos ? "" : base.substr(base.find('_') + 1);
  // The parts end up as the page's language tag, so anything but letters, and digits in the
  // region, falls back to the defaults.
  for (char c : lang)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return l;
  for (char c : region)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return l;
  if (lang.empty() || lang.size() > 3) return l;
  // Set before the table is searched, so a language that is not listed still names itself in the
  // page while its numbers and dates keep the defaults.
  l.language = lang + (region.empty() ? "" : "-" + region);
  // The conventions of the common languages; the others keep English
  // grouping and ISO dates.
  struct Convention {
    // thousands is text rather than one char because some separators take several bytes in UTF-8.
    // The spaces used below are no-break ones, which keep a number on one line.
    const char* lang;
    const char* thousands;
    DateOrder order;
    char separator;
  };
  static const Convention kConventions[] = {
      {"en", ",", DateOrder::kDayMonthYear, '/'},
      {"de", ".", DateOrder::kDayMonthYear, '.'},
      {"fr", "\xE2\x80\xAF", DateOrder::kDayMonthYear, '/'},
      {"es", ".", DateOrder::kDayMonthYear, '/'},
      {"it", ".", DateOrder::kDayMonthYear, '/'},
      {"nl", ".", DateOrder::kDayMonthYear, '-'},
      {"pt", ".", DateOrder::kDayMonthYear, '/'},
      {"da", ".", DateOrder::kDayMonthYear, '.'},
      {"nb", "\xC2\xA0", DateOrder::kDayMonthYear, '.'},
      {"fi", "\xC2\xA0", DateOrder::kDayMonthYear, '.'},
      {"pl", "\xC2\xA0", DateOrder::kDayMonthYear, '.'},
      {"ru", "\xC2\xA0", DateOrder::kDayMonthYear, '.'},
      {"cs", "\xC2\xA0", DateOrder::kDayMonthYear, '.'},
      {"sv", "\xC2\xA0", DateOrder::kIso, '-'},
      {"ja", ",", DateOrder::kIso, '-'},
      {"zh", ",", DateOrder::kIso, '-'},
  };
  for (const Convention& c : kConventions)
    if (lang == c.lang) {
      l.ownConventions = true;
      l.thousands = c.thousands;
      l.dateOrder = c.order;
      l.dateSeparator = c.separator;
    }
  // Regions that differ from their language come after the table, whose values they overwrite.
  // Only the order changes here; the slash stays.
  if (lang == "en" && (region == "US" || region == "PH")) l.dateOrder = DateOrder::kMonthDayYear;
  if (lang == "de" && region == "CH") l.thousands = "\xE2\x80\x99";
  return l;
}

std::string PageLocale::Number(long long n) const {
  // The sign is taken off before grouping and put back at the end, so it does not count as a
  // digit.
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes where the digits still to come are a multiple of three: 1234567 gets one
    // before the 2 and one before the 5. The test of i keeps 123 from starting with one.
    if (i && (digits.size() - i) % 3 == 0) out += thousands;
    out += digits[i];
  }
  return (n < 0 ? "-" : "") + out;
}

std::string PageLocale::Date(const std::string& iso) const {
  // Only the length is checked. Any text of another length, an empty one included, comes back
  // unchanged; ten characters are cut by position as YYYY-MM-DD.
  if (iso.size() != 10) return iso;
  const std::string y = iso.substr(0, 4), m = iso.substr(5, 2), d = iso.substr(8, 2);
  const std::string s(1, dateSeparator);
  // For "de" the parts come out as DD.MM.YYYY, for "en_US" as MM/DD/YYYY. kIso leaves the switch
  // and is put together below with the locale's separator.
  switch (dateOrder) {
    case DateOrder::kMonthDayYear: return m + s + d + s + y;
    case DateOrder::kDayMonthYear: return d + s + m + s + y;
    case DateOrder::kIso: break;
  }
  return y + s + m + s + d;
}

std::string ReportHtml(const ReportData& data, const PageLocale& locale) {
  // The sections come in a fixed order, and each is written even without data, with a sentence
  // saying so in place of its content.
  std::ostringstream out;
  out << Head("The Kaldorn Star Empire \xE2\x80\x94 game day " + std::to_string(data.gameDay), locale)
      << "<header><h1>The Kaldorn Star Empire</h1><p>Game day " << data.gameDay << ", " << Esc(data.gameDate)
      << " in the game. Written " << Written(data.writtenText, data.writtenIso) << ".</p></header>\n<main>\n";

  out << "<section id=\"state\"><h2>The empire</h2>";
  if (!data.installed)
    out << "<p class=\"empty\">The empire is not installed here (or was removed); this is what its marks still "
           "show.</p>";
  out << "<dl class=\"facts\">";
  for (const auto& [label, value] : data.facts) out << "<dt>" << Esc(label) << "</dt><dd>" << Esc(value) << "</dd>";
  out << "</dl>\n";
  for (const ReportTable& t : data.tables) Table(out, t);
  out << "</section>\n";

  out << "<section id=\"players\"><h2>For the players</h2>";
  // Tells a game without an outcome file from one whose nights were quiet: the latter gets its
  // headings and tables, with the empty texts inside.
  if (!data.haveOutcomes) {
    out << "<p class=\"empty\">No night has been recorded player by player yet: the daily engine records every "
           "night it plays.</p>";
  } else {
    out << "<h3 id=\"last-night\">The last night" << (data.outcomesNight.empty() ? "" : ", " + Esc(data.outcomesNight))
        << "</h3>";
    Table(out, data.lastNightByPlayer);
    out << "<h3 id=\"fought-back\">Who hurt the empire most</h3>";
    Table(out, data.hurtTheEmpire);
  }
  out << "</section>\n";

  out << "<section id=\"night\"><h2>The game's log of the last night"
      << (data.journalDate.empty() ? "" : ", " + Esc(data.journalDate)) << "</h2>";
  if (data.journal.empty()) {
    out << "<p class=\"empty\">The journal holds nothing of the last night.</p>";
  } else {
    out << "<ol class=\"journal\">";
    for (const std::string& line : data.journal) out << "<li>" << Esc(line) << "</li>";
    out << "</ol>";
  }
  out << "</section>\n";

  out << "<section id=\"history\"><h2>The nights</h2>";
  if (data.history.empty()) {
    out << "<p class=\"empty\">No night in the history yet: the daily engine adds one every night it runs.</p>";
  } else {
    // Both take the same run, oldest first: the charts read from left to right, while HistoryTable
    // turns the order round itself.
    out << Charts(data.history, locale);
    Table(out, HistoryTable(data.history, locale));
  }
  out << "</section>\n";

  out << "<section id=\"map-section\"><h2>The map</h2>";
  // Three cases: no map, a map without a file of its own, and a map with a link to its full-size
  // file. The SVG is finished markup and goes in unescaped; through Esc the reader would see its
  // source.
  if (data.mapSvg.empty()) {
    out << "<p class=\"empty\">No sector belongs to the empire: there is no map to draw.</p>";
  } else if (data.mapHref.empty()) {
    out << "<div class=\"map\">" << data.mapSvg << "</div>";
  } else {
    out << "<p><a class=\"full-map\" href=\"" << Esc(data.mapHref)
        << "\">The full-size map</a> <span class=\"note\">(its own picture, to zoom into; on a phone the map below "
           "moves under the finger)</span></p><div class=\"map\">"
        << data.mapSvg << "</div>";
  }
  // Closes the main element opened above and the body and html elements that Head left open. The
  // time is the one in the header, so both places agree.
  out << "</section>\n</main>\n<footer>Written by twverse, " << Written(data.writtenText, data.writtenIso)
      << ".</footer>\n</body>\n</html>\n";
  return out.str();
}

}  // namespace twverse
