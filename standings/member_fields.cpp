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

// Writes the bytes that `byte` becomes at `out`; returns the end of them.
char* WriteConvertedNameChar(char* out, unsigned char byte) {
  if (!kConvertedNameBytes[byte]) {
    *out++ = static_cast<char>(byte);
    return out;
  }
  *out++ = static_cast<char>(0xC3);
  *out++ = static_cast<char>(byte - 0x40);
  return out;
}

// The bytes from `pos` up to, not including, the first `stop` byte or the end of the line.
std::string_view ScanUpTo(std::string_view line, std::size_t pos, char stop) {
  pos = std::min(pos, line.size());
  return line.substr(pos, line.find(stop, pos) - pos);
}

}  // namespace

std::string ConvertNameChar(unsigned char byte) {
  char bytes[2];
  return std::string(bytes, WriteConvertedNameChar(bytes, byte));
}

std::string ReadName(std::string_view markerLine) {
  const std::size_t key = markerLine.find(kNameKey);
  if (key == std::string_view::npos) return {};
  const std::string_view raw = ScanUpTo(markerLine, key + kNameKey.size(), '"');
  // Most names are plain ASCII and are copied as they are; otherwise the
  // converted letters are counted first, so that the name is sized once.
  std::size_t converted = 0;
  for (const char byte : raw) converted += kConvertedNameBytes[static_cast<unsigned char>(byte)];
  if (converted == 0) return std::string(raw);
  std::string name(raw.size() + converted, '\0');
  char* out = name.data();
  for (const char byte : raw) out = WriteConvertedNameChar(out, static_cast<unsigned char>(byte));
  return name;
}

PointsField ReadPointsField(std::string_view pointsLine) {
  const std::size_t key = pointsLine.find(kClassKey);
  if (key == std::string_view::npos) return {};
  const std::size_t classStart = key + kClassKey.size() + 1;
  const std::string_view classText = ScanUpTo(pointsLine, classStart, '"');
  const std::size_t pointsStart = std::min(classStart, pointsLine.size()) + classText.size() + 2;
  return {!classText.empty(), ScanUpTo(pointsLine, pointsStart, '<')};
}

std::string WithDecimalSeparator(std::string_view points, char decimalSeparator) {
  std::string text(points);
  std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

}  // namespace updater
