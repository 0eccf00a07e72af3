// The settings store: defaults, kinds of value, other writers, refused writes.
#include "settings/SettingsStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <gtest/gtest.h>

#include <string>

namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = SettingsFileName();
    ASSERT_FALSE(file_.isEmpty());
    Wipe();
    QDir().mkpath(QFileInfo(file_).absolutePath());
  }
  void TearDown() override { Wipe(); }

  void Wipe() {
    QFileInfo info(file_);
    if (info.isDir())
      QDir(file_).removeRecursively();
    else
      QFile::remove(file_);
  }

  // Writes the store file as another program (or a hand edit) would. The
  // store notices a change by the file's size and modification time (to the
  // millisecond), so each edit gets a time of its own.
  void WriteRaw(const QByteArray& body) {
    static int edits = 0;
    QFile f(file_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[General]\n" + body);
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++edits),
                              QFileDevice::FileModificationTime));
    f.close();
  }

  QByteArray ReadRaw() {
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }

  QString file_;
};

std::string ErrorOf(auto&& call) {
  try {
    call();
  } catch (const ESettingsError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST_F(SettingsStoreTest, LivesInTheUsersConfigFolderUnderOrganisationAndApplication) {
  EXPECT_TRUE(file_.endsWith("/Harlowick Soft/Quillmere 1.2.conf")) << file_.toStdString();
}

TEST_F(SettingsStoreTest, MissingValuesGiveTheDefault) {
  EXPECT_EQ(RegReadString("Language", "English"), "English");
  EXPECT_EQ(RegReadString("LastParam", ""), "");
  EXPECT_TRUE(RegReadBool("LoadLastUseParams", true));
  EXPECT_FALSE(RegReadBool("LoadLastUseParams", false));
  // A missing store file is no error, and reading does not create values.
  RegWriteString("Other", "x");
  EXPECT_EQ(RegReadString("Language", "English"), "English");
  EXPECT_TRUE(RegReadBool("DeleteReadOnlyWhat", true));
}

TEST_F(SettingsStoreTest, StringsComeBackAsWritten) {
  const QString cases[] = {
      "English",
      "Русский",
      "a, b, c",              // would read as a list if written unquoted
      "  blanks at both ends  ",
      "@ByteArray(not really)",  // must stay text
      "quote \" backslash \\ semicolon ; hash # equals =",
      "line one\nline two\r\n",
      "1\n0\nC:\\path\\",
  };
  for (const QString& value : cases) {
    RegWriteString("LastParam", value);
    EXPECT_EQ(RegReadString("LastParam", "default"), value) << value.toStdString();
  }
}

TEST_F(SettingsStoreTest, EmptyStringIsAValueNotTheDefault) {
  RegWriteString("Language", "");
  EXPECT_EQ(RegReadString("Language", "English"), "");
  WriteRaw("Language=\n");
  EXPECT_EQ(RegReadString("Language", "English"), "");
}

TEST_F(SettingsStoreTest, FlagsAreStoredAsOneOrZero) {
  RegWriteBool("LoadLastUseParams", true);
  RegWriteBool("DeleteReadOnlyWhat", false);
  const QByteArray raw = ReadRaw();
  EXPECT_TRUE(raw.contains("LoadLastUseParams=1\n")) << raw.toStdString();
  EXPECT_TRUE(raw.contains("DeleteReadOnlyWhat=0\n")) << raw.toStdString();
  EXPECT_TRUE(RegReadBool("LoadLastUseParams", false));
  EXPECT_FALSE(RegReadBool("DeleteReadOnlyWhat", true));
  // Rewriting replaces the value.
  RegWriteBool("LoadLastUseParams", false);
  EXPECT_FALSE(RegReadBool("LoadLastUseParams", true));
}

TEST_F(SettingsStoreTest, StoredFlagTextIsReadAsAWholeNumber) {
  struct Case {
    const char* stored;
    bool expected;
  } cases[] = {
      {"1", true},   {"0", false},  {"5", true},  {"-1", true}, {"+0", false},
      {"000", false}, {"0010", true}, {" 7 ", true},
      {"4294967296", true},  // wider than 32 bits, still non-zero
      {"99999999999999999999999", true},
  };
  for (const Case& c : cases) {
    WriteRaw(QByteArray("LoadLastUseParams=") + c.stored + "\n");
    // Both defaults, so the result cannot be the default by accident.
    EXPECT_EQ(RegReadBool("LoadLastUseParams", !c.expected), c.expected) << c.stored;
  }
}

TEST_F(SettingsStoreTest, FlagOfTheWrongKindThrowsNamingTheValue) {
  const char* cases[] = {"abc", "1.5", "true", "false", "", "-", "0x1", "1 2", "a, b",
                         "@ByteArray(1)"};
  for (const char* stored : cases) {
    WriteRaw(QByteArray("DeleteReadOnlyWhat=") + stored + "\n");
    EXPECT_EQ(ErrorOf([] { RegReadBool("DeleteReadOnlyWhat", true); }),
              "Invalid data type for 'DeleteReadOnlyWhat'")
        << stored;
  }
  // A later write replaces the bad value.
  RegWriteBool("DeleteReadOnlyWhat", true);
  EXPECT_TRUE(RegReadBool("DeleteReadOnlyWhat", false));
}

TEST_F(SettingsStoreTest, StringOfTheWrongKindThrowsNamingTheValue) {
  for (const char* stored : {"a, b", "@ByteArray(abc)", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"}) {
    WriteRaw(QByteArray("Language=") + stored + "\n");
    EXPECT_EQ(ErrorOf([] { RegReadString("Language", "English"); }),
              "Invalid data type for 'Language'")
        << stored;
  }
  // Written as a list by another program through the same store.
  {
    QSettings other(QSettings::NativeFormat, QSettings::UserScope, "Harlowick Soft",
                    "Quillmere 1.2");
    other.setValue("LastParam", QStringList{"x", "y"});
  }
  EXPECT_EQ(ErrorOf([] { RegReadString("LastParam", ""); }), "Invalid data type for 'LastParam'");
  // Other values are unaffected, and a write replaces the bad one.
  RegWriteString("LastParam", "fixed");
  EXPECT_EQ(RegReadString("LastParam", ""), "fixed");
}

TEST_F(SettingsStoreTest, ValuesWrittenElsewhereAreSeenByTheNextRead) {
  RegWriteString("Language", "English");
  RegWriteBool("LoadLastUseParams", true);
  EXPECT_EQ(RegReadString("Language", ""), "English");

  // Another copy of the program, through its own store object.
  {
    QSettings other(QSettings::NativeFormat, QSettings::UserScope, "Harlowick Soft",
                    "Quillmere 1.2");
    other.setValue("Language", "Russian");
    other.setValue("LoadLastUseParams", 0);
  }
  EXPECT_EQ(RegReadString("Language", ""), "Russian");
  EXPECT_FALSE(RegReadBool("LoadLastUseParams", true));

  // Another process writing the file.
  ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", "printf '[General]\\nLanguage=From a shell\\n' > \"$0\"",
                                          file_}),
            0);
  EXPECT_EQ(RegReadString("Language", ""), "From a shell");
  EXPECT_TRUE(RegReadBool("LoadLastUseParams", true));  // gone, so the default

  // Another program rewriting the file itself.
  WriteRaw("Language=Deutsch (hand edited)\nLoadLastUseParams=1\n");
  EXPECT_EQ(RegReadString("Language", ""), "Deutsch (hand edited)");
  EXPECT_TRUE(RegReadBool("LoadLastUseParams", false));

  // And a value removed elsewhere falls back to the default.
  WriteRaw("LoadLastUseParams=1\n");
  EXPECT_EQ(RegReadString("Language", "English"), "English");
}

TEST_F(SettingsStoreTest, StoreThatCannotBeSavedThrowsOnWriteAndReadsDefaults) {
  // The store file's path is taken by a folder.
  ASSERT_TRUE(QDir().mkpath(file_));
  EXPECT_EQ(ErrorOf([] { RegWriteString("Language", "Russian"); }),
            "Failed to set data for 'Language'");
  EXPECT_EQ(ErrorOf([] { RegWriteBool("LoadLastUseParams", false); }),
            "Failed to set data for 'LoadLastUseParams'");
  EXPECT_EQ(RegReadString("Language", "English"), "English");
  EXPECT_TRUE(RegReadBool("LoadLastUseParams", true));
  EXPECT_TRUE(QFileInfo(file_).isDir());
}

TEST_F(SettingsStoreTest, StoreWhoseFolderIsAFileThrowsOnWriteAndReadsDefaults) {
  const QString folder = QFileInfo(file_).absolutePath();
  ASSERT_TRUE(QDir(folder).removeRecursively());
  {
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
  }
  EXPECT_EQ(ErrorOf([] { RegWriteString("LastParam", "x"); }), "Failed to set data for 'LastParam'");
  EXPECT_EQ(RegReadString("LastParam", "dflt"), "dflt");
  EXPECT_FALSE(RegReadBool("DeleteReadOnlyWhat", false));
  ASSERT_TRUE(QFile::remove(folder));
}

}  // namespace
