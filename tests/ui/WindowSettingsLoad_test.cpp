// The window's start-up with hand-edited settings: each value is read on
// its own, a bad one gets its default and is named in one message, the
// protected folders stay in force, and a stored protected list that cannot
// be read is never written over nor lets a run change files.

#include <QCheckBox>
#include <QDateTime>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>
#include <map>

#include "settings/ProtectedFolders.h"
#include "support/SettingsFile.h"
#include "ui/ResultWindowFixture.h"
#include "ui/SettingsPage.h"

namespace {

class WindowSettingsLoadTest : public ResultWindowTest {
 protected:
  // The settings file as a hand edit leaves it: the values given, in order.
  void WriteSettings(const std::vector<std::pair<std::string, std::string>>& values) {
    WriteSettingsFile(values);
  }
  QVariant Stored(const char* name) const { return QSettings("Harlowick Soft", "Quillmere 1.2").value(name); }
  TSettingsPage& Page() { return *Window->Settings; }
  QStringList Patterns() {
    QStringList shown;
    for (int i = 0; i < Page().lbxExclude->count(); ++i) shown << Page().lbxExclude->item(i)->text();
    return shown;
  }
  QString Protected() { return Text("ProtectedHint"); }
  const std::vector<std::string>& ProtectedFolders() const {
    return Window->UserSettings().Protected().Folders();
  }
  void Run() { Click(Window->btnResultRun); }
};

// One value of each kind spoilt at a time, among good values of every
// kind: the spoilt one gets its default and is named in the one message;
// every other value is loaded, the protected folders above all.
TEST_F(WindowSettingsLoadTest, ABadValueOfAnyKindStopsNoOtherAndTheProtectedFoldersStayInForce) {
  const std::string safe = MakeFile("safe/1", "same");
  const std::string other = MakeFile("other/1", "same");
  const std::vector<std::pair<std::string, std::string>> good = {
      {"ProtectedFolders", EncodeFolderList({Root + "safe/"})},
      {"Language", "Русский"},
      {"LoadLastUseParams", "1"},
      {"LastParam", ">7>0>"},
      {"DeleteReadOnlyWhat", "0"},
      {"DeletePermanently", "1"},
      {"AskBeforeRun", "0"},
      {"ExcludePatterns", "*.tmp, cache/"},
      {"CurrentPage", "2"},
  };
  const struct {
    const char* Name;
    const char* Value;
  } cases[] = {
      {"LoadLastUseParams", "true"},             // a flag as a word
      {"DeleteReadOnlyWhat", "@ByteArray(1)"},   // bytes
      {"DeletePermanently", "1, 0"},             // a list
      {"AskBeforeRun", "yes"},
      {"ExcludePatterns", "@ByteArray(*.tmp)"},  // a list as bytes
      {"Language", "Русский, English"},          // a text as a list
      {"LastParam", ">7>0>, >8>0>"},
      {"LastTreeFolder", "/a, /b"},
      {"CurrentPage", "1, 2"},
      {"WindowGeometry", "a, b"},
      {"ResultSplitter", "@ByteArray(x)"},
      {"ResultView", "a, b"},
      {"ResultPreview", "@ByteArray(x)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + "=" + c.Value);
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& value : good)
      if (value.first != c.Name) values.push_back(value);
    values.emplace_back(c.Name, c.Value);
    WriteSettings(values);
    const QVariant stored = Stored(c.Name);
    Dialogs.Shown.clear();
    TfrmMain& w = Open();
    const std::string bad = c.Name;

    ASSERT_EQ(Dialogs.Shown.size(), 1u) << Dialogs.Texts().join("|").toStdString();
    EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Error);
    EXPECT_EQ(Dialogs.Shown[0].Text, FormatMessage1(Text("mesBadSettings"), "\n" + QString(c.Name)));
    // The others, as stored; the bad one at its default.
    EXPECT_EQ(w.cmbLanguage->currentText(), bad == "Language" ? "English" : "Русский");
    EXPECT_TRUE(w.cbxLoadLastUseParams->isChecked());
    EXPECT_EQ(w.edtMinSize->value(), bad == "LastParam" ? 0 : 7);
    EXPECT_EQ(w.cbxDeleteReadOnlyWhat->isChecked(), bad == "DeleteReadOnlyWhat");
    EXPECT_EQ(Page().cbxDeletePermanently->isChecked(), bad != "DeletePermanently");
    EXPECT_EQ(Page().cbxAskBeforeRun->isChecked(), bad == "AskBeforeRun");
    EXPECT_EQ(Patterns(), bad == "ExcludePatterns" ? QStringList{} : (QStringList{"*.tmp", "cache/"}));
    EXPECT_EQ(w.pgcMain->currentIndex(), bad == "CurrentPage" ? 0 : 2);
    // A bad value is kept as it was written until the user changes it.
    EXPECT_EQ(Stored(c.Name), stored);

    EXPECT_EQ(ProtectedFolders(), std::vector<std::string>{Root + "safe/"});
    ASSERT_EQ(Page().lbxProtected->count(), 1);
    w.pgcMain->setCurrentWidget(w.tbsOption);
    SearchRoot();
    ASSERT_TRUE(InResult(safe));
    EXPECT_TRUE(FileIndex(safe).data(Qt::ToolTipRole).toString().endsWith("\n" + Protected()));
    EXPECT_FALSE(FileIndex(other).data(Qt::ToolTipRole).toString().contains(Protected()));
    ClickFile(safe);
    Click(w.btnResultDelete);
    EXPECT_EQ(Dialogs.Texts(), QStringList{Text("mesFileProtected")});
    EXPECT_TRUE(Lines().empty());
    CloseWindow();
  }
}

// Every bad value in one message, in the order read.
TEST_F(WindowSettingsLoadTest, AllBadValuesAreNamedInOneMessage) {
  WriteSettings({{"AskBeforeRun", "no"}, {"LoadLastUseParams", "true"}, {"ExcludePatterns", "@ByteArray(x)"},
                 {"CurrentPage", "1, 2"}});
  Open();
  EXPECT_EQ(Dialogs.Texts(),
            QStringList{FormatMessage1(Text("mesBadSettings"),
                                       "\nExcludePatterns\nLoadLastUseParams\nAskBeforeRun\nCurrentPage")});
}

// A stored list that cannot be read: what of it could be read is in
// force, adding a folder keeps the stored text, and no run that would
// change files starts until the list can be read; then the folder added
// joins it.
TEST_F(WindowSettingsLoadTest, AProtectedListThatCannotBeReadIsNeverWrittenOverAndStopsRuns) {
  const std::string safe = MakeFile("safe/1", "same");
  const std::string more = MakeFile("more/1", "same");
  const std::string plain = MakeFile("plain/1", "same");
  const std::string encoded = EncodeFolderList({Root + "safe/"});
  const struct {
    std::string Value;
    bool SafeInForce;  // the part that could be read
  } cases[] = {
      {encoded + ", " + encoded, false},  // a list
      {"@ByteArray(" + encoded + ")", false},
      {"\"" + encoded + ";relative/folder\"", true},  // a part that is no folder
      {"\"" + encoded + ";%ZZ\"", true},              // a part that does not decode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    WriteSettings({{"ProtectedFolders", c.Value}, {"AskBeforeRun", "0"}});
    const QVariant before = Stored("ProtectedFolders");
    Dialogs.Shown.clear();
    TfrmMain& w = Open();
    EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesBadSettings"), "\nProtectedFolders")});
    EXPECT_EQ(ProtectedFolders(), c.SafeInForce ? std::vector<std::string>{Root + "safe/"}
                                                : std::vector<std::string>{});
    const QString cause = FormatMessage1(Text("ProtectedCauseValue"), SettingsFileName());

    // Added for the session only: the stored text stays.
    Dialogs.Shown.clear();
    Dialogs.Folders = {Root + "more"};
    Click(Page().btnProtectedAdd);
    EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesProtectedNotStored"), cause)});
    EXPECT_EQ(Stored("ProtectedFolders"), before);
    EXPECT_EQ(ProtectedFolders().back(), Root + "more/");

    // No run deletes until the list can be read.
    SearchRoot();
    EXPECT_TRUE(FileIndex(more).data(Qt::ToolTipRole).toString().endsWith("\n" + Protected()));
    ClickFile(plain);
    Click(w.btnResultDelete);
    ASSERT_EQ(Lines().size(), 1u);
    Run();
    EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesProtectedNotRead"), cause)});
    EXPECT_TRUE(Exists(plain));
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Stored("ProtectedFolders"), before);

    // Put right by hand: the next run reads it, keeps the folder added, and goes.
    WriteSettings({{"ProtectedFolders", encoded}, {"AskBeforeRun", "0"}});
    Dialogs.Shown.clear();
    Run();
    EXPECT_TRUE(Dialogs.Shown.empty()) << Dialogs.Texts().join("|").toStdString();
    EXPECT_FALSE(Exists(plain));
    EXPECT_EQ(ProtectedFolders(), (std::vector<std::string>{Root + "safe/", Root + "more/"}));
    EXPECT_EQ(Stored("ProtectedFolders").toString().toStdString(), EncodeFolderList(ProtectedFolders()));
    EXPECT_EQ(Page().lbxProtected->count(), 2);
    // The result knows the list as read.
    EXPECT_TRUE(FileIndex(safe).data(Qt::ToolTipRole).toString().endsWith("\n" + Protected()));
    EXPECT_TRUE(FileIndex(more).data(Qt::ToolTipRole).toString().endsWith("\n" + Protected()));
    CloseWindow();
    WriteFile(plain, "same");
  }
}

// A settings file that cannot be used: the window says so once as it
// starts, and a run that would change files says why it does not go; a
// copy still runs.
TEST_F(WindowSettingsLoadTest, ASettingsFileThatCannotBeUsedStopsRunsThatChangeFiles) {
  const std::string a = MakeFile("s/1", "same");
  const std::string b = MakeFile("s/2", "same");
  const QString file = SettingsFileName();
  QFile::remove(file);
  ASSERT_TRUE(QDir().mkpath(file));
  TfrmMain& w = SearchRoot(Root + "s/");
  ClickFile(b);
  Click(w.btnResultDelete);
  Run();
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesProtectedNotRead"),
                                                        FormatMessage1(Text("ProtectedCauseFile"), file))});
  EXPECT_TRUE(Exists(b));
  ClickLine(0);
  Click(w.btnResultCancel);
  Dialogs.Folders = {Folder("to") + "/"};
  ClickFile(a);
  Click(w.btnResultCopy);
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};  // the question before the run, as the setting is not read
  Run();
  EXPECT_EQ(ReadAll(Root + "to/1"), "same");
  EXPECT_EQ(Dialogs.Shown.size(), 1u);
  CloseWindow();
  ASSERT_TRUE(QDir(file).removeRecursively());
}

// The stored patterns are each listed once, in the order first stored.
TEST_F(WindowSettingsLoadTest, ExclusionPatternsKeepTheirOrderAndLoseTheirDuplicates) {
  QSettings("Harlowick Soft", "Quillmere 1.2")
      .setValue("ExcludePatterns", QStringList{"b/", "*.a", "b/", "c", "*.a", "bad\\xFF", "c", "bad\\xFF"});
  TfrmMain& w = Open();
  EXPECT_EQ(Patterns(), (QStringList{"b/", "*.a", "c", "bad\\xFF"}));
  EXPECT_EQ(w.Settings->ExcludePatterns(), (std::vector<std::string>{"b/", "*.a", "c", "bad\xff"}));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

}  // namespace
