#include "tools/twverse/report_html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "tools/twverse/map_svg.h"

namespace twverse {

namespace {

std::string Esc(std::string_view s) { return EscapeMarkup(s); }

std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

constexpr const char* kStyle = R"(
:root { color-scheme: light; }
* { box-sizing: border-box; }
body { margin: 0; padding: 0 12px 24px; font: 16px/1.45 "DejaVu Sans", Verdana, sans-serif; color: #1b1b1b;
       background: #f4f4f2; }
header { background: #5a0f0f; color: #fff; margin: 0 -12px 16px; padding: 14px 16px; }
header h1 { margin: 0; font-size: 1.4em; }
header p { margin: 4px 0 0; opacity: .9; }
main { max-width: 1100px; margin: 0 auto; }
section { background: #fff; border: 1px solid #ddd; border-radius: 6px; padding: 12px 14px; margin: 0 0 16px; }
h2 { font-size: 1.15em; margin: 0 0 10px; color: #5a0f0f; }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: 4px 14px; margin: 0; }
dl.facts dt { font-weight: bold; }
dl.facts dd { margin: 0; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; width: 100%; font-size: .92em; }
caption { text-align: left; font-weight: bold; padding: 6px 0; }
th, td { padding: 4px 8px; border-bottom: 1px solid #e4e4e4; text-align: left; white-space: nowrap; }
th { background: #f0eeee; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
ol.journal { margin: 0; padding-left: 1.4em; }
ol.journal li { margin: 0 0 4px; overflow-wrap: anywhere; }
.charts { display: grid; grid-template-columns: repeat(auto-fit, minmax(420px, 1fr)); gap: 12px; }
figure { margin: 0; }
figcaption { font-weight: bold; margin: 0 0 4px; }
figure svg { width: 100%; height: auto; display: block; }
.map { overflow: auto; max-height: 90vh; border: 1px solid #ddd; }
.map svg { display: block; max-width: 100%; height: auto; }
.empty { color: #666; font-style: italic; }
footer { color: #666; font-size: .85em; text-align: center; }
@media (max-width: 600px) { body { font-size: 15px; } th, td { padding: 3px 5px; } .charts { grid-template-columns: 1fr; } }
)";

struct Series {
  std::string name;
  const char* colour;
  std::vector<double> values;
};

// The top of the scale: four steps of 1, 2 or 5 times a power of ten,
// whole numbers all.
double NiceTop(double max) {
  const double step = std::max(max / 4, 1.0);
  const double p = std::pow(10, std::floor(std::log10(step)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (m * p >= step) return 4 * m * p;
  return 40 * p;
}

// A chart of one value per night: lines, or bars side by side or stacked.
enum class ChartKind { kLines, kBars, kStacked };

std::string Chart(const std::string& id, const std::string& title, const std::vector<int>& days,
                  const std::vector<Series>& series, ChartKind kind, const PageLocale& locale) {
  constexpr double W = 640, H = 300, left = 56, right = 12, top = 58, bottom = 34;
  const double plotW = W - left - right, plotH = H - top - bottom;
  const std::size_t n = days.size();
  double max = 0;
  for (std::size_t i = 0; i < n; ++i) {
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
  auto y = [&](double v) { return top + plotH - v / topValue * plotH; };
  const double slot = n ? plotW / static_cast<double>(n) : plotW;
  auto xMid = [&](std::size_t i) { return left + slot * (static_cast<double>(i) + 0.5); };

  std::ostringstream svg;
  svg << "<figure id=\"" << id << "\" class=\"chart\"><figcaption>" << Esc(title) << "</figcaption>"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << W << " " << H << "\" role=\"img\" aria-label=\""
      << Esc(title) << "\" font-size=\"12\" font-family=\"DejaVu Sans, Verdana, sans-serif\">";
  // The key, in as many rows as it needs.
  double kx = left, ky = 8;
  for (const Series& s : series) {
    const double w = 26 + 7.2 * static_cast<double>(s.name.size());
    if (kx + w > W - right && kx > left) kx = left, ky += 16;
    svg << "<rect x=\"" << Fixed(kx) << "\" y=\"" << Fixed(ky) << "\" width=\"12\" height=\"12\" fill=\"" << s.colour
        << "\"/><text x=\"" << Fixed(kx + 16) << "\" y=\"" << Fixed(ky + 10) << "\">" << Esc(s.name) << "</text>";
    kx += w;
  }
  for (int g = 0; g <= 4; ++g) {
    const double v = topValue * g / 4, gy = y(v);
    svg << "<line x1=\"" << left << "\" x2=\"" << W - right << "\" y1=\"" << Fixed(gy) << "\" y2=\"" << Fixed(gy)
        << "\" stroke=\"" << (g ? "#e2e2e2" : "#888") << "\"/><text x=\"" << left - 6 << "\" y=\"" << Fixed(gy + 4)
        << "\" text-anchor=\"end\">" << locale.Number(std::llround(v)) << "</text>";
  }
  const std::size_t every = std::max<std::size_t>(1, (n + 9) / 10);
  for (std::size_t i = 0; i < n; i += every)
    svg << "<text x=\"" << Fixed(xMid(i)) << "\" y=\"" << H - bottom + 16 << "\" text-anchor=\"middle\">" << days[i]
        << "</text>";
  svg << "<text x=\"" << Fixed(left + plotW / 2) << "\" y=\"" << H - 3
      << "\" text-anchor=\"middle\" fill=\"#555\">game day</text>";
  if (kind == ChartKind::kLines) {
    for (const Series& s : series) {
      svg << "<polyline class=\"series\" fill=\"none\" stroke=\"" << s.colour << "\" stroke-width=\"2.5\" points=\"";
      for (std::size_t i = 0; i < n; ++i) svg << (i ? " " : "") << Fixed(xMid(i)) << "," << Fixed(y(s.values[i]));
      svg << "\"/>";
      for (std::size_t i = 0; i < n; ++i)
        svg << "<circle cx=\"" << Fixed(xMid(i)) << "\" cy=\"" << Fixed(y(s.values[i])) << "\" r=\"3\" fill=\""
            << s.colour << "\"><title>" << Esc(s.name) << ", day " << days[i] << ": "
            << locale.Number(std::llround(s.values[i])) << "</title></circle>";
    }
  } else {
    const double barSlot = slot * 0.8;
    for (std::size_t i = 0; i < n; ++i) {
      double base = 0;
      for (std::size_t k = 0; k < series.size(); ++k) {
        const Series& s = series[k];
        const double v = s.values[i];
        double x, w, y0, y1;
        if (kind == ChartKind::kStacked) {
          x = xMid(i) - barSlot / 2, w = barSlot, y0 = y(base), y1 = y(base + v);
          base += v;
        } else {
          w = barSlot / static_cast<double>(series.size());
          x = xMid(i) - barSlot / 2 + w * static_cast<double>(k), y0 = y(0), y1 = y(v);
        }
        if (v <= 0) continue;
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
  out << "<div class=\"scroll\"><table id=\"" << Esc(t.id) << "\"><caption>" << Esc(t.caption)
      << "</caption><thead><tr>";
  for (std::size_t c = 0; c < t.head.size(); ++c)
    out << "<th" << (c < t.numeric.size() && t.numeric[c] ? " class=\"n\"" : "") << ">" << Esc(t.head[c]) << "</th>";
  out << "</tr></thead><tbody>";
  if (t.rows.empty())
    out << "<tr><td class=\"empty\" colspan=\"" << std::max<std::size_t>(t.head.size(), 1) << "\">" << Esc(t.empty)
        << "</td></tr>";
  for (const auto& row : t.rows) {
    out << "<tr>";
    for (std::size_t c = 0; c < row.size(); ++c)
      out << "<td" << (c < t.numeric.size() && t.numeric[c] ? " class=\"n\"" : "") << ">" << Esc(row[c]) << "</td>";
    out << "</tr>";
  }
  out << "</tbody></table></div>\n";
}

}  // namespace

PageLocale PageLocale::FromName(const std::string& name) {
  PageLocale l;
  std::string base = name.substr(0, name.find_first_of(".@"));
  if (base.empty() || base == "C" || base == "POSIX") {
    l.ownConventions = true;
    return l;
  }
  std::string lang = base.substr(0, base.find('_'));
  std::string region = base.find('_') == std::string::npos ? "" : base.substr(base.find('_') + 1);
  for (char c : lang)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return l;
  for (char c : region)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return l;
  if (lang.empty() || lang.size() > 3) return l;
  l.language = lang + (region.empty() ? "" : "-" + region);
  // The conventions of the common languages; the others keep English
  // grouping and ISO dates.
  struct Convention {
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
  if (lang == "en" && (region == "US" || region == "PH")) l.dateOrder = DateOrder::kMonthDayYear;
  if (lang == "de" && region == "CH") l.thousands = "\xE2\x80\x99";
  return l;
}

std::string PageLocale::Number(long long n) const {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += thousands;
    out += digits[i];
  }
  return (n < 0 ? "-" : "") + out;
}

std::string PageLocale::Date(const std::string& iso) const {
  if (iso.size() != 10) return iso;
  const std::string y = iso.substr(0, 4), m = iso.substr(5, 2), d = iso.substr(8, 2);
  const std::string s(1, dateSeparator);
  switch (dateOrder) {
    case DateOrder::kMonthDayYear: return m + s + d + s + y;
    case DateOrder::kDayMonthYear: return d + s + m + s + y;
    case DateOrder::kIso: break;
  }
  return y + s + m + s + d;
}

std::string ReportHtml(const ReportData& data, const PageLocale& locale) {
  std::ostringstream out;
  const std::string title = "The Kaldorn Star Empire \xE2\x80\x94 game day " + std::to_string(data.gameDay);
  out << "<!DOCTYPE html>\n<html lang=\"" << Esc(locale.language) << "\">\n<head>\n<meta charset=\"utf-8\">\n"
      << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      << "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n"
      << "<title>" << Esc(title) << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n"
      << "<header><h1>The Kaldorn Star Empire</h1><p>Game day " << data.gameDay << ", " << Esc(data.gameDate)
      << " in the game</p></header>\n<main>\n";

  out << "<section id=\"state\"><h2>The empire</h2>";
  if (!data.installed)
    out << "<p class=\"empty\">The empire is not installed here (or was removed); this is what its marks still "
           "show.</p>";
  out << "<dl class=\"facts\">";
  for (const auto& [label, value] : data.facts) out << "<dt>" << Esc(label) << "</dt><dd>" << Esc(value) << "</dd>";
  out << "</dl>\n";
  for (const ReportTable& t : data.tables) Table(out, t);
  out << "</section>\n";

  out << "<section id=\"night\"><h2>The last night" << (data.journalDate.empty() ? "" : ", " + Esc(data.journalDate))
      << "</h2>";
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
    std::vector<int> days;
    for (const auto& n : data.history) days.push_back(n.gameDay);
    auto values = [&](auto get) {
      std::vector<double> v;
      for (const auto& n : data.history) v.push_back(static_cast<double>(get(n)));
      return v;
    };
    using N = empire::NightFigures;
    out << "<div class=\"charts\">\n"
        << Chart("chart-sectors", "Territory and neutral zone (sectors)", days,
                 {{"territory", "#c62828", values([](const N& n) { return n.territory; })},
                  {"neutral zone", "#ef8a17", values([](const N& n) { return n.neutralZone; })}},
                 ChartKind::kLines, locale);
    static const char* kCitadelColours[] = {"#d9d9d9", "#f2c4c4", "#e89a9a", "#d96b6b",
                                            "#c43c3c", "#9c1f1f", "#5a0f0f"};
    std::vector<Series> planets;
    for (int c = 0; c < empire::kHistoryCitadelLevels; ++c)
      planets.push_back({c ? "citadel " + std::to_string(c) : "no citadel", kCitadelColours[c],
                         values([c](const N& n) { return n.planetsByCitadel[static_cast<std::size_t>(c)]; })});
    out << Chart("chart-planets", "The empire's planets by citadel level", days, planets, ChartKind::kStacked, locale)
        << Chart("chart-battles", "Destroyed and claimed", days,
                 {{"ships destroyed", "#333333", values([](const N& n) { return n.shipsDestroyed; })},
                  {"planets claimed", "#2e7d32", values([](const N& n) { return n.planetsClaimed; })},
                  {"planets destroyed", "#c62828", values([](const N& n) { return n.planetsDestroyed; })},
                  {"ports destroyed", "#1565c0", values([](const N& n) { return n.portsDestroyed; })}},
                 ChartKind::kBars, locale)
        << Chart("chart-activity", "Commanders' turns and messages", days,
                 {{"turns used", "#6a1b9a", values([](const N& n) { return n.turnsUsed; })},
                  {"messages sent", "#00838f", values([](const N& n) { return n.messagesSent; })}},
                 ChartKind::kLines, locale)
        << "</div>\n";
    ReportTable t{"history-table",
                  "Every night",
                  {"day", "date", "territory", "neutral zone", "planets", "commanders", "ships destroyed",
                   "planets claimed", "planets destroyed", "ports destroyed", "messages", "turns"},
                  {true, false, true, true, true, true, true, true, true, true, true, true},
                  {},
                  ""};
    for (auto it = data.history.rbegin(); it != data.history.rend(); ++it)
      t.rows.push_back(
          {std::to_string(it->gameDay), locale.Date(it->date), locale.Number(it->territory),
           locale.Number(it->neutralZone), locale.Number(it->Planets()), locale.Number(it->commandersAlive),
           locale.Number(it->shipsDestroyed), locale.Number(it->planetsClaimed), locale.Number(it->planetsDestroyed),
           locale.Number(it->portsDestroyed), locale.Number(it->messagesSent), locale.Number(it->turnsUsed)});
    Table(out, t);
  }
  out << "</section>\n";

  out << "<section id=\"map-section\"><h2>The map</h2>";
  if (data.mapSvg.empty())
    out << "<p class=\"empty\">No sector belongs to the empire: there is no map to draw.</p>";
  else
    out << "<div class=\"map\">" << data.mapSvg << "</div>";
  out << "</section>\n</main>\n<footer>Written by twverse from " << Esc(data.gameDir)
      << "</footer>\n</body>\n</html>\n";
  return out.str();
}

}  // namespace twverse
