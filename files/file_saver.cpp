#include "files/file_saver.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "files/file_reading.h"
#include "files/native_file.h"
#include "files/path_bytes.h"

namespace updater {
namespace {

using native::ExistingFile;
using native::File;

enum class Failure { CannotCreate, CannotWrite };

// UTF-8, as every message is: the ANSI code page cannot spell every path. A
// name's bytes that are no UTF-8 stay as they are, for the message's reader
// to show as it shows such bytes.
std::string MessageFor(std::string_view text, const QString& path, PathInMessage form) {
  const QString shownPath = form == PathInMessage::FullNative
                                ? QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
                                : path;
  return std::string(text) + ' ' + PathBytes(shownPath);
}

[[noreturn]] void Fail(Failure failure, const QString& path, const FileSavePolicy& policy) {
  const std::string_view text =
      failure == Failure::CannotCreate ? policy.cannotCreateText : policy.cannotWriteText;
  throw EFileSaveError(MessageFor(text, path, policy.path));
}

// How one way of saving ended. Declined: it could not start, and nothing
// changed. Refused: nothing changed, and no other way may be tried.
enum class Outcome { Saved, Failed, Declined, Refused };

// Follows symbolic links to the file that a save replaces; a link that still
// points at a link after many steps is a loop and gives nothing, and so does a
// link that `rule` does not follow.
std::optional<QString> ResolveLinks(const QString& path, LinkRule rule) {
  constexpr int kMaxLinkDepth = 64;
  QString resolved = path;
  for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
    const std::optional<QString> target = native::LinkTarget(resolved);
    if (!target) return resolved;
    if (depth == kMaxLinkDepth ||
        (rule == LinkRule::RefuseForeignInStickyFolders && !native::MayFollowLink(resolved)))
      return std::nullopt;
    resolved = *target;
  }
  return std::nullopt;
}

// A short fixed prefix and a random part: the name fits beside a target whose
// own name is as long as the folder allows.
constexpr QLatin1String kTemporaryPrefix(".save-");
constexpr int kTemporaryRandomLength = 8;

QString TemporaryName() {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString name = kTemporaryPrefix;
  for (int i = 0; i < kTemporaryRandomLength; ++i)
    name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
  return name;
}

// A new file beside `target` that no one else has opened, and its path.
std::pair<File, QString> CreateTemporaryBeside(const QString& target) {
  const QString folder = QFileInfo(target).path();
  const std::size_t nameLength = kTemporaryPrefix.size() + kTemporaryRandomLength;
  if (nameLength > native::MaxNameLength(folder)) return {File(), QString()};
  constexpr int kAttempts = 16;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const QString path = folder + QLatin1Char('/') + TemporaryName();
    native::NewFile created = native::CreateTemporary(path);
    if (!created.nameTaken) return {std::move(created.file), path};
  }
  return {File(), QString()};
}

Outcome OutcomeOf(native::Replace replace) {
  switch (replace) {
    case native::Replace::Done:
      return Outcome::Saved;
    case native::Replace::Unsupported:
      return Outcome::Declined;
    case native::Replace::TargetInUse:
      return Outcome::Refused;
    case native::Replace::Failed:
      break;
  }
  return Outcome::Failed;
}

// Gives the temporary file what the existing file carries, the mode and the
// bytes, and puts it in the target's place.
Outcome FillAndReplace(File& file, const QString& name, const QString& target,
                       std::string_view bytes, const std::optional<ExistingFile>& existing,
                       ModeRule rule) {
  if (existing && !native::TakeWhatTheFileCarries(file, target, *existing))
    return Outcome::Declined;
  if (!native::ApplyModeRule(file, existing, rule) || !file.WriteAll(bytes) || !file.Sync() ||
      !file.Close())
    return Outcome::Failed;
  return OutcomeOf(native::ReplaceWith(name, target, existing.has_value()));
}

Outcome ReplaceThroughTemporary(const QString& target, std::string_view bytes,
                                const std::optional<ExistingFile>& existing, ModeRule rule) {
  auto [file, name] = CreateTemporaryBeside(target);
  if (!file.IsOpen()) return Outcome::Declined;
  const Outcome outcome = FillAndReplace(file, name, target, bytes, existing, rule);
  if (outcome != Outcome::Saved) {
    // Closed first: Windows removes no file that is still open.
    if (file.IsOpen()) file.Close();
    native::RemoveFile(name);
  }
  // Renamed or removed: the name is no longer the save's.
  native::ForgetTemporary();
  return outcome;
}

// Sets the file's final size before a byte is written, so the old text's tail
// is never left after the new text. Growing reserves the room, so a full disk
// fails here with the old text whole.
bool SetFinalSize(File& file, std::uint64_t oldSize, std::uint64_t newSize) {
  if (newSize == oldSize) return true;
  if (newSize < oldSize) return file.Truncate(newSize);
  if (file.Grow(newSize)) return true;
  file.Truncate(oldSize);  // drops what a partial reservation added
  return false;
}

// Rewrites the existing file: the mode, the final size, the bytes, the sync.
Outcome RewriteInPlace(const QString& target, std::string_view bytes, const ExistingFile& existing,
                       ModeRule rule) {
  File file = native::OpenForRewrite(target);
  if (!file.IsOpen() || !file.IsRegular()) return Outcome::Declined;
  const std::optional<std::uint64_t> oldSize = file.Size();
  if (!oldSize || !native::ApplyModeRuleInPlace(file, existing, rule) ||
      !SetFinalSize(file, *oldSize, bytes.size()) || !file.WriteAll(bytes) || !file.Sync() ||
      !file.Close())
    return Outcome::Failed;
  return Outcome::Saved;
}

// A file with other names keeps them only if it stays the same file.
Outcome Save(const QString& target, std::string_view bytes,
             const std::optional<ExistingFile>& existing, ModeRule rule) {
  const bool mustStayTheSameFile = existing && existing->names > 1;
  const Outcome outcome = mustStayTheSameFile
                              ? Outcome::Declined
                              : ReplaceThroughTemporary(target, bytes, existing, rule);
  if (outcome == Outcome::Declined && existing)
    return RewriteInPlace(target, bytes, *existing, rule);
  return outcome;
}

}  // namespace

void SaveFileWhole(const QString& path, std::string_view bytes, const FileSavePolicy& policy) {
  const std::optional<QString> target = ResolveLinks(path, policy.links);
  if (!target) Fail(Failure::CannotCreate, path, policy);
  const std::optional<ExistingFile> existing = native::ExistingFileAt(*target);
  if (existing && !(existing->regular && existing->writable))
    Fail(Failure::CannotCreate, path, policy);
  // Refused before the temporary file is written: no full disk.
  if (!existing && !native::NameFits(*target)) Fail(Failure::CannotCreate, path, policy);

  const Outcome outcome = Save(*target, bytes, existing, policy.modes);
  if (outcome == Outcome::Declined || outcome == Outcome::Refused)
    Fail(Failure::CannotCreate, path, policy);
  if (outcome == Outcome::Failed) Fail(Failure::CannotWrite, path, policy);
}

std::string CannotCreateMessage(const QString& path, const FileSavePolicy& policy) {
  return MessageFor(policy.cannotCreateText, path, policy.path);
}

namespace {

// The file's bytes, a piece at a time; nothing when a read fails.
std::optional<std::string> ReadAll(File& file) {
  constexpr std::size_t kPiece = std::size_t{1} << 16;
  std::string bytes;
  while (true) {
    const std::size_t had = bytes.size();
    bytes.resize(had + kPiece);
    const std::optional<std::size_t> got = file.ReadSome(bytes.data() + had, bytes.size() - had);
    if (!got) return std::nullopt;
    bytes.resize(had + *got);
    if (*got == 0) return bytes;
  }
}

}  // namespace

// Through the platform's own calls, which take a name's bytes as they are.
OpenedFile OpenFileForReading(const QString& path, LinkRule links) {
  const auto unreadable = [] { return OpenedFile{FileContent::State::Unreadable, {}}; };
  const std::optional<QString> target = ResolveLinks(path, links);
  if (!target) return unreadable();
  const std::optional<ExistingFile> existing = native::ExistingFileAt(*target);
  if (!existing) return {FileContent::State::Missing, {}};
  if (!existing->regular) return unreadable();
  File file = native::OpenForReading(*target);
  if (!file.IsOpen() || !file.IsRegular()) return unreadable();
  return {FileContent::State::Read, std::move(file)};
}

FileContent ReadFileWhole(const QString& path, LinkRule links) {
  OpenedFile opened = OpenFileForReading(path, links);
  if (opened.state != FileContent::State::Read) return {opened.state, {}};
  std::optional<std::string> bytes = ReadAll(opened.file);
  if (!bytes) return {FileContent::State::Unreadable, {}};
  return {FileContent::State::Read, std::move(*bytes)};
}

}  // namespace updater
