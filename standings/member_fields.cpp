#include "standings/member_fields.h"

#include <algorithm>
#include <array>

#include "standings/standings_parser.h"

namespace updater {

namespace {

constexpr std::string_view kNameKey = "name=";
constexpr std::string_view kClassKey = "class=";

// ISO 8859-1 letters that the add-on wants as UTF-8. Not every letter is in
// the set (Ã, Å, Æ, Õ, Ø and others stay single bytes), so it is spelled out.
constexpr bool IsConvertedNameByte(unsigned byte) {
  auto in = [byte](unsigned first, unsigned last) { return byte >= first && byte <= last; };
  return in(0xC0, 0xC2) || byte == 0xC4 || in(0xC7, 0xCF) || in(0xD1, 0xD4) || byte == 0xD6 ||
         in(0xD9, 0xDC) || in(0xE0, 0xE4) || in(0xE6, 0xEF) || in(0xF1, 0xF6) || in(0xF8, 0xFC);
}

constexpr std::array<bool, 256> kConvertedNameBytes = [] {
  std::array<bool, 256> table{};
  for (unsigned byte = 0; byte < table.size(); ++byte) table[byte] = IsConvertedNameByte(byte);
  return table;
}();

void AppendConvertedNameChar(std::string& out, unsigned char byte) {
  if (kConvertedNameBytes[byte]) {
    out += static_cast<char>(0xC3);
    out += static_cast<char>(byte - 0x40);
  } else {
    out += static_cast<char>(byte);
  }
}

// The bytes from `pos` up to, not including, the first `stop` byte or the end of the line.
std::string_view ScanUpTo(std::string_view line, std::size_t pos, char stop) {
  pos = std::min(pos, line.size());
  return line.substr(pos, line.find(stop, pos) - pos);
}

}  // namespace

std::string ConvertNameChar(unsigned char byte) {
  std::string out;
  AppendConvertedNameChar(out, byte);
  return out;
}

std::string ReadName(std::string_view markerLine) {
  const std::size_t key = markerLine.find(kNameKey);
  if (key == std::string_view::npos) return {};
  const std::string_view raw = ScanUpTo(markerLine, key + kNameKey.size(), '"');
  // Most names are plain ASCII; only bytes from C0 up can need two bytes.
  const bool plain = std::all_of(raw.begin(), raw.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0xC0; });
  if (plain) return std::string(raw);
  std::string name;
  name.reserve(raw.size() * 2);
  for (const char byte : raw) AppendConvertedNameChar(name, static_cast<unsigned char>(byte));
  return name;
}

PointsField ReadPointsField(std::string_view pointsLine, char decimalSeparator) {
  const std::size_t key = pointsLine.find(kClassKey);
  if (key == std::string_view::npos) return {};
  const std::size_t classStart = key + kClassKey.size() + 1;
  const std::string_view classText = ScanUpTo(pointsLine, classStart, '"');
  const std::size_t pointsStart = std::min(classStart, pointsLine.size()) + classText.size() + 2;
  PointsField field{!classText.empty(), std::string(ScanUpTo(pointsLine, pointsStart, '<'))};
  std::replace(field.points.begin(), field.points.end(), '.', decimalSeparator);
  return field;
}

}  // namespace updater
