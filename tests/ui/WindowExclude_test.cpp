// The exclusion patterns of the settings page: typed and added, removed,
// kept in the settings for the next start, honoured by a search through
// the window; names that are not UTF-8; a stored value of the wrong kind.

#include <QListWidget>
#include <QSettings>

#include "ui/ResultWindowFixture.h"
#include "ui/SettingsPage.h"

namespace {

class WindowExcludeTest : public ResultWindowTest {
 protected:
  // Types text in the pattern field and adds it, with the button or Enter.
  void AddPattern(const QString& text, bool enter = false) {
    TSettingsPage& page = *Window->Settings;
    page.edtExclude->setFocus();
    page.edtExclude->setText(text);
    if (enter) QTest::keyClick(page.edtExclude, Qt::Key_Return);
    else Click(page.btnExcludeAdd);
  }
  QStringList Shown() const {
    QStringList rows;
    for (int i = 0; i < Window->Settings->lbxExclude->count(); ++i)
      rows << Window->Settings->lbxExclude->item(i)->text();
    return rows;
  }
  // The files of the result of a search of Root, relative to it.
  std::set<std::string> Search() {
    Window->pgcMain->setCurrentWidget(Window->tbsOption);
    if (Window->lbxPathFind->count() == 0) AddFolder(Root);
    Click(Window->btnFind);
    std::set<std::string> found;
    for (const char* path : {"a/1", "b/1", "cache/1", "x.tmp", "bad\xff/1", "deep/cache/1"})
      if (InResult(Root + path)) found.insert(path);
    return found;
  }
};

TEST_F(WindowExcludeTest, PatternsOnTheSettingsPageAreHonouredAndKept) {
  for (const char* path : {"a/1", "b/1", "cache/1", "x.tmp", "bad\xff/1", "deep/cache/1"}) MakeRaw(path, "same");
  TfrmMain& w = Open();
  EXPECT_TRUE(Shown().isEmpty());
  EXPECT_EQ(Search(), (std::set<std::string>{"a/1", "b/1", "cache/1", "x.tmp", "bad\xff/1", "deep/cache/1"}));

  w.pgcMain->setCurrentWidget(w.tbsSetting);
  AddPattern("cache/");
  AddPattern("*.tmp", true);
  AddPattern("bad\\xFF");          // typed as such a name is shown
  AddPattern("   ");               // blanks: nothing
  AddPattern("*.tmp");             // listed already: selected, not added twice
  EXPECT_EQ(Shown(), (QStringList{"cache/", "*.tmp", "bad\\xFF"}));
  EXPECT_EQ(w.Settings->lbxExclude->currentRow(), 1);
  EXPECT_EQ(w.Settings->edtExclude->text(), "");
  EXPECT_EQ(w.Settings->ExcludePatterns(), (std::vector<std::string>{"cache/", "*.tmp", "bad\xff"}));
  EXPECT_EQ(ReadListSetting("ExcludePatterns", {}), (QStringList{"cache/", "*.tmp", "bad\\xFF"}));
  EXPECT_EQ(Search(), (std::set<std::string>{"a/1", "b/1"}));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join('\n').toStdString();

  // The next start lists them; Remove takes the selected one out.
  CloseWindow();
  Open();
  EXPECT_EQ(Shown(), (QStringList{"cache/", "*.tmp", "bad\\xFF"}));
  Window->pgcMain->setCurrentWidget(Window->tbsSetting);
  Click(Window->Settings->btnExcludeDel);  // nothing selected: nothing removed
  EXPECT_EQ(Shown().size(), 3);
  Window->Settings->lbxExclude->setCurrentRow(0);
  Click(Window->Settings->btnExcludeDel);
  EXPECT_EQ(Shown(), (QStringList{"*.tmp", "bad\\xFF"}));
  Window->Settings->lbxExclude->setFocus();
  QTest::keyClick(Window->Settings->lbxExclude, Qt::Key_Delete);  // the selection moved to the next
  EXPECT_EQ(Shown(), QStringList{"bad\\xFF"});
  EXPECT_EQ(ReadListSetting("ExcludePatterns", {}), QStringList{"bad\\xFF"});
  EXPECT_EQ(Search(), (std::set<std::string>{"a/1", "b/1", "cache/1", "x.tmp", "deep/cache/1"}));
}

// A stored list the settings cannot read is reported by its name; the
// options and the last parameters are still loaded, and the next change of
// the list replaces it.
TEST_F(WindowExcludeTest, AStoredListOfTheWrongKindIsReported) {
  {
    QSettings store("Harlowick Soft", "Quillmere 1.2");
    store.setValue("ExcludePatterns", QByteArray("*.tmp"));
    store.setValue("LoadLastUseParams", 1);
    store.setValue("DeleteReadOnlyWhat", 0);
  }
  TfrmMain& w = Open();
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(Text("mesBadSettings"), "\nExcludePatterns")});
  EXPECT_TRUE(Shown().isEmpty());
  EXPECT_TRUE(w.cbxLoadLastUseParams->isChecked());
  EXPECT_FALSE(w.cbxDeleteReadOnlyWhat->isChecked());
  w.pgcMain->setCurrentWidget(w.tbsSetting);
  AddPattern("*.o");
  EXPECT_EQ(ReadListSetting("ExcludePatterns", {}), QStringList{"*.o"});
}

}  // namespace
