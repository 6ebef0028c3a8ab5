// The whole-file save on Windows: a replace keeps what the old file carried
// besides its bytes, and a file that another program holds open without
// delete sharing is left as it was. Each case runs for config.ini and for the
// export.

#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <string>
#include <tuple>

#include "tests/files/saver_cases.h"
#include "tests/support/wine.h"

namespace updater {
namespace {

using test::kExport;
using test::kFileBytes;
using test::kIniFile;
using test::SaveFileFixture;
using test::Saver;
using test::SaverAndRowLabel;

// The Win32 calls get backslashes and UTF-16. The result is a temporary, so a `Wide(path).c_str()`
// argument stays valid only until the end of that call's statement.
std::wstring Wide(const QString& path) { return QDir::toNativeSeparators(path).toStdWString(); }

// Reads the calling thread's last error, which a later API call may overwrite. Functions that
// return their error code instead, such as SetNamedSecurityInfoW, cannot report through it.
std::string Failed(const char* call) {
  return std::string(call) + " failed with error " + std::to_string(GetLastError());
}

// ---- What a replace keeps ----------------------------------------------------

constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::string MarkAttributes(const QString& path) {
  // The call sets the whole attribute set, not just these two bits, so an archive bit left by
  // writing the file is cleared here.
  return SetFileAttributesW(Wide(path).c_str(), kKeptAttributes) ? std::string()
                                                                 : Failed("SetFileAttributesW");
}

std::string AttributesOf(const QString& path) {
  // The mask leaves out bits that a save may rightly change, such as the archive bit. With both
  // marks present, 0x2 | 0x2000 gives "8194".
  return std::to_string(GetFileAttributesW(Wide(path).c_str()) & kKeptAttributes);
}

// Everyone may do anything, the built-in users may read, and nothing is
// inherited from the folder: an ACL that a new file in the folder does not get.
std::string MarkAcl(const QString& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)(A;;FR;;;BU)",
                                                            SDDL_REVISION_1, &descriptor, nullptr))
    return Failed("ConvertStringSecurityDescriptorToSecurityDescriptorW");
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  // `acl` points into `descriptor` and is no copy, so the descriptor may be freed only after the
  // ACL has been set.
  GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted);
  // The call below takes a non-const name, hence a named string instead of a temporary.
  std::wstring name = Wide(path);
  // The bare ACL pointer does not carry the "P" of the text above; the PROTECTED flag is what
  // keeps the folder's entries from being inherited.
  const DWORD result = SetNamedSecurityInfoW(
      name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, acl, nullptr);
  LocalFree(descriptor);
  return result == ERROR_SUCCESS
             ? std::string()
             : "SetNamedSecurityInfoW failed with error " + std::to_string(result);
}

std::string AclOf(const QString& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return "<no ACL>";
  LPWSTR text = nullptr;
  // The text form also shows whether the ACL is protected, so a replace that kept the entries but
  // let inheritance back in would still differ.
  ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                       DACL_SECURITY_INFORMATION, &text, nullptr);
  // Copied before the system's buffer is freed. `text` is still null if the conversion failed, and
  // LocalFree accepts null.
  const std::string acl = text ? QString::fromWCharArray(text).toStdString() : "<no text>";
  LocalFree(text);
  LocalFree(descriptor);
  return acl;
}

// "file:name" addresses a named stream of the file. MarkStream and StreamTextOf both go through
// here, so they open the same one.
QString StreamOf(const QString& path) { return path + QStringLiteral(":note"); }

std::string MarkStream(const QString& path) {
  if (test::RunningUnderWine())
    return "Wine keeps no alternate streams: a stream's name makes a file of its own";
  const HANDLE stream = CreateFileW(Wide(StreamOf(path)).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (stream == INVALID_HANDLE_VALUE)
    return Failed("the file system keeps no alternate streams: CreateFileW");
  DWORD written = 0;
  // The global Win32 WriteFile, as this is no fixture member. Six bytes go out, without the
  // terminating zero, and a short write counts as a failure.
  const bool wrote = WriteFile(stream, "a note", 6, &written, nullptr) && written == 6;
  CloseHandle(stream);
  return wrote ? std::string() : Failed("WriteFile");
}

std::string StreamTextOf(const QString& path) {
  const HANDLE stream = CreateFileW(Wide(StreamOf(path)).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // This text differs from "a note", so a replace that drops the stream fails the comparison
  // rather than the reading.
  if (stream == INVALID_HANDLE_VALUE) return "<no stream>";
  char text[64];
  DWORD read = 0;
  const bool ok = ReadFile(stream, text, sizeof text, &read, nullptr);
  CloseHandle(stream);
  // Built from the count read, because the stream holds no terminating zero; 64 bytes are ample
  // for the six-byte note.
  return ok ? std::string(text, read) : Failed("ReadFile");
}

struct KeptCase {
  const char* label;
  std::string (*mark)(const QString& path);  // marks the file, or says why it cannot
  std::string (*read)(const QString& path);  // what shows the mark
};

// GoogleTest finds this by argument lookup and prints the label; otherwise it would dump the row's
// raw bytes.
void PrintTo(const KeptCase& row, std::ostream* out) { *out << row.label; }

class KeptByReplaceTest : public SaveFileFixture,
                          public testing::TestWithParam<std::tuple<Saver, KeptCase>> {};

TEST_P(KeptByReplaceTest, StaysWithTheFile) {
  const auto& [saver, row] = GetParam();
  // Inside the test, WriteFile and ReadFile are the fixture's static members, which hide the Win32
  // functions of the same names.
  WriteFile(Target(), "old");
  const std::string cannotMark = row.mark(Target());
  if (!cannotMark.empty()) GTEST_SKIP() << cannotMark;
  // Read back rather than written out as a constant, since the system may store a mark in another
  // form than it was given, an ACL above all.
  const std::string before = row.read(Target());
  ASSERT_EQ(saver.save(Target(), kFileBytes), "");
  EXPECT_EQ(row.read(Target()), before);
  EXPECT_EQ(ReadFile(Target()), kFileBytes);
  // The listing includes hidden and system files, so it finds the target in the Attributes row and
  // would also show a leftover temporary file.
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

// Two savers times three marks make six tests.
INSTANTIATE_TEST_SUITE_P(
    Marks, KeptByReplaceTest,
    testing::Combine(testing::Values(kIniFile, kExport),
                     testing::Values(KeptCase{"Attributes", MarkAttributes, AttributesOf},
                                     KeptCase{"Acl", MarkAcl, AclOf},
                                     KeptCase{"AlternateStream", MarkStream, StreamTextOf})),
    SaverAndRowLabel());

// ---- A file held open --------------------------------------------------------

struct HeldOpenCase {
  const char* label;
  DWORD sharing;  // what the other program lets others do with the file
  // True only in the row whose sharing includes FILE_SHARE_DELETE. Sharing for writing is not
  // enough, although it would let a program overwrite the file in place.
  bool saves;
};

void PrintTo(const HeldOpenCase& row, std::ostream* out) { *out << row.label; }

class HeldOpenTest : public SaveFileFixture,
                     public testing::TestWithParam<std::tuple<Saver, HeldOpenCase>> {};

TEST_P(HeldOpenTest, SavesOnlyWhereTheOtherProgramSharesDeleting) {
  const auto& [saver, row] = GetParam();
  WriteFile(Target(), "old");
  // Stands in for the other program: the sharing mode binds every later open, even one from this
  // same process.
  const HANDLE other = CreateFileW(Wide(Target()).c_str(), GENERIC_READ, row.sharing, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE) << Failed("CreateFileW");
  const std::string message = saver.save(Target(), kFileBytes);
  // Closed only after the save, which has to meet the open handle, but before the file is read
  // back: with sharing 0 that read would be refused too.
  CloseHandle(other);
  EXPECT_EQ(message,
            row.saves ? "" : CannotCreate(saver, Target(), "another program holds the file open"));
  EXPECT_EQ(ReadFile(Target()), row.saves ? kFileBytes : "old");
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

INSTANTIATE_TEST_SUITE_P(
    Sharing, HeldOpenTest,
    testing::Combine(testing::Values(kIniFile, kExport),
                     testing::Values(HeldOpenCase{"SharesNothing", 0, false},
                                     HeldOpenCase{"SharesReading", FILE_SHARE_READ, false},
                                     HeldOpenCase{"SharesReadingAndWriting",
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, false},
                                     HeldOpenCase{
                                         "SharesDeletingToo",
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         true})),
    SaverAndRowLabel());

// ---- A read-only file ----------------------------------------------------------

class ReadOnlyFileTest : public SaveFileFixture, public testing::TestWithParam<Saver> {};

// The attribute protects the file from every user; Windows refuses it as
// "access is denied".
TEST_P(ReadOnlyFileTest, IsNotReplacedAndTheMessageSaysWhy) {
  WriteFile(Target(), "old");
  ASSERT_TRUE(SetFileAttributesW(Wide(Target()).c_str(), FILE_ATTRIBUTE_READONLY))
      << Failed("SetFileAttributesW");
  // Kept in a variable so that the attribute is cleared before any check.
  const std::string message = GetParam().save(Target(), kFileBytes);
  SetFileAttributesW(Wide(Target()).c_str(), FILE_ATTRIBUTE_NORMAL);  // for the folder's removal
  EXPECT_EQ(message, CannotCreate(GetParam(), Target(), "access is denied"));
  EXPECT_EQ(ReadFile(Target()), "old");
  EXPECT_EQ(FolderEntries(), "Quorvane.lua");
}

INSTANTIATE_TEST_SUITE_P(Savers, ReadOnlyFileTest, testing::Values(kIniFile, kExport),
                         test::CaseLabel());

// ---- A console event during a save --------------------------------------------

// A console of the test's own, which the child shares. One that the test was
// started with may take no events (Wine's for a program started without a
// terminal).
bool MakeOwnConsole() {
  // A process can have only one console, and AllocConsole fails while one is attached. The result
  // is ignored because having had none is just as good.
  FreeConsole();
  return AllocConsole();
}

// Whether a save's temporary file is in `folder`.
bool HoldsTemporaryFile(const QString& folder) {
  // Each call lists the folder afresh, so the test can poll with it. Hidden and system files are
  // included in case the temporary file is marked as such.
  const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
  return std::any_of(entries.begin(), entries.end(),
                     [](const QString& name) { return name.startsWith(QLatin1String(".save-")); });
}

class ConsoleEventTest : public SaveFileFixture, public testing::Test {};

// Ctrl+Break reaches the child's own process group alone; the console's
// handler removes the temporary file, and the system's ends the child.
TEST_F(ConsoleEventTest, ACtrlBreakDuringASaveLeavesNoTemporaryFile) {
  if (!MakeOwnConsole()) GTEST_SKIP() << Failed("AllocConsole");
  // Both paths are quoted because they may hold blanks. With no application name given,
  // CreateProcessW takes the program from the first quoted part, and it needs a writable buffer.
  std::wstring command = L"\"" + Wide(QStringLiteral(UPDATER_INTERRUPTED_SAVE_CHILD)) + L"\" \"" +
                         Wide(Target()) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // The new group's id is the child's process id, which the event below is sent to. Such a group
  // starts with Ctrl+C disabled, hence Ctrl+Break.
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                             CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &child))
      << Failed("CreateProcessW");
  bool seen = false;
  std::string notSent;
  // Polls about every millisecond until the temporary file shows up or the child exits. `seen` is
  // tested first, so the event is sent at most once and without a further wait.
  while (!seen && WaitForSingleObject(child.hProcess, 1) == WAIT_TIMEOUT) {
    seen = HoldsTemporaryFile(folder_.path());
    if (seen && !GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, child.dwProcessId))
      notSent = Failed("GenerateConsoleCtrlEvent");
  }
  // Bounded to a minute, so a child that ignores the event fails the test instead of hanging it.
  const bool ended = WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0;
  DWORD exitCode = 0;
  GetExitCodeProcess(child.hProcess, &exitCode);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  // Comes after both handles are closed, because a failed ASSERT leaves the test at once.
  ASSERT_TRUE(ended) << "the child did not end";
  // The three skips cover runs where the event never met a running save: the file was not seen,
  // the event could not be sent, or the child finished with exit code 0.
  if (!seen) GTEST_SKIP() << "the save ended before its temporary file was seen";
  if (!notSent.empty()) GTEST_SKIP() << "no console event can be sent here: " << notSent;
  if (exitCode == 0) GTEST_SKIP() << "the save ended before the event reached it";
  // The system's default handler ends a process with this code, so it tells an end by the event
  // from an ordinary failure of the child.
  EXPECT_EQ(exitCode, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_FALSE(HoldsTemporaryFile(folder_.path()));
  // No old file was written in this test, so a target here could only come from a completed save.
  EXPECT_FALSE(QFileInfo::exists(Target()));
}

}  // namespace
}  // namespace updater
