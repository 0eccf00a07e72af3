// Through the real window: commands, marking and the preview reach only
// what the filter shows; Cancel takes back the commands of the files
// selected in the tree; "keep this one"; a chain of keep rules, remembered.

#include <QListWidget>
#include <QPlainTextEdit>
#include <sys/time.h>

#include "diverse/PercentEncoding.h"
#include "settings/ProtectedFolders.h"
#include "settings/SettingsStore.h"
#include "ui/PreviewPane.h"
#include "ui/ResultPage.h"
#include "ui/ResultWindowFixture.h"

namespace {

void SetMTime(const std::string& path, time_t seconds) {
  const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

class WindowSelectAndKeepTest : public ResultWindowTest {
 protected:
  // Three apples and two berries, in s/.
  TfrmMain& SearchTwoGroups() {
    for (int i = 0; i < 3; ++i) MakeFile("s/apple" + std::to_string(i), std::string(3000, 'a'));
    for (int i = 0; i < 2; ++i) MakeFile("s/berry" + std::to_string(i), std::string(1000, 'b'));
    return SearchRoot(Root + "s/");
  }
  std::string S(const std::string& name) const { return Root + "s/" + name; }
  void TypeFilter(const QString& text) {
    auto* filter = Window->findChild<QLineEdit*>("edtResultFilter");
    filter->clear();
    QTest::keyClicks(filter, text);
  }
  void KeyOnTree(int key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(Window->trvResult, Qt::Key(key), modifiers);
  }
  // The message of files refused: the count, then each reason with its own.
  QString Refused(const char* countKey, const std::vector<std::pair<const char*, int>>& reasons) const {
    int all = 0;
    QString text;
    for (const auto& [key, n] : reasons) {
      all += n;
      text += "\n" + Text(key) + " (" + QString::number(n) + ")";
    }
    return FormatMessage1(CountText(countKey, all), QString::number(all)) + text;
  }
  const TPreviewPane::TSide& Preview() const { return Window->ResultPage->pnlResultPreview->Side(0); }
};

// ---- what the filter hides ----

// Two files selected, then hidden by the filter: no gesture queues either.
TEST_F(WindowSelectAndKeepTest, HiddenSelectedFilesAreNeverQueued) {
  TfrmMain& w = SearchTwoGroups();
  ClickFile(S("apple1"));
  ClickWith(FileIndex(S("apple2")), Qt::ControlModifier);
  ASSERT_EQ(w.ResultPage->SelectedFiles().size(), 2u);
  TypeFilter("berry");
  ASSERT_TRUE(w.trvResult->isRowHidden(0, {}) || w.trvResult->isRowHidden(1, {}));

  KeyOnTree(Qt::Key_Delete);
  Click(w.btnResultDelete);
  Dialogs.Folders = {Folder("to") + "/"};
  Click(w.btnResultMove);
  w.ResultPage->actResultDelete->trigger();
  KeyOnTree(Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Dialogs.Texts(), QStringList(5, Text("mesNotSelectedPath")));
  EXPECT_EQ(Dialogs.FolderStarts.size(), 0u) << "no folder asked for a move of nothing";
  // Shown again, they are the selection again.
  TypeFilter("");
  Click(w.btnResultDelete);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + S("apple1"), "Delete: " + S("apple2")}));
}

// The preview follows what stays selected and shown as the filter changes.
TEST_F(WindowSelectAndKeepTest, ThePreviewLeavesAFileTheFilterHides) {
  SearchTwoGroups();
  ClickFile(S("apple1"));
  ASSERT_EQ(Preview().Path, S("apple1"));
  TypeFilter("berry");
  EXPECT_EQ(Preview().Path, "");
  EXPECT_EQ(Preview().Note->text(), Text("PreviewNone"));
  TypeFilter("apple");
  EXPECT_EQ(Preview().Path, S("apple1"));
}

// A marking that would reach files the filter hides asks first, naming the
// groups; No marks only what is shown, Yes the rest as well.
TEST_F(WindowSelectAndKeepTest, MarkingAsksBeforeReachingHiddenGroups) {
  MakeFile("s/cherry0", std::string(500, 'c'));
  MakeFile("s/cherry1", std::string(500, 'c'));
  TfrmMain& w = SearchTwoGroups();
  // Without a filter nothing is asked.
  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  EXPECT_EQ(Lines().size(), 4u);
  EXPECT_TRUE(Dialogs.Shown.empty());
  Dialogs.Answers = {true};
  Click(w.btnResultCancelAll);
  Dialogs.Shown.clear();

  // Each group's files in the order the search found them.
  const auto groups = Groups();
  const std::vector<std::string>&apples = groups[0], &berries = groups[1], &cherries = groups[2];
  TypeFilter("berry");
  Dialogs.Answers = {false};
  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesMarkingReachesHidden", 2), "2")});
  EXPECT_EQ(Dialogs.Shown[0].Kind, TDialogs::Icon::Question);
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + berries[1]});
  // A group the filter shows in part: only its shown files are marked,
  // the file kept is chosen among all of them.
  TypeFilter(Q(apples[2].substr(apples[2].rfind('/'))));
  Dialogs.Answers = {false};
  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + berries[1], "Delete: " + apples[2]}));
  Dialogs.Shown.clear();
  Dialogs.Answers = {true};
  WithMarkingDialog([&](TMarkingDialog& d) { Click(d.btnOk); });
  EXPECT_EQ(Dialogs.Texts(), QStringList{FormatMessage1(CountText("mesMarkingReachesHidden", 2), "2")});
  EXPECT_EQ(Lines().size(), 4u);
  EXPECT_FALSE(Bold(apples[0]));
  EXPECT_FALSE(Bold(cherries[0]));
  EXPECT_TRUE(Bold(cherries[1]));
}

// ---- Cancel ----

// Two files selected in the tree, given commands together: Cancel takes
// back both, without a word. Worked in the list, it takes its lines.
TEST_F(WindowSelectAndKeepTest, CancelTakesBackTheCommandsOfTheFilesSelectedInTheTree) {
  TfrmMain& w = SearchTwoGroups();
  ClickFile(S("apple1"));
  ClickWith(FileIndex(S("berry1")), Qt::ControlModifier);
  Click(w.btnResultDelete);
  ASSERT_EQ(Lines().size(), 2u);
  Click(w.btnResultCancel);
  EXPECT_TRUE(Lines().empty());
  EXPECT_TRUE(Dialogs.Shown.empty());
  EXPECT_FALSE(Bold(S("apple1")));
  EXPECT_FALSE(Bold(S("berry1")));

  Click(w.btnResultDelete);
  ClickFile(S("apple2"));
  Click(w.btnResultDelete);
  ASSERT_EQ(Lines().size(), 3u);
  ClickLine(1);  // berry1's line; the tree follows it
  Click(w.btnResultCancel);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Delete: " + S("apple1"), "Delete: " + S("apple2")}));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// ---- keep this one ----

TEST_F(WindowSelectAndKeepTest, KeepThisOneDeletesTheRestOfTheGroupButNeverAProtectedFile) {
  for (const char* f : {"s/k0", "s/k1", "s/k2", "s/k3", "safe/k4"}) MakeFile(f, "one content");
  MakeFile("s/other0", "another");
  MakeFile("s/other1", "another");
  RegWriteString("ProtectedFolders", QString::fromStdString(EncodeFolderList({Root + "safe/"})));
  TfrmMain& w = SearchRoot(Root);
  const std::string dest = Folder("dest");
  // k1 is to be kept although it is to be deleted; k2 has a copy command.
  ClickFile(S("k1"));
  Click(w.btnResultDelete);
  Dialogs.Folders = {dest};
  ClickFile(S("k2"));
  Click(w.btnResultCopy);
  Dialogs.Shown.clear();

  ClickFile(S("k1"));
  KeyOnTree(Qt::Key_K, Qt::ControlModifier);
  std::vector<std::string> expected = {"Copy: " + S("k2") + "->" + dest};
  std::vector<std::pair<const char*, int>> reasons;
  const auto groups = Groups();
  for (const std::string& f : groups[0]) {
    if (f == S("k1")) continue;
    if (f == S("k2")) reasons.push_back({"mesPathIsUsed", 1});
    else if (f == Root + "safe/k4") reasons.push_back({"mesFileProtected", 1});
    else expected.push_back("Delete: " + f);
  }
  EXPECT_EQ(Lines(), expected);
  EXPECT_FALSE(Bold(S("k1")));
  EXPECT_FALSE(Bold(Root + "safe/k4"));
  EXPECT_FALSE(Bold(S("other0")));
  EXPECT_EQ(Dialogs.Texts(), QStringList{Refused("mesSomeTwinsRefused", reasons)});
  EXPECT_EQ(Totals(), TotalsFor(5 * 11 + 2 * 7, 3 * 11, 11 + 7));  // the copy is marked too

  // From the context menu, on the other group; the key is shown there.
  Dialogs.Shown.clear();
  EXPECT_EQ(w.ResultPage->actResultKeep->text(), Text("ResultKeepThisOne"));
  EXPECT_EQ(w.ResultPage->actResultKeep->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
  ASSERT_TRUE(w.ResultPage->mnuResult->actions().contains(w.ResultPage->actResultKeep));
  ClickFile(S("other1"));
  w.ResultPage->actResultKeep->trigger();
  EXPECT_EQ(Lines().back(), "Delete: " + S("other0"));
  EXPECT_TRUE(Dialogs.Shown.empty());
  // Keeping the file just marked takes its delete back and gives its twin
  // one: the group is never left without a copy.
  ClickFile(S("other0"));
  KeyOnTree(Qt::Key_K, Qt::ControlModifier);
  EXPECT_EQ(Lines().back(), "Delete: " + S("other1"));
  EXPECT_FALSE(Bold(S("other0")));
  EXPECT_TRUE(Dialogs.Shown.empty());
}

// A twin the filter hides gets no command, and the message says why; a
// double-click keeps its own meaning.
TEST_F(WindowSelectAndKeepTest, KeepThisOneLeavesWhatTheFilterHides) {
  TfrmMain& w = SearchTwoGroups();
  TypeFilter("apple1");
  ClickFile(S("apple1"));
  KeyOnTree(Qt::Key_K, Qt::ControlModifier);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(Dialogs.Texts(), QStringList{Refused("mesSomeTwinsRefused", {{"mesHiddenByFilter", 2}})});
  TypeFilter("");
  DoubleClickFile(S("apple1"));
  EXPECT_EQ(Lines(), std::vector<std::string>{"Delete: " + S("apple1")});
  (void)w;
}

// ---- a chain of keep rules ----

// In the folder, then the newest, then the shortest path: each rule
// breaks the ties of the one before. The chain comes back after a restart;
// a spoilt one is named and replaced by the default.
TEST_F(WindowSelectAndKeepTest, AChainOfRulesResolvesTiesAndIsRemembered) {
  const time_t t = 1700000000;
  const std::string longer = MakeFile("s/keep/longer-name", "chained");
  const std::string shorter = MakeFile("s/keep/short", "chained");
  const std::string old = MakeFile("s/keep/o", "chained");
  const std::string newest = MakeFile("s/elsewhere/n", "chained");
  SetMTime(longer, t);
  SetMTime(shorter, t);
  SetMTime(old, t - 100);
  SetMTime(newest, t + 100);
  TfrmMain& w = SearchRoot(Root + "s/");
  const std::string keep = Root + "s/keep/";
  const TKeepChain chain = {{TKeepCriterionKind::InFolder, keep},
                            {TKeepCriterionKind::Newest, {}},
                            {TKeepCriterionKind::ShortestPath, {}}};
  WithMarkingDialog([&](TMarkingDialog& d) {
    EXPECT_EQ(d.KeepChain(), TSettings::DefaultMarkingChain());
    while (!d.KeepChain().empty()) {
      d.lbxKeepChain->setCurrentRow(0);
      Click(d.btnChainRemove);
    }
    Dialogs.Folders = {keep};
    d.actChainFolder->trigger();
    d.actChainNewest->trigger();
    d.actChainShortest->trigger();
    EXPECT_TRUE(d.rbtKeepChain->isChecked());
    ASSERT_EQ(d.lbxKeepChain->count(), 3);
    EXPECT_EQ(d.lbxKeepChain->item(0)->text(), FormatMessage1(Text("AutomaticMarkerRuleInDir"), Q(keep)));
    EXPECT_EQ(d.lbxKeepChain->item(1)->text(), Text("AutomaticMarkerRuleNewest").remove('&'));
    Click(d.btnOk);
  });
  std::vector<std::string> marked;
  for (const std::string& line : Lines()) marked.push_back(line.substr(line.find(' ') + 1));
  std::vector<std::string> expected = {newest, old, longer};
  std::sort(marked.begin(), marked.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(marked, expected);
  EXPECT_FALSE(Bold(shorter));

  CloseWindow();
  EXPECT_EQ(ReadListSetting("MarkingChain", {}),
            (QStringList{"folder:" + Q(PercentEncodePath(keep)), "newest", "shortest"}));
  TfrmMain& again = Open();
  SearchRoot(Root + "s/");
  WithMarkingDialog([&](TMarkingDialog& d) {
    EXPECT_EQ(d.KeepChain(), chain);
    EXPECT_EQ(d.lbxKeepChain->count(), 3);
    EXPECT_TRUE(d.rbtAllWithoutOne->isChecked()) << "the dialog still opens on all but the first";
  });
  (void)again;
  (void)w;

  CloseWindow();
  RegWriteStringList("MarkingChain", {"newest", "sideways"});
  Open();
  EXPECT_EQ(Dialogs.Texts().last(), FormatMessage1(Text("mesBadSettings"), "\nMarkingChain"));
  SearchRoot(Root + "s/");
  WithMarkingDialog([&](TMarkingDialog& d) { EXPECT_EQ(d.KeepChain(), TSettings::DefaultMarkingChain()); });
}

}  // namespace
