// The geometry of the empire's map: where each sector sits and how each warp
// runs. Graphviz places the sectors (neato's stress majorization for a
// typical empire, sfdp for a large one) and removes overlaps (prism); each
// warp then runs straight where that clears every other sector, else along
// the shortest way around the sectors in its path, smoothed by Graphviz's
// path planner into a spline that touches none of them.
// Pure: a graph in, coordinates out; nothing is read or written.
//
// Coordinates are SVG pixels: origin at the top left of the drawing, y down.
#pragma once

#include <vector>

namespace twverse {

struct MapPoint {
  double x = 0, y = 0;
};

struct LayoutGraph {
  struct Edge {
    int from = 0, to = 0;  // indexes of nodes
    bool oneWay = false;   // drawn with an arrow at `to`
  };
  int nodeCount = 0;
  std::vector<Edge> edges;  // a two-way warp appears once
};

struct MapLayout {
  double width = 0, height = 0;   // the drawing, margins included
  double nodeRadius = 0;          // every sector is a circle of this radius
  std::vector<MapPoint> centres;  // one per node
  // One per edge: a cubic Bezier path p0 c1 c2 p1 c1 c2 p2 ... from the rim
  // of `from` to the rim of `to`, or for a one-way warp to the base of the
  // arrow, whose tip touches the rim of `to`.
  struct Route {
    std::vector<MapPoint> bezier;
    bool arrow = false;
    MapPoint tip;
  };
  std::vector<Route> routes;
};

inline constexpr double kMapNodeRadius = 18;
// The least distance between a warp and the rim of a sector it does not
// join.
inline constexpr double kMapClearance = 3;
inline constexpr double kMapArrowLength = 9;
inline constexpr double kMapMargin = 24;

// Deterministic: the same graph gives the same layout.
MapLayout LayOutMap(const LayoutGraph& graph);

// The least distance from the segment a-b to the point p.
double SegmentDistance(MapPoint a, MapPoint b, MapPoint p);
// Points along a route's path and arrow, at most `step` apart.
std::vector<MapPoint> SampleRoute(const MapLayout::Route& route, double step);

}  // namespace twverse
