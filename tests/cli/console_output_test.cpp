// The command line's lines in a Windows console: written in UTF-16, so a path
// with letters outside the ANSI code page shows whole instead of as "???".

#include <gtest/gtest.h>
#include <windows.h>

#include <QString>
#include <cstdio>
#include <string>

#include "command_line/console.h"

namespace updater {
namespace {

// The test's console: its own, made here, or the one it was started in.
class Console {
 public:
  Console() {
    // A console of its own: one the test was started with may have no screen
    // to read back (Wine's for a program started without a terminal).
    FreeConsole();
    if (!AllocConsole()) why_ = "AllocConsole: error " + std::to_string(GetLastError()) + "; ";
    stream_ = std::fopen("CONOUT$", "w");
    screen_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) why_ += "CONOUT$: error " + std::to_string(GetLastError());
  }
  ~Console() {
    if (stream_) std::fclose(stream_);
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
  }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool Usable() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    return stream_ && screen_ != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen_, &info);
  }
  // Why it is not usable, as far as the calls said.
  const std::string& WhyNot() const { return why_; }
  std::FILE* stream() const { return stream_; }
  COORD Cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen_, &info);
    return info.dwCursorPosition;
  }
  // The characters the screen shows from `from` on.
  QString Shown(COORD from, qsizetype length) const {
    std::wstring shown(static_cast<std::size_t>(length), L'\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(screen_, shown.data(), static_cast<DWORD>(shown.size()), from,
                                &read);
    shown.resize(read);
    return QString::fromStdWString(shown);
  }

 private:
  std::FILE* stream_ = nullptr;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  std::string why_;
};

// Latin, Cyrillic and Greek letters, which no one ANSI code page holds all of;
// each takes one cell of the screen.
TEST(ConsoleOutputTest, APathShowsWithEveryLetter) {
  const Console console;
  if (!console.Usable())
    GTEST_SKIP() << "no console can be made or reached here (" << console.WhyNot() << ")";
  const QString line = QString::fromUtf8(
      "Exported 1 member to C:\\Zo\xC3\xAB\\\xD0\x9B\xD0\xB5\xD0\xB2 "
      "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1.lua");
  const COORD start = console.Cursor();
  PrintLine(console.stream(), line);
  EXPECT_EQ(console.Shown(start, line.size()).toStdString(), line.toStdString());
}

}  // namespace
}  // namespace updater
