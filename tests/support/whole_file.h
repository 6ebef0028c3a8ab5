#pragma once
// A test's files read and written whole, for the checks of what a step wrote.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace updater::test {

// The file's bytes; empty where it cannot be read.
inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

}  // namespace updater::test
