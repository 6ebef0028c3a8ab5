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

QString PathInForm(const QString& path, PathInMessage form) {
  return form == PathInMessage::FullNative
             ? QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
             : path;
}

SaveFailure Report(SaveStage stage, const QString& path, const FileSavePolicy& policy,
                   FileFailure why) {
  return {policy.file, stage, PathBytes(PathInForm(path, policy.path)), why};
}

[[noreturn]] void Fail(SaveStage stage, const QString& path, const FileSavePolicy& policy,
                       FileFailure why) {
  throw EFileSaveError(Report(stage, path, policy, why));
}

FileFailure Because(FileFault fault) { return {fault, 0}; }

// How one way of saving ended. Declined: it could not start, and nothing
// changed. Refused: nothing changed, and no other way may be tried.
enum class Outcome { Saved, Failed, Declined, Refused };

// The outcome with the system's reason for a failure, taken as the failing
// call returns, before the clean-up's calls overwrite it.
struct Ended {
  Outcome outcome;
  FileFailure why;
};

const Ended kSaved{Outcome::Saved, {}};

Ended EndedNow(Outcome outcome) { return {outcome, native::LastFailure()}; }

// Follows symbolic links to the file that a save replaces; a link that still
// points at a link after many steps is a loop, and a link that `rule` does
// not follow is refused: both give nothing and the reason.
std::optional<QString> ResolveLinks(const QString& path, LinkRule rule,
                                    FileFailure* why = nullptr) {
  constexpr int kMaxLinkDepth = 64;
  QString resolved = path;
  for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
    const std::optional<QString> target = native::LinkTarget(resolved);
    if (!target) return resolved;
    const bool loop = depth == kMaxLinkDepth;
    if (loop ||
        (rule == LinkRule::RefuseForeignInStickyFolders && !native::MayFollowLink(resolved))) {
      if (why) *why = Because(loop ? FileFault::kLinkLoop : FileFault::kAccessDenied);
      return std::nullopt;
    }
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

struct Temporary {
  File file;
  QString path;
  FileFailure why;  // where no file could be made
};

// A new file beside `target` that no one else has opened, and its path.
Temporary CreateTemporaryBeside(const QString& target) {
  const QString folder = QFileInfo(target).path();
  const std::size_t nameLength = kTemporaryPrefix.size() + kTemporaryRandomLength;
  if (nameLength > native::MaxNameLength(folder))
    return {File(), QString(), Because(FileFault::kNameTooLong)};
  constexpr int kAttempts = 16;
  FileFailure why;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const QString path = folder + QLatin1Char('/') + TemporaryName();
    native::NewFile created = native::CreateTemporary(path);
    if (!created.nameTaken) {
      if (!created.file.IsOpen()) why = native::LastFailure();
      return {std::move(created.file), path, why};
    }
  }
  return {File(), QString(), why};
}

Ended EndedBy(native::Replace replace) {
  switch (replace) {
    case native::Replace::Done:
      return kSaved;
    case native::Replace::Unsupported:
      return {Outcome::Declined, {}};
    case native::Replace::TargetInUse:
      return {Outcome::Refused, Because(FileFault::kInUse)};
    case native::Replace::Failed:
      break;
  }
  return EndedNow(Outcome::Failed);
}

// Gives the temporary file what the existing file carries, the mode and the
// bytes, and puts it in the target's place.
Ended FillAndReplace(File& file, const QString& name, const QString& target, std::string_view bytes,
                     const std::optional<ExistingFile>& existing, ModeRule rule) {
  if (existing && !native::TakeWhatTheFileCarries(file, target, *existing))
    return EndedNow(Outcome::Declined);
  if (!native::ApplyModeRule(file, existing, rule) || !file.WriteAll(bytes) || !file.Sync() ||
      !file.Close())
    return EndedNow(Outcome::Failed);
  return EndedBy(native::ReplaceWith(name, target, existing.has_value()));
}

Ended ReplaceThroughTemporary(const QString& target, std::string_view bytes,
                              const std::optional<ExistingFile>& existing, ModeRule rule) {
  Temporary temporary = CreateTemporaryBeside(target);
  if (!temporary.file.IsOpen()) return {Outcome::Declined, temporary.why};
  const Ended ended = FillAndReplace(temporary.file, temporary.path, target, bytes, existing, rule);
  if (ended.outcome != Outcome::Saved) {
    // Closed first: Windows removes no file that is still open.
    if (temporary.file.IsOpen()) temporary.file.Close();
    native::RemoveFile(temporary.path);
  }
  // Renamed or removed: the name is no longer the save's.
  native::ForgetTemporary();
  return ended;
}

// Sets the file's final size before a byte is written, so the old text's tail
// is never left after the new text. Growing reserves the room, so a full disk
// fails here with the old text whole, and says so.
bool SetFinalSize(File& file, std::uint64_t oldSize, std::uint64_t newSize, FileFailure& why) {
  if (newSize == oldSize) return true;
  if (newSize < oldSize) {
    if (file.Truncate(newSize)) return true;
    why = native::LastFailure();
    return false;
  }
  if (file.Grow(newSize)) return true;
  why = native::LastFailure();
  file.Truncate(oldSize);  // drops what a partial reservation added
  return false;
}

// Rewrites the existing file: the mode, the final size, the bytes, the sync.
Ended RewriteInPlace(const QString& target, std::string_view bytes, const ExistingFile& existing,
                     ModeRule rule) {
  File file = native::OpenForRewrite(target);
  if (!file.IsOpen()) return EndedNow(Outcome::Declined);
  if (!file.IsRegular()) return {Outcome::Declined, Because(FileFault::kNotAFile)};
  const std::optional<std::uint64_t> oldSize = file.Size();
  if (!oldSize || !native::ApplyModeRuleInPlace(file, existing, rule))
    return EndedNow(Outcome::Failed);
  FileFailure why;
  if (!SetFinalSize(file, *oldSize, bytes.size(), why)) return {Outcome::Failed, why};
  if (!file.WriteAll(bytes) || !file.Sync() || !file.Close()) return EndedNow(Outcome::Failed);
  return kSaved;
}

// A file with other names keeps them only if it stays the same file. Where
// both ways are declined, the rewrite's reason stands: the file is there.
Ended Save(const QString& target, std::string_view bytes,
           const std::optional<ExistingFile>& existing, ModeRule rule) {
  const bool mustStayTheSameFile = existing && existing->names > 1;
  const Ended ended = mustStayTheSameFile ? Ended{Outcome::Declined, {}}
                                          : ReplaceThroughTemporary(target, bytes, existing, rule);
  if (ended.outcome == Outcome::Declined && existing)
    return RewriteInPlace(target, bytes, *existing, rule);
  return ended;
}

// Why an existing target is refused before a save begins.
FileFailure RefusedTarget(const ExistingFile& existing) {
  if (existing.folder) return Because(FileFault::kIsAFolder);
  if (!existing.regular) return Because(FileFault::kNotAFile);
  return existing.whyNotWritable;
}

}  // namespace

void SaveFileWhole(const QString& path, std::string_view bytes, const FileSavePolicy& policy) {
  FileFailure why;
  const std::optional<QString> target = ResolveLinks(path, policy.links, &why);
  if (!target) Fail(SaveStage::kCreate, path, policy, why);
  const std::optional<ExistingFile> existing = native::ExistingFileAt(*target);
  if (existing && !(existing->regular && existing->writable))
    Fail(SaveStage::kCreate, path, policy, RefusedTarget(*existing));
  // Refused before the temporary file is written: no full disk.
  if (!existing && !native::NameFits(*target))
    Fail(SaveStage::kCreate, path, policy, Because(FileFault::kNameTooLong));

  const Ended ended = Save(*target, bytes, existing, policy.modes);
  if (ended.outcome == Outcome::Declined || ended.outcome == Outcome::Refused)
    Fail(SaveStage::kCreate, path, policy, ended.why);
  if (ended.outcome == Outcome::Failed) Fail(SaveStage::kWrite, path, policy, ended.why);
}

SaveFailure CannotCreate(const QString& path, const FileSavePolicy& policy) {
  return Report(SaveStage::kCreate, path, policy, {});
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
