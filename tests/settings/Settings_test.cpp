// The settings as one value: read once, each value on its own, and written
// back under the same names and kinds.
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "settings/SettingsStore.h"
#include "support/SettingsFile.h"

namespace {

// Checks how TSettings reads its values from the settings file and writes them back. A test puts
// raw text in the file with WriteRaw, builds a new TSettings through Loaded, and compares the
// getters with what the text should give. Stored and ReadRaw look past TSettings at the store and
// the bytes of the file, to show what a setter wrote or that a load changed nothing. The names of
// rejected values gather outside TSettings, so tests that expect certain names call
// TakeBadSettings once before loading, to drop older ones, and again afterwards to compare.
class SettingsTest : public SettingsFileTest {
 protected:
  // The settings file as a hand edit leaves it: the values given, in order.
  static void WriteRaw(const std::vector<std::pair<std::string, std::string>>& values) {
    WriteSettingsFile(values);
  }
  // A file that can't be opened gives an empty array, the same as an empty file.
  static QByteArray ReadRaw() {
    QFile f(SettingsFileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Opens the store by name, without TSettings, so the variant still has the kind it was stored
  // with. A key that isn't there gives an invalid variant.
  static QVariant Stored(const char* name) { return QSettings("Harlowick Soft", "Quillmere 1.2").value(name); }
  // Starts from a new object each time, so the values come from the store and not from an earlier
  // load or setter.
  static TSettings Loaded() {
    TSettings s;
    s.Load();
    return s;
  }
};

// Every value of a store without any is its default.
void ExpectDefaults(const TSettings& s, bool lastParam = true) {
  EXPECT_EQ(s.Language(), "English");
  EXPECT_TRUE(s.LoadLastUseParams());
  EXPECT_TRUE(s.DeleteReadOnlyWhat());
  EXPECT_FALSE(s.DeletePermanently());
  EXPECT_TRUE(s.AskBeforeRun());
  if (lastParam) EXPECT_EQ(s.LastParam(), "");
  EXPECT_EQ(s.LastTreeFolder(), "");
  EXPECT_TRUE(s.ExcludePatterns().isEmpty());
  EXPECT_EQ(s.WindowState().Geometry, "");
  EXPECT_EQ(s.WindowState().Splitter, "");
  EXPECT_EQ(s.WindowState().View, "");
  EXPECT_EQ(s.WindowState().Preview, "");
  EXPECT_EQ(s.WindowState().Page, "");
  EXPECT_TRUE(s.Protected().Folders().empty());
  EXPECT_EQ(s.MarkingChain(), TSettings::DefaultMarkingChain());
  EXPECT_TRUE(s.IgnoreList().Empty());
}

TEST_F(SettingsTest, MissingValuesGetTheirDefaultsAndNothingIsWritten) {
  const TSettings s = Loaded();
  ExpectDefaults(s);
  // No stored list counts as a successful read of an empty one. Folders() is also empty after a
  // bad value or an unusable store, so only Load() tells these apart.
  EXPECT_EQ(s.Protected().Load(), TProtectedLoad::Loaded);
  EXPECT_FALSE(QFileInfo::exists(SettingsFileName()));
  EXPECT_TRUE(TakeBadSettings().isEmpty());
  EXPECT_FALSE(SettingsProblemFound());
}

// Good values of every kind, one spoilt at a time: the spoilt one gets its
// default and is named, every other is read, and the file is left as it was.
TEST_F(SettingsTest, ABadValueOfAnyKindStopsNoOther) {
  const std::vector<std::pair<std::string, std::string>> good = {
      {"ProtectedFolders", "/safe/"},
      {"Language", "Русский"},
      {"LoadLastUseParams", "1"},
      {"DeleteReadOnlyWhat", "0"},
      {"DeletePermanently", "1"},
      {"AskBeforeRun", "0"},
      {"LastParam", ">7>0>"},
      {"LastTreeFolder", "/home/"},
      {"ExcludePatterns", "*.tmp, cache/"},
      {"WindowGeometry", "AAAA"},
      {"ResultSplitter", "BBBB"},
      {"ResultView", "CCCC"},
      {"ResultPreview", "DDDD"},
      {"CurrentPage", "2"},
      {"MarkingChain", "folder:/keep%20me/, oldest"},
      {"IgnoreList", "/a%20x /b, /c /d"},
  };
  const struct {
    const char* Name;
    const char* Value;
  } cases[] = {
      {"ProtectedFolders", "@ByteArray(/safe/)"},
      {"Language", "Русский, English"},
      {"LoadLastUseParams", "true"},
      {"DeleteReadOnlyWhat", "@ByteArray(1)"},
      {"DeletePermanently", "1, 0"},
      {"AskBeforeRun", "yes"},
      {"LastParam", ">7>0>, >8>0>"},
      {"LastTreeFolder", "/a, /b"},
      {"ExcludePatterns", "@ByteArray(*.tmp)"},
      {"WindowGeometry", "a, b"},
      {"ResultSplitter", "@ByteArray(x)"},
      {"ResultView", "@Variant(x)"},
      {"ResultPreview", "c, d"},
      {"CurrentPage", "1, 2"},
      {"MarkingChain", "@ByteArray(newest)"},
      // A list of texts, one of them no criterion: the whole list is bad.
      {"MarkingChain", "newest, largest"},
      {"IgnoreList", "@ByteArray(/a /b)"},
      // A list with one text that is no pair: the whole list is bad.
      {"IgnoreList", "/a /b, /c"},
  };
  const TKeepChain goodChain = {{TKeepCriterionKind::InFolder, "/keep me/"}, {TKeepCriterionKind::Oldest, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& value : good)
      if (value.first != c.Name) values.push_back(value);
    values.emplace_back(c.Name, c.Value);
    WriteRaw(values);
    const QByteArray before = ReadRaw();
    TakeBadSettings();
    const TSettings s = Loaded();
    const std::string bad = c.Name;

    EXPECT_EQ(TakeBadSettings(), QStringList{c.Name});
    EXPECT_EQ(ReadRaw(), before);
    EXPECT_EQ(s.Protected().Folders(), bad == "ProtectedFolders" ? std::vector<std::string>{}
                                                                 : std::vector<std::string>{"/safe/"});
    EXPECT_EQ(s.Protected().Load(),
              bad == "ProtectedFolders" ? TProtectedLoad::BadValue : TProtectedLoad::Loaded);
    EXPECT_EQ(s.Language(), bad == "Language" ? "English" : "Русский");
    EXPECT_TRUE(s.LoadLastUseParams());
    EXPECT_EQ(s.DeleteReadOnlyWhat(), bad == "DeleteReadOnlyWhat");
    EXPECT_EQ(s.DeletePermanently(), bad != "DeletePermanently");
    EXPECT_EQ(s.AskBeforeRun(), bad == "AskBeforeRun");
    EXPECT_EQ(s.LastParam(), bad == "LastParam" ? "" : ">7>0>");
    EXPECT_EQ(s.LastTreeFolder(), bad == "LastTreeFolder" ? "" : "/home/");
    EXPECT_EQ(s.ExcludePatterns(), bad == "ExcludePatterns" ? QStringList{} : (QStringList{"*.tmp", "cache/"}));
    EXPECT_EQ(s.WindowState().Geometry, bad == "WindowGeometry" ? "" : "AAAA");
    EXPECT_EQ(s.WindowState().Splitter, bad == "ResultSplitter" ? "" : "BBBB");
    EXPECT_EQ(s.WindowState().View, bad == "ResultView" ? "" : "CCCC");
    EXPECT_EQ(s.WindowState().Preview, bad == "ResultPreview" ? "" : "DDDD");
    EXPECT_EQ(s.WindowState().Page, bad == "CurrentPage" ? "" : "2");
    EXPECT_EQ(s.MarkingChain(), bad == "MarkingChain" ? TSettings::DefaultMarkingChain() : goodChain);
    EXPECT_EQ(s.IgnoreList().Size(), bad == "IgnoreList" ? 0u : 2u);
    if (bad != "IgnoreList") EXPECT_TRUE(s.IgnoreList().Contains("/b", "/a x"));
    for (const auto& value : good)
      EXPECT_EQ(s.WrongKind(QString::fromStdString(value.first)), value.first == bad && bad != "ProtectedFolders")
          << value.first;
  }
}

// Every bad value is named, in the order read; the parameters of the last
// run are read (and named) only when they are to be loaded.
TEST_F(SettingsTest, BadValuesAreNamedInTheOrderReadAndLastParamOnlyWhenUsed) {
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"CurrentPage", "1, 2"},   {"ResultPreview", "a, b"},    {"ResultView", "a, b"},
      {"ResultSplitter", "a, b"}, {"WindowGeometry", "a, b"},  {"LastParam", "a, b"},
      {"AskBeforeRun", "x"},      {"DeletePermanently", "x"},  {"DeleteReadOnlyWhat", "x"},
      {"LoadLastUseParams", "x"}, {"ExcludePatterns", "@ByteArray(x)"}, {"LastTreeFolder", "a, b"},
      {"Language", "a, b"},       {"ProtectedFolders", "a, b"}, {"MarkingChain", "sideways"},
  };
  WriteRaw(bad);
  TakeBadSettings();
  ExpectDefaults(Loaded());
  EXPECT_EQ(TakeBadSettings(), (QStringList{"ProtectedFolders", "Language", "LastTreeFolder", "ExcludePatterns",
                                            "LoadLastUseParams", "DeleteReadOnlyWhat", "DeletePermanently",
                                            "AskBeforeRun", "LastParam", "WindowGeometry", "ResultSplitter",
                                            "ResultView", "ResultPreview", "CurrentPage", "MarkingChain"}));

  WriteRaw({{"LoadLastUseParams", "0"}, {"LastParam", "a, b"}});
  const TSettings s = Loaded();
  EXPECT_FALSE(s.LoadLastUseParams());
  EXPECT_EQ(s.LastParam(), "");
  EXPECT_TRUE(TakeBadSettings().isEmpty());
  WriteRaw({{"LoadLastUseParams", "0"}, {"LastParam", ">5>1>"}});
  EXPECT_EQ(Loaded().LastParam(), "");
  WriteRaw({{"LoadLastUseParams", "7"}, {"LastParam", ">5>1>"}});
  EXPECT_EQ(Loaded().LastParam(), ">5>1>");
}

// The language: an empty name is a value, not the default.
TEST_F(SettingsTest, AnEmptyLanguageIsAValue) {
  WriteRaw({{"Language", ""}});
  EXPECT_EQ(Loaded().Language(), "");
  // The name is taken as it stands, without a check that such a language exists.
  WriteRaw({{"Language", "Deutsch (hand edited)"}});
  EXPECT_EQ(Loaded().Language(), "Deutsch (hand edited)");
}

// What a setter writes is what the store held before this value: the same
// names and kinds, and it reads back the same.
TEST_F(SettingsTest, SettersStoreEachValueUnderItsNameAndKind) {
  TSettings s = Loaded();
  s.SetLanguage("Русский");
  s.SetLoadLastUseParams(false);
  s.SetDeleteReadOnlyWhat(true);
  s.SetDeletePermanently(true);
  s.SetAskBeforeRun(false);
  s.SetLastParam("/a/;>5>1>");
  s.SetLastTreeFolder("/home/x/");
  s.SetExcludePatterns({"*.tmp", "cache/"});
  s.SetWindowState({"GGGG", "SSSS", "VVVV", "PPPP", "1"});
  ASSERT_TRUE(s.Protected().Set({"/safe/", "/also safe/"}));
  s.SetMarkingChain({{TKeepCriterionKind::ShortestPath, {}}, {TKeepCriterionKind::InFolder, "/a,b/"}});

  EXPECT_EQ(Stored("Language"), QVariant(QString("Русский")));
  EXPECT_EQ(Stored("LoadLastUseParams").toString(), "0");
  EXPECT_EQ(Stored("DeleteReadOnlyWhat").toString(), "1");
  EXPECT_EQ(Stored("DeletePermanently").toString(), "1");
  EXPECT_EQ(Stored("AskBeforeRun").toString(), "0");
  EXPECT_EQ(Stored("LastParam"), QVariant(QString("/a/;>5>1>")));
  EXPECT_EQ(Stored("LastTreeFolder"), QVariant(QString("/home/x/")));
  EXPECT_EQ(Stored("ExcludePatterns"), QVariant(QStringList{"*.tmp", "cache/"}));
  EXPECT_EQ(Stored("WindowGeometry"), QVariant(QString("GGGG")));
  EXPECT_EQ(Stored("ResultSplitter"), QVariant(QString("SSSS")));
  EXPECT_EQ(Stored("ResultView"), QVariant(QString("VVVV")));
  EXPECT_EQ(Stored("ResultPreview"), QVariant(QString("PPPP")));
  EXPECT_EQ(Stored("CurrentPage"), QVariant(QString("1")));
  EXPECT_EQ(Stored("ProtectedFolders").toString().toStdString(), EncodeFolderList({"/safe/", "/also safe/"}));
  EXPECT_EQ(Stored("MarkingChain"), QVariant(QStringList{"shortest", "folder:/a%2Cb/"}));

  // The values in use are the ones set, and a new start reads them back.
  const auto expectSet = [](const TSettings& read) {
    EXPECT_EQ(read.Language(), "Русский");
    EXPECT_FALSE(read.LoadLastUseParams());
    EXPECT_TRUE(read.DeleteReadOnlyWhat());
    EXPECT_TRUE(read.DeletePermanently());
    EXPECT_FALSE(read.AskBeforeRun());
    EXPECT_EQ(read.LastTreeFolder(), "/home/x/");
    EXPECT_EQ(read.ExcludePatterns(), (QStringList{"*.tmp", "cache/"}));
    EXPECT_EQ(read.WindowState().Geometry, "GGGG");
    EXPECT_EQ(read.WindowState().Page, "1");
    EXPECT_EQ(read.Protected().Folders(), (std::vector<std::string>{"/safe/", "/also safe/"}));
    EXPECT_EQ(read.MarkingChain(),
              (TKeepChain{{TKeepCriterionKind::ShortestPath, {}}, {TKeepCriterionKind::InFolder, "/a,b/"}}));
  };
  expectSet(s);
  expectSet(Loaded());
  EXPECT_EQ(s.LastParam(), "/a/;>5>1>");
  s.SetExcludePatterns({});
  EXPECT_TRUE(Loaded().ExcludePatterns().isEmpty());
  s.SetMarkingChain({});  // an empty chain is a value
  EXPECT_TRUE(Loaded().MarkingChain().empty());
  EXPECT_TRUE(TakeBadSettings().isEmpty());
}

// A settings file that cannot be used: every value at its default, the
// protected folders a failed read, and the problem found.
TEST_F(SettingsTest, AStoreThatCannotBeUsedGivesTheDefaults) {
  // A folder in the place of the file can't be opened as a file, whatever rights the test runs
  // with.
  ASSERT_TRUE(QDir().mkpath(SettingsFileName()));
  TakeBadSettings();
  const TSettings s = Loaded();
  ExpectDefaults(s);
  EXPECT_EQ(s.Protected().Load(), TProtectedLoad::StoreUnusable);
  EXPECT_TRUE(SettingsProblemFound());
  // The failure belongs to the store as a whole, so no single value is named for it.
  EXPECT_TRUE(TakeBadSettings().isEmpty());
}

}  // namespace
