// The protected folders read from the settings: a list that cannot be read
// leaves in force what of it could be, is never written over, and joins
// the folders added meanwhile once it can be read again.
#include "settings/ProtectedFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include "settings/SettingsStore.h"

namespace {

class ProtectedFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Wipe();
    ForgetSettingsProblem();
    QDir().mkpath(QFileInfo(SettingsFileName()).absolutePath());
    Listener_ = ListenToProtectedFolders([this](const std::vector<std::string>& folders) { Heard = folders; });
  }
  void TearDown() override {
    StopListening(Listener_);
    Wipe();
    LoadProtectedFolders();
    ForgetSettingsProblem();
  }
  static void Wipe() {
    const QString file = SettingsFileName();
    if (QFileInfo(file).isDir()) QDir(file).removeRecursively();
    else QFile::remove(file);
  }
  // The value as a hand edit writes it.
  static void WriteRaw(const QByteArray& line) {
    static int edits = 0;
    QFile f(SettingsFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[General]\n" + line + "\n");
    f.flush();
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC).addSecs(++edits),
                              QFileDevice::FileModificationTime));
  }
  static QVariant Stored() { return QSettings("Harlowick Soft", "Quillmere 1.2").value("ProtectedFolders"); }

  std::vector<std::string> Heard;
  int Listener_ = 0;
};

using TFolders = std::vector<std::string>;

TEST_F(ProtectedFoldersTest, AListThatCannotBeReadIsNeverWrittenOver) {
  const struct {
    const char* Raw;
    TProtectedLoad Load;
    TFolders InForce;
  } cases[] = {
      {"ProtectedFolders=/a/, /b/", TProtectedLoad::BadValue, {}},
      {"ProtectedFolders=@ByteArray(/a/)", TProtectedLoad::BadValue, {}},
      {"ProtectedFolders=\"/a/;b/;/c%2F/\"", TProtectedLoad::BadValue, {"/a/", "/c//"}},
      {"ProtectedFolders=\"/a/;%Z1\"", TProtectedLoad::BadValue, {"/a/"}},
      {"ProtectedFolders=\"/a/;;/b/\"", TProtectedLoad::Loaded, {"/a/", "/b/"}},
      {"ProtectedFolders=", TProtectedLoad::Loaded, {}},
      {"Other=1", TProtectedLoad::Loaded, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Raw);
    WriteRaw(c.Raw);
    const QVariant before = Stored();
    TakeBadSettings();
    EXPECT_EQ(LoadProtectedFolders(), c.Load);
    EXPECT_EQ(ProtectedFolders(), c.InForce);
    EXPECT_EQ(Heard, c.InForce);
    const bool bad = c.Load != TProtectedLoad::Loaded;
    EXPECT_EQ(TakeBadSettings(), bad ? QStringList{"ProtectedFolders"} : QStringList{});
    TFolders more = c.InForce;
    more.push_back("/added/");
    EXPECT_EQ(SetProtectedFolders(more), !bad);
    EXPECT_EQ(ProtectedFolders(), more);
    if (bad) EXPECT_EQ(Stored(), before);
    else EXPECT_EQ(Stored().toString().toStdString(), EncodeFolderList(more));
  }
}

TEST_F(ProtectedFoldersTest, OnceTheListCanBeReadTheFoldersAddedJoinIt) {
  WriteRaw("ProtectedFolders=@ByteArray(x)");
  ASSERT_EQ(LoadProtectedFolders(), TProtectedLoad::BadValue);
  SetProtectedFolders({"/session/", "/b/"});
  EXPECT_EQ(RetryProtectedFolders(), TProtectedLoad::BadValue);
  EXPECT_EQ(ProtectedFolders(), (TFolders{"/session/", "/b/"}));
  WriteRaw("ProtectedFolders=\"/a/;/b/\"");
  EXPECT_EQ(RetryProtectedFolders(), TProtectedLoad::Loaded);
  EXPECT_EQ(ProtectedFolders(), (TFolders{"/a/", "/b/", "/session/"}));
  EXPECT_EQ(Heard, ProtectedFolders());
  EXPECT_EQ(Stored().toString().toStdString(), EncodeFolderList({"/a/", "/b/", "/session/"}));
  EXPECT_EQ(ProtectedFoldersLoad(), TProtectedLoad::Loaded);
}

TEST_F(ProtectedFoldersTest, ASettingsFileThatCannotBeUsedIsAFailedRead) {
  WriteRaw("ProtectedFolders=/a/");
  ASSERT_EQ(LoadProtectedFolders(), TProtectedLoad::Loaded);
  Wipe();
  ASSERT_TRUE(QDir().mkpath(SettingsFileName()));
  EXPECT_EQ(LoadProtectedFolders(), TProtectedLoad::StoreUnusable);
  EXPECT_TRUE(ProtectedFolders().empty());
  EXPECT_FALSE(SetProtectedFolders({"/b/"}));
  Wipe();
  WriteRaw("ProtectedFolders=/a/");
  EXPECT_EQ(RetryProtectedFolders(), TProtectedLoad::Loaded);
  EXPECT_EQ(ProtectedFolders(), (TFolders{"/a/", "/b/"}));
}

}  // namespace
