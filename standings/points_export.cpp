#include "standings/points_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <iterator>

#include "standings/locale_number.h"
#include "standings/member_fields.h"

namespace updater {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kPoolKey = "pool=";

// Qt lets one entity reference, with the references nested in it, expand
// into at most this many more characters; beyond it the document is not well
// formed. That stops the nested ("billion laughs") shape at once.
constexpr int kExpansionPerReference = 256;
// Many references to one entity grow the text as well, so the document is read
// only up to its first reference beyond this count: together they cannot give
// more than about a million characters.
constexpr std::size_t kMaxEntityReferences = 4096;
constexpr std::string_view kPredefinedEntities[] = {"amp", "lt", "gt", "apos", "quot"};

std::size_t LineBreaks(std::string_view text) {
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool crBeforeLf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if (text[i] == '\n' || (text[i] == '\r' && !crBeforeLf)) ++breaks;
  }
  return breaks;
}

// Where the document begins: after blanks and one UTF-8 byte-order mark.
std::size_t DocumentStart(std::string_view page) {
  std::size_t start = std::min(page.find_first_not_of(kBlanks), page.size());
  if (page.substr(start).starts_with(kByteOrderMark)) {
    start = std::min(page.find_first_not_of(kBlanks, start + kByteOrderMark.size()), page.size());
  }
  return start;
}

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

// The document's length as read: up to its first entity reference beyond the
// count. The bytes are looked at as ASCII: the reader takes only UTF-8 and
// ISO-8859-1 documents, and one without zero bytes cannot be UTF-16 or UTF-32.
std::size_t ReadableLength(std::string_view document) {
  std::size_t references = 0;
  for (std::size_t pos = document.find_first_of("&%"); pos != std::string_view::npos;
       pos = document.find_first_of("&%", pos + 1)) {
    if (IsEntityReference(document, pos) && ++references > kMaxEntityReferences) return pos;
  }
  return document.size();
}

bool HasAsciiCompatibleEncoding(const QXmlStreamReader& xml) {
  const QStringView encoding = xml.documentEncoding();
  return encoding.isEmpty() || encoding.compare(u"UTF-8", Qt::CaseInsensitive) == 0 ||
         encoding.compare(u"ISO-8859-1", Qt::CaseInsensitive) == 0;
}

enum class Root {
  Response,    // the root element is `response`
  Other,       // another root element, or no XML document
  Unfinished,  // the data given so far ends before the root element
};

Root ReadToRoot(QXmlStreamReader& xml) {
  for (;;) {
    switch (xml.readNext()) {
      case QXmlStreamReader::StartDocument:
        if (!HasAsciiCompatibleEncoding(xml)) return Root::Other;
        break;
      case QXmlStreamReader::StartElement:
        return xml.qualifiedName() == u"response" ? Root::Response : Root::Other;
      case QXmlStreamReader::Invalid:
        return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? Root::Unfinished
                                                                            : Root::Other;
      case QXmlStreamReader::EndDocument:
        return Root::Other;
      default:
        break;
    }
  }
}

enum class Prolog { Response, Other, DeclaresEntities };

// Reads the document piece by piece up to its root element, which on a web
// page comes within its first bytes, so a classic page costs next to nothing.
// Entities can be declared only before the root, so when the bytes up to it
// hold no declaration, nothing in the document expands. A piece that holds
// one is not read: the caller first bounds the references.
Prolog ReadProlog(std::string_view document) {
  constexpr std::size_t kPiece = 4096;
  constexpr std::string_view kDeclaration = "<!ENTITY";
  QXmlStreamReader xml;
  xml.setEntityExpansionLimit(kExpansionPerReference);
  for (std::size_t fed = 0;;) {
    switch (ReadToRoot(xml)) {
      case Root::Response:
        return Prolog::Response;
      case Root::Other:
        return Prolog::Other;
      case Root::Unfinished:
        break;
    }
    if (fed == document.size()) return Prolog::Other;
    const std::size_t piece = std::min(kPiece, document.size() - fed);
    // A declaration may begin at the end of the piece before.
    const std::size_t overlap = std::min(fed, kDeclaration.size() - 1);
    if (document.substr(fed - overlap, piece + overlap).find(kDeclaration) !=
        std::string_view::npos)
      return Prolog::DeclaresEntities;
    xml.addData(QByteArray(document.data() + fed, static_cast<qsizetype>(piece)));
    fed += piece;
  }
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

struct PointsRules {
  std::string_view poolId;
  char decimalSeparator;
  bool allowFloats;
};

struct PoolPoints {
  std::string id;
  std::string points;
  std::size_t line = 0;  // of points_current
};

struct Player {
  std::string name;
  bool hidden = false;
  std::optional<PoolPoints> points;
};

// Walks the document from the root's start: `status` and `error` below the
// root, each `players/player` with its `name`, `hidden` and `points`.
class ExportReader {
 public:
  ExportReader(QXmlStreamReader& xml, const PointsRules& rules) : xml_(xml), rules_(rules) {}

  PointsExportResult Read() {
    while (xml_.readNextStartElement()) {
      if (IsElement(u"status")) {
        siteError_ = Trimmed(Text()) == "0";
      } else if (IsElement(u"error")) {
        siteMessage_ = Text();
      } else if (IsElement(u"players")) {
        ReadPlayers();
      } else {
        xml_.skipCurrentElement();
      }
    }
    // Whatever follows the root must still be well formed.
    while (!xml_.atEnd()) xml_.readNext();
    return Finish();
  }

 private:
  bool IsElement(QStringView name) const { return xml_.name() == name; }

  // The element's text with entities decoded, as UTF-8.
  std::string Text() {
    const QByteArray text = xml_.readElementText(QXmlStreamReader::IncludeChildElements).toUtf8();
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
  }

  void ReadPlayers() {
    while (xml_.readNextStartElement()) {
      if (IsElement(u"player")) {
        AddRow(ReadPlayer());
      } else {
        xml_.skipCurrentElement();
      }
    }
  }

  Player ReadPlayer() {
    Player player;
    while (xml_.readNextStartElement()) {
      if (IsElement(u"name")) {
        player.name = Text();
      } else if (IsElement(u"hidden")) {
        player.hidden = Trimmed(Text()) == "1";
      } else if (IsElement(u"points")) {
        player.points = ReadPoints();
      } else {
        xml_.skipCurrentElement();
      }
    }
    return player;
  }

  // The player's first pool, or the one the rules name.
  std::optional<PoolPoints> ReadPoints() {
    std::optional<PoolPoints> chosen;
    while (xml_.readNextStartElement()) {
      if (IsElement(u"multidkp_points") && !chosen) {
        PoolPoints pool = ReadPool();
        if (rules_.poolId.empty() || pool.id == rules_.poolId) chosen = std::move(pool);
      } else {
        xml_.skipCurrentElement();
      }
    }
    return chosen;
  }

  PoolPoints ReadPool() {
    PoolPoints pool;
    while (xml_.readNextStartElement()) {
      if (IsElement(u"multidkp_id")) {
        pool.id = Trimmed(Text());
      } else if (IsElement(u"points_current")) {
        pool.line = static_cast<std::size_t>(xml_.lineNumber());
        pool.points = Trimmed(Text());
      } else {
        xml_.skipCurrentElement();
      }
    }
    return pool;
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
      badPoints_ = {player.points->line, ConvertErrorMessage(text)};
      xml_.raiseError();
      return;
    }
    result_.rows.push_back({std::move(player.name), std::move(*points)});
  }

  PointsExportResult Finish() {
    if (siteError_) {
      return {{}, PointsExportResult::End::SiteError, 0, std::move(siteMessage_)};
    }
    if (badPoints_) {
      result_.end = PointsExportResult::End::Stopped;
      result_.stopLine = badPoints_->line;
      result_.message = std::move(badPoints_->message);
    } else if (xml_.hasError()) {
      const QByteArray reason = xml_.errorString().toUtf8();
      result_.end = PointsExportResult::End::Stopped;
      result_.stopLine = static_cast<std::size_t>(xml_.lineNumber());
      result_.message.assign(reason.constData(), static_cast<std::size_t>(reason.size()));
    }
    return std::move(result_);
  }

  struct BadPoints {
    std::size_t line;
    std::string message;
  };

  QXmlStreamReader& xml_;
  PointsRules rules_;
  PointsExportResult result_;
  bool siteError_ = false;
  std::string siteMessage_;
  std::optional<BadPoints> badPoints_;
};

}  // namespace

std::string PoolIdFromFragment(std::string_view fragment) {
  if (!fragment.starts_with(kPoolKey)) return {};
  return std::string(fragment.substr(kPoolKey.size()));
}

std::optional<PointsExportResult> ReadPointsExport(std::string_view page, std::string_view poolId,
                                                   char decimalSeparator, bool allowFloats) {
  const std::size_t start = DocumentStart(page);
  std::string_view document = page.substr(start);
  // A zero byte second means UTF-16 or UTF-32, which no export is.
  if (!document.starts_with('<') || document.substr(1, 1) == std::string_view("\0", 1))
    return std::nullopt;
  const Prolog prolog = ReadProlog(document);
  if (prolog == Prolog::Other) return std::nullopt;

  // The page's text ends at its first zero byte, which no XML text holds.
  document = document.substr(0, document.find('\0'));
  const std::size_t readable =
      prolog == Prolog::DeclaresEntities ? ReadableLength(document) : document.size();
  // Read through a device, the reader decodes the text piece by piece rather
  // than all of it at once.
  QByteArray bytes = QByteArray::fromRawData(document.data(), static_cast<qsizetype>(readable));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  QXmlStreamReader xml(&device);
  xml.setEntityExpansionLimit(kExpansionPerReference);
  if (ReadToRoot(xml) != Root::Response) return std::nullopt;

  PointsExportResult result = ExportReader(xml, {poolId, decimalSeparator, allowFloats}).Read();
  if (result.end != PointsExportResult::End::Stopped) return result;
  const std::size_t lastLine = LineBreaks(document.substr(0, readable)) + 1;
  if (readable < document.size() && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
    result.stopLine = lastLine;
    result.message = "more than " + std::to_string(kMaxEntityReferences) + " entity references";
  }
  // The XML reader can count a line break twice when it looks at markup again
  // that the document's end cut short; the stop is never past the last line.
  result.stopLine = std::min(result.stopLine, lastLine);
  // Lines are counted from the page's start, blanks before the document included.
  result.stopLine += LineBreaks(page.substr(0, start));
  return result;
}

std::string DescribeEnd(const PointsExportResult& result) {
  switch (result.end) {
    case PointsExportResult::End::Complete:
      return {};
    case PointsExportResult::End::SiteError:
      return "The site answered: " + result.message;
    case PointsExportResult::End::Stopped:
      return "Page read stopped at line " + std::to_string(result.stopLine) + ": " + result.message;
  }
  return {};
}

}  // namespace updater
