/*
 * Assembles the export by plain concatenation: the caller joins the player lines and has them
 * wrapped with the pool list.
 */
#include "testdata/points_export.h"

namespace updater::testdata {

std::string ExportPlayer(const std::string& name, const std::string& points,
                         const std::string& pool) {
  // Nothing is escaped here, so a name with '&' must be passed as "&amp;".
  return "<player><name>" + name +
         "</name><hidden>0</hidden><points><multidkp_points><multidkp_id>" + pool +
         "</multidkp_id><points_current>" + points +
         "</points_current></multidkp_points></points></player>\n";
}

std::string PointsExport(const std::string& players) {
  // The id of pool 2 has a blank on each side, so it equals "2" only once trimmed.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><players>\n" + players +
         "</players><multidkp_pools><multidkp_pool><id>1</id><name>Default</name></multidkp_pool>"
         "<multidkp_pool><id> 2 </id><name>Events</name></multidkp_pool></multidkp_pools>"
         "<status>1</status></response>\n";
}

}  // namespace updater::testdata
