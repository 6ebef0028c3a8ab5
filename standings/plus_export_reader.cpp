#include "standings/plus_export_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>

#include "standings/locale_number.h"
#include "standings/member_fields.h"
#include "standings/member_name.h"
#include "text/ascii_text.h"
#include "text/decimal_number.h"
#include "text/line_breaks.h"
#include "text/utf8_text.h"

namespace updater {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What XML counts as white space.
constexpr std::string_view kXmlWhitespace = " \t\r\n";
constexpr std::string_view kPoolKey = "pool=";
constexpr std::string_view kRootName = "response";

// Qt lets one entity reference, with the references nested in it, expand
// into at most this many more characters; beyond it the document is not well
// formed. That stops the nested ("billion laughs") shape at once.
constexpr int kExpansionPerReference = 256;
// Many references to one entity grow the text as well: up to
// kMaxEntityReferences they cannot give more than about a million characters.
constexpr std::string_view kPredefinedEntities[] = {"amp", "lt", "gt", "apos", "quot"};
// The status line quotes no more than this of a pool id that is no number.
constexpr std::size_t kShownPoolIdBytes = 40;

std::size_t LineBreaks(std::string_view text) {
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (line_breaks::EndsBreak(text[i], i + 1 < text.size() ? text[i + 1] : '\0')) ++breaks;
  return breaks;
}

// The text without the XML white space before and after it.
std::string_view TrimXmlWhitespace(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kXmlWhitespace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kXmlWhitespace) - first + 1);
}

// Where the document begins: after blanks and one UTF-8 byte-order mark.
std::size_t DocumentStart(std::string_view page) {
  std::size_t start = std::min(page.find_first_not_of(kXmlWhitespace), page.size());
  if (page.substr(start).starts_with(kByteOrderMark)) {
    start = std::min(page.find_first_not_of(kXmlWhitespace, start + kByteOrderMark.size()),
                     page.size());
  }
  return start;
}

// The end of the markup that starts at `pos` with `open` and ends with `close`.
std::optional<std::size_t> EndOf(std::string_view text, std::size_t pos, std::string_view open,
                                 std::string_view close) {
  const std::size_t end = text.find(close, pos + open.size());
  if (end == std::string_view::npos) return std::nullopt;
  return end + close.size();
}

// The end of the document type that starts at `pos`: its '>', which quoted
// text, comments and processing instructions in its internal subset may hold.
std::optional<std::size_t> DoctypeEnd(std::string_view text, std::size_t pos) {
  int subsetDepth = 0;
  for (std::size_t i = pos + 2; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    std::optional<std::size_t> end;
    if (rest[0] == '"' || rest[0] == '\'') {
      end = EndOf(text, i, rest.substr(0, 1), rest.substr(0, 1));
    } else if (rest.starts_with("<!--")) {
      end = EndOf(text, i, "<!--", "-->");
    } else if (rest.starts_with("<?")) {
      end = EndOf(text, i, "<?", "?>");
    } else {
      if (rest[0] == '[') ++subsetDepth;
      if (rest[0] == ']') --subsetDepth;
      if (rest[0] == '>' && subsetDepth <= 0) return i + 1;
      continue;
    }
    if (!end) return std::nullopt;
    i = *end - 1;
  }
  return std::nullopt;
}

// Where the root element starts in `document` (from its first '<' on) when
// it is `response`; nothing otherwise.
std::optional<std::size_t> ResponseRootStart(std::string_view document) {
  std::size_t pos = 0;
  for (;;) {
    pos = std::min(document.find_first_not_of(kXmlWhitespace, pos), document.size());
    const std::string_view rest = document.substr(pos);
    std::optional<std::size_t> end;
    if (rest.starts_with("<?")) {
      end = EndOf(document, pos, "<?", "?>");
    } else if (rest.starts_with("<!--")) {
      end = EndOf(document, pos, "<!--", "-->");
    } else if (rest.starts_with("<!DOCTYPE")) {
      end = DoctypeEnd(document, pos);
    } else if (rest.starts_with('<')) {
      const std::string_view name = rest.substr(1, rest.find_first_of(" \t\r\n/>", 1) - 1);
      return name == kRootName ? std::optional<std::size_t>(pos) : std::nullopt;
    }
    if (!end) return std::nullopt;
    pos = *end;
  }
}

// The page's text ends at its first zero byte, which no XML text holds.
std::string_view UpToZeroByte(std::string_view page) { return page.substr(0, page.find('\0')); }

// Whether the '&' or '%' at `pos` starts a reference to a declared entity: a
// name without blanks or markup, then ';'. Character references and the five
// predefined entities expand to one character. A name longer than the
// expansion limit costs more bytes than it can add, so it is not looked for.
bool IsEntityReference(std::string_view document, std::size_t pos) {
  const std::string_view rest = document.substr(pos + 1, kExpansionPerReference + 1);
  const std::size_t end = rest.find_first_of(" \t\r\n<>&%;\"'");
  if (end == std::string_view::npos || end == 0 || rest[end] != ';') return false;
  const std::string_view name = rest.substr(0, end);
  return name[0] != '#' && std::find(std::begin(kPredefinedEntities), std::end(kPredefinedEntities),
                                     name) == std::end(kPredefinedEntities);
}

// Where the document's first entity reference beyond the count stands, or its size.
std::size_t EntityReferencesEnd(std::string_view document) {
  std::size_t references = 0;
  for (std::size_t pos = document.find_first_of("&%"); pos != std::string_view::npos;
       pos = document.find_first_of("&%", pos + 1)) {
    if (IsEntityReference(document, pos) && ++references > kMaxEntityReferences) return pos;
  }
  return document.size();
}

// The encoding that the XML declaration at the document's start names; empty without one.
std::string_view DeclaredEncoding(std::string_view document) {
  if (!document.starts_with("<?xml") || document.size() < 6 ||
      kXmlWhitespace.find(document[5]) == std::string_view::npos)
    return {};
  const std::string_view declaration = document.substr(0, document.find("?>"));
  const std::size_t key = declaration.find("encoding");
  if (key == std::string_view::npos) return {};
  const std::size_t quote = declaration.find_first_of("\"'", key);
  if (quote == std::string_view::npos) return {};
  const std::size_t end = declaration.find(declaration[quote], quote + 1);
  return declaration.substr(quote + 1, std::min(end, declaration.size()) - quote - 1);
}

// Where the reader stops before the end of the document, and why.
struct ReadLimit {
  std::size_t end;
  DocumentFault fault = DocumentFault::kNone;  // kNone where the whole document is read
  unsigned char byte = 0;                      // of kNotUtf8
};

// The document is read up to its first entity reference beyond the count
// (references grow only where the document declares entities, before its
// root) and up to its first byte that is no UTF-8 where it is UTF-8 text, so
// that the reader's own reason for such a byte, given where it decodes its
// input rather than where the byte stands, is not shown.
ReadLimit LimitOf(std::string_view document, std::size_t rootStart, bool utf8) {
  ReadLimit limit{document.size()};
  if (document.substr(0, rootStart).find("<!ENTITY") != std::string_view::npos) {
    limit.end = EntityReferencesEnd(document);
    if (limit.end < document.size()) limit.fault = DocumentFault::kTooManyEntityReferences;
  }
  const std::size_t badByte = utf8 ? FirstNonUtf8Byte(document) : document.size();
  if (badByte < limit.end) {
    limit.end = badByte;
    limit.fault = DocumentFault::kNotUtf8;
    limit.byte = static_cast<unsigned char>(document[badByte]);
  }
  return limit;
}

struct PointsRules {
  const std::optional<PoolRequest>& pool;
  char decimalSeparator;
  bool allowFloats;
};

struct PoolPoints {
  std::optional<std::uint64_t> id;
  std::string points;
  std::size_t line = 0;  // of points_current
};

struct Player {
  std::string name;
  bool hidden = false;
  std::optional<PoolPoints> points;
};

// `read` stopped where the XML reader found the document not well formed,
// with the reader's own words.
PageRead XmlFault(PageRead read, const QXmlStreamReader& xml, std::size_t line) {
  const QByteArray words = xml.errorString().toUtf8();
  read = StoppedAt(std::move(read), ReadStop::kDocumentFault, line,
                   std::string(words.constData(), static_cast<std::size_t>(words.size())));
  read.fault = DocumentFault::kXml;
  return read;
}

// Walks the document from the root's start: `status` and `error` below the
// root, each `players/player` with its `name`, `hidden` and `points`, and the
// pools of `multidkp_pools`. Every element is read in one loop over the
// reader's tokens, never by a call per level, and no deeper than kMaxExportDepth.
class ExportReader {
 public:
  ExportReader(QXmlStreamReader& xml, const PointsRules& rules) : xml_(xml), rules_(rules) {}

  PageRead Read() {
    while (NextChild()) {
      if (IsElement(u"status")) {
        siteError_ = TrimXmlWhitespace(Text()) == "0";
      } else if (IsElement(u"error")) {
        siteMessage_ = Text();
      } else if (IsElement(u"players")) {
        ReadPlayers();
      } else if (IsElement(u"multidkp_pools")) {
        ReadPools();
      } else {
        Skip();
      }
    }
    // Whatever follows the root must still be well formed.
    while (Advance()) {
    }
    return Finish();
  }

 private:
  bool IsElement(QStringView name) const { return xml_.name() == name; }

  // The next token; false at the document's end or at an error.
  bool Advance() {
    switch (xml_.readNext()) {
      case QXmlStreamReader::Invalid:
      case QXmlStreamReader::EndDocument:
        return false;
      case QXmlStreamReader::StartElement:
        if (++depth_ > kMaxExportDepth) {
          tooDeep_ = true;
          xml_.raiseError();
          return false;
        }
        return true;
      case QXmlStreamReader::EndElement:
        --depth_;
        return true;
      default:
        return true;
    }
  }

  // Reads on to the next child element's start: true there, false at the end
  // of the element whose children are read, or of the document.
  bool NextChild() {
    while (Advance()) {
      if (xml_.isStartElement()) return true;
      if (xml_.isEndElement()) return false;
    }
    return false;
  }

  // Reads past the end of the element just begun.
  void Skip() {
    const int outside = depth_ - 1;
    while (depth_ > outside && Advance()) {
    }
  }

  // The text of the element just begun, its children's included, with
  // entities decoded, as UTF-8; the element is read past its end.
  std::string Text() {
    const int outside = depth_ - 1;
    QString text;
    while (Advance() && depth_ > outside) {
      if (xml_.isCharacters() || xml_.isEntityReference()) text += xml_.text();
    }
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }

  void ReadPlayers() {
    while (NextChild()) {
      if (IsElement(u"player")) {
        AddRow(ReadPlayer());
      } else {
        Skip();
      }
    }
  }

  Player ReadPlayer() {
    Player player;
    while (NextChild()) {
      if (IsElement(u"name")) {
        player.name = Text();
      } else if (IsElement(u"hidden")) {
        player.hidden = TrimXmlWhitespace(Text()) == "1";
      } else if (IsElement(u"points")) {
        player.points = ReadPoints();
      } else {
        Skip();
      }
    }
    return player;
  }

  bool IsPoolAskedFor(const std::optional<std::uint64_t>& id) const {
    return !rules_.pool || (id && rules_.pool->id == id);
  }

  // The player's first pool, or the one the rules name.
  std::optional<PoolPoints> ReadPoints() {
    std::optional<PoolPoints> chosen;
    while (NextChild()) {
      if (IsElement(u"multidkp_points") && !chosen) {
        PoolPoints pool = ReadPool();
        if (IsPoolAskedFor(pool.id)) chosen = std::move(pool);
      } else {
        Skip();
      }
    }
    if (chosen) poolSeen_ = true;
    return chosen;
  }

  PoolPoints ReadPool() {
    PoolPoints pool;
    while (NextChild()) {
      if (IsElement(u"multidkp_id")) {
        pool.id = decimal::Digits<std::uint64_t>(TrimXmlWhitespace(Text()));
      } else if (IsElement(u"points_current")) {
        pool.line = static_cast<std::size_t>(xml_.lineNumber());
        pool.points = TrimXmlWhitespace(Text());
      } else {
        Skip();
      }
    }
    return pool;
  }

  void ReadPools() {
    while (NextChild()) {
      if (!IsElement(u"multidkp_pool")) {
        Skip();
        continue;
      }
      ListedPool pool;
      while (NextChild()) {
        if (IsElement(u"id")) {
          pool.id = TrimXmlWhitespace(Text());
        } else if (IsElement(u"name")) {
          pool.name = TrimXmlWhitespace(Text());
        } else {
          Skip();
        }
      }
      if (IsPoolAskedFor(decimal::Digits<std::uint64_t>(pool.id))) poolSeen_ = true;
      pools_.push_back(std::move(pool));
    }
  }

  // A whole, visible player with a name and points gets a row; points that
  // are no number stop the read there, as on the classic page.
  void AddRow(Player player) {
    if (xml_.hasError() || player.hidden || player.name.empty() || !player.points ||
        player.points->points.empty())
      return;
    const std::string text = WithDecimalSeparator(player.points->points, rules_.decimalSeparator);
    std::optional<std::string> points =
        NumberText(text, rules_.decimalSeparator, rules_.allowFloats);
    if (!points) {
      badPoints_ = {player.points->line, text};
      xml_.raiseError();
      return;
    }
    result_.rows.push_back({std::move(player.name), std::move(*points)});
  }

  PageRead Finish() {
    if (siteError_) return StoppedAt({}, ReadStop::kSiteAnswer, 0, std::move(siteMessage_));
    if (badPoints_) {
      result_.stop = ReadStop::kPointsNotANumber;
      result_.stopLine = badPoints_->line;
      result_.detail = std::move(badPoints_->points);
    } else if (xml_.hasError()) {
      const auto line = static_cast<std::size_t>(xml_.lineNumber());
      if (tooDeep_) {
        result_ = StoppedAt(std::move(result_), ReadStop::kDocumentFault, line);
        result_.fault = DocumentFault::kTooDeep;
      } else {
        result_ = XmlFault(std::move(result_), xml_, line);
      }
    } else if (rules_.pool && !poolSeen_) {
      PageRead noPool = StoppedAt({}, ReadStop::kNoPool, 0, rules_.pool->shown);
      noPool.pools = std::move(pools_);
      return noPool;
    }
    return std::move(result_);
  }

  struct BadPoints {
    std::size_t line;
    std::string points;  // with the decimal separator
  };

  QXmlStreamReader& xml_;
  PointsRules rules_;
  PageRead result_;
  int depth_ = 1;  // the root's children are read from its start
  bool tooDeep_ = false;
  bool siteError_ = false;
  std::string siteMessage_;
  std::optional<BadPoints> badPoints_;
  std::vector<ListedPool> pools_;
  bool poolSeen_ = false;  // the pool asked for is listed or a player has it
};

bool HasAsciiCompatibleEncoding(std::string_view encoding) {
  return encoding.empty() || ascii::EqualNoCase(encoding, "UTF-8") ||
         ascii::EqualNoCase(encoding, "ISO-8859-1");
}

// Reads up to the root's start tag: kNone there, else what the reader met
// before it that the raw bytes did not show.
DocumentFault ReadToRoot(QXmlStreamReader& xml) {
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      if (xml.qualifiedName() == QLatin1String(kRootName.data(), kRootName.size()))
        return DocumentFault::kNone;
      xml.raiseError();
      return DocumentFault::kRootNotResponse;
    }
  }
  return DocumentFault::kXml;
}

// A stop before the root, for `fault`.
PageRead FaultBeforeRoot(std::size_t line, DocumentFault fault, std::string detail = {}) {
  PageRead read = StoppedAt({}, ReadStop::kDocumentFault, line, std::move(detail));
  read.fault = fault;
  return read;
}

}  // namespace

std::optional<PoolRequest> PoolFromFragment(std::string_view fragment) {
  if (!fragment.starts_with(kPoolKey)) return std::nullopt;
  const std::string_view text = fragment.substr(kPoolKey.size());
  const std::optional<std::uint64_t> id = decimal::Digits<std::uint64_t>(ascii::TrimBlanks(text));
  if (id) return PoolRequest{id, std::to_string(*id)};
  const bool cut = text.size() > kShownPoolIdBytes;
  return PoolRequest{
      std::nullopt, "\"" + std::string(text.substr(0, kShownPoolIdBytes)) + (cut ? "...\"" : "\"")};
}

bool IsPointsExport(std::string_view body) {
  const std::size_t start = DocumentStart(body);
  const std::optional<std::size_t> root = ResponseRootStart(body.substr(start));
  // The page's text ends at its first zero byte, which must not come before
  // the root's name; a classic page is not searched for one to its end.
  return root &&
         body.substr(0, start + *root + kRootName.size() + 1).find('\0') == std::string_view::npos;
}

PageRead ReadPointsExport(std::string_view body, const std::optional<PoolRequest>& pool,
                          char decimalSeparator, bool allowFloats) {
  const std::string_view page = UpToZeroByte(body);
  const std::size_t start = DocumentStart(page);
  const std::string_view document = page.substr(start);
  // Lines are counted from the body's start, blanks before the document included.
  const std::size_t linesBefore = LineBreaks(page.substr(0, start));
  const std::string_view encoding = DeclaredEncoding(document);
  if (!HasAsciiCompatibleEncoding(encoding)) {
    return FaultBeforeRoot(linesBefore + 1, DocumentFault::kUnsupportedEncoding,
                           std::string(encoding));
  }
  const ReadLimit limit = LimitOf(document, ResponseRootStart(document).value_or(0),
                                  !ascii::EqualNoCase(encoding, "ISO-8859-1"));
  // Read through a device, the reader decodes the text piece by piece rather
  // than all of it at once.
  QByteArray bytes = QByteArray::fromRawData(document.data(), static_cast<qsizetype>(limit.end));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  QXmlStreamReader xml(&device);
  xml.setEntityExpansionLimit(kExpansionPerReference);

  const DocumentFault beforeRoot = ReadToRoot(xml);
  const auto line = static_cast<std::size_t>(xml.lineNumber());
  PageRead result = beforeRoot == DocumentFault::kNone
                        ? ExportReader(xml, {pool, decimalSeparator, allowFloats}).Read()
                    : beforeRoot == DocumentFault::kXml ? XmlFault({}, xml, line)
                                                        : FaultBeforeRoot(line, beforeRoot);
  if (result.stop != ReadStop::kPointsNotANumber && result.stop != ReadStop::kDocumentFault)
    return result;
  const std::size_t lastLine = LineBreaks(document.substr(0, limit.end)) + 1;
  if (limit.fault != DocumentFault::kNone &&
      xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    result = StoppedAt(std::move(result), ReadStop::kDocumentFault, lastLine);
    result.fault = limit.fault;
    result.byte = limit.byte;
  }
  // The XML reader can count a line break twice when it looks at markup again
  // that the document's end cut short; the stop is never past the last line.
  result.stopLine = std::min(result.stopLine, lastLine) + linesBefore;
  return result;
}

}  // namespace updater
