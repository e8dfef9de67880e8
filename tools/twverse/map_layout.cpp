#include "tools/twverse/map_layout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>
#include <graphviz/pathplan.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <queue>
#include <stdexcept>
#include <string>
#include <thread>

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
std::vector<MapPoint> PlaceNodes(const LayoutGraph& graph, const char* overlap, double& width, double& height) {
  std::unique_ptr<GVC_t, ContextDeleter> gvc(gvContext());
  if (!gvc) throw std::runtime_error("Graphviz could not start");
  std::unique_ptr<Agraph_t, GraphDeleter> g(agopen(Text("map"), Agundirected, nullptr));
  Agraph_t* gp = g.get();
  const bool large = graph.nodeCount > kLargeMap;
  agattr(gp, AGRAPH, Text("overlap"), Text(overlap));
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

// Not std::hypot: routing asks this millions of times, and the coordinates
// are far from where the plain form could overflow.
double Distance(MapPoint a, MapPoint b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

// The sectors by where they lie, in square cells: a question about a
// segment looks only at the cells about it, so routing a warp costs what its
// neighbourhood holds, not what the whole map does.
class NodeGrid {
 public:
  NodeGrid(const std::vector<MapPoint>& centres, double cell) : centres_(centres), cell_(cell) {
    if (centres.empty()) return;
    double x0 = centres[0].x, y0 = centres[0].y, x1 = x0, y1 = y0;
    for (MapPoint c : centres) x0 = std::min(x0, c.x), y0 = std::min(y0, c.y), x1 = std::max(x1, c.x), y1 = std::max(y1, c.y);
    originX_ = x0;
    originY_ = y0;
    columns_ = static_cast<long>((x1 - x0) / cell_) + 1;
    rows_ = static_cast<long>((y1 - y0) / cell_) + 1;
    cells_.resize(static_cast<std::size_t>(columns_ * rows_));
    for (std::size_t i = 0; i < centres.size(); ++i)
      cells_[static_cast<std::size_t>(Row(centres[i].y) * columns_ + Column(centres[i].x))].push_back(
          static_cast<int>(i));
  }
  // Calls f(index) for each node whose centre may lie within `reach` of the
  // segment (every node within reach is among them), each once.
  template <class F>
  void ForNear(MapPoint a, MapPoint b, double reach, F f) const {
    if (cells_.empty()) return;
    const long cx0 = Column(std::min(a.x, b.x) - reach), cx1 = Column(std::max(a.x, b.x) + reach);
    const long cy0 = Row(std::min(a.y, b.y) - reach), cy1 = Row(std::max(a.y, b.y) + reach);
    for (long cy = cy0; cy <= cy1; ++cy)
      for (long cx = cx0; cx <= cx1; ++cx)
        for (int i : cells_[static_cast<std::size_t>(cy * columns_ + cx)]) f(i);
  }
  // Nodes whose centre lies within `reach` of the segment's box, by index.
  std::vector<int> Near(MapPoint a, MapPoint b, double reach) const {
    std::vector<int> out;
    ForNear(a, b, reach, [&](int i) { out.push_back(i); });
    std::sort(out.begin(), out.end());
    return out;
  }
  // True when every node but `skipA` and `skipB` keeps at least `reach`
  // from the segment.
  bool Clear(MapPoint a, MapPoint b, double reach, int skipA, int skipB) const {
    bool clear = true;
    ForNear(a, b, reach, [&](int i) {
      if (clear && i != skipA && i != skipB && SegmentDistance(a, b, centres_[static_cast<std::size_t>(i)]) < reach)
        clear = false;
    });
    return clear;
  }

 private:
  long Column(double x) const { return std::clamp(static_cast<long>(std::floor((x - originX_) / cell_)), 0L, columns_ - 1); }
  long Row(double y) const { return std::clamp(static_cast<long>(std::floor((y - originY_) / cell_)), 0L, rows_ - 1); }
  const std::vector<MapPoint>& centres_;
  double cell_;
  double originX_ = 0, originY_ = 0;
  long columns_ = 0, rows_ = 0;
  std::vector<std::vector<int>> cells_;  // row by row
};

// True when two of the centres are closer than `apart`.
bool Crowded(const std::vector<MapPoint>& centres, double apart) {
  const NodeGrid grid(centres, 4 * kMapNodeRadius);
  for (std::size_t i = 0; i < centres.size(); ++i)
    if (!grid.Clear(centres[i], centres[i], apart, static_cast<int>(i), -1)) return true;
  return false;
}

// Beyond this many sectors in its way a warp is no longer routed round them
// (never seen on a laid-out map: the search stops before its cost does).
constexpr std::size_t kMostObstacles = 400;

// The shortest way from a (node `from`) to b (node `to`) around the given
// obstacles, through the corners of octagons drawn about them, keeping
// `radius` from every other node of the grid: a visibility graph searched
// with A* (the straight distance to b never overestimates what is left).
// Empty when there is none through these corners.
std::vector<MapPoint> WayAround(MapPoint a, MapPoint b, int from, int to, const std::vector<MapPoint>& obstacles,
                                const NodeGrid& grid, double radius) {
  const double corner = radius / std::cos(std::numbers::pi / 8) + 0.5;
  std::vector<MapPoint> points{a, b};
  for (MapPoint c : obstacles)
    for (int k = 0; k < 8; ++k) {
      const double angle = std::numbers::pi / 8 + k * std::numbers::pi / 4;
      const MapPoint p{c.x + corner * std::cos(angle), c.y + corner * std::sin(angle)};
      if (grid.Clear(p, p, radius, from, to)) points.push_back(p);
    }
  auto clear = [&](MapPoint p, MapPoint q) { return grid.Clear(p, q, radius - 0.01, from, to); };
  // Lazily: every step from a reached point to any other is queued, and a
  // step is checked for sectors in its way only when it comes first in the
  // queue, so most steps are never checked. Each point is reached once, by
  // its shortest clear way.
  const std::size_t n = points.size();
  std::vector<std::size_t> back(n, n);
  std::vector<bool> done(n, false);
  struct Step {
    double estimate;  // the way so far plus the straight distance left
    double length;    // the way so far
    std::size_t to, from;
    bool operator>(const Step& o) const {
      return estimate != o.estimate ? estimate > o.estimate : to != o.to ? to > o.to : from > o.from;
    }
  };
  std::priority_queue<Step, std::vector<Step>, std::greater<>> queue;
  queue.push({Distance(a, b), 0, 0, n});
  while (!queue.empty()) {
    const Step s = queue.top();
    queue.pop();
    if (done[s.to] || (s.from != n && !clear(points[s.from], points[s.to]))) continue;
    done[s.to] = true;
    back[s.to] = s.from;
    if (s.to == 1) break;
    for (std::size_t j = 1; j < n; ++j) {
      if (done[j]) continue;
      const double length = s.length + Distance(points[s.to], points[j]);
      queue.push({length + Distance(points[j], b), length, j, s.to});
    }
  }
  if (!done[1]) return {};
  std::vector<MapPoint> way;
  for (std::size_t i = 1; i != n; i = back[i]) way.push_back(points[i]);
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
std::vector<MapPoint> Smooth(const std::vector<MapPoint>& line, const std::vector<MapPoint>& obstacles, double radius,
                             const NodeGrid& grid, int from, int to) {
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
    if (!grid.Clear(s, s, radius - kMapClearance, from, to)) return StraightBezier(line);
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
  // Overlaps removed in 20 rounds at first, which on a large map saves a
  // second and leaves the same picture; in as many as it takes when that
  // left two sectors without room for a warp between them.
  const double apart = 2 * (kMapNodeRadius + kMapClearance);
  layout.centres = PlaceNodes(graph, "prism20", layout.width, layout.height);
  if (Crowded(layout.centres, apart)) layout.centres = PlaceNodes(graph, "prism", layout.width, layout.height);

  const double keepOut = kMapNodeRadius + kMapClearance;
  const NodeGrid grid(layout.centres, 4 * kMapNodeRadius);
  // Each warp's way, and the sectors its smoothing keeps clear of. The
  // warps are independent of one another, so the ways are found on several
  // threads, each warp by one of them; what each finds does not depend on
  // which thread or in what order. (Graphviz's spline fitter, below, keeps
  // state of its own and runs on this thread alone.)
  struct Way {
    std::vector<MapPoint> line, obstacles;
  };
  std::vector<Way> ways(graph.edges.size());
  auto findWay = [&](std::size_t w) {
    const LayoutGraph::Edge& e = graph.edges[w];
    const MapPoint a = layout.centres[static_cast<std::size_t>(e.from)];
    const MapPoint b = layout.centres[static_cast<std::size_t>(e.to)];
    std::vector<MapPoint>& line = ways[w].line;
    std::vector<MapPoint>& obstacles = ways[w].obstacles;
    if (grid.Clear(a, b, keepOut - 0.01, e.from, e.to)) {
      line = {a, b};
    } else {
      // Widen the corridor of sectors to go round until a way through their
      // corners is found.
      for (double reach = 2 * keepOut;; reach *= 2) {
        obstacles.clear();
        for (int i : grid.Near(a, b, reach))
          if (i != e.from && i != e.to && SegmentDistance(a, b, layout.centres[static_cast<std::size_t>(i)]) < reach)
            obstacles.push_back(layout.centres[static_cast<std::size_t>(i)]);
        line = WayAround(a, b, e.from, e.to, obstacles, grid, keepOut);
        if (!line.empty() || reach > layout.width + layout.height || obstacles.size() > kMostObstacles) break;
      }
      // The smoothing keeps clear of the sectors along the way found.
      obstacles.clear();
      std::vector<int> near;
      for (std::size_t k = 1; k < line.size(); ++k)
        grid.ForNear(line[k - 1], line[k], 2 * keepOut, [&](int i) {
          if (SegmentDistance(line[k - 1], line[k], layout.centres[static_cast<std::size_t>(i)]) < 2 * keepOut)
            near.push_back(i);
        });
      std::sort(near.begin(), near.end());
      near.erase(std::unique(near.begin(), near.end()), near.end());
      for (int i : near)
        if (i != e.from && i != e.to) obstacles.push_back(layout.centres[static_cast<std::size_t>(i)]);
    }
  };
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t w; (w = next++) < ways.size();) findWay(w);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && ways.size() > 64; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();

  for (std::size_t k = 0; k < graph.edges.size(); ++k) {
    const LayoutGraph::Edge& e = graph.edges[k];
    const MapPoint a = layout.centres[static_cast<std::size_t>(e.from)];
    const MapPoint b = layout.centres[static_cast<std::size_t>(e.to)];
    std::vector<MapPoint>& line = ways[k].line;
    const std::vector<MapPoint>& obstacles = ways[k].obstacles;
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
    route.bezier = Smooth(line, obstacles, keepOut, grid, e.from, e.to);
    layout.routes.push_back(std::move(route));
  }
  return layout;
}

}  // namespace twverse
