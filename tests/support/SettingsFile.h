#pragma once
// The settings file in the tests' own configuration folder, emptied and
// written as a hand edit (or another running copy) would leave it.
#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/SettingsStore.h"

// Removes the settings file, or a folder put in its place.
inline void WipeSettingsFile() {
  const QString file = SettingsFileName();
  if (QFileInfo(file).isDir()) QDir(file).removeRecursively();
  else QFile::remove(file);
}

// The file holds "[General]" and then body. The store notices a change by
// the file's size and modification time (to the millisecond), so each edit
// gets a time of its own.
inline void WriteSettingsFile(const QByteArray& body) {
  static int edits = 0;
  QFile f(SettingsFileName());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[General]\n" + body);
  ASSERT_TRUE(f.flush());
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++edits),
                            QFileDevice::FileModificationTime));
}

// The same with one "name=value" line for each value, in order.
inline void WriteSettingsFile(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string body;
  for (const auto& [name, value] : values) body += name + "=" + value + "\n";
  WriteSettingsFile(QByteArray::fromStdString(body));
}

// A test that starts and ends with no settings file and no settings problem
// noted.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSettingsProblemHandler(nullptr);
    ForgetSettingsProblem();
    WipeSettingsFile();
    QDir().mkpath(QFileInfo(SettingsFileName()).absolutePath());
  }
  void TearDown() override {
    SetSettingsProblemHandler(nullptr);
    WipeSettingsFile();
    ForgetSettingsProblem();
  }
};
