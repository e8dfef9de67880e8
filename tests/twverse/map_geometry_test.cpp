// The map's geometry, read back from the SVG that twverse map writes: no
// warp passes through a sector it does not join, and the legend lies whole
// inside the picture, on universes of 100, 1000 and 5000 sectors (the
// largest with a territory of 300 sectors). And the layout on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "support/memory_file_io.h"
#include "tools/twverse/map_layout.h"
#include "tools/twverse/twverse.h"

namespace twverse {
namespace {

using gamedb::Sector;

// A sector as drawn. Read fills r with the circle's radius plus half its stroke width, so r
// reaches the outer edge of the line: a radius of 12 with a stroke of 2 gives 13.
struct Circle {
  double x, y, r;
};

struct Picture {
  double width = 0, height = 0;
  std::map<int, Circle> sectors;
  struct Warp {
    int from, to;
    std::vector<MapPoint> points;  // sampled along the path and its arrow
  };
  std::vector<Warp> warps;
  double legendX = 0, legendY = 0, legendW = 0, legendH = 0;
  std::vector<std::pair<MapPoint, std::string>> legendTexts;  // start of each label, its text
};

// Pulls the numbers out of path or polygon data in order and skips whatever stands between them:
// "10,20C1.5,-2" gives 10, 20, 1.5, -2. Exponents are not understood, so "1e5" would come out as 1
// and 5.
std::vector<double> Numbers(const std::string& text) {
  std::vector<double> out;
  static const std::regex number(R"re(-?[0-9]+(\.[0-9]+)?)re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    out.push_back(std::stod(it->str()));
  return out;
}

// Rebuilds the drawing from the SVG text with regular expressions, so it depends on the order of
// attributes and on the line breaks the writer uses. It checks with EXPECT because gtest's ASSERT
// macros need a function returning void. If the header does not match, std::stod throws on the
// empty group and the test fails there.
Picture Read(const std::string& svg) {
  Picture p;
  std::smatch m;
  EXPECT_TRUE(
      std::regex_search(svg, m, std::regex(R"re(<svg id="empire-map"[^>]* width="([0-9.]+)" height="([0-9.]+)")re")));
  p.width = std::stod(m[1]);
  p.height = std::stod(m[2]);
  // Coordinates are matched without a minus sign, so a sector centred left of or above the origin
  // is not read. A warp that names it then fails the lookup in the test.
  static const std::regex sector(
      R"re(<g id="sector-([0-9]+)"[^>]*><title>[^<]*</title><circle cx="([0-9.]+)" cy="([0-9.]+)" r="([0-9.]+)" [^>]*stroke-width="([0-9.]+)")re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), sector); it != std::sregex_iterator(); ++it)
    p.sectors[std::stoi((*it)[1])] = {std::stod((*it)[2]), std::stod((*it)[3]),
                                      std::stod((*it)[4]) + std::stod((*it)[5]) / 2};
  // The path must end its line, and an arrow counts as this warp's when its polygon opens the very
  // next line. The outer optional group keeps warps without an arrow matching; group 5 is then
  // unmatched.
  static const std::regex warp(
      R"re(<path class="warp[^"]*" data-from="([0-9]+)" data-to="([0-9]+)" d="M([^"]*)"[^\n]*\n(<polygon class="arrow" points="([^"]*)")?)re");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), warp); it != std::sregex_iterator(); ++it) {
    Picture::Warp w{std::stoi((*it)[1]), std::stoi((*it)[2]), {}};
    const std::vector<double> v = Numbers((*it)[3]);
    MapLayout::Route route;
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) route.bezier.push_back({v[i], v[i + 1]});
    // A start point and three more for each cubic piece make 4, 7, 10 and so on, so the remainder
    // by 3 is 1. An empty path gives 0 and fails too.
    EXPECT_EQ(route.bezier.size() % 3, 1u) << "a path of whole cubic pieces";
    if ((*it)[5].matched) {
      const std::vector<double> a = Numbers((*it)[5]);
      route.arrow = true;
      // The arrow's tip is taken to be the first point of its polygon; the other corners are not
      // used.
      route.tip = {a[0], a[1]};
    }
    // The curve is walked by the layout's own SampleRoute, which turns the control points and the
    // tip into the points that the crossing test measures.
    w.points = SampleRoute(route, 1.0);
    p.warps.push_back(std::move(w));
  }
  const std::size_t legend = svg.find("<g id=\"legend\"");
  EXPECT_NE(legend, std::string::npos);
  EXPECT_TRUE(std::regex_search(
      svg.cbegin() + static_cast<std::ptrdiff_t>(legend), svg.cend(), m,
      std::regex(
          R"re(<rect class="legend-frame" x="([0-9.]+)" y="([0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re")));
  p.legendX = std::stod(m[1]), p.legendY = std::stod(m[2]), p.legendW = std::stod(m[3]), p.legendH = std::stod(m[4]);
  // A label's place is the sum of its group's translation and the text's own offset:
  // translate(100,50) with a text at 20,10 gives 120,60. Since "." does not match a line break, an
  // entry has to lie on one line.
  static const std::regex entry(
      R"re(<g transform="translate\(([0-9.]+),([0-9.]+)\)">.*?<text x="([0-9.]+)" y="([0-9.]+)">([^<]*)</text></g>)re");
  // The iterators below point into this string, so it needs a name and must outlive the loop; a
  // temporary would be gone after the first statement.
  const std::string rest = svg.substr(legend);
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), entry); it != std::sregex_iterator(); ++it)
    p.legendTexts.push_back(
        {{std::stod((*it)[1]) + std::stod((*it)[3]), std::stod((*it)[2]) + std::stod((*it)[4])}, (*it)[5]});
  return p;
}

// A universe with a territory of `territory` sectors grown by warps from
// its home sector, and its neutral zone: every other sector one warp away.
void Plant(io::MemoryFileIo& io, int sectors, int territory) {
  // The seed is fixed, so a failure on one size can be repeated with the same universe.
  MakeOptions options;
  options.sectors = sectors;
  options.seed = 11;
  options.users = 20;
  options.ships = 30;
  options.planets = 40;
  Universe u = MakeUniverse(options);
  const int home = sectors / 2;
  std::set<int> ours{home};
  std::deque<int> queue{home};
  // Breadth-first growth along outgoing warps. The size is tested again in the inner loop, because
  // one sector can add up to six and would overshoot the exact count asserted below.
  while (!queue.empty() && static_cast<int>(ours.size()) < territory) {
    const int s = queue.front();
    queue.pop_front();
    for (int k = 0; k < 6 && static_cast<int>(ours.size()) < territory; ++k) {
      const int t = u.sectors[static_cast<std::size_t>(s)].Get(Sector::warps, k);
      // Leaves out empty slots (0) and sectors 1 to 10. The insert succeeds once per sector, so
      // none is queued twice and the loop ends.
      if (t > 10 && t <= sectors && ours.insert(t).second) queue.push_back(t);
    }
  }
  ASSERT_EQ(static_cast<int>(ours.size()), territory);
  for (int s : ours) u.sectors[static_cast<std::size_t>(s)].Set(Sector::regionName, "Kaldorn Star Empire");
  for (int s = 1; s <= sectors; ++s)
    for (int k = 0; k < 6; ++k) {
      const int t = u.sectors[static_cast<std::size_t>(s)].Get(Sector::warps, k);
      // Warps out of the territory make the zone; a sector that merely warps into it is not added.
      // Any earlier region name is overwritten.
      if (ours.count(s) && t >= 1 && t <= sectors && !ours.count(t))
        u.sectors[static_cast<std::size_t>(t)].Set(Sector::regionName, "Kaldorn Neutral Zone");
    }
  ASSERT_EQ(WriteUniverse(io, "w/tw", u), io::Result::kOk);
  io.SetFile("w/KALDORNS.INI", "\r\n[GLOBAL]\r\nPathToTW=tw\r\n");
  io.SetFile("w/KALDORNS.DAT", std::to_string(home) + "\r\n1\r\n");
}

struct Size {
  int sectors, territory;
};

class MapGeometry : public ::testing::TestWithParam<Size> {};

TEST_P(MapGeometry, NoWarpCrossesASectorAndTheLegendIsWhole) {
  io::MemoryFileIo io;
  Plant(io, GetParam().sectors, GetParam().territory);
  std::ostringstream out, err;
  Environment env{io, out, err, nullptr, false};
  // The time is printed and recorded as a test property but not asserted, so a slow machine does
  // not fail the test.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(twverse::Run({"map", "--dir", "w", "--svg", "w/map.svg"}, env), 0) << err.str();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Picture p = Read(io.FileText("w/map.svg"));
  RecordProperty("seconds", std::to_string(seconds));
  std::cout << "[ map      ] " << GetParam().sectors << " sectors: " << p.sectors.size() << " drawn, " << p.warps.size()
            << " warps, " << p.width << " x " << p.height << " px in " << seconds << " s\n";

  ASSERT_GE(p.sectors.size(), static_cast<std::size_t>(GetParam().territory));
  ASSERT_FALSE(p.warps.empty());
  int crossings = 0;
  for (const Picture::Warp& w : p.warps) {
    ASSERT_TRUE(p.sectors.count(w.from) && p.sectors.count(w.to)) << w.from << " - " << w.to;
    // The box around the warp's points starts inside out, so the first point sets all four sides.
    // Sectors whose circle misses the box are skipped, which saves measuring each point against
    // thousands of sectors.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (MapPoint q : w.points)
      x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    for (const auto& [number, c] : p.sectors) {
      if (number == w.from || number == w.to) continue;
      if (c.x + c.r < x0 || c.x - c.r > x1 || c.y + c.r < y0 || c.y - c.r > y1) continue;  // far from it
      for (MapPoint q : w.points)
        if (std::hypot(q.x - c.x, q.y - c.y) < c.r) {
          // A crossing counts once per warp and sector, thanks to the break. The first five are
          // described, while the total still reaches the final check.
          if (++crossings <= 5)
            ADD_FAILURE() << "the warp " << w.from << " - " << w.to << " passes through sector " << number;
          break;
        }
    }
    // It starts and ends at the rims of its own sectors.
    const Circle& a = p.sectors.at(w.from);
    const Circle& b = p.sectors.at(w.to);
    // The rim is measured with kMapNodeRadius, not with c.r, which also includes half the stroke.
    EXPECT_NEAR(std::hypot(w.points.front().x - a.x, w.points.front().y - a.y), kMapNodeRadius, 1.0);
    EXPECT_NEAR(std::hypot(w.points.back().x - b.x, w.points.back().y - b.y), kMapNodeRadius, 1.0);
  }
  EXPECT_EQ(crossings, 0);
  for (const auto& [number, c] : p.sectors) {
    EXPECT_GE(c.x - c.r, 0) << number;
    EXPECT_LE(c.x + c.r, p.width) << number;
  }

  // The legend: its frame inside the picture, clear of every sector, and
  // every label inside the frame (at 7.5 px a character, wider than the
  // 12 px sans-serif it is set in).
  EXPECT_GE(p.legendX, 0);
  EXPECT_GE(p.legendY, 0);
  EXPECT_LE(p.legendX + p.legendW, p.width);
  EXPECT_LE(p.legendY + p.legendH, p.height);
  // Guards the loop below: if the label pattern matched nothing, the loop would pass without
  // checking anything.
  ASSERT_GE(p.legendTexts.size(), 15u);
  for (const auto& [at, text] : p.legendTexts) {
    EXPECT_LE(at.x + 7.5 * static_cast<double>(text.size()), p.legendX + p.legendW) << text;
    EXPECT_LE(at.y, p.legendY + p.legendH) << text;
  }
  for (const auto& [number, c] : p.sectors)
    EXPECT_TRUE(c.x + c.r <= p.legendX || c.y + c.r <= p.legendY || c.y - c.r >= p.legendY + p.legendH)
        << "sector " << number << " under the legend";
}

INSTANTIATE_TEST_SUITE_P(Universes, MapGeometry, ::testing::Values(Size{100, 8}, Size{1000, 40}, Size{5000, 300}),
                         [](const auto& param) { return std::to_string(param.param.sectors) + "Sectors"; });

// The layout alone: the same graph gives the same picture, every node and
// edge has its place, and a warp that could run straight does.
TEST(MapLayout, IsDeterministicAndComplete) {
  LayoutGraph g;
  g.nodeCount = 30;
  // A chain from 0 to 29 in which the edges into 7, 14, 21 and 28 are one-way; the next loop adds
  // five chords, 0-5 to 20-25, so the graph has cycles.
  for (int i = 1; i < 30; ++i) g.edges.push_back({i - 1, i, i % 7 == 0});
  for (int i = 0; i + 5 < 30; i += 5) g.edges.push_back({i, i + 5, false});
  const MapLayout a = LayOutMap(g), b = LayOutMap(g);
  ASSERT_EQ(a.centres.size(), 30u);
  ASSERT_EQ(a.routes.size(), g.edges.size());
  for (std::size_t i = 0; i < a.centres.size(); ++i) {
    // Compared exactly, with no tolerance: a second run on the same graph must give the same
    // doubles.
    EXPECT_EQ(a.centres[i].x, b.centres[i].x);
    EXPECT_EQ(a.centres[i].y, b.centres[i].y);
  }
  for (std::size_t k = 0; k < g.edges.size(); ++k) {
    EXPECT_GE(a.routes[k].bezier.size(), 4u);
    EXPECT_EQ(a.routes[k].arrow, g.edges[k].oneWay);
  }
  // With two nodes the valid numbers are 0 and 1, so an edge to 2 must be refused. A graph without
  // nodes, in contrast, is a valid input.
  EXPECT_THROW(LayOutMap({2, {{0, 2, false}}}), std::invalid_argument);
  EXPECT_TRUE(LayOutMap({}).centres.empty());
}

TEST(MapLayout, AWarpBlockedBySectorsGoesRoundThem) {
  // A ring of six around a centre: the two-way warps between opposite ring
  // sectors would cross the centre.
  LayoutGraph g;
  g.nodeCount = 7;
  for (int i = 1; i <= 6; ++i) g.edges.push_back({0, i, false});
  // i % 6 + 1 is the next node on the ring and takes 6 back to 1, which closes it. Node 0 is the
  // centre.
  for (int i = 1; i <= 6; ++i) g.edges.push_back({i, i % 6 + 1, false});
  g.edges.push_back({1, 4, false});
  g.edges.push_back({2, 5, true});
  const MapLayout l = LayOutMap(g);
  for (std::size_t k = 0; k < g.edges.size(); ++k)
    for (MapPoint q : SampleRoute(l.routes[k], 1.0))
      for (int n = 0; n < g.nodeCount; ++n) {
        // An edge may touch its own two ends, so these are left out; all other nodes must stay
        // clear of each sampled point.
        if (n == g.edges[k].from || n == g.edges[k].to) continue;
        const MapPoint c = l.centres[static_cast<std::size_t>(n)];
        ASSERT_GE(std::hypot(q.x - c.x, q.y - c.y), kMapNodeRadius) << "edge " << k << " through node " << n;
      }
}

}  // namespace
}  // namespace twverse
