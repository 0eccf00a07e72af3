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

#include "support/SettingsFile.h"

#include <csignal>
#include <sched.h>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = SettingsFileName();
    ASSERT_FALSE(file_.isEmpty());
    SetSettingsProblemHandler(nullptr);
    ForgetSettingsProblem();
    Wipe();
    QDir().mkpath(QFileInfo(file_).absolutePath());
  }
  void TearDown() override {
    SetSettingsProblemHandler(nullptr);
    ForgetSettingsProblem();
    Wipe();
  }

  void Wipe() { WipeSettingsFile(); }

  // Writes the store file as another program (or a hand edit) would. The
  // store notices a change by the file's size and modification time (to the
  // millisecond), so each edit gets a time of its own.
  void WriteRaw(const QByteArray& body) {
    WriteSettingsFile(body);
  }

  QByteArray ReadRaw() {
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }

  QString file_;
};

// Reads as the program does; a value of the wrong kind fails the test.
QString ReadString(const QString& name, const QString& defaultValue) {
  TSettingState state;
  QString value = ReadStringSetting(name, defaultValue, &state);
  EXPECT_NE(state, TSettingState::WrongKind) << name.toStdString();
  return value;
}
bool ReadFlag(const QString& name, bool defaultValue) {
  TSettingState state;
  const bool value = ReadFlagSetting(name, defaultValue, &state);
  EXPECT_NE(state, TSettingState::WrongKind) << name.toStdString();
  return value;
}
QStringList ReadList(const QString& name, const QStringList& defaultValue) {
  TSettingState state;
  QStringList value = ReadListSetting(name, defaultValue, &state);
  EXPECT_NE(state, TSettingState::WrongKind) << name.toStdString();
  return value;
}

// A value of the wrong kind: its read gives the default (both defaults
// tried), says so, and names the value among the bad settings.
template <class T, class Read>
void ExpectWrongKind(const QString& name, Read read, const T& one, const T& other) {
  TakeBadSettings();
  for (const T& defaultValue : {one, other}) {
    TSettingState state;
    EXPECT_EQ(read(name, defaultValue, &state), defaultValue);
    EXPECT_EQ(state, TSettingState::WrongKind);
  }
  EXPECT_EQ(TakeBadSettings(), QStringList{name});
}

TEST_F(SettingsStoreTest, LivesInTheUsersConfigFolderUnderOrganisationAndApplication) {
  EXPECT_TRUE(file_.endsWith("/Harlowick Soft/Quillmere 1.2.conf")) << file_.toStdString();
  EXPECT_EQ(file_, QSettings(QSettings::NativeFormat, QSettings::UserScope, "Harlowick Soft", "Quillmere 1.2").fileName());
}

TEST_F(SettingsStoreTest, MissingValuesGiveTheDefault) {
  EXPECT_EQ(ReadString("Language", "English"), "English");
  EXPECT_EQ(ReadString("LastParam", ""), "");
  EXPECT_TRUE(ReadFlag("LoadLastUseParams", true));
  EXPECT_FALSE(ReadFlag("LoadLastUseParams", false));
  // A missing store file is no error, and reading does not create values.
  RegWriteString("Other", "x");
  EXPECT_EQ(ReadString("Language", "English"), "English");
  EXPECT_TRUE(ReadFlag("DeleteReadOnlyWhat", true));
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
    EXPECT_EQ(ReadString("LastParam", "default"), value) << value.toStdString();
  }
}

TEST_F(SettingsStoreTest, EmptyStringIsAValueNotTheDefault) {
  RegWriteString("Language", "");
  EXPECT_EQ(ReadString("Language", "English"), "");
  WriteRaw("Language=\n");
  EXPECT_EQ(ReadString("Language", "English"), "");
}

TEST_F(SettingsStoreTest, FlagsAreStoredAsOneOrZero) {
  RegWriteBool("LoadLastUseParams", true);
  RegWriteBool("DeleteReadOnlyWhat", false);
  const QByteArray raw = ReadRaw();
  EXPECT_TRUE(raw.contains("LoadLastUseParams=1\n")) << raw.toStdString();
  EXPECT_TRUE(raw.contains("DeleteReadOnlyWhat=0\n")) << raw.toStdString();
  EXPECT_TRUE(ReadFlag("LoadLastUseParams", false));
  EXPECT_FALSE(ReadFlag("DeleteReadOnlyWhat", true));
  // Rewriting replaces the value.
  RegWriteBool("LoadLastUseParams", false);
  EXPECT_FALSE(ReadFlag("LoadLastUseParams", true));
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
    EXPECT_EQ(ReadFlag("LoadLastUseParams", !c.expected), c.expected) << c.stored;
  }
}

TEST_F(SettingsStoreTest, FlagOfTheWrongKindGivesTheDefaultNamingTheValue) {
  const char* cases[] = {"abc", "1.5", "true", "false", "", "-", "0x1", "1 2", "a, b",
                         "@ByteArray(1)"};
  for (const char* stored : cases) {
    SCOPED_TRACE(stored);
    WriteRaw(QByteArray("DeleteReadOnlyWhat=") + stored + "\n");
    ExpectWrongKind("DeleteReadOnlyWhat", ReadFlagSetting, true, false);
  }
  // A later write replaces the bad value.
  RegWriteBool("DeleteReadOnlyWhat", true);
  EXPECT_TRUE(ReadFlag("DeleteReadOnlyWhat", false));
}

TEST_F(SettingsStoreTest, StringOfTheWrongKindGivesTheDefaultNamingTheValue) {
  for (const char* stored : {"a, b", "@ByteArray(abc)", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)"}) {
    SCOPED_TRACE(stored);
    WriteRaw(QByteArray("Language=") + stored + "\n");
    ExpectWrongKind("Language", ReadStringSetting, QString("English"), QString());
  }
  // Written as a list by another program through the same store.
  {
    QSettings other(QSettings::NativeFormat, QSettings::UserScope, "Harlowick Soft",
                    "Quillmere 1.2");
    other.setValue("LastParam", QStringList{"x", "y"});
  }
  ExpectWrongKind("LastParam", ReadStringSetting, QString(), QString("default"));
  // Other values are unaffected, and a write replaces the bad one.
  RegWriteString("LastParam", "fixed");
  EXPECT_EQ(ReadString("LastParam", ""), "fixed");
}

TEST_F(SettingsStoreTest, ListsComeBackAsWritten) {
  const QStringList cases[] = {
      {},
      {"*.tmp"},
      {"*.tmp", ".git/", "build/"},
      {"a, b", "@ByteArray(x)", "\"quoted\"", "back\\slash", "  blanks  ", "Привет", "semi;colon=equals#"},
      {"\\xFF\\xFE", "line\nbreak"},
  };
  for (const QStringList& value : cases) {
    RegWriteStringList("ExcludePatterns", value);
    EXPECT_EQ(ReadList("ExcludePatterns", {"default"}), value) << value.join('|').toStdString();
    // Read afresh from the file, as at the next start.
    const QByteArray raw = ReadRaw();
    ASSERT_TRUE(raw.startsWith("[General]\n")) << raw.toStdString();
    WriteRaw(raw.mid(10));
    EXPECT_EQ(ReadList("ExcludePatterns", {"default"}), value) << "afresh: " << raw.toStdString();
  }
  EXPECT_EQ(ReadList("Missing", {"default"}), QStringList{"default"});
  // Empty texts are not kept.
  RegWriteStringList("ExcludePatterns", {"", "a", ""});
  EXPECT_EQ(ReadList("ExcludePatterns", {}), QStringList{"a"});
  // By hand: one text is a list of one, an empty value an empty list.
  struct Case {
    const char* stored;
    QStringList expected;
  } typed[] = {{"*.o", {"*.o"}}, {"a, b", {"a", "b"}}, {"", {}}, {"\"x, y\"", {"x, y"}}, {"5", {"5"}}};
  for (const Case& c : typed) {
    WriteRaw(QByteArray("ExcludePatterns=") + c.stored + "\n");
    EXPECT_EQ(ReadList("ExcludePatterns", {"default"}), c.expected) << c.stored;
  }
}

TEST_F(SettingsStoreTest, ListOfTheWrongKindGivesTheDefaultNamingTheValue) {
  for (const char* stored : {"@ByteArray(abc)", "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", "@Rect(1 2 3 4)"}) {
    SCOPED_TRACE(stored);
    WriteRaw(QByteArray("ExcludePatterns=") + stored + "\n");
    ExpectWrongKind("ExcludePatterns", ReadListSetting, QStringList(), QStringList{"default"});
  }
  RegWriteStringList("ExcludePatterns", {"fixed"});
  EXPECT_EQ(ReadList("ExcludePatterns", {}), QStringList{"fixed"});
}

// The reads for start-up never throw: a value of the wrong kind gives the
// default and is named once among the bad settings, and the values around
// it read as ever.
TEST_F(SettingsStoreTest, ReadsThatNeverThrowGiveTheDefaultAndNameTheBadValue) {
  WriteRaw("Language=a, b\nLastParam=@ByteArray(x)\nLoadLastUseParams=true\nDeleteReadOnlyWhat=0\n"
           "ExcludePatterns=@Rect(1 2 3 4)\nLastTreeFolder=/home/\nAskBeforeRun=@ByteArray(1)\n");
  TakeBadSettings();
  TSettingState state;
  std::string thrown;
  try {
    EXPECT_EQ(ReadStringSetting("Language", "English", &state), "English");
    EXPECT_EQ(state, TSettingState::WrongKind);
    EXPECT_EQ(ReadStringSetting("LastParam", "none"), "none");
    EXPECT_EQ(ReadStringSetting("LastTreeFolder", "", &state), "/home/");
    EXPECT_EQ(state, TSettingState::Stored);
    EXPECT_TRUE(ReadFlagSetting("LoadLastUseParams", true, &state));
    EXPECT_EQ(state, TSettingState::WrongKind);
    EXPECT_FALSE(ReadFlagSetting("DeleteReadOnlyWhat", true));
    EXPECT_TRUE(ReadFlagSetting("AskBeforeRun", true));
    EXPECT_EQ(ReadListSetting("ExcludePatterns", {"default"}, &state), QStringList{"default"});
    EXPECT_EQ(state, TSettingState::WrongKind);
    EXPECT_TRUE(ReadFlagSetting("Missing", true, &state));
    EXPECT_EQ(state, TSettingState::Missing);
    EXPECT_TRUE(ReadFlagSetting("LoadLastUseParams", true));  // a second time: named once
  } catch (const std::exception& e) {
    thrown = e.what();
  }
  EXPECT_EQ(thrown, "");
  EXPECT_EQ(TakeBadSettings(),
            (QStringList{"Language", "LastParam", "LoadLastUseParams", "AskBeforeRun", "ExcludePatterns"}));
  EXPECT_TRUE(TakeBadSettings().isEmpty());
  EXPECT_FALSE(SettingsProblemFound());
  // The values are left as they were.
  EXPECT_TRUE(ReadRaw().contains("LoadLastUseParams=true\n"));

  // A store that cannot be used says so, and names nothing.
  Wipe();
  ASSERT_TRUE(QDir().mkpath(file_));
  EXPECT_EQ(ReadStringSetting("Language", "English", &state), "English");
  EXPECT_EQ(state, TSettingState::StoreUnusable);
  EXPECT_TRUE(TakeBadSettings().isEmpty());
}

TEST_F(SettingsStoreTest, ValuesWrittenElsewhereAreSeenByTheNextRead) {
  RegWriteString("Language", "English");
  RegWriteBool("LoadLastUseParams", true);
  EXPECT_EQ(ReadString("Language", ""), "English");

  // Another copy of the program, through its own store object.
  {
    QSettings other(QSettings::NativeFormat, QSettings::UserScope, "Harlowick Soft",
                    "Quillmere 1.2");
    other.setValue("Language", "Russian");
    other.setValue("LoadLastUseParams", 0);
  }
  EXPECT_EQ(ReadString("Language", ""), "Russian");
  EXPECT_FALSE(ReadFlag("LoadLastUseParams", true));

  // Another process writing the file.
  ASSERT_EQ(QProcess::execute("/bin/sh", {"-c", "printf '[General]\\nLanguage=From a shell\\n' > \"$0\"",
                                          file_}),
            0);
  EXPECT_EQ(ReadString("Language", ""), "From a shell");
  EXPECT_TRUE(ReadFlag("LoadLastUseParams", true));  // gone, so the default

  // Another program rewriting the file itself.
  WriteRaw("Language=Deutsch (hand edited)\nLoadLastUseParams=1\n");
  EXPECT_EQ(ReadString("Language", ""), "Deutsch (hand edited)");
  EXPECT_TRUE(ReadFlag("LoadLastUseParams", false));

  // And a value removed elsewhere falls back to the default.
  WriteRaw("LoadLastUseParams=1\n");
  EXPECT_EQ(ReadString("Language", "English"), "English");
}

// Ways a store becomes unusable. Block returns "" when done, else why it
// cannot be done here; Unblock undoes it.
struct TBlocker {
  const char* what;
  std::function<std::string(const QString& file)> Block;
  std::function<void(const QString& file)> Unblock;
};

// Mounts made in a mount namespace of this process alone, so that none
// outlives the test, however it ends.
std::string MountTmpfs(const QString& folder, const char* options) {
  static const std::string own = [] {
    if (::unshare(CLONE_NEWNS) != 0) return std::string("cannot unshare the mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return std::string();
  }();
  if (!own.empty()) return own;
  if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options) != 0)
    return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  return "";
}

void Unmount(const QString& file) { ::umount2(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), MNT_DETACH); }

const TBlocker kBlockers[] = {
    {"a folder in the file's place",
     [](const QString& file) { return QDir().mkpath(file) ? "" : "mkpath"; },
     [](const QString& file) { QDir(file).removeRecursively(); }},
    {"a named pipe in the file's place (must not hang)",
     [](const QString& file) { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0 ? "" : "mkfifo"; },
     [](const QString& file) { QFile::remove(file); }},
    {"a file in the place of the file's folder",
     [](const QString& file) {
       const QString folder = QFileInfo(file).absolutePath();
       QDir(folder).removeRecursively();
       QFile blocker(folder);
       if (!blocker.open(QIODevice::WriteOnly)) return "cannot create the blocking file";
       blocker.write("not a folder");
       return "";
     },
     [](const QString& file) {
       const QString folder = QFileInfo(file).absolutePath();
       QFile::remove(folder);
       QDir().mkpath(folder);
     }},
    // The store holds values there, which reads must not give.
    {"a read-only file system holding the store",
     [](const QString& file) {
       const QString folder = QFileInfo(file).absolutePath();
       if (std::string why = MountTmpfs(folder, "size=1m"); !why.empty()) return why;
       {
         QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Harlowick Soft", "Quillmere 1.2");
         store.setValue("Language", "Stored");
         store.setValue("LoadLastUseParams", 0);
       }
       if (::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
         return std::string("cannot remount read-only: ") + std::strerror(errno);
       return std::string();
     },
     Unmount},
    {"a full file system",
     [](const QString& file) {
       const QString folder = QFileInfo(file).absolutePath();
       if (std::string why = MountTmpfs(folder, "size=64k"); !why.empty()) return why;
       QFile filler(folder + "/filler");
       if (!filler.open(QIODevice::WriteOnly)) return std::string("cannot create the filler");
       const QByteArray block(4096, 'f');
       while (filler.write(block) == block.size() && filler.flush()) {
       }
       return std::string();
     },
     Unmount},
    {"a file size limit of one byte (as a full disk, without root)",
     [](const QString&) {
       ::signal(SIGXFSZ, SIG_IGN);
       rlimit limit{};
       ::getrlimit(RLIMIT_FSIZE, &limit);
       limit.rlim_cur = 1;
       return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? "" : "setrlimit";
     },
     [](const QString&) {
       rlimit limit{};
       ::getrlimit(RLIMIT_FSIZE, &limit);
       limit.rlim_cur = limit.rlim_max;
       ::setrlimit(RLIMIT_FSIZE, &limit);
       ::signal(SIGXFSZ, SIG_DFL);
     }},
};

// Reads give the defaults, writes do nothing and throw nothing, and the
// handler hears of it once, with the store's file.
TEST_F(SettingsStoreTest, UnusableStoreGivesDefaultsKeepsNothingAndIsReportedOnce) {
  for (const TBlocker& blocker : kBlockers) {
    SCOPED_TRACE(blocker.what);
    ForgetSettingsProblem();
    QStringList reported;
    SetSettingsProblemHandler([&](const QString& fileName) { reported << fileName; });
    const std::string why = blocker.Block(file_);
    if (!why.empty()) {
      blocker.Unblock(file_);
      std::cout << "[ SKIPPED  ] " << blocker.what << ": " << why << "\n";
      continue;
    }
    std::string thrown;
    try {
      EXPECT_EQ(ReadString("Language", "English"), "English");
      EXPECT_TRUE(ReadFlag("LoadLastUseParams", true));
      RegWriteString("Language", "Russian");
      RegWriteBool("LoadLastUseParams", false);
      RegWriteString("LastParam", "/a/;>5>1>");
      EXPECT_EQ(ReadString("Language", "English"), "English");
      EXPECT_FALSE(ReadFlag("LoadLastUseParams", false));
      EXPECT_EQ(ReadString("LastParam", ""), "");
    } catch (const std::exception& e) {
      thrown = e.what();
    }
    EXPECT_EQ(thrown, "");
    EXPECT_TRUE(SettingsProblemFound());
    blocker.Unblock(file_);
    EXPECT_EQ(reported, QStringList{file_});
    // Nothing of the writes reached the store or stayed in memory.
    EXPECT_EQ(ReadString("Language", "none"), "none");
    EXPECT_EQ(ReadString("LastParam", "none"), "none");
    EXPECT_EQ(reported.size(), 1);
    Wipe();
    QDir().mkpath(QFileInfo(file_).absolutePath());
  }
}

TEST_F(SettingsStoreTest, ProblemHandlerIsCalledOncePerSessionAndNeverWhenCleared) {
  int calls = 0;
  const auto count = [&](const QString&) { ++calls; };
  ASSERT_TRUE(QDir().mkpath(file_));

  // A problem found before a handler is set reaches the next one set.
  EXPECT_EQ(ReadString("Language", "English"), "English");
  EXPECT_TRUE(SettingsProblemFound());
  SetSettingsProblemHandler(count);
  EXPECT_EQ(calls, 1);
  RegWriteString("Language", "x");
  SetSettingsProblemHandler(count);
  EXPECT_EQ(calls, 1) << "once per session, whoever listens";

  // A cleared handler hears nothing, and nothing is kept for a later one.
  ForgetSettingsProblem();
  SetSettingsProblemHandler(nullptr);
  RegWriteString("LastParam", ">");
  SetSettingsProblemHandler(count);
  EXPECT_EQ(calls, 2) << "a problem found while no handler was set";
  SetSettingsProblemHandler(nullptr);

  // A usable store, and a value of the wrong kind in it, are no problem of
  // this sort: the value is named as before.
  ForgetSettingsProblem();
  SetSettingsProblemHandler(count);
  Wipe();
  RegWriteBool("LoadLastUseParams", true);
  EXPECT_TRUE(ReadFlag("LoadLastUseParams", false));
  WriteRaw("LoadLastUseParams=yes\n");
  ExpectWrongKind("LoadLastUseParams", ReadFlagSetting, true, false);
  EXPECT_FALSE(SettingsProblemFound());
  EXPECT_EQ(calls, 2);
}

}  // namespace
