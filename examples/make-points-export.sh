#!/usr/bin/env bash
# Writes the sample EQdkp Plus points export (examples/points-export.xml) from
# the member table examples/members.tsv, in the structure a site's
# api.php?function=points&format=xml answers with: the site's header elements,
# one player per member with two pools ("Raids", whose current points are the
# table's, and "Events"), and the list of pools.
# Usage: make-points-export.sh [OUTPUT]   (default: points-export.xml beside this script)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
output=${1:-$here/points-export.xml}

awk -F'\t' '
  function xml(text) {
    gsub(/&/, "\\&amp;", text); gsub(/</, "\\&lt;", text); gsub(/>/, "\\&gt;", text)
    return text
  }
  function element(name, text) { return "<" name ">" text "</" name ">" }
  function pool(id, current, earned, spent, adjustment) {
    return "<multidkp_points>" element("multidkp_id", id) \
      element("points_current", current) element("points_current_with_twink", current) \
      element("points_earned", earned) element("points_earned_with_twink", earned) \
      element("points_spent", spent) element("points_spent_with_twink", spent) \
      element("points_adjustment", adjustment) element("points_adjustment_with_twink", adjustment) \
      "</multidkp_points>"
  }
  NR == 1 { next }
  { members[++count] = $0 }
  END {
    print "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    print "<response><eqdkp><name>Order of the Ember Vale</name><guild>Order of the Ember Vale</guild>" \
      "<dkp_name>DKP</dkp_name><version>2.3.0</version><layout>normal</layout></eqdkp>" \
      "<game><name>wow</name><version>1.0</version><language>english</language>" \
      "<server_name>Ember</server_name><server_loc>eu</server_loc></game>" \
      "<info><with_twink>1</with_twink><date>24.03.24 20:00:00</date><timestamp>1711310400</timestamp>" \
      "<total_players>" count "</total_players><total_items>0</total_items></info><players>"
    for (i = 1; i <= count; i++) {
      split(members[i], f, "\t")
      events = sprintf("%.2f", f[5] / 10)
      print "<player>" element("id", i) element("name", xml(f[1])) element("active", "1") \
        element("hidden", "0") element("main_id", i) element("main_name", xml(f[1])) \
        element("class_id", i % 9 + 1) element("class_name", f[4]) \
        "<points>" pool(1, f[8], f[5], f[6], f[7]) pool(2, events, events, "0.00", "0.00") "</points>" \
        "<items></items><adjustments></adjustments></player>"
    }
    print "</players><multidkp_pools>" \
      "<multidkp_pool><id>1</id><name>Raids</name><desc>Raid attendance and loot</desc></multidkp_pool>" \
      "<multidkp_pool><id>2</id><name>Events</name><desc>Guild events</desc></multidkp_pool>" \
      "</multidkp_pools><itempools><itempool><id>1</id><name>Default</name><desc></desc></itempool>" \
      "</itempools><status>1</status></response>"
  }
' "$here/members.tsv" > "$output.tmp"
mv "$output.tmp" "$output"
