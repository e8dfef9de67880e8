#include "tools/twverse/map_layout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/pathplan.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <queue>
#include <stdexcept>
#include <string>

namespace twverse {

namespace {

// Graphviz takes attribute names and values as char* and copies them.
char* Text(const char* s) { return const_cast<char*>(s); }

struct ContextDeleter {
  void operator()(GVC_t* gvc) const { gvFreeContext(gvc); }
};
struct GraphDeleter {
  void operator()(Agraph_t* g) const { agclose(g); }
};

// Above this many sectors sfdp's multilevel layout replaces neato, whose
// cost grows with the square of the count.
constexpr int kLargeMap = 400;

// Node centres from Graphviz, in the picture's coordinates.
std::vector<MapPoint> PlaceNodes(const LayoutGraph& graph, double& width, double& height) {
  std::unique_ptr<GVC_t, ContextDeleter> gvc(gvContext());
  if (!gvc) throw std::runtime_error("Graphviz could not start");
  std::unique_ptr<Agraph_t, GraphDeleter> g(agopen(Text("map"), Agundirected, nullptr));
  Agraph_t* gp = g.get();
  const bool large = graph.nodeCount > kLargeMap;
  agattr(gp, AGRAPH, Text("overlap"), Text("prism"));
  agattr(gp, AGRAPH, Text("splines"), Text("false"));
  // Room between sectors for a warp to pass with its clearance.
  agattr(gp, AGRAPH, Text("sep"), Text("+11"));
  agattr(gp, AGRAPH, Text("start"), Text("1"));
  if (large) agattr(gp, AGRAPH, Text("K"), Text("1.1"));
  agattr(gp, AGNODE, Text("shape"), Text("circle"));
  agattr(gp, AGNODE, Text("fixedsize"), Text("true"));
  const std::string inches = std::to_string(2 * kMapNodeRadius / 72.0);
  agattr(gp, AGNODE, Text("width"), Text(inches.c_str()));
  agattr(gp, AGNODE, Text("height"), Text(inches.c_str()));
  agattr(gp, AGNODE, Text("label"), Text(""));
  agattr(gp, AGEDGE, Text("len"), Text("0.85"));

  std::vector<Agnode_t*> nodes(static_cast<std::size_t>(graph.nodeCount));
  for (int i = 0; i < graph.nodeCount; ++i)
    nodes[static_cast<std::size_t>(i)] = agnode(gp, Text(std::to_string(i).c_str()), 1);
  for (const LayoutGraph::Edge& e : graph.edges)
    agedge(gp, nodes[static_cast<std::size_t>(e.from)], nodes[static_cast<std::size_t>(e.to)], nullptr, 1);
  if (gvLayout(gvc.get(), gp, large ? "sfdp" : "neato") != 0)
    throw std::runtime_error("Graphviz could not lay out the map");
  const boxf bb = GD_bb(gp);
  // Screens are wider than tall: a tall layout is turned a quarter.
  const bool turn = bb.UR.y - bb.LL.y > bb.UR.x - bb.LL.x;
  std::vector<MapPoint> centres;
  for (Agnode_t* n : nodes) {
    // Graphviz's y runs up; the picture's runs down.
    const double x = ND_coord(n).x - bb.LL.x, y = bb.UR.y - ND_coord(n).y;
    centres.push_back(turn ? MapPoint{y + kMapMargin, x + kMapMargin} : MapPoint{x + kMapMargin, y + kMapMargin});
  }
  width = (turn ? bb.UR.y - bb.LL.y : bb.UR.x - bb.LL.x) + 2 * kMapMargin;
  height = (turn ? bb.UR.x - bb.LL.x : bb.UR.y - bb.LL.y) + 2 * kMapMargin;
  gvFreeLayout(gvc.get(), gp);
  return centres;
}

double Distance(MapPoint a, MapPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Sectors near the segment, by index; a grid keeps the search local.
class NodeGrid {
 public:
  NodeGrid(const std::vector<MapPoint>& centres, double cell) : centres_(centres), cell_(cell) {
    for (std::size_t i = 0; i < centres.size(); ++i) cells_[Key(centres[i])].push_back(static_cast<int>(i));
  }
  // Nodes whose centre lies within `reach` of the segment's box.
  std::vector<int> Near(MapPoint a, MapPoint b, double reach) const {
    std::vector<int> out;
    const long x0 = Cell(std::min(a.x, b.x) - reach), x1 = Cell(std::max(a.x, b.x) + reach);
    const long y0 = Cell(std::min(a.y, b.y) - reach), y1 = Cell(std::max(a.y, b.y) + reach);
    for (long cx = x0; cx <= x1; ++cx)
      for (long cy = y0; cy <= y1; ++cy)
        if (auto it = cells_.find({cx, cy}); it != cells_.end())
          out.insert(out.end(), it->second.begin(), it->second.end());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  long Cell(double v) const { return static_cast<long>(std::floor(v / cell_)); }
  std::pair<long, long> Key(MapPoint p) const { return {Cell(p.x), Cell(p.y)}; }
  const std::vector<MapPoint>& centres_;
  double cell_;
  std::map<std::pair<long, long>, std::vector<int>> cells_;
};

// The shortest way from a to b around the circles (centre, radius) of the
// given obstacles, through the corners of octagons drawn about them: a
// visibility graph searched with Dijkstra. Empty when there is none.
std::vector<MapPoint> WayAround(MapPoint a, MapPoint b, const std::vector<MapPoint>& obstacles, double radius) {
  const double corner = radius / std::cos(std::numbers::pi / 8) + 0.5;
  std::vector<MapPoint> points{a, b};
  for (MapPoint c : obstacles)
    for (int k = 0; k < 8; ++k) {
      const double angle = std::numbers::pi / 8 + k * std::numbers::pi / 4;
      MapPoint p{c.x + corner * std::cos(angle), c.y + corner * std::sin(angle)};
      bool inside = false;
      for (MapPoint o : obstacles) inside = inside || Distance(p, o) < radius;
      if (!inside) points.push_back(p);
    }
  auto clear = [&](MapPoint p, MapPoint q) {
    for (MapPoint o : obstacles)
      if (SegmentDistance(p, q, o) < radius - 0.01) return false;
    return true;
  };
  const std::size_t n = points.size();
  std::vector<double> dist(n, INFINITY);
  std::vector<std::size_t> from(n, n);
  std::vector<bool> done(n, false);
  using Item = std::pair<double, std::size_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
  dist[0] = 0;
  queue.push({0, 0});
  while (!queue.empty()) {
    auto [d, i] = queue.top();
    queue.pop();
    if (done[i]) continue;
    done[i] = true;
    if (i == 1) break;
    for (std::size_t j = 1; j < n; ++j) {
      if (done[j]) continue;
      const double nd = d + Distance(points[i], points[j]);
      if (nd >= dist[j] || !clear(points[i], points[j])) continue;
      dist[j] = nd;
      from[j] = i;
      queue.push({nd, j});
    }
  }
  if (!done[1]) return {};
  std::vector<MapPoint> way;
  for (std::size_t i = 1; i != n; i = from[i]) way.push_back(points[i]);
  std::reverse(way.begin(), way.end());  // a .. b
  return way;
}

// The point at `length` from a towards b.
MapPoint Towards(MapPoint a, MapPoint b, double length) {
  const double d = std::max(Distance(a, b), 1e-9);
  return {a.x + (b.x - a.x) * length / d, a.y + (b.y - a.y) * length / d};
}

// A polyline as a cubic Bezier path of straight pieces.
std::vector<MapPoint> StraightBezier(const std::vector<MapPoint>& line) {
  std::vector<MapPoint> out{line.front()};
  for (std::size_t i = 1; i < line.size(); ++i) {
    out.push_back(Towards(line[i - 1], line[i], Distance(line[i - 1], line[i]) / 3));
    out.push_back(Towards(line[i], line[i - 1], Distance(line[i - 1], line[i]) / 3));
    out.push_back(line[i]);
  }
  return out;
}

// The polyline smoothed by Graphviz's spline fitter, which keeps clear of
// the octagons' sides; the straight pieces where it cannot.
std::vector<MapPoint> Smooth(const std::vector<MapPoint>& line, const std::vector<MapPoint>& obstacles, double radius) {
  if (line.size() < 3) return StraightBezier(line);
  std::vector<Pedge_t> barriers;
  const double corner = radius / std::cos(std::numbers::pi / 8);
  for (MapPoint c : obstacles)
    for (int k = 0; k < 8; ++k) {
      const double a0 = std::numbers::pi / 8 + k * std::numbers::pi / 4, a1 = a0 + std::numbers::pi / 4;
      barriers.push_back({{c.x + corner * std::cos(a0), c.y + corner * std::sin(a0)},
                          {c.x + corner * std::cos(a1), c.y + corner * std::sin(a1)}});
    }
  std::vector<Ppoint_t> input;
  for (MapPoint p : line) input.push_back({p.x, p.y});
  Ppolyline_t route{input.data(), static_cast<int>(input.size())};
  Pvector_t slopes[2] = {{0, 0}, {0, 0}};
  Ppolyline_t spline{nullptr, 0};
  if (Proutespline(barriers.data(), static_cast<int>(barriers.size()), route, slopes, &spline) != 0 || spline.pn < 4)
    return StraightBezier(line);
  std::vector<MapPoint> out;
  for (int i = 0; i < spline.pn; ++i) out.push_back({spline.ps[i].x, spline.ps[i].y});
  // The fitter writes into its own buffer; the path is checked again all
  // the same, as a curve may graze a circle the octagon's sides miss.
  for (MapPoint s : SampleRoute({out, false, {}}, 2))
    for (MapPoint o : obstacles)
      if (Distance(s, o) < radius - kMapClearance) return StraightBezier(line);
  return out;
}

}  // namespace

double SegmentDistance(MapPoint a, MapPoint b, MapPoint p) {
  const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return Distance({a.x + t * dx, a.y + t * dy}, p);
}

std::vector<MapPoint> SampleRoute(const MapLayout::Route& route, double step) {
  std::vector<MapPoint> out;
  const auto& b = route.bezier;
  for (std::size_t i = 0; i + 3 < b.size(); i += 3) {
    const double chord = Distance(b[i], b[i + 1]) + Distance(b[i + 1], b[i + 2]) + Distance(b[i + 2], b[i + 3]);
    const int steps = std::max(1, static_cast<int>(std::ceil(chord / step)));
    for (int k = 0; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps, u = 1 - t;
      out.push_back(
          {u * u * u * b[i].x + 3 * u * u * t * b[i + 1].x + 3 * u * t * t * b[i + 2].x + t * t * t * b[i + 3].x,
           u * u * u * b[i].y + 3 * u * u * t * b[i + 1].y + 3 * u * t * t * b[i + 2].y + t * t * t * b[i + 3].y});
    }
  }
  if (route.arrow && !b.empty()) {
    const double len = Distance(b.back(), route.tip);
    const int steps = std::max(1, static_cast<int>(std::ceil(len / step)));
    for (int k = 1; k <= steps; ++k) out.push_back(Towards(b.back(), route.tip, len * k / steps));
  }
  return out;
}

MapLayout LayOutMap(const LayoutGraph& graph) {
  MapLayout layout;
  layout.nodeRadius = kMapNodeRadius;
  for (const LayoutGraph::Edge& e : graph.edges)
    if (e.from < 0 || e.to < 0 || e.from >= graph.nodeCount || e.to >= graph.nodeCount || e.from == e.to)
      throw std::invalid_argument("a warp of the map joins no two of its sectors");
  if (graph.nodeCount <= 0) return layout;
  layout.centres = PlaceNodes(graph, layout.width, layout.height);

  const double keepOut = kMapNodeRadius + kMapClearance;
  const NodeGrid grid(layout.centres, 4 * kMapNodeRadius);
  for (const LayoutGraph::Edge& e : graph.edges) {
    const MapPoint a = layout.centres[static_cast<std::size_t>(e.from)];
    const MapPoint b = layout.centres[static_cast<std::size_t>(e.to)];
    // Grow the neighbourhood until the way around it meets nothing else.
    std::vector<MapPoint> line;
    std::vector<MapPoint> obstacles;
    for (double reach = 2 * keepOut;; reach *= 2) {
      obstacles.clear();
      for (int i : grid.Near(a, b, reach))
        if (i != e.from && i != e.to) obstacles.push_back(layout.centres[static_cast<std::size_t>(i)]);
      line = WayAround(a, b, obstacles, keepOut);
      bool clear = !line.empty();
      for (std::size_t k = 1; clear && k < line.size(); ++k)
        for (int i : grid.Near(line[k - 1], line[k], keepOut))
          if (i != e.from && i != e.to &&
              SegmentDistance(line[k - 1], line[k], layout.centres[static_cast<std::size_t>(i)]) < keepOut - 0.01)
            clear = false;
      if (clear || reach > layout.width + layout.height) break;
    }
    MapLayout::Route route;
    if (line.size() < 2) line = {a, b};  // no way round: straight (never seen)
    // From rim to rim, leaving room for the arrow.
    line.front() = Towards(line.front(), line[1], kMapNodeRadius);
    MapPoint end = Towards(line.back(), line[line.size() - 2], kMapNodeRadius);
    if (e.oneWay) {
      route.arrow = true;
      route.tip = end;
      end = Towards(end, line[line.size() - 2], kMapArrowLength);
    }
    line.back() = end;
    route.bezier = Smooth(line, obstacles, keepOut);
    layout.routes.push_back(std::move(route));
  }
  return layout;
}

}  // namespace twverse
