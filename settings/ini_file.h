#pragma once
// A small initialisation-file reader and writer over the file's bytes, with the
// rules of the classic profile functions: section and key names match without
// regard to case, a write replaces the value in place (an existing key keeps
// its own spelling) and leaves every other line untouched, blanks around names
// and values and one pair of enclosing quotes are dropped on reading, and read
// values are cut at 2047 characters.

#include <QString>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "files/file_saver.h"

namespace updater {

// A failed read before a rewrite or a failed save of config.ini: SavedFile::
// kSettings and the full native path, which the front ends word as Unable to
// write to <path>.
class EIniFileException : public EFileSaveError {
 public:
  using EFileSaveError::EFileSaveError;
};

// The ini text in memory; pure, no file access.
class IniText {
 public:
  IniText() = default;
  explicit IniText(std::string bytes) : bytes_(std::move(bytes)) {}

  // The value of `key` in `section`, or `fallback` where either is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  // The value whole, or nothing where it is missing or longer than a read
  // gives back.
  std::optional<std::string> ReadWholeString(std::string_view section, std::string_view key) const;
  // A switch: a 32-bit integer (decimal with sign, or up to eight hex digits
  // after "$", "x" or "0x"); non-zero ticks. Missing or unconvertible: `fallback`.
  bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
  // Replaces the key's value in place, adding the section or key where missing.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteBool(std::string_view section, std::string_view key, bool value);
  // Removes the key's lines, line breaks included, where the section has them.
  void DeleteKey(std::string_view section, std::string_view key);
  // Writes the value in quotes, so that blanks at its ends come back; where
  // even so a read would not give it back whole (a line break, more than a
  // read gives), nothing changes and the result is false.
  bool WriteStringExactly(std::string_view section, std::string_view key, std::string_view value);

  const std::string& bytes() const { return bytes_; }

 private:
  std::optional<std::string_view> StoredValue(std::string_view section, std::string_view key) const;

  std::string bytes_;
};

// Reads config.ini's bytes; a missing or unreadable file reads as empty. A
// symbolic link that another user planted in a shared sticky folder is not
// followed, and reads as unreadable.
std::string ReadFileBytes(const QString& path);

// Reads a file that is about to be rewritten: a missing file reads as empty, but
// one that exists and cannot be read throws EIniFileException (at the stage
// kCreate), so that a rewrite never drops content it could not see.
std::string ReadFileBytesForRewrite(const QString& path);

// Saves config.ini whole (files/file_saver.h): owner-only access, an existing
// file's mode never widened, and links followed as ReadFileBytes does. Throws
// EIniFileException and leaves the file as it was.
void WriteIniFile(const QString& path, std::string_view bytes);

}  // namespace updater
