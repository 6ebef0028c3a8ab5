#include "standings/member_name.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "text/ascii_text.h"
#include "text/code_page_1252.h"
#include "text/utf8_text.h"

namespace updater {

namespace {

constexpr char32_t kLastCharacter = 0x10FFFF;
// A reference's text between '&' and ';' is looked for no further than this,
// so a long name full of '&' costs no more than its length times this; room
// for leading zeros ("&#x0000041B;").
constexpr std::size_t kLongestReference = 32;

inline std::size_t Utf8Length(char32_t character) {
  return character < 0x80 ? 1 : character < 0x800 ? 2 : character < 0x10000 ? 3 : 4;
}

// Writes the UTF-8 form of `character` at `out`; returns the end of it.
inline char* WriteUtf8(char* out, char32_t character) {
  const auto put = [&out](char32_t bits) { *out++ = static_cast<char>(bits); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
  return out;
}

bool IsSurrogate(char32_t character) { return character >= 0xD800 && character <= 0xDFFF; }

struct NamedReference {
  std::string_view text;  // between '&' and ';'
  char character;
};
constexpr NamedReference kNamedReferences[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}};

// The byte of the "%XX" at `at`, or nothing where none stands there or it
// is the zero byte, which no name holds.
std::optional<char> NameEscapedByte(std::string_view text, std::size_t at) {
  const std::optional<char> byte = ascii::PercentEscapedByte(text, at);
  return byte == '\0' ? std::nullopt : byte;
}

// What a site's HTML escaping writes for a character, with the '&' and ';'.
struct SiteEscape {
  std::string_view text;
  char character;
};
constexpr SiteEscape kSiteEscapes[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#039;", '\''}};

// The escape that stands at `at`, or none.
const SiteEscape* SiteEscapeAt(std::string_view text, std::size_t at) {
  if (text[at] != '&') return nullptr;
  const std::string_view rest = text.substr(at);
  for (const SiteEscape& escape : kSiteEscapes) {
    if (rest.starts_with(escape.text)) return &escape;
  }
  return nullptr;
}

std::optional<unsigned> DigitValue(char digit, unsigned base) {
  const bool isDigit = base == 16 ? ascii::HexValue(digit) >= 0 : ascii::IsDigit(digit);
  if (!isDigit) return std::nullopt;
  return static_cast<unsigned>(ascii::HexValue(digit));
}

// The character of a numeric reference's digits ("1051", "x41B"), or nothing
// where they are no number or name no character UTF-8 can carry.
std::optional<char32_t> NumericReference(std::string_view digits) {
  unsigned base = 10;
  if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
    base = 16;
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  char32_t character = 0;
  for (const char digit : digits) {
    const std::optional<unsigned> value = DigitValue(digit, base);
    if (!value) return std::nullopt;
    character = character * base + *value;
    if (character > kLastCharacter) return std::nullopt;
  }
  if (character == 0 || IsSurrogate(character)) return std::nullopt;
  return character;
}

// The character a reference names, its text between '&' and ';' given.
std::optional<char32_t> ReferencedCharacter(std::string_view reference) {
  if (reference.starts_with('#')) return NumericReference(reference.substr(1));
  const auto* named =
      std::find_if(std::begin(kNamedReferences), std::end(kNamedReferences),
                   [reference](const NamedReference& r) { return r.text == reference; });
  if (named == std::end(kNamedReferences)) return std::nullopt;
  return static_cast<char32_t>(named->character);
}

}  // namespace

namespace {

// Writes the UTF-8 form of the Windows-1252 character of `byte` at `out`;
// returns the end of it.
inline char* WriteAsUtf8(char* out, char byte) {
  const auto code = static_cast<unsigned char>(byte);
  if (code < 0x80) {
    *out = byte;
    return out + 1;
  }
  return WriteUtf8(out, Cp1252Character(code));
}

}  // namespace

void AppendUtf8(std::string& text, char32_t character) {
  char bytes[4];
  text.append(bytes, WriteUtf8(bytes, character));
}

std::string Utf8Name(std::string_view bytes) {
  // The bytes before the first high one read the same either way.
  const auto* high = std::find_if(bytes.begin(), bytes.end(), [](char byte) {
    return static_cast<unsigned char>(byte) >= 0x80;
  });
  const auto plain = static_cast<std::size_t>(high - bytes.begin());
  if (plain == bytes.size() || IsValidUtf8(bytes.substr(plain))) return std::string(bytes);
  const std::string_view rest = bytes.substr(plain);
  // Most names are short: written into local room, at most three bytes each,
  // and copied once.
  constexpr std::size_t kShortName = 16;
  if (bytes.size() <= kShortName) {
    char local[3 * kShortName];
    std::memcpy(local, bytes.data(), plain);
    char* out = local + plain;
    for (const char byte : rest) out = WriteAsUtf8(out, byte);
    return std::string(local, out);
  }
  std::size_t size = plain;
  for (const char byte : rest)
    size += Utf8Length(Cp1252Character(static_cast<unsigned char>(byte)));
  std::string name(size, '\0');
  std::memcpy(name.data(), bytes.data(), plain);
  char* out = name.data() + plain;
  for (const char byte : rest) out = WriteAsUtf8(out, byte);
  return name;
}

std::string WithReferencesDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t from = 0;
  for (std::size_t amp = text.find('&'); amp != std::string_view::npos;
       amp = text.find('&', amp + 1)) {
    const std::size_t length = text.substr(amp + 1, kLongestReference + 1).find(';');
    if (length == std::string_view::npos) continue;
    const std::optional<char32_t> character = ReferencedCharacter(text.substr(amp + 1, length));
    if (!character) continue;
    decoded.append(text.substr(from, amp - from));
    AppendUtf8(decoded, *character);
    amp += length + 1;  // at the ';'
    from = amp + 1;
  }
  decoded.append(text.substr(from));
  return decoded;
}

std::string PercentDecoded(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const std::optional<char> byte = NameEscapedByte(text, at)) {
      decoded += *byte;
      at += 2;
    } else {
      decoded += text[at] == '+' ? ' ' : text[at];
    }
  }
  return decoded;
}

std::string WithSiteEscapingUndone(std::string_view text) {
  std::string undone;
  undone.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (const SiteEscape* escape = SiteEscapeAt(text, at)) {
      undone += escape->character;
      at += escape->text.size() - 1;
    } else {
      undone += text[at];
    }
  }
  return undone;
}

std::string EncodedClassicMemberName(std::string_view bytes) {
  return ClassicMemberName(WithSiteEscapingUndone(PercentDecoded(bytes)));
}

std::string ClassicMemberName(std::string_view bytes) {
  // The rule writes no '&' of its own, so a name without one has no reference.
  if (std::find(bytes.begin(), bytes.end(), '&') == bytes.end()) return Utf8Name(bytes);
  return WithReferencesDecoded(Utf8Name(bytes));
}

}  // namespace updater
