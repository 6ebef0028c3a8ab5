#include "export/lua_tokens.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "text/ascii_text.h"

namespace updater::lua {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

// What a byte may begin, for the lexer's first look at a token.
enum class ByteClass : unsigned char {
  kNone,       // no token: an error outside strings and comments
  kSpace,      // Lua's blanks between tokens, line breaks included
  kNameStart,  // Lua's letters: the ASCII ones and the underscore
  kDigit,
  kQuote,
  kBracket,  // '[', which may open a long string
  kSymbol,   // other punctuation
};

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  const auto set = [&classes](std::string_view bytes, ByteClass byteClass) {
    for (const char c : bytes) classes[static_cast<unsigned char>(c)] = byteClass;
  };
  set(" \t\n\r\f\v", ByteClass::kSpace);
  set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_", ByteClass::kNameStart);
  set("0123456789", ByteClass::kDigit);
  set("\"'", ByteClass::kQuote);
  set("[", ByteClass::kBracket);
  set("]{}(),;+*%^#&|-=<>~/:.", ByteClass::kSymbol);
  return classes;
}();

ByteClass ClassOf(char c) { return kByteClasses[static_cast<unsigned char>(c)]; }

bool IsSpace(char c) { return ClassOf(c) == ByteClass::kSpace; }

bool IsNameStart(char c) { return ClassOf(c) == ByteClass::kNameStart; }

bool IsNameChar(char c) {
  const ByteClass byteClass = ClassOf(c);
  return byteClass == ByteClass::kNameStart || byteClass == ByteClass::kDigit;
}

// The first position from `pos` on that holds one of the four bytes, or the
// text's size: eight bytes at a time, since a name can fill the download's cap.
std::size_t FindFirstOf(std::string_view text, std::size_t pos, std::array<char, 4> bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  // Non-zero when some byte of `word` is `c`.
  const auto holds = [](std::uint64_t word, char c) {
    const std::uint64_t differences = word ^ (kOnes * static_cast<unsigned char>(c));
    return (differences - kOnes) & ~differences & kHighs;
  };
  for (; pos + sizeof(std::uint64_t) <= text.size(); pos += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if (holds(word, bytes[0]) | holds(word, bytes[1]) | holds(word, bytes[2]) |
        holds(word, bytes[3]))
      break;
  }
  while (pos < text.size() && std::find(bytes.begin(), bytes.end(), text[pos]) == bytes.end())
    ++pos;
  return pos;
}

bool IsHexDigit(char c) { return ascii::HexValue(c) >= 0; }

// The lower-case form of an ASCII letter; other bytes may change too, which
// the callers, comparing with a letter, allow.
char FoldedLetter(char c) { return static_cast<char>(c | 0x20); }

// The position after the line break at `pos`: "\r\n" and "\n\r" are one break.
std::size_t AfterLineBreak(std::string_view text, std::size_t pos) {
  const char first = text[pos++];
  if (pos < text.size() && IsLineBreak(text[pos]) && text[pos] != first) ++pos;
  return pos;
}

// The number of '=' of the long bracket "[==[" that opens at `pos`, or npos
// when none opens there.
std::size_t LongBracketLevel(std::string_view text, std::size_t pos) {
  std::size_t end = pos + 1;
  while (end < text.size() && text[end] == '=') ++end;
  return end < text.size() && text[end] == '[' ? end - pos - 1 : std::string_view::npos;
}

// Whether the ']' at `pos` closes a long bracket of `level`.
bool ClosesLongBracket(std::string_view text, std::size_t pos, std::size_t level) {
  const std::size_t close = pos + level + 1;
  return close < text.size() && text[close] == ']' &&
         std::all_of(text.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                     text.begin() + static_cast<std::ptrdiff_t>(close),
                     [](char c) { return c == '='; });
}

// Whether the numeral text converts as Lua converts it: decimal digits with at
// most one point and an optional "e" exponent, or "0x" and hexadecimal digits
// with at most one point and an optional "p" exponent; at least one digit
// before the exponent.
bool IsConvertibleNumeral(std::string_view numeral) {
  const bool hex = numeral.size() >= 2 && numeral[0] == '0' && FoldedLetter(numeral[1]) == 'x';
  if (hex) numeral.remove_prefix(2);
  const auto isDigit = hex ? IsHexDigit : ascii::IsDigit;
  std::size_t at = 0;
  std::size_t digits = 0;
  const auto skipDigits = [&] {
    for (; at < numeral.size() && isDigit(numeral[at]); ++at) ++digits;
  };
  skipDigits();
  if (at < numeral.size() && numeral[at] == '.') {
    ++at;
    skipDigits();
  }
  if (digits == 0) return false;
  if (at < numeral.size() && FoldedLetter(numeral[at]) == (hex ? 'p' : 'e')) {
    ++at;
    if (at < numeral.size() && (numeral[at] == '+' || numeral[at] == '-')) ++at;
    const std::size_t exponentStart = at;
    while (at < numeral.size() && ascii::IsDigit(numeral[at])) ++at;
    if (at == exponentStart) return false;
  }
  return at == numeral.size();
}

// Appends `value` as Lua's "\u{...}" escape writes it: UTF-8, extended to six
// bytes for values up to 2^31 - 1.
void AppendUtf8Escape(std::string& out, unsigned long value) {
  if (value < 0x80) {
    out += static_cast<char>(value);
    return;
  }
  std::array<char, 8> bytes{};
  std::size_t count = 0;
  unsigned long firstByteRoom = 0x3f;
  do {
    bytes[bytes.size() - 1 - count++] = static_cast<char>(0x80 | (value & 0x3f));
    value >>= 6;
    firstByteRoom >>= 1;
  } while (value > firstByteRoom);
  bytes[bytes.size() - 1 - count++] = static_cast<char>((~firstByteRoom << 1) | value);
  out.append(bytes.data() + bytes.size() - count, count);
}

// The one-letter escapes and what they stand for.
constexpr std::string_view kEscapeLetters = "abfnrtv\\\"'";
constexpr std::string_view kEscapedBytes = "\a\b\f\n\r\t\v\\\"'";

// The length of the punctuation that starts with `c`, `next` and `third`:
// "...", the two-byte symbols ("==", "~=", "<=", ">=", "<<", ">>", "//", "::",
// ".."), or one byte.
std::size_t SymbolLength(char c, char next, char third) {
  if (c == '.' && next == '.') return third == '.' ? 3 : 2;
  const bool comparison = next == '=' && (c == '=' || c == '~' || c == '<' || c == '>');
  const bool doubled = next == c && (c == '<' || c == '>' || c == '/' || c == ':');
  return comparison || doubled ? 2 : 1;
}

}  // namespace

Tokenizer::Tokenizer(std::string_view chunk) : chunk_(chunk) {
  if (chunk_.starts_with(kByteOrderMark)) pos_ = kByteOrderMark.size();
  if (pos_ < chunk_.size() && chunk_[pos_] == '#') {
    const std::size_t lineEnd = chunk_.find('\n', pos_);
    pos_ = lineEnd == std::string_view::npos ? chunk_.size() : lineEnd + 1;
  }
}

Token Tokenizer::Next() {
  if (!failed_) SkipBlanksAndComments();
  if (failed_) return Fail();
  if (pos_ >= chunk_.size()) return {TokenKind::kEnd, chunk_.substr(chunk_.size())};
  const std::size_t begin = pos_;
  const char c = chunk_[begin];
  switch (ClassOf(c)) {
    case ByteClass::kNameStart:
      while (++pos_ < chunk_.size() && IsNameChar(chunk_[pos_])) {
      }
      return Make(TokenKind::kName, begin);
    case ByteClass::kDigit:
      return ReadNumeral(begin);
    case ByteClass::kQuote:
      return ReadShortString(begin);
    case ByteClass::kBracket:
      return ReadLongStringToken(begin);
    case ByteClass::kSymbol:
      if (c == '.' && begin + 1 < chunk_.size() && ascii::IsDigit(chunk_[begin + 1]))
        return ReadNumeral(begin);
      return ReadSymbol(begin);
    default:
      // No Lua chunk holds this byte outside a string or a comment.
      return Fail();
  }
}

void Tokenizer::SkipBlanksAndComments() {
  while (pos_ < chunk_.size()) {
    const char c = chunk_[pos_];
    if (IsSpace(c)) {
      ++pos_;
    } else if (c == '-' && pos_ + 1 < chunk_.size() && chunk_[pos_ + 1] == '-') {
      if (!SkipComment()) return;
    } else {
      return;
    }
  }
}

// A "--" comment: a long one when a long bracket follows at once, else to the
// line's end. False for a long comment that does not close.
bool Tokenizer::SkipComment() {
  pos_ += 2;
  const std::size_t level = LongBracketLevel(chunk_, pos_);
  if (pos_ < chunk_.size() && chunk_[pos_] == '[' && level != std::string_view::npos) {
    if (ReadLongBracket(level)) return true;
    Fail();
    return false;
  }
  pos_ = FindFirstOf(chunk_, pos_, {'\n', '\r', '\n', '\r'});
  return true;
}

Token Tokenizer::Make(TokenKind kind, std::size_t begin) {
  return {kind, std::string_view(chunk_.data() + begin, pos_ - begin)};
}

Token Tokenizer::Fail() {
  failed_ = true;
  return {TokenKind::kError, {}};
}

// A '[' that opens a long string, or a bracket alone; "[=" that no second
// '[' follows is an error.
Token Tokenizer::ReadLongStringToken(std::size_t begin) {
  const std::size_t level = LongBracketLevel(chunk_, begin);
  if (level != std::string_view::npos) {
    return ReadLongBracket(level) ? Make(TokenKind::kString, begin) : Fail();
  }
  if (begin + 1 < chunk_.size() && chunk_[begin + 1] == '=') return Fail();
  pos_ = begin + 1;
  return Make(TokenKind::kSymbol, begin);
}

// From the opening bracket at pos_ to after the closing one, keeping the
// text between as the value: a line break right after the opening bracket is
// left out, and every line break is kept as "\n". False when it does not close.
bool Tokenizer::ReadLongBracket(std::size_t level) {
  pos_ += level + 2;
  decoded_.clear();
  if (pos_ < chunk_.size() && IsLineBreak(chunk_[pos_])) pos_ = AfterLineBreak(chunk_, pos_);
  while (true) {
    const std::size_t stopAt = FindFirstOf(chunk_, pos_, {']', '\n', '\r', ']'});
    decoded_.append(chunk_.substr(pos_, stopAt - pos_));
    pos_ = stopAt;
    if (pos_ >= chunk_.size()) return false;
    if (IsLineBreak(chunk_[pos_])) {
      decoded_ += '\n';
      pos_ = AfterLineBreak(chunk_, pos_);
    } else if (ClosesLongBracket(chunk_, pos_, level)) {
      pos_ += level + 2;
      value_ = decoded_;
      valueInChunk_ = false;
      return true;
    } else {
      decoded_ += ']';
      ++pos_;
    }
  }
}

// A string between double or single quotes, on one line unless an escape
// breaks it. Without escapes, its value is its bytes in the chunk.
Token Tokenizer::ReadShortString(std::size_t begin) {
  const char quote = chunk_[begin];
  const std::array<char, 4> runEnds = {quote, '\\', '\n', '\r'};
  pos_ = FindFirstOf(chunk_, begin + 1, runEnds);
  if (pos_ < chunk_.size() && chunk_[pos_] == quote) {
    value_ = chunk_.substr(begin + 1, pos_ - begin - 1);
    valueInChunk_ = true;
    ++pos_;
    return Make(TokenKind::kString, begin);
  }
  decoded_.assign(chunk_.substr(begin + 1, pos_ - begin - 1));
  while (true) {
    if (pos_ >= chunk_.size() || IsLineBreak(chunk_[pos_])) return Fail();
    if (chunk_[pos_++] == quote) break;
    if (!ReadEscape()) return Fail();
    const std::size_t runStart = pos_;
    pos_ = FindFirstOf(chunk_, pos_, runEnds);
    decoded_.append(chunk_.substr(runStart, pos_ - runStart));
  }
  value_ = decoded_;
  valueInChunk_ = false;
  return Make(TokenKind::kString, begin);
}

// The escape after a backslash, at pos_.
bool Tokenizer::ReadEscape() {
  if (pos_ >= chunk_.size()) return false;
  const char c = chunk_[pos_];
  if (const std::size_t letter = kEscapeLetters.find(c); letter != std::string_view::npos) {
    decoded_ += kEscapedBytes[letter];
    ++pos_;
  } else if (IsLineBreak(c)) {
    decoded_ += '\n';
    pos_ = AfterLineBreak(chunk_, pos_);
  } else if (c == 'x') {
    if (pos_ + 2 >= chunk_.size() || !IsHexDigit(chunk_[pos_ + 1]) || !IsHexDigit(chunk_[pos_ + 2]))
      return false;
    decoded_ += static_cast<char>(ascii::HexValue(chunk_[pos_ + 1]) * 16 +
                                  ascii::HexValue(chunk_[pos_ + 2]));
    pos_ += 3;
  } else if (c == 'z') {
    while (++pos_ < chunk_.size() && IsSpace(chunk_[pos_])) {
    }
  } else if (c == 'u') {
    return ReadUtf8Escape();
  } else if (ascii::IsDigit(c)) {
    int value = 0;
    for (int digits = 0; digits < 3 && pos_ < chunk_.size() && ascii::IsDigit(chunk_[pos_]);
         ++digits)
      value = value * 10 + (chunk_[pos_++] - '0');
    if (value > 255) return false;
    decoded_ += static_cast<char>(value);
  } else {
    return false;
  }
  return true;
}

// "u{" hexadecimal digits "}", at pos_, for a value below 2^31.
bool Tokenizer::ReadUtf8Escape() {
  pos_ += 2;
  if (pos_ > chunk_.size() || chunk_[pos_ - 1] != '{') return false;
  if (pos_ >= chunk_.size() || !IsHexDigit(chunk_[pos_])) return false;
  unsigned long value = 0;
  for (; pos_ < chunk_.size() && IsHexDigit(chunk_[pos_]); ++pos_) {
    if (value > (0x7FFFFFFFul >> 4)) return false;
    value = value * 16 + static_cast<unsigned long>(ascii::HexValue(chunk_[pos_]));
  }
  if (pos_ >= chunk_.size() || chunk_[pos_] != '}') return false;
  ++pos_;
  AppendUtf8Escape(decoded_, value);
  return true;
}

// The longest run that Lua's lexer takes as a numeral: digits, hexadecimal
// digits, points and exponents with their signs. A letter right after it, or
// a run that does not convert, is a malformed number.
Token Tokenizer::ReadNumeral(std::size_t begin) {
  pos_ = begin;
  if (chunk_[pos_] == '.') ++pos_;
  char exponent = 'e';
  if (chunk_[pos_] == '0' && pos_ + 1 < chunk_.size() && FoldedLetter(chunk_[pos_ + 1]) == 'x') {
    exponent = 'p';
    ++pos_;
  }
  ++pos_;
  while (pos_ < chunk_.size()) {
    const char c = chunk_[pos_];
    if (FoldedLetter(c) == exponent) {
      ++pos_;
      if (pos_ < chunk_.size() && (chunk_[pos_] == '+' || chunk_[pos_] == '-')) ++pos_;
    } else if (IsHexDigit(c) || c == '.') {
      ++pos_;
    } else {
      break;
    }
  }
  if (pos_ < chunk_.size() && IsNameStart(chunk_[pos_])) return Fail();
  const Token numeral = Make(TokenKind::kNumeral, begin);
  return IsConvertibleNumeral(numeral.text) ? numeral : Fail();
}

// Punctuation, the longest symbol that the bytes at `begin` make.
Token Tokenizer::ReadSymbol(std::size_t begin) {
  const auto at = [this](std::size_t pos) { return pos < chunk_.size() ? chunk_[pos] : '\0'; };
  pos_ = begin + SymbolLength(chunk_[begin], at(begin + 1), at(begin + 2));
  return Make(TokenKind::kSymbol, begin);
}

}  // namespace updater::lua
