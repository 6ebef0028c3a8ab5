#pragma once
// The fields of one member as the standings page holds them: the name in the
// member link line and the class and points in the points line.

#include <string>
#include <string_view>

namespace updater {

// How a member link line writes the name.
enum class NameForm {
  kAsStored,  // the bytes the site stores (a link to "viewmember.php")
  kEncoded,   // escaped for HTML, then percent-encoded (a link to "./viewmember.php")
};

// The transcoded member name: after the first "name=" of the member link
// line, up to a double quote or the line's end. Empty without "name=". An
// encoded name is decoded first (EncodedClassicMemberName).
std::string ReadName(std::string_view markerLine, NameForm form = NameForm::kAsStored);

struct PointsField {
  bool hasClass = false;    // a class value stands before the points
  std::string_view points;  // as the page writes it, '.' and all
};

// The class value follows the first "class=" and one more character (the
// opening quote) and runs to a double quote; the points begin two characters
// after it (past the closing quote and '>') and run to the next '<'.
PointsField ReadPointsField(std::string_view pointsLine);

// The points text as it is read: without the ',' of a digit grouping
// ("1,010.50", "-1,200": one to three digits, then groups of exactly three,
// after any blanks and sign) and with every '.' replaced by the decimal
// separator. A text with any other ',' keeps them all.
std::string ReadablePoints(std::string_view points, char decimalSeparator);

// The points text with every '.' replaced by the decimal separator, as a
// stop message quotes it.
std::string WithDecimalSeparator(std::string_view points, char decimalSeparator);

}  // namespace updater
