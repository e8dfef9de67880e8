/*
 * Turns an empire's map and its finished layout into one SVG string. MapGraph hands the sectors
 * and warps to the layout in their own order, so that MapSvg can pair sector i with centre i and
 * warp k with route k again. MapSvg builds the legend's entries first, since their number sets the
 * height of the picture, then writes title, warps, sectors and legend in that order; SVG paints in
 * document order, so the circles cover whatever lies beneath them. The same style tables and the
 * same Marks function serve map and legend, which keeps the two alike. Nothing is kept between
 * calls.
 */
#include "tools/twverse/map_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace twverse {

namespace {

struct AreaStyle {
  const char* cssClass;
  const char* fill;
  const char* ink;  // the sector number's colour on the fill
  const char* label;
};

// kOther leaves the switch and shares the last return with any value outside the enum, so every
// area gets a style.
AreaStyle StyleOf(MapArea area) {
  switch (area) {
    case MapArea::kHome: return {"home", "#ffd700", "#000000", "home sector"};
    case MapArea::kTerritory: return {"territory", "#c62828", "#ffffff", "territory"};
    case MapArea::kNeutralZone: return {"neutral", "#ffb060", "#000000", "neutral zone"};
    case MapArea::kFedSpace: return {"fedspace", "#5b9bd5", "#000000", "FedSpace"};
    case MapArea::kOther: break;
  }
  return {"other", "#e4e4e4", "#000000", "other sector"};
}

// One decimal is the precision of all coordinates and stroke widths written here: 12.34 becomes
// 12.3.
std::string Fixed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string Pt(MapPoint p) { return Fixed(p.x) + "," + Fixed(p.y); }

bool InEmpire(MapArea a) { return a == MapArea::kHome || a == MapArea::kTerritory; }

struct WarpStyle {
  const char* cssClass;
  const char* colour;
  double width;
  const char* label;
};

constexpr WarpStyle kWarpStyles[] = {
    {"territory", "#8b1a1a", 2.2, "warp inside the territory"},
    {"neutral", "#e07b00", 1.8, "warp to or in the neutral zone"},
    {"lane", "#2ca02c", 3.0, "warp along a space lane"},
    {"other", "#8a8a8a", 1.3, "other warp"},
};

// The order of the tests decides. Two territory sectors would pass the second test as well, so the
// first must come before it. A lane counts only when an end lies outside both territory and
// neutral zone: two neutral sectors on a lane get the neutral style, while a territory sector and
// a FedSpace sector, both on a lane, get the lane style.
const WarpStyle& StyleOf(const MapSector& a, const MapSector& b) {
  if (InEmpire(a.area) && InEmpire(b.area)) return kWarpStyles[0];
  if ((InEmpire(a.area) || a.area == MapArea::kNeutralZone) && (InEmpire(b.area) || b.area == MapArea::kNeutralZone))
    return kWarpStyles[1];
  if (a.lane && b.lane) return kWarpStyles[2];
  return kWarpStyles[3];
}

// The small marks inside a sector's circle, centred at (x, y); each stays
// within 15 px of the centre, inside the circle.
void Marks(std::ostream& svg, const MapSector& s, double x, double y) {
  if (s.port)  // a square at the upper left
    svg << "<rect class=\"mark port\" x=\"" << Fixed(x - 12.5) << "\" y=\"" << Fixed(y - 12.5)
        << "\" width=\"7\" height=\"7\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"1\"/>";
  if (s.commander)  // a triangle at the upper right
    svg << "<polygon class=\"mark commander\" points=\"" << Pt({x + 9, y - 4.5}) << " " << Pt({x + 5.5, y - 12.5})
        << " " << Pt({x + 12.5, y - 12.5}) << "\" fill=\"#000000\" stroke=\"#ffffff\" stroke-width=\"0.8\"/>";
  if (s.empirePlanet)  // dots at the lower left
    svg << "<circle class=\"mark empire-planet\" cx=\"" << Fixed(x - 8.5) << "\" cy=\"" << Fixed(y + 8.5)
        << "\" r=\"4\" fill=\"#5a0f0f\" stroke=\"#ffffff\" stroke-width=\"1\"/>";
  // The player's dot takes the empire planet's place at (-8.5, +8.5) when it is alone, and moves
  // to (-1.5, +12) when both are there, so that neither hides the other.
  if (s.playerPlanet)
    svg << "<circle class=\"mark player-planet\" cx=\"" << Fixed(x - (s.empirePlanet ? 1.5 : 8.5)) << "\" cy=\""
        << Fixed(y + (s.empirePlanet ? 12 : 8.5))
        << "\" r=\"3.5\" fill=\"#1f4fbf\" stroke=\"#ffffff\" stroke-width=\"1\"/>";
  if (s.fighters)  // a diamond at the lower right
    svg << "<polygon class=\"mark fighters\" points=\"" << Pt({x + 8.5, y + 3.5}) << " " << Pt({x + 12.5, y + 8}) << " "
        << Pt({x + 8.5, y + 12.5}) << " " << Pt({x + 4.5, y + 8}) << "\" fill=\"#000000\" stroke=\"#ffffff\" "
        << "stroke-width=\"0.8\"/>";
  if (s.mines)  // a cross at the bottom
    svg << "<path class=\"mark mines\" d=\"M" << Pt({x - 2.5, y + 8.5}) << " L" << Pt({x + 2.5, y + 13.5}) << " M"
        << Pt({x + 2.5, y + 8.5}) << " L" << Pt({x - 2.5, y + 13.5}) << "\" stroke=\"#000000\" stroke-width=\"1.6\"/>";
}

// All in pixels. The title strip pushes the map down by kTitleHeight; the legend column widens the
// picture by kLegendWidth.
constexpr double kLegendRow = 20, kLegendWidth = 290, kTitleHeight = 34;

}  // namespace

// Each input character is replaced once in a single pass, so the & of an entity just written is
// not escaped again. Bytes of multi-byte UTF-8 characters match no case and pass through
// unchanged.
std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Node i is sector i and edge k is warp k. MapSvg relies on this numbering, so neither list may be
// reordered between this call and the drawing.
LayoutGraph MapGraph(const EmpireMap& map) {
  LayoutGraph g;
  g.nodeCount = static_cast<int>(map.sectors.size());
  g.edges = map.warps;
  return g;
}

// The layout must come from the graph of this same map. The ends of each warp are used as sector
// indexes without a check, so they must lie within map.sectors.
std::string MapSvg(const EmpireMap& map, const MapLayout& layout, bool standalone) {
  // The legend's entries: areas, marks, warps.
  struct Entry {
    std::string glyph;  // drawn at (0, 0), moved into place
    std::string label;
  };
  std::vector<Entry> entries;
  for (MapArea a : {MapArea::kHome, MapArea::kTerritory, MapArea::kNeutralZone, MapArea::kFedSpace, MapArea::kOther}) {
    AreaStyle st = StyleOf(a);
    entries.push_back(
        {std::string("<circle cx=\"8\" cy=\"0\" r=\"7\" fill=\"") + st.fill + "\" stroke=\"#333333\"/>", st.label});
  }
  entries.push_back({"<circle cx=\"8\" cy=\"0\" r=\"6\" fill=\"#e4e4e4\" stroke=\"#2ca02c\" stroke-width=\"3\"/>",
                     "space lane sector (green ring)"});
  // Gives a sector with one flag set and all else at its default, so Marks draws that one mark
  // alone for the legend.
  auto marked = [](bool MapSector::*field) {
    MapSector m;
    m.*field = true;
    return m;
  };
  const std::pair<MapSector, const char*> markKeys[] = {
      {marked(&MapSector::port), "port"},
      {marked(&MapSector::empirePlanet), "planet of the empire"},
      {marked(&MapSector::playerPlanet), "planet of a player"},
      {marked(&MapSector::commander), "commander of the empire"},
      {marked(&MapSector::fighters), "the empire's fighters"},
      {marked(&MapSector::mines), "the empire's mines"},
  };
  for (const auto& [mark, label] : markKeys) {
    std::ostringstream glyph;
    // Each mark sits off the centre of its circle; shift it onto the row.
    double dx = mark.port                                ? 17
                : mark.commander                         ? -1
                : mark.empirePlanet || mark.playerPlanet ? 17
                : mark.mines                             ? 8
                                                         : -1;
    // The shifts undo the offsets in Marks and bring each glyph to about (8, 0). For the port, dx
    // 17 and dy 9 put the square at x 4.5 to 11.5 and y -3.5 to 3.5. A mark moved in Marks needs
    // its shift here changed too.
    double dy = mark.port                                ? 9
                : mark.commander                         ? 8.5
                : mark.empirePlanet || mark.playerPlanet ? -8.5
                : mark.mines                             ? -11
                                                         : -8;
    Marks(glyph, mark, dx, dy);
    entries.push_back({glyph.str(), label});
  }
  for (const WarpStyle& w : kWarpStyles)
    entries.push_back({std::string("<line x1=\"0\" y1=\"0\" x2=\"18\" y2=\"0\" stroke=\"") + w.colour +
                           "\" stroke-width=\"" + Fixed(w.width) + "\"/>",
                       w.label});
  entries.push_back(
      {"<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\" stroke=\"#8a8a8a\" stroke-width=\"1.3\"/>"
       "<polygon points=\"10,-4 18,0 10,4\" fill=\"#8a8a8a\"/>",
       "one-way warp"});
  // With 5 areas, the lane ring, 6 marks, 4 warp styles and the one-way arrow there are 17
  // entries, so 16 + 20 * 17 = 356 pixels.
  const double legendHeight = 16 + kLegendRow * static_cast<double>(entries.size());

  // The legend stands at the right of the map, beside the title, and the
  // picture grows to hold it whole.
  const double mapTop = kTitleHeight;
  const double lx = layout.width, ly = mapTop;
  const double width = layout.width + kLegendWidth;
  // The taller of map and legend wins. With a legend of 356 the picture is at least 34 + 356 + 24
  // = 414 high, even for an empire of one sector.
  const double height = std::max(mapTop + layout.height, ly + legendHeight + kMapMargin);

  std::ostringstream svg;
  // An XML declaration may stand only at the very start of a document, so it is left out when the
  // SVG goes inside a page.
  if (standalone) svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg << "<svg id=\"empire-map\" xmlns=\"http://www.w3.org/2000/svg\" width=\""
      << static_cast<long long>(std::ceil(width)) << "\" height=\"" << static_cast<long long>(std::ceil(height))
      << "\" viewBox=\"0 0 " << Fixed(width) << " " << Fixed(height)
      << "\" style=\"font-family: DejaVu Sans, Verdana, sans-serif\" role=\"img\">\n";
  int empireSectors = 0;
  for (const MapSector& s : map.sectors)
    empireSectors += s.area == MapArea::kHome || s.area == MapArea::kTerritory || s.area == MapArea::kNeutralZone;
  svg << "<title>Kaldorn Star Empire: home sector " << map.home << ", " << empireSectors
      << " sectors of territory and neutral zone</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
      << "<text x=\"12\" y=\"24\" font-size=\"16\" font-weight=\"bold\">The Kaldorn Star Empire, game day "
      << map.gameDay << "</text>\n";

  // Layout coordinates start at the map's own top, so every point taken from the layout must pass
  // through here once. Only y moves, as the legend stands to the right.
  auto at = [&](MapPoint p) { return MapPoint{p.x, p.y + mapTop}; };
  svg << "<g id=\"warps\" fill=\"none\">\n";
  for (std::size_t k = 0; k < map.warps.size() && k < layout.routes.size(); ++k) {
    const LayoutGraph::Edge& e = map.warps[k];
    const MapSector& a = map.sectors[static_cast<std::size_t>(e.from)];
    const MapSector& b = map.sectors[static_cast<std::size_t>(e.to)];
    const MapLayout::Route& r = layout.routes[k];
    // A cubic path needs a start, two control points and an end; a route with fewer points is left
    // out, its arrow included.
    if (r.bezier.size() < 4) continue;
    const WarpStyle& st = StyleOf(a, b);
    svg << "<path class=\"warp " << st.cssClass << (e.oneWay ? " one-way" : "") << "\" data-from=\"" << a.number
        << "\" data-to=\"" << b.number << "\" d=\"M" << Pt(at(r.bezier[0])) << " C";
    // All points after the first follow a single C, which SVG reads in threes as consecutive
    // curves.
    for (std::size_t i = 1; i < r.bezier.size(); ++i) svg << (i > 1 ? " " : "") << Pt(at(r.bezier[i]));
    svg << "\" stroke=\"" << st.colour << "\" stroke-width=\"" << Fixed(st.width) << "\"><title>" << a.number
        << (e.oneWay ? " -&gt; " : " - ") << b.number << "</title></path>\n";
    if (r.arrow) {
      // A triangle from the path's end to the tip.
      const MapPoint base = at(r.bezier.back()), tip = at(r.tip);
      // The lower bound on the length avoids a division by zero when base and tip coincide.
      const double dx = tip.x - base.x, dy = tip.y - base.y, len = std::max(std::hypot(dx, dy), 1e-9);
      // The normal to the arrow's direction, 4 pixels long. From base (0, 0) to tip (9, 0) it is
      // (0, 4), so the triangle's base runs from (0, 4) to (0, -4).
      const double nx = -dy / len * 4, ny = dx / len * 4;
      svg << "<polygon class=\"arrow\" points=\"" << Pt(tip) << " " << Pt({base.x + nx, base.y + ny}) << " "
          << Pt({base.x - nx, base.y - ny}) << "\" fill=\"" << st.colour << "\"/>\n";
    }
  }
  svg << "</g>\n<g id=\"sectors\">\n";
  for (std::size_t i = 0; i < map.sectors.size() && i < layout.centres.size(); ++i) {
    const MapSector& s = map.sectors[i];
    const AreaStyle st = StyleOf(s.area);
    const MapPoint c = at(layout.centres[i]);
    // Built as plain text and escaped as a whole when written, because the note may hold any
    // character.
    std::string tip = "sector " + std::to_string(s.number) + ", " + st.label;
    if (!s.note.empty()) tip += " (" + s.note + ")";
    if (s.lane) tip += ", space lane";
    if (s.port) tip += ", port";
    if (s.empirePlanet) tip += ", planet of the empire";
    if (s.playerPlanet) tip += ", planet of a player";
    if (s.commander) tip += ", commander";
    if (s.fighters) tip += ", fighters";
    if (s.mines) tip += ", mines";
    // A stroke lies half inside and half outside its circle. Radius r - 1.5 with a stroke of 3 and
    // r - 0.5 with a stroke of 1 therefore both end exactly at r, the rim the warps were routed
    // to.
    const double r = layout.nodeRadius;
    svg << "<g id=\"sector-" << s.number << "\" class=\"sector " << st.cssClass << (s.lane ? " lane" : "")
        << "\"><title>" << EscapeMarkup(tip) << "</title><circle cx=\"" << Fixed(c.x) << "\" cy=\"" << Fixed(c.y)
        << "\" r=\"" << Fixed(s.lane || s.area == MapArea::kHome ? r - 1.5 : r - 0.5) << "\" fill=\"" << st.fill
        << "\" stroke=\""
        << (s.lane                     ? "#2ca02c"
            : s.area == MapArea::kHome ? "#7a5c00"
                                       : "#333333")
        << "\" stroke-width=\"" << (s.lane || s.area == MapArea::kHome ? 3 : 1) << "\"/>";
    Marks(svg, s, c.x, c.y);
    // HOME stands above the circle, haloed, so that the marks inside leave
    // the number clear as in every other sector.
    if (s.area == MapArea::kHome)
      svg << "<text x=\"" << Fixed(c.x) << "\" y=\"" << Fixed(c.y - r - 3) << "\" font-size=\"9\" font-weight=\"bold\" "
          << "text-anchor=\"middle\" stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\">HOME</text>";
    // Written after the marks so that the number lies on top; 3.5 pixels down brings the text's
    // middle, not its baseline, near the centre.
    svg << "<text x=\"" << Fixed(c.x) << "\" y=\"" << Fixed(c.y + 3.5)
        << "\" font-size=\"10\" text-anchor=\"middle\" fill=\"" << st.ink << "\""
        << (s.area == MapArea::kHome ? " font-weight=\"bold\"" : "") << ">" << s.number << "</text></g>\n";
  }
  svg << "</g>\n<g id=\"legend\" font-size=\"12\">\n<rect class=\"legend-frame\" x=\"" << Fixed(lx) << "\" y=\""
      << Fixed(ly) << "\" width=\"" << Fixed(kLegendWidth - kMapMargin / 2) << "\" height=\"" << Fixed(legendHeight)
      << "\" fill=\"#fafafa\" stroke=\"#999999\"/>\n";
  // The first row lies 18 below the frame's top and, with 17 rows, the last at 18 + 16 * 20 = 338,
  // again 18 above the bottom at 356.
  double row = ly + 18;
  for (const Entry& e : entries) {
    // The glyph is finished markup and goes in as it is; only the label is plain text and needs
    // escaping.
    svg << "<g transform=\"translate(" << Fixed(lx + 8) << "," << Fixed(row) << ")\">" << e.glyph
        << "<text x=\"26\" y=\"4\">" << EscapeMarkup(e.label) << "</text></g>\n";
    row += kLegendRow;
  }
  svg << "</g>\n</svg>\n";
  return svg.str();
}

}  // namespace twverse
