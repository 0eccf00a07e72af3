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
#include "support/SettingsFile.h"

namespace {

class ProtectedFoldersTest : public SettingsFileTest {
 protected:
  // The value as a hand edit writes it.
  static void WriteRaw(const QByteArray& line) { WriteSettingsFile(line + "\n"); }
  static QVariant Stored() { return QSettings("Harlowick Soft", "Quillmere 1.2").value("ProtectedFolders"); }

  TProtectedFolders Protected;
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
    TProtectedFolders read;
    EXPECT_EQ(read.Read(), c.Load);
    EXPECT_EQ(read.Folders(), c.InForce);
    EXPECT_EQ(read.Load(), c.Load);
    // A value read again forgets what it held.
    EXPECT_EQ(Protected.Read(), c.Load);
    EXPECT_EQ(Protected.Folders(), c.InForce);
    const bool bad = c.Load != TProtectedLoad::Loaded;
    EXPECT_EQ(TakeBadSettings(), bad ? QStringList{"ProtectedFolders"} : QStringList{});
    TFolders more = c.InForce;
    more.push_back("/added/");
    EXPECT_EQ(read.Set(more), !bad);
    EXPECT_EQ(read.Folders(), more);
    if (bad) EXPECT_EQ(Stored(), before);
    else EXPECT_EQ(Stored().toString().toStdString(), EncodeFolderList(more));
  }
}

TEST_F(ProtectedFoldersTest, OnceTheListCanBeReadTheFoldersAddedJoinIt) {
  WriteRaw("ProtectedFolders=@ByteArray(x)");
  ASSERT_EQ(Protected.Read(), TProtectedLoad::BadValue);
  EXPECT_FALSE(Protected.Set({"/session/", "/b/"}));
  EXPECT_EQ(Protected.Retry(), TProtectedLoad::BadValue);
  EXPECT_EQ(Protected.Folders(), (TFolders{"/session/", "/b/"}));
  EXPECT_EQ(Stored(), QVariant(QByteArray("x")));
  WriteRaw("ProtectedFolders=\"/a/;/b/\"");
  EXPECT_EQ(Protected.Retry(), TProtectedLoad::Loaded);
  EXPECT_EQ(Protected.Folders(), (TFolders{"/a/", "/b/", "/session/"}));
  EXPECT_EQ(Stored().toString().toStdString(), EncodeFolderList({"/a/", "/b/", "/session/"}));
  EXPECT_EQ(Protected.Load(), TProtectedLoad::Loaded);
  // Once read, a retry reads nothing: a later edit is not taken in.
  WriteRaw("ProtectedFolders=/c/");
  EXPECT_EQ(Protected.Retry(), TProtectedLoad::Loaded);
  EXPECT_EQ(Protected.Folders(), (TFolders{"/a/", "/b/", "/session/"}));
}

TEST_F(ProtectedFoldersTest, ASettingsFileThatCannotBeUsedIsAFailedRead) {
  WriteRaw("ProtectedFolders=/a/");
  ASSERT_EQ(Protected.Read(), TProtectedLoad::Loaded);
  WipeSettingsFile();
  ASSERT_TRUE(QDir().mkpath(SettingsFileName()));
  EXPECT_EQ(Protected.Read(), TProtectedLoad::StoreUnusable);
  EXPECT_TRUE(Protected.Folders().empty());
  EXPECT_FALSE(Protected.Set({"/b/"}));
  EXPECT_EQ(Protected.Folders(), TFolders{"/b/"});  // in use for the session
  EXPECT_EQ(Protected.Retry(), TProtectedLoad::StoreUnusable);
  WipeSettingsFile();
  WriteRaw("ProtectedFolders=/a/");
  EXPECT_EQ(Protected.Retry(), TProtectedLoad::Loaded);
  EXPECT_EQ(Protected.Folders(), (TFolders{"/a/", "/b/"}));
}

}  // namespace
