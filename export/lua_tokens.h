#pragma once
// The tokens of a Lua 5.4 chunk, read as Lua's own lexer reads a file: its
// blanks, line breaks and comments between tokens, its string escapes and long
// brackets, and its numerals, with the same lexical errors. The member file's
// reader (export/exported_members.h) is built on it.

#include <cstddef>
#include <string>
#include <string_view>

namespace updater::lua {

enum class TokenKind {
  kName,     // a name or a reserved word
  kString,   // a short or long string literal
  kNumeral,  // a numeral that Lua converts
  kSymbol,   // punctuation: "=", "==", "{", "...", and so on
  kEnd,      // the end of the chunk
  kError,    // a lexical error: the chunk does not load
};

struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string_view text;  // the token's bytes in the chunk; a string's with its delimiters

  bool IsSymbol(char symbol) const {
    return kind == TokenKind::kSymbol && text.size() == 1 && text.front() == symbol;
  }
  bool IsName(std::string_view name) const { return kind == TokenKind::kName && text == name; }
};

class Tokenizer {
 public:
  // `chunk` as luaL_loadfile reads a file: a UTF-8 byte-order mark at its
  // start, and then a first line that starts with '#', are skipped.
  explicit Tokenizer(std::string_view chunk);

  // The next token; after kEnd or kError, the same again.
  Token Next();

  // The value of the last kString token, escapes and brackets undone; valid
  // until the next call of Next, or for good when StringValueInChunk.
  std::string_view StringValue() const { return value_; }

  // Whether that value is the string's bytes in the chunk itself.
  bool StringValueInChunk() const { return valueInChunk_; }

  // Where `token` starts in the chunk.
  std::size_t OffsetOf(const Token& token) const {
    return static_cast<std::size_t>(token.text.data() - chunk_.data());
  }

 private:
  void SkipBlanksAndComments();
  bool SkipComment();
  Token Make(TokenKind kind, std::size_t begin);
  Token Fail();
  Token ReadLongStringToken(std::size_t begin);
  Token ReadShortString(std::size_t begin);
  bool ReadEscape();
  bool ReadUtf8Escape();
  bool ReadLongBracket(std::size_t level);
  Token ReadNumeral(std::size_t begin);
  Token ReadSymbol(std::size_t begin);

  std::string_view chunk_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  std::string_view value_;
  bool valueInChunk_ = false;
  std::string decoded_;  // a value with escapes or line breaks undone
};

}  // namespace updater::lua
