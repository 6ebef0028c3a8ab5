#!/usr/bin/env bash
# Writes the sample standings page (examples/standings.html) from the member
# table examples/members.tsv (UTF-8, one member a line, tab-separated), shaped
# as a classic EQDKP site serves it: ISO 8859-1 with CR LF line ends, a
# session id in each member link, letters beyond ISO 8859-1 written as the
# numeric character references a browser sends from an ISO 8859-1 form, and
# officers' names in bold and alts' in italics in the link text.
# Usage: make-standings.sh [OUTPUT]   (default: standings.html beside this script)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
output=${1:-$here/standings.html}

page() {
  awk -F'\t' -v q="'" -v ORS='\r\n' -v session=5f2b8c0e9d41a7361c0b4e8f2a9d7c31 '
    function link_text(name, rank) {
      if (rank == "Officer" || rank == "Guild Leader") return "<b>" name "</b>"
      return rank == "Alt" ? "<i>" name "</i>" : name
    }
    function sign_class(value) {
      return value + 0 > 0 ? "positive" : (value + 0 < 0 ? "negative" : "neutral")
    }
    NR == 1 { next }
    { members[++count] = $0 }
    END {
      print "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"
      print "<html>"
      print "<head>"
      print "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
      print "<title>Order of the Ember Vale - Standings</title>"
      print "<link rel=\"stylesheet\" type=\"text/css\" href=\"templates/ember/style.css\">"
      print "</head>"
      print "<body>"
      print "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"2\" class=\"header\">"
      print "  <tr>"
      print "    <td><img src=\"images/ember_logo.png\" alt=\"Order of the Ember Vale\"></td>"
      print "    <td align=\"right\"><a href=\"listmembers.php\">Standings</a> | <a href=\"listraids.php\">Raids</a> | <a href=\"listitems.php\">Items</a> | <a href=\"stats.php\">Summary</a></td>"
      print "  </tr>"
      print "</table>"
      print "<br>"
      print "<form method=\"get\" action=\"listmembers.php\">"
      print "Show: <select name=\"filter\" onchange=\"this.form.submit();\">"
      print "  <option value=\"all\" selected=\"selected\">All classes</option>"
      print "  <option value=\"active\">Active members</option>"
      print "</select>"
      print "</form>"
      print "<table width=\"100%\" border=\"0\" cellspacing=\"1\" cellpadding=\"2\" class=\"borderless\">"
      print "  <tr>"
      print "    <th align=\"left\" width=\"18%\"><a href=\"listmembers.php?o=name\">Name</a></th>"
      print "    <th align=\"left\" width=\"12%\"><a href=\"listmembers.php?o=rank\">Rank</a></th>"
      print "    <th align=\"left\" width=\"6%\"><a href=\"listmembers.php?o=level\">Level</a></th>"
      print "    <th align=\"left\" width=\"12%\"><a href=\"listmembers.php?o=class\">Class</a></th>"
      print "    <th align=\"right\" width=\"10%\"><a href=\"listmembers.php?o=earned\">Earned</a></th>"
      print "    <th align=\"right\" width=\"10%\"><a href=\"listmembers.php?o=spent\">Spent</a></th>"
      print "    <th align=\"right\" width=\"10%\"><a href=\"listmembers.php?o=adjustment\">Adjustment</a></th>"
      print "    <th align=\"right\" width=\"10%\"><a href=\"listmembers.php?o=current\">Current</a></th>"
      print "    <th align=\"right\" width=\"12%\"><a href=\"listmembers.php?o=lastraid\">Last Raid</a></th>"
      print "  </tr>"
      for (i = 1; i <= count; i++) {
        split(members[i], f, "\t")
        row = (i % 2) ? "row1" : "row2"
        print "  <tr class=\"" row "\" onmouseover=\"this.className=" q "rowhover" q ";\" onmouseout=\"this.className=" q row q ";\">"
        print "    <td nowrap=\"nowrap\"><a href=\"viewmember.php?s=" session "&amp;name=" f[1] "\">" link_text(f[1], f[2]) "</a></td>"
        print "    <td nowrap=\"nowrap\">" f[2] "</td>"
        print "    <td nowrap=\"nowrap\">" f[3] "</td>"
        print "    <td nowrap=\"nowrap\"><span class=\"class_" tolower(f[4]) "\">" f[4] "</span></td>"
        print "    <td nowrap=\"nowrap\" align=\"right\" class=\"positive\">" f[5] "</td>"
        print "    <td nowrap=\"nowrap\" align=\"right\" class=\"negative\">" f[6] "</td>"
        print "    <td nowrap=\"nowrap\" align=\"right\" class=\"" sign_class(f[7]) "\">" f[7] "</td>"
        print "    <td nowrap=\"nowrap\" align=\"right\" class=\"" sign_class(f[8]) "\">" f[8] "</td>"
        print "    <td nowrap=\"nowrap\" align=\"right\">" f[9] "</td>"
        print "  </tr>"
      }
      print "  <tr>"
      print "    <th colspan=\"9\" class=\"footer\">" count " members listed</th>"
      print "  </tr>"
      print "</table>"
      print "<br>"
      print "<div align=\"center\" class=\"copy\">Standings kept by the officers of the Order of the Ember Vale</div>"
      print "</body>"
      print "</html>"
    }
  ' "$here/members.tsv"
}

page | perl -CS -pe 's/([^\x{00}-\x{FF}])/sprintf("&#%d;", ord($1))/ge' \
  | iconv -f UTF-8 -t ISO-8859-1 > "$output.tmp"
mv "$output.tmp" "$output"
