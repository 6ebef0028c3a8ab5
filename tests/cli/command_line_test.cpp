// The command line's arguments as options: what is asked for, and what is not
// understood.

#include <gtest/gtest.h>

#include <QStringList>

#include "app/command_line.h"

namespace updater {
namespace {

using Action = CommandLine::Action;

// One row: the arguments and the options expected from them. The last two fields have defaults, so
// a row that leaves them out still checks that the switch is off and the log is empty.
struct ArgumentsCase {
  QStringList arguments;
  Action action;
  QString file;
  bool allowEmpty = false;
  QString log = {};
};

TEST(CommandLineTest, TheArgumentsAreReadAsTheOptions) {
  // The rows vary the order of the options and the two ways to give a value, after a space or
  // after "=". In the --help row that follows an export, the expected file is empty although x.lua
  // was given.
  const ArgumentsCase cases[] = {
      {{"--export"}, Action::Export, ""},
      {{"--export", "Quorvane.lua"}, Action::Export, "Quorvane.lua"},
      {{"--export=C:/Games/Quorvane.lua"}, Action::Export, "C:/Games/Quorvane.lua"},
      {{"--export", "bids.lua", "--allow-empty"}, Action::Export, "bids.lua", true},
      {{"--allow-empty", "--export"}, Action::Export, "", true},
      {{"--export", "--allow-empty"}, Action::Export, "", true},
      {{"--export", "--log", "updater.log"}, Action::Export, "", false, "updater.log"},
      {{"--log=C:/logs/u.log", "--export", "x.lua"},
       Action::Export,
       "x.lua",
       false,
       "C:/logs/u.log"},
      {{"--help"}, Action::Help, ""},
      {{"--export", "x.lua", "--help"}, Action::Help, ""},
      {{"--version"}, Action::Version, ""},
  };
  for (const ArgumentsCase& check : cases) {
    const CommandLine command = ReadCommandLine(check.arguments);
    const std::string shown = check.arguments.join(' ').toStdString();
    EXPECT_EQ(command.action, check.action) << shown;
    EXPECT_EQ(command.file, check.file) << shown;
    EXPECT_EQ(command.allowEmpty, check.allowEmpty) << shown;
    EXPECT_EQ(command.log, check.log) << shown;
  }
}

TEST(CommandLineTest, WhatIsNotUnderstoodIsNamed) {
  // The problem has to match in full. "--log" followed by "--verbose" still lacks its file, since
  // an option is not taken as a value, and "--log=" with nothing after it counts the same. A
  // single dash, as in "-export", makes an unknown option and not a file name.
  const std::pair<QStringList, const char*> cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-export"}, "unknown option -export"},
      {{"Quorvane.lua"}, "unexpected argument Quorvane.lua"},
      {{"--export", "a.lua", "b.lua"}, "unexpected argument b.lua"},
      {{"--export", "--export"}, "--export given twice"},
      {{"--allow-empty"}, "--allow-empty goes with --export"},
      {{"--log", "u.log"}, "--log goes with --export"},
      {{"--export", "--log"}, "--log needs a file"},
      {{"--export", "--log", "--verbose"}, "--log needs a file"},
      {{"--export", "--log="}, "--log needs a file"},
  };
  for (const auto& [arguments, problem] : cases) {
    const CommandLine command = ReadCommandLine(arguments);
    EXPECT_EQ(command.action, Action::Usage) << arguments.join(' ').toStdString();
    EXPECT_EQ(command.problem, QString::fromLatin1(problem));
  }
}

}  // namespace
}  // namespace updater
