#pragma once
// EQdkp Plus points exports in the shape the site writes: the site's header
// elements, every player with all its fields and two pools, and the pools'
// list. Some names carry accented letters (UTF-8) or an entity.

#include <string>

namespace updater::bench {

// The same bytes for the same count on every call.
std::string PointsExport(int players);

// The export's file name as the benchmarks and the server use it: points-N.xml.
std::string PointsExportName(int players);

}  // namespace updater::bench
