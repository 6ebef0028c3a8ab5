#pragma once
// Small EQdkp Plus points exports for the tests to write: a player, and the
// document around the players.

#include <string>

namespace updater::testdata {

// One visible player with the current points of the pool `pool`, on a line of its own.
std::string ExportPlayer(const std::string& name, const std::string& points,
                         const std::string& pool = "1");

// The document around the players, one per line from the third line on,
// listing the pools 1 "Default" and 2 "Events".
std::string PointsExport(const std::string& players);

}  // namespace updater::testdata
