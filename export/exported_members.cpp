#include "export/exported_members.h"

#include <vector>

#include "export/lua_tokens.h"

namespace updater {

ExportedMembers::Member ExportedMembers::operator[](std::size_t member) const {
  const Entry& entry = entries_[member];
  const std::string_view bytes(bytes_);
  return {bytes.substr(entry.at, entry.nameSize),
          bytes.substr(entry.at + entry.nameSize, entry.pointsSize)};
}

std::string_view ExportedMembers::NameOf(std::uint32_t entry) const {
  return std::string_view(bytes_).substr(entries_[entry].at, entries_[entry].nameSize);
}

std::optional<std::size_t> ExportedMembers::Find(std::string_view name) const {
  const std::uint32_t entry =
      index_.Find(name, [this](std::uint32_t other) { return NameOf(other); });
  if (entry == NameIndex::kNone) return std::nullopt;
  return entry;
}

void ExportedMembers::Clear() {
  bytes_.clear();
  entries_.clear();
  index_.Clear();
}

void ExportedMembers::Append(std::string_view name, std::string_view points) {
  entries_.push_back({bytes_.size(), static_cast<std::uint32_t>(name.size()),
                      static_cast<std::uint32_t>(points.size())});
  bytes_ += name;
  bytes_ += points;
}

// Indexes the names in one pass over all entries, prefetching ahead. A name
// met again gives its bytes, and so its later points, to the entry where it
// first stood, and its own entry is folded into that one.
void ExportedMembers::IndexNames() {
  index_.Clear();
  index_.Reserve(entries_.size());
  const auto nameOf = [this](std::uint32_t entry) { return NameOf(entry); };
  bool folded = false;
  for (std::uint32_t entry = 0; entry < entries_.size(); ++entry) {
    if (entry + NameIndex::kPrefetchAhead < entries_.size())
      index_.Prefetch(NameOf(entry + NameIndex::kPrefetchAhead));
    const std::uint32_t first = index_.FindOrAdd(NameOf(entry), entry, nameOf);
    if (first == NameIndex::kNone) continue;
    entries_[first] = entries_[entry];
    entries_[entry].at = kFolded;
    folded = true;
  }
  if (!folded) return;
  std::erase_if(entries_, [](const Entry& entry) { return entry.at == kFolded; });
  IndexNames();
}

// Fills a table field by field; a name may come again until Finish.
class ExportedMembers::Builder {
 public:
  // Room for the table of a text of `textSize` bytes, which holds at most as
  // many bytes of names and points; entries are reserved as for the export's
  // own lines, which the table may outgrow.
  Builder(ExportedMembers& table, std::size_t textSize) : table_(table) {
    constexpr std::size_t kEntryLineBytes = 24;
    table_.bytes_.reserve(textSize);
    table_.entries_.reserve(textSize / kEntryLineBytes);
  }
  void Clear() { table_.Clear(); }
  void Set(std::string_view name, std::string_view points) { table_.Append(name, points); }
  void Finish() { table_.IndexNames(); }

 private:
  ExportedMembers& table_;
};

namespace {

using lua::Token;
using lua::TokenKind;

constexpr std::string_view kUsersTable = "QuorvaneUsers";

// +1 for a token that opens a bracket or a block, -1 for one that closes it.
int NestingChange(const Token& token) {
  if (token.kind == TokenKind::kSymbol && token.text.size() == 1) {
    switch (token.text.front()) {
      case '(':
      case '[':
      case '{':
        return 1;
      case ')':
      case ']':
      case '}':
        return -1;
      default:
        return 0;
    }
  }
  if (token.kind != TokenKind::kName) return 0;
  // "while" and "for" open their block with "do"; "elseif" and "else" stay
  // in the block that "if" opened.
  for (const std::string_view opens : {"function", "do", "if", "repeat"})
    if (token.text == opens) return 1;
  return token.text == "end" || token.text == "until" ? -1 : 0;
}

// The brackets and blocks open at a point of the chunk. The statements in a
// block of the chunk's own ("do", "if", a loop) may run when the chunk runs;
// those in a function's body or in brackets are not the chunk's.
class OpenNesting {
 public:
  // False when `token` closes what is not open.
  bool Take(const Token& token) {
    const int change = NestingChange(token);
    if (change > 0) {
      const bool apart = token.kind == TokenKind::kSymbol || token.IsName("function");
      apart_.push_back(apart);
      apartCount_ += apart ? 1 : 0;
    } else if (change < 0) {
      if (apart_.empty()) return false;
      apartCount_ -= apart_.back() ? 1 : 0;
      apart_.pop_back();
    }
    return true;
  }

  // Whether a statement here is one of the chunk's.
  bool AtChunkStatements() const { return apartCount_ == 0; }
  bool AllClosed() const { return apart_.empty(); }

 private:
  std::vector<bool> apart_;  // for each one open: whether it is a function or a bracket
  std::size_t apartCount_ = 0;
};

// Whether a name after `previous` may be the global that a statement assigns:
// not a field (after "." or ":"), one of several assigned together, a label,
// a local, or the name of a function or of a loop's variable.
bool MayBeAssignedGlobal(const Token& previous) {
  if (previous.kind == TokenKind::kSymbol)
    return !previous.IsSymbol('.') && !previous.IsSymbol(':') && !previous.IsSymbol(',') &&
           previous.text != "::";
  for (const std::string_view before : {"local", "goto", "function", "for"})
    if (previous.IsName(before)) return false;
  return true;
}

bool EndsField(const Token& token) {
  return token.IsSymbol(',') || token.IsSymbol(';') || token.IsSymbol('}');
}

bool EndsRead(const Token& token) {
  return token.kind == TokenKind::kEnd || token.kind == TokenKind::kError;
}

// Reads the chunk into `table`, which takes Clear() at each assignment of
// the global and Set(name, points) for each member of the assigned table.
class MemberFileReader {
 public:
  using Table = ExportedMembers::Builder;

  MemberFileReader(std::string_view text, Table& table)
      : text_(text), tokens_(text), table_(table) {}

  // False at a fault.
  bool Read() { return ReadChunk(); }

 private:
  Token Next() {
    if (!peeked_) return tokens_.Next();
    peeked_ = false;
    return peek_;
  }

  const Token& Peek() {
    if (!peeked_) peek_ = tokens_.Next();
    peeked_ = true;
    return peek_;
  }

  // The chunk's tokens, with each assignment of QuorvaneUsers among the
  // chunk's statements replacing the members read before; false at a fault.
  bool ReadChunk() {
    Token previous;  // none: a statement may begin
    OpenNesting nesting;
    Token token = Next();
    for (; !EndsRead(token); token = Next()) {
      if (nesting.AtChunkStatements() && token.IsName(kUsersTable) &&
          MayBeAssignedGlobal(previous) && Peek().IsSymbol('=')) {
        previous = Next();
        table_.Clear();
        if (!Peek().IsSymbol('{')) continue;  // another value: no members
        previous = Next();
        if (!ReadTable()) return false;
        continue;
      }
      if (!nesting.Take(token)) return false;
      previous = token;
    }
    return token.kind == TokenKind::kEnd && nesting.AllClosed();
  }

  // The fields after the table's "{", to its "}".
  bool ReadTable() {
    for (Token token = Next();; token = Next()) {
      if (token.IsSymbol('}')) return true;
      if (!ReadField(token)) return false;
      const Token separator = Next();
      if (separator.IsSymbol('}')) return true;
      if (!separator.IsSymbol(',') && !separator.IsSymbol(';')) return false;
    }
  }

  // One field, from its first token up to the token that ends it.
  bool ReadField(const Token& first) {
    if (EndsRead(first) || EndsField(first)) return false;
    if (first.IsSymbol('[')) {
      const Token key = Next();
      if (key.IsSymbol(']')) return false;
      if (key.kind == TokenKind::kString) {
        // A value decoded apart from the chunk goes with the next string.
        const std::string_view name = tokens_.StringValueInChunk()
                                          ? tokens_.StringValue()
                                          : key_.assign(tokens_.StringValue());
        if (Peek().IsSymbol(']')) {
          Next();
          return ReadMember(name);
        }
      }
      // A key of another kind, such as a number or an expression: no member.
      return SkipToClose(1 + NestingChange(key)) && Next().IsSymbol('=') && ReadValue();
    }
    if (first.kind == TokenKind::kName && Peek().IsSymbol('=')) return ReadMember(first.text);
    // A value without a key: no member.
    Token last = first;
    return SkipToFieldEnd(NestingChange(first), last);
  }

  // "= value" after the member's name.
  bool ReadMember(std::string_view name) {
    if (!Next().IsSymbol('=') || !ReadValue()) return false;
    table_.Set(name, points_);
    return true;
  }

  // A field's value into points_: a numeral, maybe negative, as its text, any
  // other expression as its text in the file.
  bool ReadValue() {
    const Token first = Next();
    if (EndsRead(first) || EndsField(first)) return false;
    if (first.kind == TokenKind::kNumeral && EndsField(Peek())) {
      points_.assign(first.text);
      return true;
    }
    Token last = first;
    if (first.IsSymbol('-') && Peek().kind == TokenKind::kNumeral) {
      last = Next();
      if (EndsField(Peek())) {
        points_.assign("-").append(last.text);
        return true;
      }
    }
    if (!SkipToFieldEnd(NestingChange(first), last)) return false;
    const std::size_t begin = tokens_.OffsetOf(first);
    points_.assign(text_.substr(begin, tokens_.OffsetOf(last) + last.text.size() - begin));
    return true;
  }

  // The tokens up to the one that ends the field, with `depth` brackets and
  // blocks open after `last`, which becomes the last token before it.
  bool SkipToFieldEnd(int depth, Token& last) {
    while (depth > 0 || !EndsField(Peek())) {
      if (depth < 0) return false;
      last = Next();
      if (EndsRead(last)) return false;
      depth += NestingChange(last);
    }
    return depth == 0;
  }

  // The tokens up to the one that closes the `depth` brackets and blocks open.
  bool SkipToClose(int depth) {
    while (depth > 0) {
      const Token token = Next();
      if (EndsRead(token)) return false;
      depth += NestingChange(token);
    }
    return depth == 0;
  }

  std::string_view text_;
  lua::Tokenizer tokens_;
  bool peeked_ = false;
  Token peek_;
  Table& table_;
  std::string key_;
  std::string points_;
};

// The members counted, for a file that is only to be told from one without.
}  // namespace

MemberFile ReadMemberFile(std::string_view text) {
  MemberFile file;
  ExportedMembers::Builder builder(file.members, text.size());
  file.complete = MemberFileReader(text, builder).Read();
  builder.Finish();
  return file;
}

}  // namespace updater
