#pragma once
// The fields of one member as the standings page holds them: the name in the
// member link line and the class and points in the points line.

#include <string>
#include <string_view>

namespace updater {

// The transcoded member name: after the first "name=" of the member link
// line, up to a double quote or the line's end. Empty without "name=".
std::string ReadName(std::string_view markerLine);

struct PointsField {
  bool hasClass = false;    // a class value stands before the points
  std::string_view points;  // as the page writes it, '.' and all
};

// The class value follows the first "class=" and one more character (the
// opening quote) and runs to a double quote; the points begin two characters
// after it (past the closing quote and '>') and run to the next '<'.
PointsField ReadPointsField(std::string_view pointsLine);

// The points text with every '.' replaced by the decimal separator.
std::string WithDecimalSeparator(std::string_view points, char decimalSeparator);

}  // namespace updater
