// The empire's map as SVG: the sectors as circles coloured by area, with
// marks for what each holds, the warps as the layout routed them (one-way
// warps with an arrow), a title and a legend that always lies whole inside
// the picture. Pure: the map and its layout in, the SVG text out.
//
// The drawing keeps its geometry readable for tests and tools:
//   <svg id="empire-map" width=W height=H viewBox="0 0 W H">
//   <g id="warps">   <path class="warp ..." data-from="S" data-to="T" d="M.. C..">
//                    [<polygon class="arrow" points="..">] per warp
//   <g id="sectors"> <g id="sector-S" class="sector AREA [lane]"><circle cx cy r>..
//   <g id="legend">  <rect class="legend-frame" x y width height>, entries inside
#pragma once

#include <string>
#include <vector>

#include "tools/twverse/map_layout.h"

namespace twverse {

enum class MapArea { kHome, kTerritory, kNeutralZone, kFedSpace, kOther };

struct MapSector {
  int number = 0;
  MapArea area = MapArea::kOther;
  bool lane = false;  // on a major space lane
  bool port = false;
  bool empirePlanet = false;  // a planet of the empire
  bool playerPlanet = false;  // a planet of anyone else
  bool commander = false;     // a commander of the empire is here
  bool fighters = false;      // the empire's fighters
  bool mines = false;         // the empire's armids or limpets
  std::string note;           // UTF-8, more for the tooltip (region name)
};

struct EmpireMap {
  int gameDay = 0;
  int home = 0;
  std::vector<MapSector> sectors;
  std::vector<LayoutGraph::Edge> warps;  // indexes of sectors
};

// The graph Graphviz lays out.
LayoutGraph MapGraph(const EmpireMap& map);

// The whole SVG document (with the XML declaration when standalone, for a
// file of its own; without it to put inline into an HTML page).
std::string MapSvg(const EmpireMap& map, const MapLayout& layout, bool standalone);

// Text for SVG and HTML: & < > " ' as entities.
std::string EscapeMarkup(std::string_view text);

}  // namespace twverse
