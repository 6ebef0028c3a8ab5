/*
 * Builds the export as one string: a fixed head, the players in number order, and a fixed foot
 * that lists the pools. A single random generator, seeded with the player count, is handed down
 * through every player, name and pool. The order of the draws is therefore part of the output: one
 * draw added or moved changes the values after it.
 */
#include "bench/points_export_page.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

namespace updater::bench {
namespace {

// Player 77 is a multiple of both intervals and gets an accent as well as an entity.
constexpr int kEveryAccentedName = 7;
constexpr int kEveryEntityName = 11;

constexpr std::array<std::string_view, 12> kSyllables = {"zor", "vak", "mar", "el",  "thi", "dra",
                                                         "kun", "os",  "bel", "ryn", "ga",  "lor"};
// UTF-8: e acute, o diaeresis, A ring, n tilde.
constexpr std::array<std::string_view, 4> kAccents = {"\xC3\xA9", "\xC3\xB6", "\xC3\x85",
                                                      "\xC3\xB1"};
constexpr std::array<std::string_view, 6> kClasses = {"Warrior", "Cleric", "Wizard",
                                                      "Rogue",   "Druid",  "Paladin"};

std::string MemberName(int player, std::minstd_rand& random) {
  std::string name;
  for (int i = 0; i < 3; ++i) name += kSyllables[random() % kSyllables.size()];
  // Holds for syllables that begin with a lowercase ASCII letter, as all in the table do: "zor"
  // becomes "Zor".
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  // Position 1 is just behind the one-byte capital, so the accent's two bytes never split another
  // character.
  if (player % kEveryAccentedName == 0) name.insert(1, kAccents[random() % kAccents.size()]);
  // Already escaped, because AppendElement copies its text unchanged.
  if (player % kEveryEntityName == 0) name += "&amp;Co";
  // The number keeps names distinct when two players draw the same syllables.
  return name + std::to_string(player);
}

// Hundredths as the export writes them: "152.5", "-12.25", "40".
std::string Points(long hundredths) {
  char text[32];
  // Two fixed decimals keep the stripping of zeros inside the fraction: 4000 gives "40.00", then
  // "40." and at last "40", while 0 ends as "0".
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(hundredths) / 100);
  std::string points = text;
  while (points.back() == '0') points.pop_back();
  if (points.back() == '.') points.pop_back();
  return points;
}

void AppendElement(std::string& out, std::string_view name, std::string_view text) {
  out.append("<").append(name).append(">").append(text).append("</").append(name).append(">");
}

void AppendPool(std::string& out, int pool, std::minstd_rand& random) {
  const long earned = static_cast<long>(random() % 500000);
  const long spent = static_cast<long>(random() % 400000);
  // The cast comes before the subtraction because the generator's numbers are unsigned. The result
  // runs from -1000 to 1000, that is from -10 to 10 points.
  const long adjustment = static_cast<long>(random() % 2001) - 1000;
  // Summed in whole hundredths, so the balance agrees exactly with the three parts: 20000 - 5000 +
  // 250 is 15250, written "152.5". It is negative when more was spent than earned and adjusted.
  const std::string current = Points(earned - spent + adjustment);
  out += "<multidkp_points>";
  AppendElement(out, "multidkp_id", std::to_string(pool));
  AppendElement(out, "points_current", current);
  AppendElement(out, "points_current_with_twink", current);
  AppendElement(out, "points_earned", Points(earned));
  AppendElement(out, "points_earned_with_twink", Points(earned));
  AppendElement(out, "points_spent", Points(spent));
  AppendElement(out, "points_spent_with_twink", Points(spent));
  AppendElement(out, "points_adjustment", Points(adjustment));
  AppendElement(out, "points_adjustment_with_twink", Points(adjustment));
  out += "</multidkp_points>";
}

void AppendPlayer(std::string& out, int player, std::minstd_rand& random) {
  const std::string id = std::to_string(player);
  const std::string name = MemberName(player, random);
  const std::size_t classIndex = random() % kClasses.size();
  out += "<player>";
  AppendElement(out, "id", id);
  AppendElement(out, "name", name);
  AppendElement(out, "active", "1");
  AppendElement(out, "hidden", "0");
  AppendElement(out, "main_id", id);
  AppendElement(out, "main_name", name);
  // Class ids count from 1, so index 0, "Warrior", is written as 1.
  AppendElement(out, "class_id", std::to_string(classIndex + 1));
  AppendElement(out, "class_name", kClasses[classIndex]);
  out += "<points>";
  // The pool ids 1 and 2 are the ones that the foot of the export names, so the two places have to
  // change together.
  AppendPool(out, 1, random);
  AppendPool(out, 2, random);
  out += "</points><items></items><adjustments></adjustments></player>\n";
}

}  // namespace

std::string PointsExport(int players) {
  std::minstd_rand random(static_cast<unsigned>(players));
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response><eqdkp><name>Ember Vale</name>"
      "<guild>Ember Vale</guild><dkp_name>DKP</dkp_name><version>2.3.0</version></eqdkp>"
      "<game><name>wow</name><version>1.0</version><language>en</language></game>"
      "<info><with_twink>1</with_twink><date>01.01.24 12:00:00</date><timestamp>1704110400"
      "</timestamp><total_players>" +
      std::to_string(players) + "</total_players><total_items>0</total_items></info><players>\n";
  for (int player = 1; player <= players; ++player) AppendPlayer(out, player, random);
  out +=
      "</players><multidkp_pools><multidkp_pool><id>1</id><name>Raids</name><desc>Main pool"
      "</desc></multidkp_pool><multidkp_pool><id>2</id><name>Events</name><desc>Other</desc>"
      "</multidkp_pool></multidkp_pools><itempools></itempools><status>1</status></response>\n";
  return out;
}

std::string PointsExportName(int players) { return "points-" + std::to_string(players) + ".xml"; }

}  // namespace updater::bench
